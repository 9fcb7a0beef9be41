#include "stock/uLose.h"

#include "core/EditHelpers.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/rep/uReportFamily.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {
enum SourceColumn { SrcReceipt, SrcCode, SrcName, SrcUnit, SrcPrice, SrcLeft, SrcReceived };
}

TfrmLose::TfrmLose(QWidget *owner) : TfrmBaseOtherInput(owner)
{
    setObjectName(QStringLiteral("frmLose"));
    setWindowTitle(QStringLiteral("报损处理"));
    lcbStore = addLookup("lcbStore", QStringLiteral("仓库"), 0, 0);
    edProductNo = addEdit("edProductNo", QStringLiteral("商品代码"), 1, 0);
    edits::limitWidth(edProductNo, 15);
    edProductName = addEdit("edProductName", QStringLiteral("商品名称"), 1, 2, false);
    edUnit = addEdit("edUnit", QStringLiteral("单位"), 1, 4, false);
    edPrice = addEdit("edPrice", QStringLiteral("单价"), 2, 0, false);
    edCount = addEdit("edCount", QStringLiteral("数量"), 2, 2);
    edMoney = addEdit("edMoney", QStringLiteral("金额"), 2, 4, false);
    edJHDNO = addEdit("edJHDNO", QStringLiteral("进货单号"), 3, 0, false);
    edLoseCount = addEdit("edLoseCount", QStringLiteral("可报损数量"), 3, 2, false);
    edTotalMoney = addEdit("edTotalMoney", QStringLiteral("总金额"), 3, 4, false);
    dgInData = addSourceList("dgInData", {QStringLiteral("进货单号"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                                          QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("可报损数量"),
                                          QStringLiteral("入库数量")});
    dgInData->setColumnHidden(SrcReceived, true);
    setTabOrder(lcbStore, edProductNo);
    setTabOrder(edProductNo, edCount);
    setTabOrder(edCount, bitSerch);
    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    connect(dgInData, &QTableView::doubleClicked, this, [this] { dgInDataDblClick(); });
    onExit(edCount, [this] { edCountExit(); });
    FormCreate();
}

void TfrmLose::FormCreate()
{
    TfrmBaseOtherInput::FormCreate();
    if (!loadLookup(lcbStore, QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"))) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再操作！"));
        return;
    }
    setColumns({QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("进货单号"), QStringLiteral("仓库"),
                QStringLiteral("仓库代号")},
               {ColStore});
}

void TfrmLose::edProductNoKeyDown()
{
    const QString code = edProductNo->text();
    QSqlQuery q = appDb().exec(QStringLiteral("SELECT SPNAME, SPDW, CBJG FROM SPB WHERE SPNO = ?"), {code});
    if (!q.next()) {
        ui::info(this, QStringLiteral("产品编号不对，请重新输入！"));
        focusAndSelect(edProductNo);
    } else {
        edProductName->setText(q.value(0).toString());
        edUnit->setText(q.value(1).toString());
        edPrice->setText(Money::fromDb(q.value(2)).toString());
    }
    q.finish();
    // Receipt lines of the product, of any supplier, with quantity left.
    QList<QStringList> rows;
    QSqlQuery r = appDb().exec(QStringLiteral("SELECT JHDNO, SPNO, SPNAME, JSDW, DJ, SL - XSSL, SL FROM JHDMXB "
                                              "WHERE SPNO = ? AND SL - XSSL > 0 ORDER BY MXID LIMIT 100"),
                               {code});
    while (r.next())
        rows << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                            shortMoneyText(Money::fromDb(r.value(4))), formatQuantity(r.value(5).toDouble()),
                            formatQuantity(r.value(6).toDouble())};
    fillSourceList(dgInData, rows);
    dgInData->setFocus();
}

void TfrmLose::dgInDataDblClick()
{
    const QString receipt = sourceCell(dgInData, SrcReceipt);
    if (receipt.isEmpty())
        return;
    edPrice->setText(sourceCell(dgInData, SrcPrice));
    edJHDNO->setText(receipt);
    const double entered = enteredFrom(ColCode, edProductNo->text(), ColReceipt, receipt, ColCount);
    edLoseCount->setText(formatQuantity(readQuantity(sourceCell(dgInData, SrcLeft)).value_or(0) - entered));
    edCount->setFocus();
}

