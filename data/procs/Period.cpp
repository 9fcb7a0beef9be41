/*
 * Works out stock periods and closes them. The current period starts the day after the last closed
 * one and runs to the closing day, all derived from values in SYSVARIABLE. A close stores each
 * product's balance at a cut-off under a header row, then moves the two period dates, which is
 * what makes the next period current. The code also resets the per-store stock rows for a count
 * and empties the business tables, each in one atomically block.
 */
#include "data/procs/Period.h"

#include "data/AuditLog.h"

#include "data/procs/PeriodBalances.h"
#include "data/procs/Procedures.h"

#include "core/Settings.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace procs {

using detail::dayStart;

namespace {

const QString kIsoDate = QStringLiteral("yyyy-MM-dd");

// A missing row and a null value are both errors, while an empty string is returned and left for
// the caller's parser to refuse. The trim matters because readDate's pattern allows no surrounding
// spaces.
QString variable(Db &db, const char *name)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {QString::fromLatin1(name)});
    if (!q.next() || q.value(0).isNull())
        throw DbError(QStringLiteral("系统变量 %1 不存在").arg(QString::fromLatin1(name)));
    return q.value(0).toString().trimmed();
}

// The period variables are typed by hand in the settings window ("2000-01-10", "2004-3-1").
QDate readDate(const char *name, const QString &text)
{
    // Separators may be mixed, so "2004/3-1" is 1 March 2004. Text of the right shape that names
    // no real day, such as "2004-2-30", gives an invalid QDate and is refused below.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text);
    QDate d;
    if (m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        throw DbError(QStringLiteral("系统变量 %1 的值“%2”不是日期").arg(QString::fromLatin1(name), text));
    return d;
}

// Days 29 to 31 are accepted even though some months lack them; periodAfter shortens them.
int closingDay(Db &db)
{
    const QString text = variable(db, "CheckedDate");
    bool ok = false;
    const int day = text.toInt(&ok);
    if (!ok || day < 1 || day > 31)
        throw DbError(QStringLiteral("系统变量 CheckedDate 的值“%1”不是 1 到 31 的日子").arg(text));
    return day;
}

// A range of a single day, with begin equal to end, is valid.
void checkRange(const QDate &begin, const QDate &end)
{
    if (!begin.isValid() || !end.isValid() || begin > end)
        throw DbError(QStringLiteral("日期范围无效：%1 至 %2").arg(begin.toString(kIsoDate), end.toString(kIsoDate)));
}

// Rows of "(?, ?, ...), (?, ?, ...)" for a multi-row insert of n rows of width columns.
QString valueRows(int n, int width)
{
    // For n = 2 and width = 3 the result is "(?, ?, ?), (?, ?, ?)"; the caller binds n * width
    // values, row after row.
    QString one = QStringLiteral("(?");
    for (int i = 1; i < width; ++i)
        one += QStringLiteral(", ?");
    one += u')';
    QStringList rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows << one;
    return rows.join(QStringLiteral(", "));
}

} // namespace

// A type of its own lets a caller tell this case from other DbErrors and read the first day from
// begin.
PeriodNotBegun::PeriodNotBegun(const QDate &firstDay)
    : DbError(QStringLiteral("结转期间从%1开始，尚未开始，不能结转").arg(firstDay.toString(kIsoDate))), begin(firstDay)
{
}

// With closing day 25 and a last end of 25 January, begin is 26 January; 25 January lies before
// it, so the end becomes 25 February. With closing day 31 and a last end of 31 January 2004, the
// period is 1 to 29 February.
StockPeriod periodAfter(const QDate &lastClosedEnd, int closingDay)
{
    const QDate begin = lastClosedEnd.addDays(1);
    const auto closingIn = [&](QDate month) {
        return QDate(month.year(), month.month(), std::min(closingDay, month.daysInMonth()));
    };
    QDate end = closingIn(begin);
    // This month's closing day has already passed. When it has not, the period ends within the
    // month: a last end of 10 January with closing day 25 gives 11 to 25 January.
    if (end < begin)
        end = closingIn(QDate(begin.year(), begin.month(), 1).addMonths(1));
    return {begin, end};
}

// Both variables must be filled in even before the first close, since variable throws when one is
// absent.
StockPeriod lastClosedPeriod(Db &db)
{
    return {readDate("BalaBegDate", variable(db, "BalaBegDate")), readDate("BalaEndDate", variable(db, "BalaEndDate"))};
}

// The closing day is read afresh, so changing it moves the end of the current period but not its
// beginning.
StockPeriod currentPeriod(Db &db)
{
    const int day = closingDay(db);
    return periodAfter(lastClosedPeriod(db).end, day);
}

