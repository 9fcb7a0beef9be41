/*
 * Defines twelve list windows that differ only in their texts: columns, statement, order and
 * report class. Each constructor follows the same sequence, with FormCreate() before the setters,
 * and leaves running, counting, printing and exporting to the base class. The statements stop
 * after "Where ", whose trailing blank keeps the keyword apart from the condition that follows.
 * Where the statement is a Select *, the view itself has to supply every column name listed in the
 * constructor, so a renamed view column must be renamed here and in the order text too.
 */
#include "reports/query/uQueryFamily.h"

using query::FieldKind;

namespace {
// Short names for the kinds keep the column lists readable. A column given none of them is Text,
// the default of col(), and that includes the date columns in these windows.
constexpr FieldKind N = FieldKind::Integer;
constexpr FieldKind F = FieldKind::Float;
constexpr FieldKind M = FieldKind::Money;
} // namespace

// All five columns are text, the telephone number included. Ordering by the supplier number alone
// is a full order only as long as the view returns one row per number.
TfrmQuerySupply::TfrmQuerySupply(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQuerySupply"));
    setWindowTitle(QStringLiteral("厂商信息查询"));
    FormCreate();
    setSelectFields({col("CSNO", "厂商编号"), col("CSNAME", "厂商名称"), col("LXR", "联系人"), col("LXDH", "联系电话"),
                     col("LXDZ", "联系地址")});
    setBaseSql(QStringLiteral("Select * from VWCSXXCX Where "));
    setOrderSql(QStringLiteral("Order By CSNO"));
    setReportClass(QStringLiteral("TfrmRepSupply"));
}

TfrmQueryProductSell::TfrmQueryProductSell(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryProductSell"));
    setWindowTitle(QStringLiteral("商品销售明细查询"));
    FormCreate();
    // col() takes a single caption, so this column is built on its own first and given a different
    // grid title before it joins the list.
    query::Column operatorName = col("BNNAME", "操作员名称");
    operatorName.gridTitle = QStringLiteral("操作员姓名");
    setSelectFields({col("XSNO", "销售编号"), col("SPNO", "商品编码"), col("SPNAME", "商品名称"), col("SPSL", "数量", F),
                     col("SPDJ", "单价", M), col("ZKL", "折扣", N), col("ZJE", "金额", M), col("KHNO", "客户编号"),
                     col("KHNAME", "客户名称"), col("KHDZ", "联系地址"), col("LXDH", "联系电话"),
                     col("BNNO", "操作员工号"), operatorName, col("XSDATE", "操作日期")});
    // MONEY is worked out for each row from quantity and unit price alone, so 3 at 2.50 gives 7.50
    // whatever the discount in ZKL. It is not among the grid's columns, which show ZJE as the
    // amount, but it is part of the statement handed to the report.
    setBaseSql(QStringLiteral("Select *, SPSL * SPDJ as MONEY from vwSPXSMXCX Where "));
    // The date leads, so sales with the same date are arranged by product before sale number, and
    // the lines of one sale need not stand together.
    setOrderSql(QStringLiteral("Order by XSDate, SPNO, XSNO, SPDJ, SPSL "));
    setReportClass(QStringLiteral("TfrmRepXSMX"));
}

TfrmQyCZRZ::TfrmQyCZRZ(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQyCZRZ"));
    setWindowTitle(QStringLiteral("操作日志查询"));
    FormCreate();
    setSelectFields({col("RZNO", "日志序号", N), col("RZSJ", "操作时间"), col("BNNO", "操作员工号"), col("CZLX", "操作类型"),
                     col("JQM", "机器名"), col("DXB", "对象表"), col("DXJ", "对象编号"), col("JZ", "原值"),
                     col("XZ", "新值")});
    // This reads the log table directly and names its columns instead of using Select *. A column
    // added to the grid must therefore be added to this list as well.
    setBaseSql(QStringLiteral("Select RZNO, RZSJ, BNNO, CZLX, JQM, DXB, DXJ, JZ, XZ from CZRZB Where "));
    setOrderSql(QStringLiteral("Order by RZNO"));
    setReportClass(QStringLiteral("TfrmRepCZRZ"));
}

