/*
 * Lists products and doubles as a product picker for other windows. A double-click sends the row's
 * product number through a signal and closes the window, and searchProduct() catches that signal
 * and returns the number to its caller.
 */
#include "reports/query/uQueryProductInfo.h"

#include "core/Ui.h"

#include <QTableView>

using query::FieldKind;

namespace {
// Counted from zero in the list given to setSelectFields(): SPNO is 0 and CBJG is 9. Inserting or
// moving a column before it means changing this number.
constexpr int CostColumn = 9; // 成本价格, CBJG
} // namespace

TfrmQueryProductInfo::TfrmQueryProductInfo(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryProductInfo"));
    setWindowTitle(QStringLiteral("商品信息查询"));
    FormCreate();
    setSelectFields({col("SPNO", "商品编码"), col("SPNAME", "商品名称规格"), col("SPLB", "商品分类"),
                     col("SPDW", "商品单位"), col("BZJG", "标准价格", FieldKind::Money),
                     col("ZDJG", "会员价格", FieldKind::Money), col("PFJG", "批发价格", FieldKind::Money),
                     col("KCMAX", "库存上限", FieldKind::Integer), col("KCMIN", "库存下限", FieldKind::Integer),
                     col("CBJG", "成本价格", FieldKind::Money), col("QSGYS", "缺省供应商"),
                     col("XSFS", "销售方式", FieldKind::Bool), col("BMNAME", "部门"), col("CSNAME", "厂商名称"),
                     col("BZ", "备注")});
    setBaseSql(QStringLiteral("Select * from vwSPXXCX Where "));
    setOrderSql(QStringLiteral("Order By SPNO"));
    setReportClass(QStringLiteral("TfrmRepSpml"));
    connect(dgDisplayData, &QTableView::doubleClicked, this, &TfrmQueryProductInfo::dgDisplayDataDoubleClick);
}

void TfrmQueryProductInfo::bitSelectClick()
{
    // The column is hidden here and not in the constructor because searchProduct() sets ViewMode
    // only after the window has been constructed.
    TfrmBaseQuery::bitSelectClick();
    if (ViewMode == u"View")
        dgDisplayData->setColumnHidden(CostColumn, true);
}

QString TfrmQueryProductInfo::cellText(int column, const QVariant &value) const
{
    // The column is found by name, so its position may change. A null value goes to the base class
    // instead of being shown as 包销.
    if (m_model->columns().at(column).name == u"XSFS" && !value.isNull())
        return value.toLongLong() != 0 ? QStringLiteral("代销") : QStringLiteral("包销");
    return TfrmBaseQuery::cellText(column, value);
}

void TfrmQueryProductInfo::dgDisplayDataDoubleClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Column 0 must stay SPNO, since its raw value is what the caller receives.
    const QString productNo = m_model->rawValue(index.row(), 0).toString();
    emit productChosen(productNo);
    accept();
}

QString TfrmQueryProductInfo::searchProduct(QWidget *owner, const QString &viewMode, Db *db)
{
    auto *window = new TfrmQueryProductInfo(owner, db);
    window->ViewMode = viewMode;
    QString chosen;
    // The lambda writes to a local variable by reference, which holds because openModal() returns
    // only after the window has closed.
    connect(window, &TfrmQueryProductInfo::productChosen, window, [&chosen](const QString &no) { chosen = no; });
    ui::openModal(window);
    return chosen;
}
