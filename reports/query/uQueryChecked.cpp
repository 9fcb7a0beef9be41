/*
 * Builds the stock query window on the base query and adds a pair of radio buttons that pick
 * between rows per store and totals over the stores. The buttons change only the two statement
 * texts; the column list and the report are set once and serve both forms. The constructor ends by
 * calling the click handler itself, so a statement is in place before the user touches a button.
 */
#include "reports/query/uQueryChecked.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

using query::FieldKind;

TfrmQueryChecked::TfrmQueryChecked(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryChecked"));
    setWindowTitle(QStringLiteral("库存查询"));

    rgStoreType = new QGroupBox(pnBaseHint);
    rgStoreType->setObjectName(QStringLiteral("rgStoreType"));
    auto *items = new QHBoxLayout(rgStoreType);
    items->setContentsMargins(6, 2, 6, 2);
    m_storeTypes = new QButtonGroup(rgStoreType);
    const QStringList captions{QStringLiteral("分库"), QStringLiteral("合计")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QRadioButton(captions.at(i), rgStoreType);
        item->setObjectName(QStringLiteral("rgStoreType_%1").arg(i));
        m_storeTypes->addButton(item, i);
        items->addWidget(item);
    }
    // Checking the button in code does not emit idClicked, so this sets only the starting state
    // and runs no handler.
    m_storeTypes->button(0)->setChecked(true);
    buttonRow->insertWidget(0, rgStoreType);
    connect(m_storeTypes, &QButtonGroup::idClicked, this, [this] { rgStoreTypeClick(); });

    FormCreate();
    setSelectFields({col("CKNO", "仓库编码"), col("CKNAME", "仓库名称"), col("SPNO", "商品编码"),
                     col("SPNAME", "商品名称"), col("CKKCSL", "仓库库存数量", FieldKind::Float),
                     col("CKPDSL", "仓库盘点数量", FieldKind::Float), col("CKGXKCL", "仓库更新库存量", FieldKind::Float),
                     col("CKPDDATE", "仓库盘点日期"), col("CKGXKCBZ", "仓库更新库存标志")});
    setReportClass(QStringLiteral("TfrmRepkccx"));
    rgStoreTypeClick();
}

int TfrmQueryChecked::storeType() const
{
    return m_storeTypes->checkedId();
}

void TfrmQueryChecked::rgStoreTypeClick()
{
    // Both forms return the same nine column names, which lets one column list serve them. For
    // example, stores holding 5 and 7 of a product with equal date and flag give one row of 12.
    if (storeType() == 1) {
        // One row per product, stocktake date and update flag; the condition applies to the
        // stores' rows before they are summed.
        setBaseSql(QStringLiteral(
            "Select ' ' as CKNO, '合计' as CKNAME, SPNAME, SPNO, Sum(CKKCSL) as CKKCSL, Sum(CKPDSL) as CKPDSL, "
            "Sum(CKGXKCL) as CKGXKCL, CKPDDATE, ' ' as CKGXKCBZ from vwKCCX Where "));
        // The Group by travels with the order text because the condition has to stand between the
        // Where and the grouping.
        setOrderSql(QStringLiteral(
            "Group by vwKCCX.SPNAME, vwKCCX.SPNO, vwKCCX.CKPDDATE, vwKCCX.CKGXKCBZ "
            "Order by SPNO, CKPDDATE, vwKCCX.CKGXKCBZ"));
    } else {
        setBaseSql(QStringLiteral("Select CKNO, CKNAME, SPNAME, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKPDDATE, CKGXKCBZ "
                                  "from vwKCCX Where "));
        setOrderSql(QStringLiteral("Order by SPNO, CKNO "));
    }
}
