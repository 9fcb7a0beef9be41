/*
 * Prints the ledger of one stored-value card through the shared layout builder. The constructor
 * sets only the layout; setCard supplies both the statement and the three label texts, so it has
 * to be called before previewing or printing. The total and balance are printed as the caller
 * passes them and are not computed from the rows.
 */
#include "reports/rep/uRepczkdzd.h"

#include "core/Db.h"
#include "reports/rep/LayoutBuilder.h"

using namespace reports;
using namespace reports::rep;

namespace {

Layout statementLayout()
{
    ReportSpec s;
    s.className = QStringLiteral("TfrmRepczkdzd");
    s.title = QStringLiteral("储值卡对帐单");
    s.titleLabels = {{QStringLiteral("卡号："), QStringLiteral("lbCardNo")},
                     {QStringLiteral("面值总额："), QStringLiteral("lbTotal")},
                     {QStringLiteral("余额："), QStringLiteral("lbBalance")}};
    // Weights are relative shares: they add up to 19, so the date column takes 4/19 of the width,
    // about 21 percent.
    s.columns = {{QStringLiteral("操作日期"), QStringLiteral("CZRQ"), 4, Format::Auto, {}},
                 {QStringLiteral("类型"), QStringLiteral("LX"), 1.5, Format::Auto, {}},
                 {QStringLiteral("单据号码"), QStringLiteral("DJBH"), 3.5, Format::Auto, {}},
                 {QStringLiteral("销售单号"), QStringLiteral("XSNO"), 3.5, Format::Auto, {}},
                 {QStringLiteral("金额"), QStringLiteral("JE"), 2.5, Format::Money, {}},
                 {QStringLiteral("余额"), QStringLiteral("YE"), 2.5, Format::Money, {}},
                 {QStringLiteral("操作员"), QStringLiteral("BNNO"), 1.5, Format::Auto, {}}};
    return buildLayout(s);
}

} // namespace

TfrmRepczkdzd::TfrmRepczkdzd(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepczkdzd"));
    setLayout(statementLayout());
}

void TfrmRepczkdzd::setCard(const QString &cardNo, const QString &totalText, const QString &balanceText)
{
    // Without a connection the plain column name is used, so the statement can still be put
    // together, though opening it would throw.
    const QString when = db() ? db()->dateTimeTextExpr(QStringLiteral("CZRQ")) : QStringLiteral("CZRQ");
    // The alias keeps the name CZRQ for the converted date, because the layout looks its columns
    // up by field name. The card number is bound to the placeholder, not pasted into the text.
    setSql(QStringLiteral("SELECT %1 AS CZRQ, LX, DJBH, XSNO, JE, YE, BNNO FROM CZKMXB WHERE BSCARDNO = ? ORDER BY MXNO")
               .arg(when),
           QVariantList{cardNo});
    setLabel(QStringLiteral("lbCardNo"), cardNo);
    setLabel(QStringLiteral("lbTotal"), totalText);
    setLabel(QStringLiteral("lbBalance"), balanceText);
}