void TfrmLose::edCountExit()
{
    if (edCount->text().isEmpty())
        return;
    if (keyOf(lcbStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbStore->setFocus();
        return;
    }
    if (edJHDNO->text().isEmpty() || edProductNo->text().trimmed().isEmpty()) {
        dgInData->setFocus();
        return;
    }
    const auto quantity = readQuantity(edCount->text());
    const auto available = readQuantity(edLoseCount->text());
    const auto price = Money::parse(edPrice->text());
    if (!quantity || *quantity <= 0 || !available || !price) {
        ui::info(this, stock::text::BadNumber);
        focusAndSelect(edCount);
        return;
    }
    if (*available < *quantity) {
        ui::info(this, QStringLiteral("报损数量不能大于当前进货单中该商品的可报损数量，或该商品在当前报损操作中已做过部分报损，"
                                      "请重新录入！"));
        focusAndSelect(edCount);
        return;
    }
    edMoney->setText(shortMoneyText(price->times(*quantity)));
    LineGrid &g = grid();
    const QString code = edProductNo->text();
    const int same = g.findLine([&](const QStringList &l) {
        return l.at(ColCode) == code && l.at(ColPrice) == edPrice->text() && l.at(ColReceipt) == edJHDNO->text();
    });
    if (same > 0) {
        const double total = readQuantity(g.cell(same, ColCount)).value_or(0) + *quantity;
        g.setCell(same, ColCount, formatQuantity(total));
        g.setCell(same, ColMoney, shortMoneyText(price->times(total)));
    } else {
        InsertTopLine({QString(), code, edProductName->text(), edUnit->text(), edPrice->text(), edCount->text(),
                       edMoney->text(), edJHDNO->text(), lcbStore->currentText(), keyOf(lcbStore)});
    }
    syncGrid();
    ClearEdits();
    showTotal();
    edProductNo->setFocus();
}

void TfrmLose::showTotal()
{
    edTotalMoney->setText(SumColumn(ColMoney).toString());
}

void TfrmLose::bitNextClick()
{
    TfrmBaseOtherInput::bitNextClick();
    showTotal();
}

void TfrmLose::bitDeleteClick()
{
    TfrmBaseOtherInput::bitDeleteClick();
    showTotal();
}

QList<stock::LossLine> TfrmLose::document() const
{
    QList<stock::LossLine> doc;
    const LineGrid &g = lines();
    for (int r = 1; r <= g.lineRows(); ++r) {
        stock::LossLine l;
        l.productNo = g.cell(r, ColCode);
        l.productName = g.cell(r, ColName);
        l.unit = g.cell(r, ColUnit);
        l.price = Money::parse(g.cell(r, ColPrice)).value_or(Money());
        l.quantity = readQuantity(g.cell(r, ColCount)).value_or(0);
        l.amount = Money::parse(g.cell(r, ColMoney)).value_or(Money());
        l.receiptNo = g.cell(r, ColReceipt);
        l.storeNo = g.cell(r, ColStore);
        doc << l;
    }
    return doc;
}

void TfrmLose::bitSaveClick()
{
    const stock::SaveResult result = stock::saveLoss(appDb(), *TfrmDM::instance(), CurrentOperatorNo, document());
    if (!result.numbers.isEmpty())
        CurrentDocumentNo = result.number(0);
    if (!result.saved()) {
        showSaveFailure(result, stock::text::NetworkBusy);
        return;
    }
    bitNextClick();
    ui::info(this, stock::text::Saved);
}

void TfrmLose::bitPreviewClick()
{
    TfrmRepBS report(&appDb(), this);
    runReport(report, QStringLiteral("Select * from vwBSCX Where BSDNO = :no Order by BSDno, spno"), CurrentDocumentNo);
}

void TfrmLose::bitPrintClick()
{
    TfrmRepBS report(&appDb(), this);
    runReport(report, QStringLiteral("Select * from vwBSCX Where BSDNO = :no Order by BSDno, spno"), CurrentDocumentNo,
              true);
}