// These texts follow the display format from the settings; stored dates and keys use kIsoDate
// instead.
CheckedDates spGetCheckedDate(Db &db)
{
    const StockPeriod p = currentPeriod(db);
    const QString format = settings::shortDateFormat();
    return {p.begin.toString(format), p.end.toString(format)};
}

// Adds a row for each store and product pair that lacks one, then resets the count columns.
// Existing rows keep their CKKCSL. The begin date takes part in the range check only.
void spInitCheckedData(Db &db, const QDate &begin, const QDate &end)
{
    checkRange(begin, end);
    atomically(db, [&] {
        // Products whose number is wider than the stock table's column cannot be stocked at all.
        db.exec(QStringLiteral(
            "INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKGXKCBZ)"
            " SELECT S.CKNO, P.SPNO, 0, 0, 0, 0 FROM STORE S CROSS JOIN SPB P"
            " WHERE LENGTH(P.SPNO) <= 15"
            " AND NOT EXISTS (SELECT 1 FROM YPDSJB Y WHERE Y.CKNO = S.CKNO AND Y.SPNO = P.SPNO)"));
        // Without a WHERE this reaches the rows just inserted as well, which get their CKPDDATE
        // here.
        db.exec(QStringLiteral("UPDATE YPDSJB SET CKPDSL = 0, CKGXKCL = 0, CKGXKCBZ = 0, CKPDDATE = ?"),
                {dayStart(end)});
    });
}

