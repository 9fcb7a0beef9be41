#include "stock/uReceiveProduct.h"

#include "core/EditHelpers.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/rep/uReportFamily.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

TfrmReceiveProduct::TfrmReceiveProduct(QWidget *owner) : TfrmBaseOtherInput(owner)
{
    setObjectName(QStringLiteral("frmReceiveProduct"));
    setWindowTitle(QStringLiteral("入库业务处理"));
    edDocNo = addEdit("edDocNo", QStringLiteral("单据号"), 0, 0);
    edits::limitWidth(edDocNo, 15);
    lcbFactory = addLookup("lcbFactory", QStringLiteral("厂家"), 0, 2);
    lcbSelfMan = addLookup("lcbSelfMan", QStringLiteral("经办人"), 0, 4);
    edRemark = addEdit("edRemark", QStringLiteral("备注"), 1, 0);
    edits::limitWidth(edRemark, 40);
    dtDate = new QDateEdit(pnBaseHint);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setDisplayFormat(settings::shortDateFormat());
    headerLayout()->addWidget(new QLabel(QStringLiteral("日期"), pnBaseHint), 1, 2);
    headerLayout()->addWidget(dtDate, 1, 3);
    edTotalMoney = addEdit("edTotalMoney", QStringLiteral("总计金额"), 1, 4, false);
    lcbStore = addLookup("lcbStore", QStringLiteral("仓库"), 2, 0);
    edProductNo = addEdit("edProductNo", QStringLiteral("商品代码"), 3, 0);
    edits::limitWidth(edProductNo, 15);
    edProductName = addEdit("edProductName", QStringLiteral("商品名称"), 3, 2, false);
    edUnit = addEdit("edUnit", QStringLiteral("单位"), 3, 4, false);
    edPrice = addEdit("edPrice", QStringLiteral("单价"), 4, 0);
    edCount = addEdit("edCount", QStringLiteral("数量"), 4, 2);
    edMoney = addEdit("edMoney", QStringLiteral("金额"), 4, 4, false);

    setTabOrder(edDocNo, lcbFactory);
    setTabOrder(lcbFactory, lcbSelfMan);
    setTabOrder(lcbSelfMan, edRemark);
    setTabOrder(edRemark, dtDate);
    setTabOrder(dtDate, lcbStore);
    setTabOrder(lcbStore, edProductNo);
    setTabOrder(edProductNo, edPrice);
    setTabOrder(edPrice, edCount);
    setTabOrder(edCount, bitSerch);

    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    onExit(edCount, [this] { edCountExit(); });
    FormCreate();
}

