#include "stock/uClientReturn.h"

#include "core/EditHelpers.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/rep/uReportFamily.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {
enum SourceColumn { SrcSale, SrcReceipt, SrcCode, SrcName, SrcLeft, SrcCost, SrcPrice };

const QString kReport = QStringLiteral("Select * from vwKHTHCX Where THDNO = :no Order by THDno, spno");
} // namespace

TfrmClientReturn::TfrmClientReturn(QWidget *owner) : TfrmBaseOtherInput(owner)
{
    setObjectName(QStringLiteral("frmClientReturn"));
    setWindowTitle(QStringLiteral("客户退货处理--所有客户退货一律退回仓库库存"));
    lcbClient = addLookup("lcbClient", QStringLiteral("客户"), 0, 0);
    lcbStore = addLookup("lcbStore", QStringLiteral("仓库"), 0, 2);
    edProductNo = addEdit("edProductNo", QStringLiteral("商品编码"), 1, 0);
    edits::limitWidth(edProductNo, 15);
    edProductName = addEdit("edProductName", QString(), 1, 2, false);
    edUnit = addEdit("edUnit", QStringLiteral("单位"), 1, 4, false);
    edPrice = addEdit("edPrice", QStringLiteral("单价"), 2, 0, false);
    edCount = addEdit("edCount", QStringLiteral("数量"), 2, 2);
    edRetuCount = addEdit("edRetuCount", QStringLiteral("可退数量"), 2, 4, false);
    edXSNO = addEdit("edXSNO", QString(), 3, 2, false);
    edXSNO->hide();
    edJHNO = addEdit("edJHNO", QString(), 3, 4, false);
    edJHNO->hide();
    pnTotalMoney = new QLabel(pnBaseHint);
    pnTotalMoney->setObjectName(QStringLiteral("pnTotalMoney"));
    pnTotalMoney->setFrameShape(QFrame::Panel);
    headerLayout()->addWidget(new QLabel(QStringLiteral("总金额"), pnBaseHint), 3, 0);
    headerLayout()->addWidget(pnTotalMoney, 3, 1);
    dgSellData = addSourceList("dgSellData", {QStringLiteral("销售编号"), QStringLiteral("进货单编号"),
                                              QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                                              QStringLiteral("可退数量"), QStringLiteral("进价"), QStringLiteral("售价")});
    setTabOrder(lcbClient, lcbStore);
    setTabOrder(lcbStore, edProductNo);
    setTabOrder(edProductNo, edCount);
    setTabOrder(edCount, bitSerch);
    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    connect(dgSellData, &QTableView::doubleClicked, this, [this] { dgSellDataDblClick(); });
    onExit(edCount, [this] { edCountExit(); });
    FormCreate();
}

void TfrmClientReturn::FormCreate()
{
    TfrmBaseOtherInput::FormCreate();
    if (!loadLookup(lcbClient, QStringLiteral("SELECT KHNO, KHNAME FROM KHB ORDER BY KHNO"))
        || !loadLookup(lcbStore, QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"))) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再操作！"));
        return;
    }
    setColumns({QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("进货单编号"), QStringLiteral("销售编号"),
                QStringLiteral("客户编号"), QStringLiteral("仓库"), QStringLiteral("仓库代号")},
               {ColReceipt, ColSale, ColClient, ColStore});
    showTotal();
}

void TfrmClientReturn::edProductNoKeyDown()
{
    TfrmDM *dm = TfrmDM::instance();
    if (dm && dm->FindProduct(edProductNo->text())) {
        edProductNo->setText(dm->ProductNo);
        edProductName->setText(dm->ProductName);
        edUnit->setText(dm->ProductUnit);
        edPrice->selectAll();
    } else {
        ui::info(this, QStringLiteral("该商品信息不全，请维护商品目录表！"));
        edProductNo->selectAll();
    }
    // The customer's sale lines of the product with something left to return, newest first.
    QList<QStringList> rows;
    const QString client = keyOf(lcbClient);
    if (!client.isEmpty()) {
        QSqlQuery q = appDb().exec(QStringLiteral("SELECT C.XSNO, C.JHDNO, C.SPNO, C.SPNAME, C.XSSL - C.THSL, C.DJ, C.SJ "
                                                  "FROM XSB X JOIN XSCBB C ON X.XSNO = C.XSNO "
                                                  "WHERE X.KHNO = ? AND C.SPNO = ? AND C.XSSL - C.THSL > 0 "
                                                  "ORDER BY C.CZDATE DESC, C.XSNO DESC, C.JHDNO LIMIT 100"),
                                   {client, edProductNo->text()});
        while (q.next())
            rows << QStringList{q.value(0).toString(),
                                q.value(1).toString(),
                                q.value(2).toString(),
                                q.value(3).toString(),
                                formatQuantity(q.value(4).toDouble()),
                                shortMoneyText(Money::fromDb(q.value(5))),
                                shortMoneyText(Money::fromDb(q.value(6)))};
    }
    fillSourceList(dgSellData, rows);
    dgSellData->setFocus();
}

std::function<bool(const QStringList &)> TfrmClientReturn::sameSaleLine(const QString &code, const QString &sale,
                                                                        const QString &receipt) const
{
    return [=](const QStringList &l) {
        return l.at(ColCode) == code && l.at(ColSale) == sale && l.at(ColReceipt) == receipt;
    };
}