// Accepts two ranges: the current period, which is closed, and the last closed one, whose close is
// redone from the documents as they now stand. Any other range is refused. The dates are read
// after the locks are taken, so on PostgreSQL another close cannot move them between this check
// and the update at the end.
void spMonthJZ(Db &db, const QDate &begin, const QDate &end, const QString &operatorNo)
{
    checkRange(begin, end);
    atomically(db, [&] {
        if (db.isPostgres()) {
            // One close at a time, and no document half written while the balances are taken.
            db.exec(QStringLiteral("SELECT VRNAME FROM SYSVARIABLE WHERE VRNAME IN ('BalaBegDate', 'BalaEndDate') FOR UPDATE"));
            // SHARE mode waits for open transactions that have written to these tables, then holds
            // off new writers until this one ends; plain reads go on.
            db.exec(QStringLiteral("LOCK TABLE JHDSJB, JHDMXB, XSCBB, KHTHSJB, KHTHMXB, GYSTHSJB, GYSTHMXB, BSB, QTJHDMXB IN SHARE MODE"));
        }
        const StockPeriod asked{begin, end};
        const StockPeriod current = currentPeriod(db);
        const StockPeriod last = lastClosedPeriod(db);
        if (asked != current && asked != last)
            throw DbError(QStringLiteral("%1 至 %2 不是当前结转期间（%3 至 %4）")
                              .arg(begin.toString(kIsoDate), end.toString(kIsoDate),
                                   current.begin.toString(kIsoDate), current.end.toString(kIsoDate)));

        // Closing early (before the period's last day is over) keeps what has been recorded so
        // far; later documents of the period then count from the cut-off into the next one.
        const QDateTime now = detail::readDateTime(db.scalar(QStringLiteral("SELECT ") + db.nowExpr()));
        // A period that has not begun has nothing to close; closing it would move the period on
        // months early.
        if (asked != last && begin > now.date())
            throw PeriodNotBegun(begin);
        // The cut-off is the midnight that ends the last day, or the database's present time if
        // that is earlier. A period ending 25 February has cut-off 26 February 00:00 when closed
        // in March, but 18:00 on the 25th when closed at that moment.
        const QDateTime cutoff = std::min(dayStart(end.addDays(1)), now);

        // Closing the same period again replaces its balances instead of adding to them.
        const QString endText = end.toString(kIsoDate);
        // Deleting from begin onward, not just the same end date, also removes a close whose end
        // differs, as after a change of closing day. ISO text sorts in date order. Detail rows go
        // before their header.
        db.exec(QStringLiteral("DELETE FROM YZJZMXB WHERE ENDDATE >= ?"), {begin.toString(kIsoDate)});
        db.exec(QStringLiteral("DELETE FROM YZJZB WHERE ENDDATE >= ?"), {begin.toString(kIsoDate)});

        const QHash<QString, detail::Balance> closing = detail::balanceAt(db, cutoff);
        db.exec(QStringLiteral("INSERT INTO YZJZB (ENDDATE, BEGDATE, CUTOFF, BNNO, CZDATE) VALUES (?, ?, ?, ?, %1)")
                    .arg(db.nowExpr()),
                {endText, begin.toString(kIsoDate), cutoff, operatorNo});

        QStringList products = closing.keys();
        // A product is dropped only if count and money are both nil; one with no stock but a
        // remaining amount keeps its row. The tolerance absorbs floating-point residue, such as
        // the 5.6e-17 left by 0.1 + 0.2 - 0.3.
        products.erase(std::remove_if(products.begin(), products.end(),
                                      [&](const QString &p) {
                                          const detail::Balance &b = closing[p];
                                          return std::abs(b.count) < 1e-9 && b.money.isZero();
                                      }),
                       products.end());
        // QHash has no fixed order, so sorting makes the insert order repeatable.
        std::sort(products.begin(), products.end());
        // Limits a statement to 400 bound values: 250 products go in as 100, 100 and 50. With no
        // products left, the header stands alone.
        constexpr int kBatch = 100;
        for (qsizetype i = 0; i < products.size(); i += kBatch) {
            const int n = int(std::min<qsizetype>(kBatch, products.size() - i));
            QVariantList values;
            values.reserve(n * 4);
            for (int k = 0; k < n; ++k) {
                const detail::Balance &b = closing[products.at(i + k)];
                values << endText << products.at(i + k) << b.count << b.money.toDb();
            }
            db.exec(QStringLiteral("INSERT INTO YZJZMXB (ENDDATE, SPNO, JZSL, JZJE) VALUES ") + valueRows(n, 4), values);
        }

        db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'BalaBegDate'"), {begin.toString(kIsoDate)});
        db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'BalaEndDate'"), {endText});
        audit::Entry e;
        e.action = audit::action::kMonthEnd;
        e.table = QStringLiteral("YZJZB");
        e.key = endText;
        // last was read before the two updates, so it still holds the old dates. When a close is
        // repeated they equal the new ones.
        e.before = {{QStringLiteral("BalaBegDate"), last.begin.toString(kIsoDate)},
                    {QStringLiteral("BalaEndDate"), last.end.toString(kIsoDate)}};
        e.after = {{QStringLiteral("BalaBegDate"), begin.toString(kIsoDate)}, {QStringLiteral("BalaEndDate"), endText},
                   {QStringLiteral("CUTOFF"), cutoff.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
        e.keepUnchanged = true;
        audit::write(db, e, operatorNo);
    });
}

// spIninDatabase deletes in this order, so a new table belongs ahead of those it refers to. SPB,
// STORE and SYSVARIABLE are not listed: products, stores and the period dates survive, and the
// next period still follows the last close.
const QStringList &initialisedTables()
{
    // Children before the rows they refer to.
    static const QStringList tables = {
        QStringLiteral("XSCBB"),    QStringLiteral("XSMXB"),    QStringLiteral("XSFKB"),
        QStringLiteral("SYYSKB"),   QStringLiteral("XSB"),      QStringLiteral("SYYJKMXB"),
        QStringLiteral("SYYJKB"),   QStringLiteral("SCMXB"),    QStringLiteral("SYYZB"),
        QStringLiteral("KHTHMXB"),
        QStringLiteral("KHTHSJB"),  QStringLiteral("GYSTHMXB"), QStringLiteral("GYSTHSJB"),
        QStringLiteral("JHDMXB"),   QStringLiteral("JHDSJB"),   QStringLiteral("QTJHDMXB"),
        QStringLiteral("HJTHB"),    QStringLiteral("CKDB"),     QStringLiteral("BSB"),
        QStringLiteral("GYSJSWLB"), QStringLiteral("KHJSWLB"),  QStringLiteral("YPDSJB"),
        QStringLiteral("YZJZMXB"),  QStringLiteral("YZJZB"),    QStringLiteral("COMEINPRODUCTPARTICULAR"),
        QStringLiteral("COMEINPRODUCT"),
        // the shortfalls of offline sales refer to the sales emptied above
        QStringLiteral("TJQHB"),
    };
    return tables;
}

// Removes every row of the listed tables. The audit entry is written in the same block and records
// the table names.
void spIninDatabase(Db &db)
{
    atomically(db, [&] {
        for (const QString &table : initialisedTables())
            db.exec(QStringLiteral("DELETE FROM %1").arg(table));
        // The audit log is not business data: it survives, and says who emptied the rest.
        audit::Entry e;
        e.action = audit::action::kDatabaseInitialised;
        e.table = QStringLiteral("*");
        e.after.insert(QStringLiteral("TABLES"), initialisedTables().join(u','));
        audit::write(db, e);
    });
}

} // namespace procs
