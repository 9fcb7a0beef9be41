#include "stock/uDPCL.h"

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

TfrmDPCL::TfrmDPCL(QWidget *owner) : TfrmBaseOtherInput(owner)
{
    setObjectName(QStringLiteral("frmDPCL"));
    setWindowTitle(QStringLiteral("调拨处理"));
    lcbStore = addLookup("lcbStore", QStringLiteral("调入仓库"), 0, 0);
    lcbOutStore = addLookup("lcbOutStore", QStringLiteral("调出仓库"), 0, 2);
    edProductNo = addEdit("edProductNo", QStringLiteral("商品代码"), 1, 0);
    edits::limitWidth(edProductNo, 15);
    edProductName = addEdit("edProductName", QStringLiteral("商品名称"), 1, 2, false);
    edUnit = addEdit("edUnit", QStringLiteral("单位"), 1, 4, false);
    edCount = addEdit("edCount", QStringLiteral("数量"), 2, 0);
    edOutCount = addEdit("edOutCount", QStringLiteral("可调出数量"), 2, 2, false);
    setTabOrder(lcbStore, lcbOutStore);
    setTabOrder(lcbOutStore, edProductNo);
    setTabOrder(edProductNo, edCount);
    setTabOrder(edCount, bitSerch);
    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    onExit(edCount, [this] { edCountExit(); });
    FormCreate();
}

void TfrmDPCL::FormCreate()
{
    TfrmBaseOtherInput::FormCreate();
    const QString stores = QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO");
    if (!loadLookup(lcbStore, stores) || !loadLookup(lcbOutStore, stores)) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再操作！"));
        return;
    }
    setColumns({QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                QStringLiteral("调入仓库"), QStringLiteral("调入仓库代号"), QStringLiteral("调出仓库"),
                QStringLiteral("调出仓库代号")},
               {ColIn, ColOut});
}

void TfrmDPCL::edProductNoKeyDown()
{
    const QString code = edProductNo->text();
    QSqlQuery q = appDb().exec(QStringLiteral("SELECT SPNAME, SPDW, CBJG FROM SPB WHERE SPNO = ?"), {code});
    if (!q.next()) {
        ui::info(this, QStringLiteral("产品编号不对，请重新输入！"));
        focusAndSelect(edProductNo);
    } else {
        edProductName->setText(q.value(0).toString());
        edUnit->setText(q.value(1).toString());
    }
    q.finish();
    // What the issuing store can still give: its stock less what this transfer already takes from it.
    const QString out = keyOf(lcbOutStore);
    const double entered = lines().sumQuantity(
        ColCount, [&](const QStringList &l) { return l.at(ColCode) == code && l.at(ColOut) == out; });
    TfrmDM *dm = TfrmDM::instance();
    const double stock = dm ? dm->GetStoreCount(code, out) : 0;
    edOutCount->setText(formatQuantity(stock - entered));
}

void TfrmDPCL::edCountExit()
{
    if (edCount->text().isEmpty())
        return;
    if (keyOf(lcbStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbStore->setFocus();
        return;
    }
    if (keyOf(lcbOutStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbOutStore->setFocus();
        return;
    }
    if (edProductNo->text().trimmed().isEmpty()) {
        edProductNo->setFocus();
        return;
    }
    const auto quantity = readQuantity(edCount->text());
    // Without the available figure (the product was not entered with Enter) nothing can be compared.
    const auto available = readQuantity(edOutCount->text());
    if (!quantity || *quantity <= 0 || !available) {
        ui::info(this, stock::text::BadNumber);
        focusAndSelect(edCount);
        return;
    }
    if (*quantity > *available) {
        ui::info(this, QStringLiteral("出库数量大于可出库数量，请重新录入！"));
        edCount->setFocus();
        return;
    }
    LineGrid &g = grid();
    const QString code = edProductNo->text();
    const QString in = keyOf(lcbStore);
    const QString out = keyOf(lcbOutStore);
    const int same = g.findLine([&](const QStringList &l) {
        return l.at(ColCode) == code && l.at(ColIn) == in && l.at(ColOut) == out;
    });
    if (same > 0)
        g.setCell(same, ColCount, formatQuantity(readQuantity(g.cell(same, ColCount)).value_or(0) + *quantity));
    else
        InsertTopLine({QString(), code, edProductName->text(), edUnit->text(), edCount->text(),
                       lcbStore->currentText(), in, lcbOutStore->currentText(), out});
    syncGrid();
    ClearEdits();
    edProductNo->setFocus();
}

QList<stock::TransferLine> TfrmDPCL::document() const
{
    QList<stock::TransferLine> doc;
    const LineGrid &g = lines();
    for (int r = 1; r <= g.lineRows(); ++r) {
        stock::TransferLine l;
        l.productNo = g.cell(r, ColCode);
        l.productName = g.cell(r, ColName);
        l.unit = g.cell(r, ColUnit);
        l.quantity = readQuantity(g.cell(r, ColCount)).value_or(0);
        l.inStore = g.cell(r, ColIn);
        l.outStore = g.cell(r, ColOut);
        doc << l;
    }
    return doc;
}

void TfrmDPCL::bitNextClick()
{
    TfrmBaseOtherInput::bitNextClick();
    edProductNo->setFocus();
}

void TfrmDPCL::bitDeleteClick()
{
    TfrmBaseOtherInput::bitDeleteClick();
    edProductNo->setFocus();
}

void TfrmDPCL::bitSaveClick()
{
    const stock::SaveResult result = stock::saveTransfer(appDb(), *TfrmDM::instance(), CurrentOperatorNo, document());
    if (!result.numbers.isEmpty())
        LastTransferNo = result.number(0);
    if (!result.saved()) {
        showSaveFailure(result, stock::text::NetworkBusy);
        return;
    }
    bitNextClick();
    ui::info(this, stock::text::Saved);
}

void TfrmDPCL::bitPreviewClick()
{
    TfrmRepdbcl report(&appDb(), this);
    runReport(report, QStringLiteral("Select * from vwdbcl Where wlno = :no Order by wlno"), LastTransferNo);
}