void TfrmClientReturn::dgSellDataDblClick()
{
    const QString sale = sourceCell(dgSellData, SrcSale);
    if (sale.isEmpty())
        return;
    const QString receipt = sourceCell(dgSellData, SrcReceipt);
    edPrice->setText(sourceCell(dgSellData, SrcPrice));
    edJHNO->setText(receipt);
    edXSNO->setText(sale);
    // What this document already takes back from the same sale line is no longer returnable.
    const double entered = lines().sumQuantity(ColCount, sameSaleLine(edProductNo->text(), sale, receipt));
    edRetuCount->setText(formatQuantity(readQuantity(sourceCell(dgSellData, SrcLeft)).value_or(0) - entered));
    edCount->setFocus();
}

void TfrmClientReturn::edCountExit()
{
    if (edCount->text().isEmpty())
        return;
    if (keyOf(lcbClient).isEmpty()) {
        ui::info(this, QStringLiteral("数据不全，请重新输入客户！"));
        lcbClient->setFocus();
        return;
    }
    if (keyOf(lcbStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbStore->setFocus();
        return;
    }
    const auto quantity = readQuantity(edCount->text());
    const auto returnable = readQuantity(edRetuCount->text());
    const auto price = Money::parse(edPrice->text());
    if (!quantity || *quantity <= 0 || !returnable || !price) {
        ui::info(this, stock::text::BadNumber);
        focusAndSelect(edCount);
        return;
    }
    if (*returnable < *quantity) {
        ui::info(this, QStringLiteral("退货数量不能大于当前销售单中该商品的可退货数量，或该商品在当前退货操作中已做过部分退货，"
                                      "请重新录入！"));
        focusAndSelect(edCount);
        return;
    }
    if (edJHNO->text().isEmpty() || edXSNO->text().isEmpty()) {
        ui::info(this, QStringLiteral("请选择销售记录，请重新录入！"));
        dgSellData->setFocus();
        return;
    }
    LineGrid &g = grid();
    const QString code = edProductNo->text();
    const int same = g.findLine(sameSaleLine(code, edXSNO->text(), edJHNO->text()));
    if (same > 0) {
        const double total = readQuantity(g.cell(same, ColCount)).value_or(0) + *quantity;
        g.setCell(same, ColCode, code);
        g.setCell(same, ColName, edProductName->text());
        g.setCell(same, ColUnit, edUnit->text());
        g.setCell(same, ColPrice, edPrice->text());
        g.setCell(same, ColCount, formatQuantity(total));
        g.setCell(same, ColMoney, price->times(total).toString());
    } else {
        InsertTopLine({QString(), code, edProductName->text(), edUnit->text(), edPrice->text(), edCount->text(),
                       price->times(*quantity).toString(), edJHNO->text(), edXSNO->text(), keyOf(lcbClient),
                       lcbStore->currentText(), keyOf(lcbStore)});
    }
    // One return document belongs to one customer: the customer stays until the document is cancelled or saved.
    lcbClient->setEnabled(false);
    syncGrid();
    ClearEdits();
    showTotal();
    edProductNo->setFocus();
}

void TfrmClientReturn::showTotal()
{
    pnTotalMoney->setText(SumColumn(ColMoney).toString());
}

void TfrmClientReturn::bitNextClick()
{
    TfrmBaseOtherInput::bitNextClick();
    lcbClient->setEnabled(true);
    showTotal();
    lcbClient->setFocus();
}

void TfrmClientReturn::bitDeleteClick()
{
    TfrmBaseOtherInput::bitDeleteClick();
    showTotal();
}

QList<stock::ReturnLine> TfrmClientReturn::document() const
{
    QList<stock::ReturnLine> doc;
    const LineGrid &g = lines();
    for (int r = 1; r <= g.lineRows(); ++r) {
        stock::ReturnLine l;
        l.productNo = g.cell(r, ColCode);
        l.productName = g.cell(r, ColName);
        l.unit = g.cell(r, ColUnit);
        l.price = Money::parse(g.cell(r, ColPrice)).value_or(Money());
        l.quantity = readQuantity(g.cell(r, ColCount)).value_or(0);
        l.receiptNo = g.cell(r, ColReceipt);
        l.saleNo = g.cell(r, ColSale);
        l.partyNo = g.cell(r, ColClient);
        l.storeNo = g.cell(r, ColStore);
        doc << l;
    }
    return doc;
}

void TfrmClientReturn::bitSaveClick()
{
    const stock::SaveResult result =
        stock::saveCustomerReturn(appDb(), *TfrmDM::instance(), CurrentOperatorNo, document());
    if (!result.numbers.isEmpty())
        CurrentDocumentNo = result.number(0);
    if (!result.saved()) {
        showSaveFailure(result, stock::text::DatabaseBusy);
        return;
    }
    ui::info(this, stock::text::Saved);
    bitNextClick();
}

void TfrmClientReturn::bitPreviewClick()
{
    TfrmRepkhth report(&appDb(), this);
    runReport(report, kReport, CurrentDocumentNo);
}

void TfrmClientReturn::bitPrintClick()
{
    TfrmRepkhth report(&appDb(), this);
    runReport(report, kReport, CurrentDocumentNo, true);
}