// Two people appear in each row: SYYNO and SYYNAME are the cashier, BNNO and BNNAME the operator.
// The amount paid in and the amount due are separate Money columns, with no column for their
// difference.
TfrmQueryOperatorBalance::TfrmQueryOperatorBalance(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryOperatorBalance"));
    setWindowTitle(QStringLiteral("收银员缴款查询"));
    FormCreate();
    setSelectFields({col("JKLSNO", "缴款流水号"), col("JKDATE", "缴款日期"), col("SYYNO", "收银员工号"),
                     col("SYYNAME", "收银员姓名"), col("SJJE", "实缴款", M), col("YJJE", "应缴款", M),
                     col("CZDATE", "操作日期"), col("BNNO", "操作员工号"), col("BNNAME", "操作员姓名")});
    setBaseSql(QStringLiteral("Select * from vwMANBALANCE Where "));
    setOrderSql(QStringLiteral("Order by JKLSNO, SYYNO "));
    setReportClass(QStringLiteral("TfrmRepOperBala"));
}

// Carries two different numbers, JHDNO and JHNO, and two dates, the document's in DJDATE and the
// operation's in CZDATE. Only JHDNO takes part in the order, where it comes first and keeps the
// lines of one receipt together.
TfrmQueryReceive::TfrmQueryReceive(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryReceive"));
    setWindowTitle(QStringLiteral("入库单查询"));
    FormCreate();
    setSelectFields({col("JHDNO", "进货单编号"), col("JHNO", "进货单号"), col("CSNO", "厂商编号"),
                     col("CSNAME", "厂商名称"), col("SPNO", "商品编码"), col("SPNAME", "商品名称"),
                     col("BNNO", "员工编号"), col("BNNAME", "员工名称"), col("JSDW", "计算单位"), col("SL", "数量", F),
                     col("XSSL", "销售数量", F), col("DJ", "单价", M), col("DJDATE", "单据日期"), col("JBR", "经办人"),
                     col("CZDATE", "操作日期"), col("BZ", "备注")});
    setBaseSql(QStringLiteral("Select * from vwrkdcx Where "));
    setOrderSql(QStringLiteral("Order By JHDNO,CSNO,BNNO, SPNO, DJ, SL"));
    setReportClass(QStringLiteral("TfrmRepInStore"));
}

// Within one WLNO the rows are arranged by store and then by product, so the lines of each store
// stand together. The date column is called CZRQ here, not CZDATE as in several of the other
// windows.
TfrmQyDP::TfrmQyDP(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQyDP"));
    setWindowTitle(QStringLiteral("调拨查询"));
    FormCreate();
    setSelectFields({col("WLNO", "往来编号"), col("JHDNO", "流水号"), col("CKNO", "仓库编号"), col("CKNAME", "仓库名称"),
                     col("SPNO", "商品编号"), col("SPNAME", "商品名称"), col("JSDW", "计量单位"), col("SL", "数量", F),
                     col("WLTYPE", "往来类型"), col("CZRQ", "操作日期")});
    setBaseSql(QStringLiteral("Select * from vwDBCL Where "));
    setOrderSql(QStringLiteral("Order By WLNO, CKNO, SPNO, SL"));
    setReportClass(QStringLiteral("TfrmRepdbcl"));
}

// The quantity SL is an Integer column here, while the receipt and transfer windows declare their
// SL as Float.
TfrmQueryOut::TfrmQueryOut(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryOut"));
    setWindowTitle(QStringLiteral("出库查询"));
    FormCreate();
    setSelectFields({col("CKDNO", "出库单编号"), col("SPNO", "商品编码"), col("SPNAME", "商品名称"),
                     col("SL", "商品数量", N), col("CKFS", "出库方式"), col("BNNO", "操作员工号"),
                     col("BNNAME", "操作员名称"), col("CZDATE", "操作日期")});
    setBaseSql(QStringLiteral("Select * from vwckcx Where "));
    setOrderSql(QStringLiteral("Order by CKDNO,BNNO, SPNO, SL"));
    setReportClass(QStringLiteral("TfrmRepcycl"));
}

TfrmQueryGoodsWithdraw::TfrmQueryGoodsWithdraw(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryGoodsWithdraw"));
    setWindowTitle(QStringLiteral("货架退货单查询"));
    FormCreate();
    setSelectFields({col("THNO", "退货单号"), col("SPNO", "商品编码"), col("SPNAME", "商品名称规格"),
                     col("SL", "数量", N), col("BNNO", "操作员工号"), col("BNNAME", "操作员名称"),
                     col("CZDATE", "操作日期")});
    setBaseSql(QStringLiteral("Select * from vwHJTHCX Where "));
    // The product comes before the slip number, so a slip's lines can be spread out. If slip 1
    // holds products A and C and slip 2 holds B, the rows run slip 1, slip 2, slip 1.
    setOrderSql(QStringLiteral("Order By SPNO, THNO, SL"));
    setReportClass(QStringLiteral("TfrmRephjth"));
}

