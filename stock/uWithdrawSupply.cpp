#include "stock/uWithdrawSupply.h"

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
enum SourceColumn { SrcReceipt, SrcCode, SrcName, SrcUnit, SrcPrice, SrcLeft, SrcReceived };
}

TfrmWithdrawSupply::TfrmWithdrawSupply(QWidget *owner) : TfrmBaseOtherInput(owner)
{
    setObjectName(QStringLiteral("frmWithdrawSupply"));
    setWindowTitle(QStringLiteral("供应商退货业务处理"));
    lcbSupply = addLookup("lcbSupply", QStringLiteral("供应商"), 0, 0);
    lcbStore = addLookup("lcbStore", QStringLiteral("仓库"), 0, 2);
    edProductNo = addEdit("edProductNo", QStringLiteral("商品编码"), 1, 0);
    edits::limitWidth(edProductNo, 15);
    edProductName = addEdit("edProductName", QString(), 1, 2, false);
    edUnit = addEdit("edUnit", QStringLiteral("单位"), 1, 4, false);
    edPrice = addEdit("edPrice", QStringLiteral("单价"), 2, 0, false);
    edCount = addEdit("edCount", QStringLiteral("数量"), 2, 2);
    edExistCount = addEdit("edExistCount", QStringLiteral("可退数量"), 2, 4, false);
    edJHNO = addEdit("edJHNO", QString(), 3, 4, false);
    edJHNO->hide();
    pnTotalMoney = new QLabel(pnBaseHint);
    pnTotalMoney->setObjectName(QStringLiteral("pnTotalMoney"));
    pnTotalMoney->setFrameShape(QFrame::Panel);
    headerLayout()->addWidget(new QLabel(QStringLiteral("总金额"), pnBaseHint), 3, 0);
    headerLayout()->addWidget(pnTotalMoney, 3, 1);
    dgInData = addSourceList("dgInData", {QStringLiteral("进货单号"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                                          QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("可退货数量"),
                                          QStringLiteral("入库数量")});
    dgInData->setColumnHidden(SrcReceived, true);
    setTabOrder(lcbSupply, lcbStore);
    setTabOrder(lcbStore, edProductNo);
    setTabOrder(edProductNo, edCount);
    setTabOrder(edCount, bitSerch);
    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    connect(dgInData, &QTableView::doubleClicked, this, [this] { dgInDataDblClick(); });
    onExit(edCount, [this] { edCountExit(); });
    FormCreate();
}

void TfrmWithdrawSupply::FormCreate()
{
    TfrmBaseOtherInput::FormCreate();
    if (!loadLookup(lcbSupply, QStringLiteral("SELECT CSNO, CSNAME FROM CSB ORDER BY CSNO"))
        || !loadLookup(lcbStore, QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"))) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再操作！"));
        return;
    }
    setColumns({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("进货单编号"), QStringLiteral("厂商编号"),
                QStringLiteral("仓库"), QStringLiteral("仓库代号")},
               {ColReceipt, ColSupplier, ColStore});
    showTotal();
}

void TfrmWithdrawSupply::edProductNoKeyDown()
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
    // The supplier's receipt lines of the product with quantity left, newest receipt first.
    QList<QStringList> rows;
    QSqlQuery r = appDb().exec(QStringLiteral("SELECT M.JHDNO, M.SPNO, M.SPNAME, M.JSDW, M.DJ, M.SL - M.XSSL, M.SL "
                                              "FROM JHDMXB M JOIN JHDSJB J ON M.JHDNO = J.JHDNO "
                                              "WHERE J.CSNO = ? AND M.SPNO = ? AND M.SL - M.XSSL > 0 "
                                              "ORDER BY M.JHDNO DESC LIMIT 100"),
                               {keyOf(lcbSupply), edProductNo->text()});
    while (r.next())
        rows << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                            shortMoneyText(Money::fromDb(r.value(4))), formatQuantity(r.value(5).toDouble()),
                            formatQuantity(r.value(6).toDouble())};
    fillSourceList(dgInData, rows);
    dgInData->setFocus();
}

