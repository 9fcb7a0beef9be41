/*
 * Gives the windows one object through which stock documents, ledger entries, cashier day-ends,
 * stock-taking, sale costs and statistics reach the database. Savers run their work inside
 * attempt, which turns a standard exception into a logged warning and the answer false.
 * GetSerialNo and GetStoreCount answer empty or zero on such an exception, while the other
 * look-ups let it through. Statistics put their rows into the shared StatRows by way of
 * setStatRows, so the next statistic overwrites them. A cashier's day-end takes two calls:
 * ReadCashierTakings sums the open rows, and its result is then given to SaveCashierHandIn.
 */
#include "data/dm/uDM.h"

#include "data/AuditLog.h"

#include "core/DateText.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "data/procs/Batch.h"
#include "data/procs/Period.h"
#include "data/procs/Procedures.h"
#include "data/procs/ReportProcs.h"
#include "data/procs/StatProcs.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace {

// Plain pointer without ownership: the constructor sets it and the destructor clears it. It has no
// lock.
TfrmDM *g_instance = nullptr;

// Reads a date the user typed and throws std::invalid_argument when it is not one, so the callers
// below never pass an invalid QDate to a statistic. The message is UTF-8, because toStdString
// encodes it so.
QDate readDay(const QString &text)
{
    const QDate day = settings::readShortDate(text);
    if (!day.isValid())
        throw std::invalid_argument(QStringLiteral("“%1”不是有效的日期").arg(text).toStdString());
    return day;
}

// Accepts a bare month number with blanks around it: " 07 " gives 7, while "0", "13" and an empty
// text throw. The ok flag is needed because toInt also answers 0 for text that is not a number.
int readMonth(const QString &text)
{
    bool ok = false;
    const int month = text.trimmed().toInt(&ok);
    if (!ok || month < 1 || month > 12)
        throw std::invalid_argument(QStringLiteral("“%1”不是有效的月份").arg(text).toStdString());
    return month;
}

// Here last is the highest kind allowed, itself included: with last = 1 the kinds 0 and 1 pass,
// and -1 and 2 throw.
void requireKind(int kind, int last)
{
    if (kind < 0 || kind > last)
        throw std::invalid_argument(QStringLiteral("统计类型无效：%1").arg(kind).toStdString());
}

} // namespace

// Keeps a reference to db, so the connection must outlive this object. The newest module replaces
// the one registered before it.
TfrmDM::TfrmDM(Db &db, OperatorSource currentOperator, QObject *parent)
    : QObject(parent), m_db(db), m_currentOperator(std::move(currentOperator))
{
    setObjectName(QStringLiteral("frmDM"));
    g_instance = this;
}

TfrmDM::~TfrmDM()
{
    // An older module may be destroyed after a newer one has registered; the comparison keeps it
    // from clearing the newer one's pointer.
    if (g_instance == this)
        g_instance = nullptr;
}

TfrmDM *TfrmDM::instance()
{
    return g_instance;
}

// Asks the source again on each call, so a change of login takes effect with the next save. The
// test guards against an empty std::function, whose call would throw std::bad_function_call; the
// operator number is then empty.
QString TfrmDM::operatorNo() const
{
    return m_currentOperator ? m_currentOperator() : QString();
}