// THJE and JE are separate Money columns, the return amount and the line amount, and both come
// from the view as they are. Price and quantity end the order, so they decide only between lines
// with the same slip and product.
TfrmQuerykhth::TfrmQuerykhth(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQuerykhth"));
    setWindowTitle(QStringLiteral("客户退货查询"));
    FormCreate();
    setSelectFields({col("THDNO", "退货单编号"), col("KHNO", "客户编号"), col("SPNO", "商品编号"),
                     col("SPNAME", "商品名称"), col("JLDW", "计量单位"), col("THJE", "退货金额", M),
                     col("JE", "金额", M), col("DJ", "单价", M), col("SL", "数量", F), col("BNNAME", "操作员名称"),
                     col("CZDATE", "操作时间")});
    setBaseSql(QStringLiteral("Select * from vwKHTHCX Where "));
    setOrderSql(QStringLiteral("Order By THDNO, SPNO, DJ, SL"));
    setReportClass(QStringLiteral("TfrmRepkhth"));
}

// Supplier and employee are shown but take no part in the order, which goes by return slip, then
// product, price and quantity.
TfrmQuerySupplyUndread::TfrmQuerySupplyUndread(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQuerySupplyUndread"));
    setWindowTitle(QStringLiteral("对供应商退货查询"));
    FormCreate();
    setSelectFields({col("THDNO", "退货单编号"), col("CSNO", "厂商编号"), col("CSNAME", "厂商名称"),
                     col("BNNO", "员工编号"), col("BNNAME", "员工名称"), col("SPNO", "商品编号"),
                     col("SPNAME", "商品名称"), col("SL", "数量", F), col("DJ", "单价", M), col("JLDW", "计算单位"),
                     col("JE", "金额", M), col("CZDATE", "操作日期")});
    setBaseSql(QStringLiteral("Select * from vwgysthcx Where "));
    setOrderSql(QStringLiteral("Order by THDNO, SPNO, DJ, SL"));
    setReportClass(QStringLiteral("TfrmRepgysth"));
}

// The amount JE is read from the view, not multiplied from price and quantity here. The operation
// date is CZRQ, as in the transfer window.
TfrmQueryBS::TfrmQueryBS(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryBS"));
    setWindowTitle(QStringLiteral("报损查询"));
    FormCreate();
    setSelectFields({col("BSDNO", "报损单号"), col("BNNO", "操作员编号"), col("BNNAME", "操作员名称"),
                     col("SPNO", "商品编号"), col("SPNAME", "商品名称"), col("JLDW", "计量单位"), col("SL", "数量", F),
                     col("DJ", "单价", M), col("JE", "金额", M), col("CZRQ", "操作日期")});
    setBaseSql(QStringLiteral("Select * from vwBSCX Where "));
    setOrderSql(QStringLiteral("Order By BSDNO, SPNO, DJ, SL"));
    setReportClass(QStringLiteral("TfrmRepBS"));
}

// XSDATE is the day of the sale and CZDATE the day it was uploaded, so the two can differ. Both
// quantities, the shortfall QHSL and the stock after the upload KCSL, are Float columns. The store
// number ends the order and separates rows of one sale and product that fall on different stores.
TfrmQueryOfflineShortfall::TfrmQueryOfflineShortfall(QWidget *owner, Db *db) : TfrmBaseQuery(owner, db)
{
    setObjectName(QStringLiteral("frmQueryOfflineShortfall"));
    setWindowTitle(QStringLiteral("脱机销售库存不足"));
    FormCreate();
    setSelectFields({col("XSNO", "销售编号"), col("XSDATE", "销售日期"), col("SPNO", "商品编号"),
                     col("SPNAME", "商品名称"), col("CKNO", "仓库编号"), col("CKNAME", "仓库名称"),
                     col("QHSL", "缺货数量", F), col("KCSL", "上传后库存", F), col("BNNO", "操作员工号"),
                     col("BNNAME", "操作员名称"), col("CZDATE", "上传日期")});
    setBaseSql(QStringLiteral("Select * from vwTJQHCX Where "));
    setOrderSql(QStringLiteral("Order By XSNO, SPNO, CKNO"));
    setReportClass(QStringLiteral("TfrmRepTJQH"));
}