void TfrmReceiveProduct::FormCreate()
{
    TfrmBaseOtherInput::FormCreate();
    const bool ok = loadLookup(lcbFactory, QStringLiteral("SELECT CSNO, CSNAME FROM CSB ORDER BY CSNO"))
        & loadLookup(lcbSelfMan, QStringLiteral("SELECT ZYNO, NAME FROM GZRYB WHERE ZW = '0' ORDER BY ZYNO"))
        & loadLookup(lcbStore, QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"));
    if (!ok)
        ui::info(this, QStringLiteral("数据库忙，基本表打不开，请稍后再试！"));
    dtDate->setDateTime(QDateTime::currentDateTime());
    setColumns({QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("仓库"), QStringLiteral("仓库代号")},
               {ColStore});
}

void TfrmReceiveProduct::edProductNoKeyDown()
{
    QSqlQuery q = appDb().exec(QStringLiteral("SELECT SPNAME, SPDW, CBJG FROM SPB WHERE SPNO = ?"),
                               {edProductNo->text()});
    if (!q.next()) {
        ui::info(this, QStringLiteral("产品编号不对，请重新输入！"));
        focusAndSelect(edProductNo);
        return;
    }
    edProductName->setText(q.value(0).toString());
    edUnit->setText(q.value(1).toString());
    edPrice->setText(Money::fromDb(q.value(2)).toString());
    focusAndSelect(edPrice);
}

void TfrmReceiveProduct::edCountExit()
{
    if (edCount->text().isEmpty()) {
        ui::info(this, QStringLiteral("数据不全，请重新输入数量！"));
        edCount->setFocus();
        return;
    }
    if (lcbFactory->currentText().isEmpty()) {
        ui::info(this, QStringLiteral("数据不全，请重新输入供应商！"));
        lcbFactory->setFocus();
        return;
    }
    if (lcbSelfMan->currentText().isEmpty()) {
        ui::info(this, QStringLiteral("数据不全，请重新输入经办人！"));
        lcbSelfMan->setFocus();
        return;
    }
    if (keyOf(lcbStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbStore->setFocus();
        return;
    }
    // A line needs a product number: a line without one would end the document above the older lines.
    if (edProductNo->text().trimmed().isEmpty()) {
        edProductNo->setFocus();
        return;
    }
    const auto quantity = readQuantity(edCount->text());
    const auto price = Money::parse(edPrice->text());
    if (!quantity || *quantity <= 0 || !price || price->isNegative()) {
        ui::info(this, stock::text::BadNumber);
        focusAndSelect(edCount);
        return;
    }

    LineGrid &g = grid();
    const QString code = edProductNo->text();
    const int same = g.findLine([&](const QStringList &l) { return l.at(ColCode) == code; });
    if (same > 0 && (g.cell(same, ColPrice) != edPrice->text() || g.cell(same, ColStore) != keyOf(lcbStore))) {
        ui::info(this, QStringLiteral("存在相同商品但单价不同的不合理情况，请核对， "
                                      "或存在相同商品但入库货位不同的不合理情况，请核对后重新分开录入！"));
        edProductNo->setFocus();
        return;
    }
    // Every amount the line makes (its own, the merged line's, the document's total) is worked out
    // before the grid changes: one out of range adds nothing.
    const double total = same > 0 ? readQuantity(g.cell(same, ColCount)).value_or(0) + *quantity : *quantity;
    Money lineMoney; // the amount of the line the quantity goes to
    try {
        lineMoney = price->times(total);
        const Money before = same > 0 ? Money::parse(g.cell(same, ColMoney)).value_or(Money()) : Money();
        const Money documentTotal = SumColumn(ColMoney) - before + lineMoney;
        Q_UNUSED(documentTotal); // computed for its range check only
        edMoney->setText(shortMoneyText(price->times(*quantity)));
    } catch (const MoneyOverflow &) {
        ui::info(this, stock::text::AmountOutOfRange);
        focusAndSelect(edCount);
        return;
    }
    if (same > 0) {
        g.setCell(same, ColCount, formatQuantity(total));
        g.setCell(same, ColMoney, shortMoneyText(lineMoney));
    } else {
        InsertTopLine({QString(), code, edProductName->text(), edUnit->text(), edPrice->text(), edCount->text(),
                       shortMoneyText(lineMoney), lcbStore->currentText(), keyOf(lcbStore)});
    }
    syncGrid();
    showTotal();
    edProductNo->setFocus();
}

void TfrmReceiveProduct::showTotal()
{
    edTotalMoney->setText(SumColumn(ColMoney).toString());
}

void TfrmReceiveProduct::bitNextClick()
{
    TfrmBaseOtherInput::bitNextClick();
    showTotal();
}

void TfrmReceiveProduct::bitDeleteClick()
{
    TfrmBaseOtherInput::bitDeleteClick();
    showTotal();
}

stock::ReceiptDocument TfrmReceiveProduct::document() const
{
    stock::ReceiptDocument d;
    d.supplierDocNo = edDocNo->text();
    d.supplierNo = keyOf(lcbFactory);
    d.handlerNo = keyOf(lcbSelfMan);
    d.date = dtDate->dateTime();
    d.remark = edRemark->text();
    const LineGrid &g = lines();
    for (int r = 1; r <= g.lineRows(); ++r) {
        stock::ReceiptLine l;
        l.productNo = g.cell(r, ColCode);
        l.productName = g.cell(r, ColName);
        l.unit = g.cell(r, ColUnit);
        l.price = Money::parse(g.cell(r, ColPrice)).value_or(Money());
        l.quantity = readQuantity(g.cell(r, ColCount)).value_or(0);
        l.storeNo = g.cell(r, ColStore);
        d.lines << l;
    }
    return d;
}

void TfrmReceiveProduct::bitSaveClick()
{
    const stock::SaveResult result = stock::saveReceipt(appDb(), *TfrmDM::instance(), CurrentOperatorNo, document());
    if (!result.numbers.isEmpty())
        CurrentDocumentNo = result.number(0);
    if (!result.saved()) {
        showSaveFailure(result, stock::text::NetworkBusy);
        return;
    }
    bitNextClick();
    ui::info(this, stock::text::Saved);
}

void TfrmReceiveProduct::bitPreviewClick()
{
    TfrmRepInStore report(&appDb(), this);
    runReport(report, QStringLiteral("Select * from vwRKDCX Where JHDNO = :no Order by spno"), CurrentDocumentNo);
}