void TfrmWithdrawSupply::dgInDataDblClick()
{
    const QString receipt = sourceCell(dgInData, SrcReceipt);
    if (receipt.isEmpty())
        return;
    edPrice->setText(sourceCell(dgInData, SrcPrice));
    edJHNO->setText(receipt);
    const double entered = enteredFrom(ColCode, edProductNo->text(), ColReceipt, receipt, ColCount);
    edExistCount->setText(formatQuantity(readQuantity(sourceCell(dgInData, SrcLeft)).value_or(0) - entered));
    edCount->setFocus();
}

void TfrmWithdrawSupply::edCountExit()
{
    if (edCount->text().isEmpty())
        return;
    if (keyOf(lcbSupply).isEmpty()) {
        ui::info(this, QStringLiteral("数据不全，请重新输入供应商！"));
        lcbSupply->setFocus();
        return;
    }
    if (edJHNO->text().isEmpty() || edProductNo->text().trimmed().isEmpty()) {
        dgInData->setFocus();
        return;
    }
    if (keyOf(lcbStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbStore->setFocus();
        return;
    }
    const auto quantity = readQuantity(edCount->text());
    const auto available = readQuantity(edExistCount->text());
    const auto price = Money::parse(edPrice->text());
    if (!quantity || *quantity <= 0 || !available || !price) {
        ui::info(this, stock::text::BadNumber);
        focusAndSelect(edCount);
        return;
    }
    if (*available < *quantity) {
        ui::info(this, QStringLiteral("退货数量不能大于当前进货单中该商品的可退货数量，或该商品在当前退货操作中已做过部分退货，"
                                      "请重新录入！"));
        focusAndSelect(edCount);
        return;
    }
    LineGrid &g = grid();
    const QString code = edProductNo->text();
    const int same = g.findLine(
        [&](const QStringList &l) { return l.at(ColCode) == code && l.at(ColReceipt) == edJHNO->text(); });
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
                       price->times(*quantity).toString(), edJHNO->text(), keyOf(lcbSupply),
                       lcbStore->currentText(), keyOf(lcbStore)});
    }
    syncGrid();
    ClearEdits();
    showTotal();
    edProductNo->setFocus();
}

void TfrmWithdrawSupply::showTotal()
{
    pnTotalMoney->setText(SumColumn(ColMoney).toString());
}

void TfrmWithdrawSupply::bitNextClick()
{
    TfrmBaseOtherInput::bitNextClick();
    lcbSupply->setEnabled(true);
    showTotal();
    lcbSupply->setFocus();
}

void TfrmWithdrawSupply::bitDeleteClick()
{
    TfrmBaseOtherInput::bitDeleteClick();
    showTotal();
}

QList<stock::ReturnLine> TfrmWithdrawSupply::document() const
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
        l.partyNo = g.cell(r, ColSupplier);
        l.storeNo = g.cell(r, ColStore);
        doc << l;
    }
    return doc;
}

void TfrmWithdrawSupply::bitSaveClick()
{
    const stock::SaveResult result =
        stock::saveSupplierReturn(appDb(), *TfrmDM::instance(), CurrentOperatorNo, document());
    if (!result.numbers.isEmpty())
        CurrentDocumentNo = result.number(0);
    if (!result.saved()) {
        showSaveFailure(result, stock::text::DatabaseBusy);
        return;
    }
    ui::info(this, stock::text::Saved);
    bitNextClick();
}

void TfrmWithdrawSupply::bitPreviewClick()
{
    TfrmRepgysth report(&appDb(), this);
    runReport(report, QStringLiteral("Select * from vwGYSTHCX Where THDNO = :no Order by THDno, CSno"),
              CurrentDocumentNo);
}
