#include "stock/uOutStoreroom.h"

#include "core/EditHelpers.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/rep/uReportFamily.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
enum Column { ColCode = 1, ColName, ColCount };

const QString kDisplayOutReport = QStringLiteral("Select * from vwCKCX Where ckdNO = :no Order by ckdno, spno");
const QString kShelfReturnReport = QStringLiteral("Select * from vwHJTHCX Where THNO = :no Order by THno, spno");
} // namespace

TfrmBaseSampleInput::TfrmBaseSampleInput(Kind kind, QWidget *owner) : TfrmBaseOtherInput(owner), m_kind(kind)
{
    const bool out = kind == Kind::DisplayOut;
    setObjectName(out ? QStringLiteral("frmOutStoreroom") : QStringLiteral("frmGoodsWithdraw"));
    setWindowTitle(out ? QStringLiteral("出样处理") : QStringLiteral("货架退货业务处理"));
    lcbStore = addLookup("lcbStore", QStringLiteral("仓库"), 0, 0);
    edProductNo = addEdit("edProductNo", QStringLiteral("商品编码"), 1, 0);
    edits::limitWidth(edProductNo, 15);
    edProductName = addEdit("edProductName", QString(), 1, 2, false);
    edOutCount = addEdit("edOutCount", out ? QStringLiteral("出库数量") : QStringLiteral("退货数量"), 2, 0);
    edExistCount = addEdit("edExistCount", QString(), 2, 2, false);
    edExistCount->hide();
    setTabOrder(lcbStore, edProductNo);
    setTabOrder(edProductNo, edOutCount);
    setTabOrder(edOutCount, bitSerch);
    if (out) {
        onExit(edProductNo, [this] {
            if (!edProductNo->text().isEmpty())
                findProduct();
        });
    } else {
        connect(edProductNo, &QLineEdit::returnPressed, this, [this] { findProduct(); });
    }
    onExit(edOutCount, [this] { edOutCountExit(); });
    FormCreate();
}

void TfrmBaseSampleInput::FormCreate()
{
    TfrmBaseOtherInput::FormCreate();
    // Sample stores (type "1") take no display-out and no shelf return.
    if (!loadLookup(lcbStore, QStringLiteral("SELECT CKNO, CKNAME FROM STORE WHERE CKTYPE <> '1' ORDER BY CKNO")))
        ui::info(this, QStringLiteral("数据库忙，基本表打不开，请稍后再试！"));
    if (m_kind == Kind::DisplayOut)
        setColumns({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("出库方式"),
                    QStringLiteral("仓库"), QStringLiteral("仓库代号")},
                   {6});
    else
        setColumns({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("仓库"),
                    QStringLiteral("仓库代号")},
                   {5});
}

void TfrmBaseSampleInput::findProduct()
{
    TfrmDM *dm = TfrmDM::instance();
    if (dm && dm->FindProduct(edProductNo->text())) {
        edProductNo->setText(dm->ProductNo);
        edProductName->setText(dm->ProductName);
    } else if (m_kind == Kind::DisplayOut) {
        ui::info(this, QStringLiteral("无此商品，请重新录入！"));
        focusAndSelect(edProductNo);
    }
}

void TfrmBaseSampleInput::edOutCountExit()
{
    if (keyOf(lcbStore).isEmpty()) {
        ui::info(this, stock::text::NoStore);
        lcbStore->setFocus();
        return;
    }
    // No product: back to the product box, as the goods receipt does. A line without a product
    // number would end the document above the lines already entered.
    if (edProductNo->text().trimmed().isEmpty()) {
        edProductNo->setFocus();
        return;
    }
    const auto quantity = readWholeQuantity(edOutCount->text());
    if (!quantity || *quantity <= 0) {
        ui::info(this, stock::text::BadNumber);
        return;
    }
    // A number not in the catalogue (the shelf return looks it up on Enter only, and says nothing)
    // is the clerk's to correct here rather than a refusal at the save.
    TfrmDM *dm = TfrmDM::instance();
    if (!dm || !dm->FindProduct(edProductNo->text())) {
        ui::info(this, stock::text::BadNumber);
        focusAndSelect(edProductNo);
        return;
    }
    edProductName->setText(dm->ProductName);
    LineGrid &g = grid();
    const QString code = edProductNo->text();
    const QString store = keyOf(lcbStore);
    const int same = g.findLine([&](const QStringList &l) { return l.at(ColCode) == code && l.at(storeColumn()) == store; });
    if (same > 0) {
        g.setCell(same, ColCode, code);
        g.setCell(same, ColCount, QString::number(readWholeQuantity(g.cell(same, ColCount)).value_or(0) + *quantity));
    } else if (m_kind == Kind::DisplayOut) {
        InsertTopLine({QString(), code, edProductName->text(), QString::number(*quantity), QStringLiteral("出样"),
                       lcbStore->currentText(), store});
    } else {
        InsertTopLine({QString(), code, edProductName->text(), QString::number(*quantity), lcbStore->currentText(),
                       store});
    }
    syncGrid();
    ClearEdits();
    edProductNo->setFocus();
}

void TfrmBaseSampleInput::bitNextClick()
{
    TfrmBaseOtherInput::bitNextClick();
    edProductNo->setFocus();
}

void TfrmBaseSampleInput::bitDeleteClick()
{
    TfrmBaseOtherInput::bitDeleteClick();
    ClearEdits();
    edProductNo->setFocus();
}

QList<stock::SampleLine> TfrmBaseSampleInput::document() const
{
    QList<stock::SampleLine> doc;
    const LineGrid &g = lines();
    for (int r = 1; r <= g.lineRows(); ++r)
        doc << stock::SampleLine{g.cell(r, ColCode), g.cell(r, ColName),
                                 readWholeQuantity(g.cell(r, ColCount)).value_or(0), g.cell(r, storeColumn())};
    return doc;
}

void TfrmBaseSampleInput::bitSaveClick()
{
    const bool out = m_kind == Kind::DisplayOut;
    TfrmDM &dm = *TfrmDM::instance();
    const stock::SaveResult result = out ? stock::saveDisplayOut(appDb(), dm, CurrentOperatorNo, document())
                                         : stock::saveShelfReturn(appDb(), dm, CurrentOperatorNo, document());
    if (!result.numbers.isEmpty())
        CurrentDocumentNo = result.number(0);
    if (!result.saved()) {
        showSaveFailure(result, stock::text::NetworkBusy);
        return;
    }
    if (out) {
        bitNextClick();
        ui::info(this, stock::text::Saved);
    } else {
        ui::info(this, stock::text::Saved);
        bitNextClick();
    }
}

void TfrmBaseSampleInput::bitPreviewClick()
{
    if (m_kind == Kind::DisplayOut) {
        TfrmRepcycl report(&appDb(), this);
        runReport(report, kDisplayOutReport, CurrentDocumentNo);
    } else {
        TfrmRephjth report(&appDb(), this);
        runReport(report, kShelfReturnReport, CurrentDocumentNo);
    }
}

void TfrmBaseSampleInput::bitPrintClick()
{
    if (m_kind == Kind::DisplayOut) {
        TfrmRepcycl report(&appDb(), this);
        runReport(report, kDisplayOutReport, CurrentDocumentNo, true);
    } else {
        TfrmRephjth report(&appDb(), this);
        runReport(report, kShelfReturnReport, CurrentDocumentNo, true);
    }
}