// Common frame of the savers: runs fn and answers whether it finished without a standard
// exception. It opens no transaction itself, so whether steps already done are undone depends on
// what fn calls or on the caller's transaction. An exception not derived from std::exception
// passes through to the caller.
bool TfrmDM::attempt(const std::function<void()> &fn)
{
    // The windows only learn that a line was refused; the cause goes to the log. A shortage is
    // the clerk's to mend: its message is kept for the window.
    m_lastShortage.clear();
    try {
        fn();
        return true;
    } catch (const procs::StockShortage &e) {
        // Handlers are tried in the order written, so the shortage must stay ahead of the more
        // general ones; otherwise one of those could take it and the window would find no message.
        m_lastShortage = e.message();
        applog::warning(QStringLiteral("dm"), QStringLiteral("refused: %1").arg(e.text()));
        return false;
    } catch (const DbError &e) {
        applog::warning(QStringLiteral("dm"), QStringLiteral("refused: %1").arg(e.text()));
        return false;
    } catch (const std::exception &e) {
        // what() gives bytes, read here as UTF-8 to match the texts built with toStdString, so
        // Chinese messages stay legible in the log.
        applog::warning(QStringLiteral("dm"), QStringLiteral("refused: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// Does not go through attempt: a failure is not logged, and the last shortage message stays as it
// was. Callers must test for an empty number before using it as a document key.
QString TfrmDM::GetSerialNo(const QString &operatorNo, const QString &serialType)
{
    try {
        return procs::spGetSerialNo(m_db, operatorNo, serialType);
    } catch (const std::exception &) {
        return {};
    }
}

double TfrmDM::GetStoreCount(const QString &productNo, const QString &storeNo)
{
    try {
        return procs::spGetSPStoreCount(m_db, productNo, storeNo);
    } catch (const std::exception &) {
        return 0;
    }
}

// The fields are assigned only after a row has been found, which is why a failed search leaves the
// previous product in place. A caller must therefore check the answer before reading them.
// Database errors are thrown, not reported as false.
bool TfrmDM::FindProduct(const QString &productNo)
{
    QSqlQuery q = m_db.execNamed(QStringLiteral("Select * From SPB Where SPNO = :ProductNo1 "),
                                 {{QStringLiteral(":ProductNo1"), productNo}});
    if (!q.next())
        return false;
    const QSqlRecord r = q.record();
    // The query selects every column, so values are found by column name and do not depend on the
    // column order of SPB.
    ProductNo = q.value(r.indexOf(QStringLiteral("SPNO"))).toString();
    ProductName = q.value(r.indexOf(QStringLiteral("SPNAME"))).toString();
    ProductUnit = q.value(r.indexOf(QStringLiteral("SPDW"))).toString();
    ProductPrice = Money::fromDb(q.value(r.indexOf(QStringLiteral("BZJG"))));
    ProductCost = Money::fromDb(q.value(r.indexOf(QStringLiteral("CBJG"))));
    return true;
}

// Both days are fetched on each call, even for a word that matches neither. The comparison is
// case-sensitive: "Beg" gives an empty text.
QString TfrmDM::GetCheckedDate(const QString &which)
{
    const procs::CheckedDates dates = procs::spGetCheckedDate(m_db);
    if (which == u"beg")
        return dates.beginDate;
    if (which == u"end")
        return dates.endDate;
    return {};
}

// Collects the rows with JKFLAG 0 for one cashier and day, together with their total. The numbers
// are kept beside the total so that SaveCashierHandIn can mark what was summed here instead of
// querying again, when newer sales might have come in. With no rows the total is zero and the list
// empty.
CashierTakings TfrmDM::ReadCashierTakings(const QString &cashierNo, const QDate &day)
{
    CashierTakings t;
    t.cashierNo = cashierNo;
    t.day = day;
    // The day as a range of date-times, bound as values: [day 00:00, next day 00:00).
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT XSNO, SKMONEY FROM SYYSKB WHERE JKFLAG = 0 AND BNNO = ? "
                                           "AND SKDATE >= ? AND SKDATE < ? ORDER BY SKDATE, XSNO"),
                            {cashierNo, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
    while (q.next()) {
        const QString saleNo = q.value(0).toString();
        // A sale number is listed once however many rows carry it, while the amount of each row is
        // added to the total.
        if (!t.saleNos.contains(saleNo))
            t.saleNos.append(saleNo);
        t.total += Money::fromDb(q.value(1));
    }
    return t;
}

QString TfrmDM::GetCashierTakings(const QString &cashierNo, const QDate &day)
{
    return ReadCashierTakings(cashierNo, day).text();
}

QString TfrmDM::GetProductLastDate(const QString &productNo)
{
    return procs::spGetProductLastDate(m_db, productNo);
}

Money TfrmDM::GetSupplierBalance(const QString &supplierNo)
{
    return procs::partyBalance(m_db, procs::Ledger::Supplier, supplierNo);
}

Money TfrmDM::GetClientBalance(const QString &customerNo)
{
    return procs::partyBalance(m_db, procs::Ledger::Customer, customerNo);
}

// The braces fill the parameter structure by position, so the order of the values must follow its
// declaration. Several neighbours are all QString, and swapping two of them would still compile.
// The other calls with braced lists depend on order in the same way.
bool TfrmDM::SaveInStore(const QString &receiptNo, const QString &supplierEntryNo, const QString &supplierDocNo,
                         const QString &supplierNo, const QString &handlerNo, const QDateTime &documentDate,
                         const QString &remark, const QString &productNo, const QString &productName,
                         const QString &unit, double quantity, Money price, const QString &movementNo,
                         const QString &storeNo)
{
    return attempt([&] {
        procs::spSaveInStore(m_db, {receiptNo, supplierEntryNo, supplierDocNo, supplierNo, handlerNo, documentDate,
                                    remark, productNo, productName, unit, quantity, price, movementNo, storeNo,
                                    operatorNo()});
    });
}

bool TfrmDM::SaveInStoreDocument(const procs::InStoreDocument &document)
{
    return attempt([&] {
        // Works on a copy because the caller's document is const; whatever operator number it
        // carried is replaced by the current one.
        procs::InStoreDocument d = document;
        d.operatorNo = operatorNo();
        procs::saveInStoreDocument(m_db, d);
    });
}

// Unlike its neighbours, this saver hands no operator number to the procedure.
bool TfrmDM::SaveAuditingOrder(const QString &receiptSerialNo, const QString &productSerialNo, int quantity,
                               Money price)
{
    return attempt([&] { procs::spSaveAuditingOrder(m_db, receiptSerialNo, productSerialNo, quantity, price); });
}

bool TfrmDM::SaveOutStore(const QString &documentNo, const QString &productNo, const QString &productName,
                          int quantity, const QString &outType, const QString &movementNo, const QString &storeNo)
{
    return attempt([&] {
        procs::spSaveOutStore(m_db, documentNo, productNo, productName, quantity, outType, movementNo, storeNo,
                              operatorNo());
    });
}

bool TfrmDM::SaveDPCL(const QString &movementNo, const QString &inStore, const QString &outStore, double quantity,
                      const QString &productNo, const QString &productName, const QString &unit)
{
    return attempt([&] {
        procs::spDPCL(m_db, movementNo, inStore, outStore, quantity, productNo, productName, unit, operatorNo());
    });
}

bool TfrmDM::SaveDPCLDocument(const QString &movementNo, const QList<procs::TransferItem> &lines)
{
    return attempt([&] { procs::transferDocument(m_db, movementNo, lines, operatorNo()); });
}

bool TfrmDM::SaveGysRetuStore(const QString &returnNo, const QString &supplierEntryNo, const QString &receiptNo,
                              const QString &supplierNo, const QString &productNo, const QString &productName,
                              const QString &unit, double quantity, Money price, const QString &movementNo,
                              const QString &storeNo)
{
    return attempt([&] {
        procs::spSaveGysRetuStore(m_db, {returnNo, supplierEntryNo, receiptNo, supplierNo, productNo, productName,
                                         unit, quantity, price, movementNo, storeNo, operatorNo()});
    });
}

bool TfrmDM::SaveKHRetuStore(const QString &returnNo, const QString &customerEntryNo, const QString &receiptNo,
                             const QString &saleNo, const QString &customerNo, const QString &productNo,
                             const QString &productName, const QString &unit, double quantity, Money price,
                             const QString &movementNo, const QString &storeNo)
{
    return attempt([&] {
        procs::spSaveKHRetuStore(m_db, {returnNo, customerEntryNo, receiptNo, saleNo, customerNo, productNo,
                                        productName, unit, quantity, price, movementNo, storeNo, operatorNo()});
    });
}

bool TfrmDM::SaveKHSellWL(const QString &saleNo, const QString &customerNo, Money paid, Money due)
{
    return attempt([&] { procs::spSaveKHSellWL(m_db, saleNo, customerNo, paid, due, operatorNo()); });
}

bool TfrmDM::SaveShelfReturn(const QString &returnNo, const QString &productNo, const QString &productName,
                             int quantity, const QString &movementNo, const QString &storeNo)
{
    return attempt([&] {
        procs::saveShelfReturn(m_db, returnNo, productNo, productName, quantity, movementNo, storeNo, operatorNo());
    });
}

bool TfrmDM::SaveLoss(const QString &lossNo, const QString &productNo, const QString &productName,
                      const QString &unit, double quantity, Money price, Money amount, const QString &receiptNo,
                      const QString &movementNo, const QString &storeNo)
{
    return attempt([&] {
        procs::saveLoss(m_db, lossNo, productNo, productName, unit, quantity, price, amount, receiptNo, movementNo,
                        storeNo, operatorNo());
    });
}

bool TfrmDM::SaveOutStoreDocument(const QString &documentNo, const QString &outType, const QString &movementNo,
                                  const QList<procs::SampleItem> &lines)
{
    return attempt([&] { procs::outStoreDocument(m_db, documentNo, outType, movementNo, lines, operatorNo()); });
}

bool TfrmDM::SaveShelfReturnDocument(const QString &returnNo, const QString &movementNo,
                                     const QList<procs::SampleItem> &lines)
{
    return attempt([&] { procs::shelfReturnDocument(m_db, returnNo, movementNo, lines, operatorNo()); });
}

bool TfrmDM::SaveLossDocument(const QString &lossNo, const QString &movementNo, const QList<procs::LossItem> &lines)
{
    return attempt([&] { procs::lossDocument(m_db, lossNo, movementNo, lines, operatorNo()); });
}

bool TfrmDM::SaveGysRetuDocument(const QString &returnNo, const QString &movementNo,
                                 const QList<procs::ReturnItem> &lines)
{
    return attempt([&] { procs::supplierReturnDocument(m_db, returnNo, movementNo, lines, operatorNo()); });
}

bool TfrmDM::SaveKHRetuDocument(const QString &returnNo, const QString &movementNo,
                                const QList<procs::ReturnItem> &lines)
{
    return attempt([&] { procs::customerReturnDocument(m_db, returnNo, movementNo, lines, operatorNo()); });
}

// The balance the window supplies is the unnamed last parameter and is ignored; only the amount
// and side are passed on. SaveClientAccount does the same for the customer ledger.
bool TfrmDM::SaveSupplierAccount(const QString &entryNo, const QString &supplierNo, const QString &summary,
                                 const QString &voucherNo, Money amount, const QString &side, Money)
{
    return attempt([&] {
        procs::postAccountEntry(m_db, procs::Ledger::Supplier, entryNo, supplierNo, summary, voucherNo, amount, side,
                                operatorNo());
    });
}

bool TfrmDM::SaveClientAccount(const QString &entryNo, const QString &customerNo, const QString &summary,
                               const QString &voucherNo, Money amount, const QString &side, Money)
{
    return attempt([&] {
        procs::postAccountEntry(m_db, procs::Ledger::Customer, entryNo, customerNo, summary, voucherNo, amount, side,
                                operatorNo());
    });
}

bool TfrmDM::SaveCheckedCount(double checkedCount, const QString &productNo, const QString &storeNo)
{
    return attempt([&] {
        // Checked before the update, so a refused quantity leaves the stored count and its flag
        // alone.
        procs::requireQuantity(checkedCount);
        // A count saved after "更新库存" is a recount: it waits for the next update, which books only
        // what differs from the stock then.
        m_db.execNamed(QStringLiteral("Update YPDSJB Set CKPDSL = :iCheckedCount, CKGXKCBZ = 0 "
                                      "Where SPNO = :strProductNo and CKNO = :CKNO"),
                       {{QStringLiteral(":iCheckedCount"), checkedCount},
                        {QStringLiteral(":strProductNo"), productNo},
                        {QStringLiteral(":CKNO"), storeNo}});
    });
}

// Works on the rows of all stores at once. A stock of 10 counted as 8 gives CKGXKCL = 8 - 10 = -2.
// Setting the flag to 1 in the same statement keeps a second run from taking the row again until
// SaveCheckedCount resets it. Rows whose CKPDSL is 0 are passed over and keep their flag.
bool TfrmDM::ApplyCheckedCounts()
{
    return attempt([&] {
        m_db.exec(QStringLiteral("Update YPDSJB Set CKGXKCL = CKPDSL - CKKCSL, CKGXKCBZ = 1 ")
                  + QStringLiteral(" Where CKGXKCBZ = 0 and CKPDSL > 0 "));
    });
}

// Only the calendar days are passed on; the time of day in either argument has no effect.
bool TfrmDM::InitCheckedData(const QDateTime &beginDate, const QDateTime &endDate)
{
    return attempt([&] { procs::spInitCheckedData(m_db, beginDate.date(), endDate.date()); });
}

// Both texts are checked before attempt is entered, so a bad date reaches the caller as an
// exception while a failed closing answers false. The window has to handle both outcomes.
bool TfrmDM::MonthJZ(const QString &beginDate, const QString &endDate)
{
    const QDate begin = settings::readShortDate(beginDate);
    const QDate end = settings::readShortDate(endDate);
    for (const auto &[text, date] : {std::pair{beginDate, begin}, std::pair{endDate, end}}) {
        if (!date.isValid())
            throw std::invalid_argument(QStringLiteral("“%1”不是有效的日期").arg(text).toStdString());
    }
    return attempt([&] { procs::spMonthJZ(m_db, begin, end, operatorNo()); });
}

// Expects the takings just as ReadCashierTakings returned them. The key and width checks run
// before anything is written, and since they run inside attempt, a refusal shows as false. The
// amount handed in and the amount due are stored side by side without being compared.
bool TfrmDM::SaveCashierHandIn(const QString &handInNo, const QDateTime &day, const QString &cashierNo,
                               const QString &cashierName, Money handedIn, const CashierTakings &takings)
{
    return attempt([&] {
        procs::requireKey(handInNo, 15, "缴款单号");
        procs::requireKey(cashierNo, 3, "收银员");
        procs::requireWidth(cashierName, 12, "收银员姓名");
        // Guards against takings read for one cashier being saved under another, which would
        // record the wrong amount due.
        if (takings.cashierNo != cashierNo)
            throw DbError(QStringLiteral("收款记录不是该收银员的"));
        // The hand-in row, the marks and the audit entry belong together: a hand-in without its
        // marks would leave the same takings open to be handed in again.
        procs::atomically(m_db, [&] {
            // Eight columns but seven bound values: CZDATE is filled by the database's own clock
            // expression, put into the SQL text. BNNO here is the acting operator, whereas in
            // SYYSKB it is matched against the cashier.
            m_db.exec(QStringLiteral("INSERT INTO SYYJKB (JKLSNO, JKDATE, SYYNO, SYYNAME, SJJE, YJJE, CZDATE, BNNO) "
                                     "VALUES (?, ?, ?, ?, ?, ?, %1, ?)")
                          .arg(m_db.nowExpr()),
                      {handInNo, day, cashierNo, cashierName, handedIn.toDb(), takings.total.toDb(), operatorNo()});
            // Exactly the rows that were summed; a row handed in meanwhile refuses the whole hand-in.
            constexpr qsizetype chunk = 200;
            // Works in portions so that one statement never binds more than 201 values, the
            // cashier and up to 200 sale numbers. 450 sales make portions of 200, 200 and 50, as
            // mid returns a shorter last part. With no sales the loop does not run, and the
            // hand-in row is still written.
            for (qsizetype from = 0; from < takings.saleNos.size(); from += chunk) {
                const QStringList part = takings.saleNos.mid(from, chunk);
                QVariantList values{cashierNo};
                for (const QString &no : part)
                    values.append(no);
                QStringList marks;
                marks.fill(QStringLiteral("?"), part.size());
                // The condition JKFLAG = 0 makes the row count meaningful: if one of 50 sales was
                // marked by someone else in between, only 49 rows change, the numbers differ and
                // the exception abandons the hand-in. The cashier comes first in values because
                // its placeholder precedes the list.
                const int marked = m_db.execCount(QStringLiteral("UPDATE SYYSKB SET JKFLAG = 1 WHERE JKFLAG = 0 AND BNNO = ? "
                                                                 "AND XSNO IN (%1)")
                                                      .arg(marks.join(u',')),
                                                  values);
                if (marked != part.size())
                    throw DbError(QStringLiteral("收款记录已缴款"));
            }
            audit::Entry e;
            e.action = audit::action::kDayEnd;
            e.table = QStringLiteral("SYYJKB");
            e.key = handInNo;
            e.after = {{QStringLiteral("SYYNO"), cashierNo}, {QStringLiteral("SJJE"), handedIn.toString()},
                       {QStringLiteral("YJJE"), takings.total.toString()},
                       {QStringLiteral("SALES"), int(takings.saleNos.size())}};
            audit::write(m_db, e, operatorNo());
        });
    });
}

// Without a SaleLinePrice the cost rows still lack their selling side; CompleteSaleCost supplies
// it afterwards.
bool TfrmDM::DayOver(const QString &saleNo, const QString &productNo, double quantity)
{
    return attempt([&] { procs::spDayOver(m_db, saleNo, operatorNo(), productNo, quantity); });
}

bool TfrmDM::DayOver(const QString &saleNo, const QString &productNo, double quantity, const QString &productName,
                     const QString &unit, const QString &staffNo, Money price)
{
    return attempt([&] {
        procs::spDayOver(m_db, saleNo, operatorNo(), productNo, quantity,
                         procs::SaleLinePrice{productName, unit, staffNo, price});
    });
}

// The movement type is fixed here as "销售" and the quantity goes on with its sign unchanged. A
// shortage reported as StockShortage leaves its message in lastShortageMessage.
bool TfrmDM::SaveSaleMovement(const QString &movementNo, const QString &saleNo, const QString &productNo,
                              const QString &productName, const QString &unit, double quantity,
                              const QString &storeNo)
{
    return attempt([&] {
        procs::bookMovement(m_db, {movementNo, saleNo, productNo, productName, unit, quantity, storeNo,
                                   QStringLiteral("销售"), operatorNo()});
    });
}

bool TfrmDM::CompleteSaleCost(const QString &saleNo, const QString &productNo, const QString &productName,
                              const QString &unit, const QString &staffNo, Money price)
{
    return attempt([&] { procs::completeSaleCost(m_db, saleNo, productNo, productName, unit, staffNo, price); });
}

// Copies at most as many rows as StatRows holds: of 12 rows the first ten are kept, in the order
// given. It uses no database, so rows fetched elsewhere can be handed in, but it changes the
// members the windows read and takes no lock.
bool TfrmDM::setStatRows(const procs::ResultRows &rows)
{
    StatCount = 0;
    while (StatCount < int(StatRows.size()) && StatCount < rows.rowCount()) {
        StatRow &r = StatRows[size_t(StatCount)];
        // The increment comes after r was bound with the same index, so source row and target
        // entry stay in step.
        const QVariantList &row = rows.row(StatCount++);
        r.Name = row.at(0).toString();
        // Quantities may be fractional while Count is an int, so 2.5 is shown as 3.
        r.Count = qRound(row.at(1).toDouble());
        r.Money = Money::fromDb(row.at(2));
        // Holds the amount less the cost, not the cost itself: an amount of 100.00 with a cost of
        // 60.00 gives 40.00.
        r.CostMoney = Money::fromDb(row.at(2)) - Money::fromDb(row.at(3));
    }
    // Clears what a longer earlier result left behind: after three rows, entries 3 to 9 are reset,
    // so a chart that draws the whole array shows no old values.
    for (size_t i = size_t(StatCount); i < StatRows.size(); ++i)
        StatRows[i] = StatRow();
    return StatCount > 0;
}

// The kind and the period text are checked before setStatRows is called, so on an exception the
// previous statistic remains in StatRows. Only the chosen branch is evaluated, so the text is read
// either as a day or as a month, never both.
bool TfrmDM::RankSales(const QString &periodText, int periodKind, const QString &categoryNo)
{
    requireKind(periodKind, 1);
    return setStatRows(periodKind == 0 ? procs::rankSalesOfDay(m_db, readDay(periodText), categoryNo)
                                       : procs::rankSalesOfMonth(m_db, readMonth(periodText), categoryNo));
}

bool TfrmDM::TraceProductSales(const QString &productNo, const QString &periodText, int periodKind)
{
    requireKind(periodKind, 1);
    return setStatRows(periodKind == 0 ? procs::traceProductSalesOfDay(m_db, productNo, readDay(periodText))
                                       : procs::traceProductSalesOfMonth(m_db, productNo, readMonth(periodText)));
}

bool TfrmDM::RankStock(int kind)
{
    // Checked here so that an unknown kind is refused before any query is made.
    requireKind(kind, 2);
    return setStatRows(procs::rankStock(m_db, kind));
}
