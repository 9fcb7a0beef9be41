/*
 * Holds the printed lists and documents as data and turns each description into the layout of its
 * report object. buildSpecs fills a table keyed by class name; layoutOf builds that table on first
 * use, looks up one entry and hands it to buildLayout. Each constructor sets its object name and
 * the layout found under its own class name. Five constructors also say where the rows come from,
 * four with a designed statement and one with a procedure call; the others leave that to the
 * caller. A field named in a layout has to exist in the rows that are supplied.
 */
#include "reports/rep/uReportFamily.h"

#include "reports/rep/LayoutBuilder.h"

#include "core/Db.h"
#include "data/procs/ReportProcs.h"

#include <QHash>

using namespace reports;
using namespace reports::rep;

namespace {

constexpr Format M = Format::Money;
constexpr Format Q = Format::Quantity;
constexpr auto Landscape = QPageLayout::Landscape;

// The braces fill Column by position, so this order has to follow the order of its members.
// Captions are Chinese literals, hence fromUtf8. Text and date columns leave the format at Auto;
// amounts and quantities pass M or Q.
Column col(const char *caption, const char *field, double weight, Format format = Format::Auto, const char *factor = "")
{
    return Column{QString::fromUtf8(caption), QString::fromUtf8(field), weight, format, QString::fromUtf8(factor)};
}

Captioned pair(const char *caption, const char *source)
{
    return Captioned{QString::fromUtf8(caption), QString::fromUtf8(source)};
}

// Argument order differs from TotalSpec: factor comes last here but second in the struct, so that
// a plain money total needs only its field. sum("DJ", M, "", "SL") fills field DJ, factor SL,
// format Money and an empty suffix. Quantity totals must pass Q, since money is the default.
TotalSpec sum(const char *field, Format format = M, const char *suffix = "", const char *factor = "")
{
    return TotalSpec{QString::fromUtf8(field), QString::fromUtf8(factor), format, QString::fromUtf8(suffix)};
}

// Sets only the name and title; grouping, orientation, header fields and totals keep the defaults
// of ReportSpec until a block below assigns them.
ReportSpec spec(const char *className, const char *title)
{
    ReportSpec s;
    s.className = QString::fromUtf8(className);
    s.title = QString::fromUtf8(title);
    return s;
}

// Every report of the family as data: title, grouping, header fields, captions with their
// fields and formats, totals.
QHash<QString, ReportSpec> buildSpecs()
{
    QHash<QString, ReportSpec> specs;
    // The key is taken from the spec itself, so an entry cannot be filed under a different name.
    // QHash::insert replaces an existing entry, so a second block with the same class name would
    // silently displace the first.
    auto add = [&specs](ReportSpec s) { specs.insert(s.className, std::move(s)); };

    {
        ReportSpec s = spec("TfrmRepdbcl", "调拨明细表");
        // The weights add up to 23 here and to 17 in the next report, so they are not percentages;
        // compare a weight only with the others in its own list.
        s.columns = {col("仓库名称", "CKNAME", 3), col("调拨单号", "JHDNO", 3.5), col("商品代码", "SPNO", 3),
                     col("商品名称", "SPNAME", 5), col("单位", "JSDW", 1.5), col("数量", "SL", 2, Q),
                     col("方式", "WLTYPE", 2), col("操作日期", "CZRQ", 3)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepkhth", "客户退货单");
        // The second string of a header field names a column of the rows, unlike headerLabels and
        // titleLabels, whose second string names a label the caller fills in.
        s.headerFields = {pair("退货单编号：", "THDNO"), pair("客户编号：", "KHNO"), pair("操作员名称：", "BNNAME"),
                          pair("操作日期：", "CZDATE")};
        s.columns = {col("商品编码", "SPNO", 3), col("商品名称", "SPNAME", 5), col("计算单位", "JLDW", 2),
                     col("数量", "SL", 2, Q), col("单价", "DJ", 2.5, M), col("金额", "JE", 2.5, M)};
        s.totalCaption = QStringLiteral("总价");
        // Adds up the same JE the 金额 column prints, so the total does not depend on multiplying
        // quantity and price again.
        s.totals = {sum("JE")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepSpml", "商品目录");
        s.columns = {col("商品编号", "SPNO", 3), col("商品名称", "SPNAME", 5), col("单位", "SPDW", 1.5),
                     col("单价", "BZJG", 2.5, M), col("备注", "BZ", 5)};
        add(s);
    }
    {
        // This title stands in until the calling window sets the real one; a caller that skips
        // setTitle prints 标题 itself.
        ReportSpec s = spec("TfrmRepStore", "标题");
        s.columns = {col("编号", "spno", 3), col("名称", "spname", 5), col("单位", "SPDW", 1.5),
                     col("数量", "sl", 2, Q), col("单价", "CBJG", 2.5, M), col("总金额", "zje", 2.5, M)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepyjbb", "业绩表");
        s.columns = {col("编号", "offno", 2), col("名称", "NAME", 4), col("数量", "XSSL", 2, Q),
                     col("金额", "XSJE", 2.5, M), col("销售成本", "ZJE", 2.5, M), col("利润", "lr", 2.5, M)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepcsxscx", "厂商销售表");
        // The two dates bound the whole query and are not columns of its result, which holds only
        // supplier and amount, so they have to come from labels.
        s.headerLabels = {pair("销售日期：", "lbBegDate"), pair("至", "lbEndDate")};
        s.columns = {col("厂商名称", "CSNAME", 5), col("销售金额", "XSJE", 3, M)};
        s.totalCaption = QStringLiteral("合计");
        s.totals = {sum("XSJE")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepkckscx", "库存表");
        s.columns = {col("商品编号", "BPSERIALNO", 3), col("商品名称", "BPNAME", 5), col("库存数量", "StoreCount", 2, Q),
                     col("厂家", "CSNAME", 4), col("备注", "BZ", 4)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepcycl", "出样单");
        s.grouping = Grouping::PerDocument;
        // PerDocument splits the rows by this field: rows with CKDNO A, A, B make two documents,
        // the first with two lines. The number is also a header field, so each document shows its
        // own.
        s.groupField = QStringLiteral("CKDNO");
        s.headerFields = {pair("出库单号：", "CKDNO"), pair("操作员：", "BNNAME"), pair("操作日期：", "CZDATE")};
        s.columns = {col("商品编码", "SPNO", 3), col("商品名称", "SPNAME", 5), col("数量", "SL", 2, Q),
                     col("出库方式", "CKFS", 2)};
        s.totalCaption = QStringLiteral("合计");
        s.totals = {sum("SL", Q)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepBS", "报损单");
        s.headerFields = {pair("报损单编号：", "BSDNO"), pair("员工姓名：", "BNNAME"), pair("操作日期：", "CZRQ")};
        s.columns = {col("商品编码", "SPNO", 3), col("商品名称规格", "SPNAME", 5), col("单位", "JLDW", 1.5),
                     col("数量", "SL", 2, Q), col("单价", "DJ", 2.5, M), col("金额", "JE", 3, M)};
        s.totalCaption = QStringLiteral("合计");
        // The suffix belongs to the total alone; the amounts in the 金额 column above it carry no 元.
        s.totals = {sum("JE", M, "元")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepTJQH", "脱机销售库存不足");
        s.columns = {col("销售编号", "XSNO", 4), col("销售日期", "XSDATE", 2.5), col("商品编号", "SPNO", 3),
                     col("商品名称", "SPNAME", 5), col("仓库", "CKNAME", 2.5), col("缺货数量", "QHSL", 2, Q),
                     col("上传后库存", "KCSL", 2, Q), col("操作员", "BNNAME", 2.5)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmReprxsfx", "日销售分析表");
        s.columns = {col("日期", "CZDATE", 3), col("类别", "FLNAME", 3), col("销售额", "XSJE", 2.5, M),
                     col("成本", "ZJE", 2.5, M), col("毛利润", "MLJE", 2.5, M)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepkhwl", "客户往来明细表");
        // Nine columns with weights adding up to 27.7 are the reason for turning the page.
        s.orientation = Landscape;
        s.titleLabels = {pair("单位：", "lbUnit"), pair("起期：", "lbbegdate"), pair("止期：", "lbenddate")};
        s.columns = {col("编号", "JSNO", 3.5), col("摘要", "ZY", 5), col("凭证号码", "PZHM", 3), col("单据号码", "DJBH", 3.5),
                     col("借方", "JF", 2.5, M), col("贷方", "DF", 2.5, M), col("借/贷", "JD", 1.2),
                     col("余额", "YE", 2.5, M), col("操作日期", "CZRQ", 4)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepkhsj", "客户数据明细表");
        s.orientation = Landscape;
        s.titleLabels = {pair("单位：", "lbUnit"), pair("起期：", "lbbegdate"), pair("止期：", "lbenddate")};
        s.columns = {col("编号", "XSNO", 3.5), col("商品编号", "SPNO", 3), col("商品名称", "SPNAME", 5),
                     col("单位", "JLDW", 1.5), col("数量", "SPSL", 2, Q), col("单价", "SPDJ", 2.5, M),
                     col("金额", "ZJE", 2.5, M), col("操作日期", "XSDATE", 4)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepcswl", "往来帐明细表");
        s.orientation = Landscape;
        s.titleLabels = {pair("单位：", "lbUnit"), pair("起期：", "lbBegDate"), pair("止期：", "lbenddate")};
        s.columns = {col("编号", "JSNO", 3.5), col("凭证号", "PZHM", 3), col("单据编号", "DJBH", 3.5), col("摘要", "ZY", 5),
                     col("借方", "JF", 2.5, M), col("贷方", "DF", 2.5, M), col("借贷", "JD", 1.2),
                     col("余额", "YE", 2.5, M), col("操作日期", "CZRQ", 4)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepsjmx", "数据明细表");
        s.orientation = Landscape;
        // The unit label is spelled lbunit here but lbUnit on the other ledger pages; the header
        // file lists the spelling for each class.
        s.titleLabels = {pair("单位：", "lbunit"), pair("起期：", "lbbegdate"), pair("止期：", "lbenddate")};
        s.columns = {col("编号", "JHDNO", 3.5), col("单据号", "JHNO", 3), col("单据日期", "DJDATE", 2.5),
                     col("单位", "JSDW", 1.5), col("数量", "SL", 2, Q), col("单价", "DJ", 2.5, M),
                     col("总金额", "ZJE", 2.5, M), col("经办人", "NAME", 2), col("操作日期", "CZDATE", 2.5),
                     col("备注", "BZ", 4)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepkhjs", "客户结算往来表");
        s.headerFields = {pair("结算编号：", "JSNO"), pair("单据编号：", "DJBH"), pair("操作员：", "BNNAME"),
                          pair("操作日期：", "CZRQ")};
        s.columns = {col("客户", "KHNAME", 4), col("摘要", "ZY", 5), col("借方", "JF", 2.5, M), col("贷方", "DF", 2.5, M),
                     col("借贷", "JD", 1.2), col("余额", "YE", 2.5, M)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepgysjs", "供应商结算往来表");
        s.grouping = Grouping::PerDocument;
        // The designed statement of this report selects a single JSNO, so grouping by it yields
        // one document; rows covering several numbers would be split.
        s.groupField = QStringLiteral("JSNO");
        s.headerFields = {pair("结算编号：", "JSNO"), pair("凭证编号：", "PZHM"), pair("单据编号：", "DJbh"),
                          pair("操作员：", "BNNAME"), pair("操作日期：", "CZRQ")};
        s.columns = {col("厂商", "CSNAME", 4), col("摘要", "ZY", 5), col("借方", "JF", 2.5, M), col("贷方", "DF", 2.5, M),
                     col("借贷", "JD", 1.2), col("余额", "YE", 2.5, M)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRephjth", "出样退货表");
        s.grouping = Grouping::PerDocument;
        s.groupField = QStringLiteral("THNO");
        s.headerFields = {pair("退货单号：", "THNO"), pair("操作员：", "BNNAME"), pair("操作日期：", "CZDATE")};
        s.columns = {col("商品编码", "SPNO", 3), col("商品名称", "SPNAME", 5), col("数量", "SL", 2, Q)};
        s.totalCaption = QStringLiteral("合计");
        s.totals = {sum("SL", Q)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepCZRZ", "操作日志");
        s.columns = {col("序号", "RZNO", 1.5), col("操作时间", "RZSJ", 3.5), col("工号", "BNNO", 1.5),
                     col("操作类型", "CZLX", 3), col("对象编号", "DXJ", 3), col("原值", "JZ", 5), col("新值", "XZ", 5)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepOperBala", "收银员缴款单");
        s.columns = {col("缴款流水号", "JKLSNO", 3.5), col("缴款日期", "JKDATE", 2.5), col("收银员工号", "SYYNO", 2),
                     col("收银员姓名", "SYYNAME", 2.5), col("应缴款", "YJJE", 2.5, M), col("实缴款", "SJJE", 2.5, M)};
        s.totalCaption = QStringLiteral("合计：");
        // Two totals under one caption, one for the amount due and one for the amount paid, each
        // adding up the column of the same field.
        s.totals = {sum("YJJE"), sum("SJJE")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepShift", "收银员交班报表");
        // These come from the rows too, so rows handed in by the caller must carry SYYNAME, RQ and
        // LX besides the three printed columns.
        s.headerFields = {pair("收银员：", "SYYNAME"), pair("日期：", "RQ"), pair("报表：", "LX")};
        s.columns = {col("项目", "XM", 5), col("笔数", "BS", 2, Q), col("金额", "JE", 3, M)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepHandIn", "收银员缴款单");
        s.headerFields = {pair("缴款流水号：", "JKLSNO"), pair("收银员：", "SYYNAME"), pair("缴款日期：", "JKDATE")};
        s.columns = {col("付款方式", "FKMC", 4), col("应缴款", "YJJE", 3, M), col("实缴款", "SJJE", 3, M)};
        s.totalCaption = QStringLiteral("合计：");
        s.totals = {sum("YJJE"), sum("SJJE")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepXSMX", "销售明细表");
        // Unlike PerDocument, this grouping is set without a groupField, because the rows are not
        // split by document.
        s.grouping = Grouping::EveryPage;
        s.columns = {col("销售流水号", "XSNO", 3.5), col("编号", "SPNO", 3), col("名称", "SPNAME", 5),
                     col("单价", "SPDJ", 2.5, M), col("数量", "SPSL", 2, Q), col("金额", "ZJE", 3, M),
                     col("日期", "XSDATE", 2.5)};
        s.totalCaption = QStringLiteral("合计：");
        s.totals = {sum("SPSL", Q), sum("ZJE", M, "元")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepkccx", "库存单");
        s.columns = {col("商品编码", "SPNO", 3), col("商品名称", "SPNAME", 4.5), col("库存数量", "CKKCSL", 2, Q),
                     col("盘点数量", "CKPDSL", 2, Q), col("更新库存数量", "CKGXKCL", 2.5, Q),
                     col("盘点日期", "CKPDDATE", 2.5), col("仓库更新库存标志", "CKGXKCBZ", 3)};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepgysth", "供应商退货单");
        s.headerFields = {pair("退货单编号：", "THDNO"), pair("操作员：", "BNNAME"), pair("操作日期：", "CZDATE"),
                          pair("厂商：", "CSNAME")};
        s.columns = {col("商品编码", "SPNO", 3), col("商品名称", "SPNAME", 5), col("计算单位", "JLDW", 2),
                     col("数量", "SL", 2, Q), col("单价", "DJ", 2.5, M), col("金额", "JE", 2.5, M)};
        s.totals = {sum("JE")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepInStore", "商品入库单");
        s.grouping = Grouping::PerDocument;
        s.groupField = QStringLiteral("JHDNO");
        s.headerFields = {pair("进货单号：", "JHDNO"), pair("操作日期：", "CZDATE"), pair("操作员：", "BNNAME"),
                          pair("厂商：", "CSNAME")};
        // The amount is not read from a column of its own: the last entry takes DJ with SL as its
        // factor, so a price of 12.50 and a quantity of 4 give 50.00.
        s.columns = {col("商品编号", "SPNO", 3), col("商品名称", "SPNAME", 5), col("单位", "JSDW", 1.5),
                     col("单价", "DJ", 2.5, M), col("数量", "SL", 2, Q), col("金额", "DJ", 3, M, "SL")};
        s.totalCaption = QStringLiteral("合计：");
        // Uses the same field and factor as the 金额 column, so the total adds the line amounts.
        // Without the factor it would add up bare unit prices.
        s.totals = {sum("DJ", M, "", "SL")};
        add(s);
    }
    {
        ReportSpec s = spec("TfrmRepSupply", "供应商列表");
        s.columns = {col("编号", "CSNO", 1.5), col("名称", "CSNAME", 5), col("联系人", "LXR", 2.5),
                     col("联系电话", "LXDH", 3), col("联系地址", "LXDZ", 5)};
        add(s);
    }
    return specs;
}

// className must equal a key of buildSpecs to the letter. An unknown name raises no error: value()
// returns a default ReportSpec and the report gets a layout without the intended title and
// columns.
Layout layoutOf(const char *className)
{
    // Built once, when the first report is constructed, and shared by all later ones; the constant
    // table is never changed, and value() returns a copy.
    static const QHash<QString, ReportSpec> specs = buildSpecs();
    return buildLayout(specs.value(QString::fromUtf8(className)));
}

// Gives an SQL expression, not a value: the result is pasted into a designed statement in place of
// %1. Without a database it falls back to the first ten characters, which turns 2004-03-01
// 08:30:00 into 2004-03-01, so a report can still be constructed with a null db.
QString dateText(Db *db, const QString &expr)
{
    return db ? db->dateTextExpr(expr) : QStringLiteral("substr(%1,1,10)").arg(expr);
}

} // namespace

// Defines the constructor of a report that needs a layout and nothing else. mid(1) drops the
// leading T, so TfrmRepBS gets the object name frmRepBS, while the full class name is the key for
// layoutOf. Renaming a class therefore means renaming its entry in buildSpecs as well.
#define TW_DEFINE_REPORT(Name)                                 \
    Name::Name(Db *db, QObject *owner) : TfrmBaseReport(db, owner) \
    {                                                          \
        setObjectName(QStringLiteral(#Name).mid(1));           \
        setLayout(layoutOf(#Name));                            \
    }

TW_DEFINE_REPORT(TfrmRepdbcl)
TW_DEFINE_REPORT(TfrmRepkhth)
TW_DEFINE_REPORT(TfrmRepSpml)
TW_DEFINE_REPORT(TfrmRepcycl)
TW_DEFINE_REPORT(TfrmRepBS)
TW_DEFINE_REPORT(TfrmRepTJQH)
TW_DEFINE_REPORT(TfrmRephjth)
TW_DEFINE_REPORT(TfrmRepOperBala)
TW_DEFINE_REPORT(TfrmRepCZRZ)
TW_DEFINE_REPORT(TfrmRepXSMX)
TW_DEFINE_REPORT(TfrmRepShift)

TfrmRepHandIn::TfrmRepHandIn(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepHandIn"));
    setLayout(layoutOf("TfrmRepHandIn"));
    // Returns one row per SYYJKMXB line of the hand-in, repeating its number, cashier and date on
    // every row for the header fields. The joins are inner, so a line whose FKNO is not in FKFS
    // drops out of the print and of both totals. The caller binds :no.
    setDesignedSql(QStringLiteral("SELECT J.JKLSNO, J.SYYNAME, %1 AS JKDATE, F.FKMC, M.YJJE, M.SJJE FROM SYYJKMXB M "
                                  "JOIN SYYJKB J ON J.JKLSNO = M.JKLSNO JOIN FKFS F ON F.FKNO = M.FKNO "
                                  "WHERE M.JKLSNO = :no ORDER BY M.FKNO")
                       .arg(dateText(db, QStringLiteral("J.JKDATE"))));
}
TW_DEFINE_REPORT(TfrmRepkccx)
TW_DEFINE_REPORT(TfrmRepgysth)
TW_DEFINE_REPORT(TfrmRepInStore)
TW_DEFINE_REPORT(TfrmRepSupply)
TW_DEFINE_REPORT(TfrmRepkhwl)
TW_DEFINE_REPORT(TfrmRepkhsj)
TW_DEFINE_REPORT(TfrmRepcswl)
TW_DEFINE_REPORT(TfrmRepsjmx)
TW_DEFINE_REPORT(TfrmRepStore)
TW_DEFINE_REPORT(TfrmRepyjbb)
TW_DEFINE_REPORT(TfrmReprxsfx)

TfrmRepkckscx::TfrmRepkckscx(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepkckscx"));
    setLayout(layoutOf("TfrmRepkckscx"));
    // Gives the report a row source from the start, so printing without a call to setParams lists
    // all suppliers, categories and products.
    setParams(QStringLiteral("zzz"), QStringLiteral("zzz"), QStringLiteral("0"));
}

void TfrmRepkckscx::setParams(const QString &supplyNo, const QString &flNo, const QString &type)
{
    // The three strings are captured by copy, so the procedure can run after the caller's own
    // strings are gone. It runs on the database passed in at that time, not on one remembered
    // here.
    setRowSource([supplyNo, flNo, type](Db &db) { return rowsOf(procs::spSelChecked(db, supplyNo, flNo, type)); });
}

// The date bounds compare as text, which works only while both sides are zero-padded: 2004-03-01
// to 2004-03-31 covers the whole month, whereas 2004-3-1 would sort after every padded date of
// that year. Equal bounds select one day; reversed bounds select nothing.
TfrmRepcsxscx::TfrmRepcsxscx(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepcsxscx"));
    setLayout(layoutOf("TfrmRepcsxscx"));
    // Sales by supplier over whole days, both ends included, whatever the sale mode. The view
    // gives the day as yyyy-mm-dd text and the dates are bound in the same form.
    setDesignedSql(QStringLiteral("Select csname, SUM(xsje) AS xsje From vwTJSellMoney "
                                  "Where xsdate >= :begdate1 And xsdate <= :enddate1 Group By csname Order By csname"));
}

TfrmRepkhjs::TfrmRepkhjs(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepkhjs"));
    setLayout(layoutOf("TfrmRepkhjs"));
    // Left joins keep the entry even when its customer or operator has no record; KHNAME or BNNAME
    // is then null. The date expression needs the alias CZRQ, since the header field looks it up
    // by that name.
    setDesignedSql(QStringLiteral("Select K.JSNO, K.KHNO, C.KHNAME, K.ZY, K.PZHM, K.DJBH, K.JF, K.DF, K.JD, K.YE, "
                                  "M.BNNAME, %1 AS CZRQ From KHJSWLB K "
                                  "Left Join KHB C On C.KHNO = K.KHNO Left Join BMAN M On M.BNNO = K.BNNO "
                                  "Where K.JSNO = :NO").arg(dateText(db, QStringLiteral("K.CZRQ"))));
}

TfrmRepgysjs::TfrmRepgysjs(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepgysjs"));
    setLayout(layoutOf("TfrmRepgysjs"));
    // Built like the customer statement, with left joins so that a missing supplier or operator
    // does not lose the entry. The parameter is :no here and :NO there, so a caller serving both
    // has to bind each by its own name.
    setDesignedSql(QStringLiteral("Select G.JSNO, G.CSNO, C.CSNAME, G.ZY, G.PZHM, G.DJBH, G.JF, G.DF, G.JD, G.YE, "
                                  "M.BNNAME, %1 AS CZRQ From GYSJSWLB G "
                                  "Left Join CSB C On C.CSNO = G.CSNO Left Join BMAN M On M.BNNO = G.BNNO "
                                  "Where G.JSNO = :no").arg(dateText(db, QStringLiteral("G.CZRQ"))));
}
