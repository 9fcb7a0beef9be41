/*
 * Keeps a running-balance ledger for suppliers and customers: each entry stores the balance after
 * it, so a party's newest entry gives its current balance without summing. Writers lock the
 * party's master row, read its latest entry, apply the signed amount and write the result in one
 * atomically block. The lock has to come before the read, or two postings could start from the
 * same balance. Document postings may merge into the latest entry, while account postings add a
 * new one.
 */
#include "data/procs/Internal.h"

#include <QSqlQuery>

namespace procs {

namespace {

// What differs between the two ledgers. The QString table and column names are spliced into SQL as
// identifiers, which cannot be bound as parameters, so they have to stay fixed literals.
struct LedgerTable
{
    QString table;
    // The party's column has this same name in the ledger table and in the master table;
    // latestEntry and lockParty both rely on that.
    QString partyColumn;
    QString masterTable;
    QString serialType;
    const char *partyName;
};

LedgerTable tableOf(Ledger ledger)
{
    if (ledger == Ledger::Supplier)
        return {QStringLiteral("GYSJSWLB"), QStringLiteral("CSNO"), QStringLiteral("CSB"), QStringLiteral("F"), "厂商"};
    return {QStringLiteral("KHJSWLB"), QStringLiteral("KHNO"), QStringLiteral("KHB"), QStringLiteral("K"), "客户"};
}

const QString kDebit = QStringLiteral("借");
const QString kCredit = QStringLiteral("贷");

// How a side moves the balance: a supplier's balance is what the shop owes it ("借" raises it),
// a customer's is what the customer owes the shop ("借" lowers it), as the payment windows count.
int signOf(Ledger ledger, const QString &side)
{
    if (side == kDebit)
        return ledger == Ledger::Supplier ? +1 : -1;
    if (side == kCredit)
        return ledger == Ledger::Supplier ? -1 : +1;
    // Any other text, the empty string included, stops the posting; both callers get here before
    // their atomically block, so nothing has been written yet.
    throw DbError(QStringLiteral("借贷方向无效：%1").arg(side));
}

// An empty entryNo means the party has no entries yet. Then xh stays 0, so the first entry gets 1,
// and the default balance is the starting point.
struct Latest
{
    Money balance;
    qint64 xh = 0;
    QString entryNo;
    QString documentNo;
    QString side;
};

// The party's latest entry: one step down the index (party, XH, JSNO).
Latest latestEntry(Db &db, const LedgerTable &t, const QString &partyNo)
{
    // JSNO decides between entries that share an XH, so the choice of the latest is stable. The
    // columns are read below by position.
    QSqlQuery q = db.exec(QStringLiteral("SELECT YE, XH, JSNO, DJBH, JD FROM %1 WHERE %2 = ? "
                                         "ORDER BY XH DESC, JSNO DESC LIMIT 1")
                              .arg(t.table, t.partyColumn),
                          {partyNo});
    Latest latest;
    if (q.next())
        latest = {Money::fromDb(q.value(0)), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                  q.value(4).toString()};
    q.finish(); // the cached statement is free for the next line of the document
    return latest;
}

// Exactly one of JF and DF gets the amount and the other is null. A side other than kDebit is
// booked as a credit, so callers validate it through signOf first.
void insertEntry(Db &db, const LedgerTable &t, const QString &entryNo, const QString &partyNo, const QString &summary,
                 const QString &voucherNo, const QVariant &documentNo, const QString &side, Money amount, Money balance,
                 const QString &operatorNo, qint64 xh)
{
    const bool debit = side == kDebit;
    // nowExpr is SQL text and is therefore spliced in, not bound: eleven bound values fill twelve
    // columns, and xh comes after the time.
    db.exec(QStringLiteral("INSERT INTO %1 (JSNO, %2, ZY, PZHM, DJBH, JF, DF, JD, YE, BNNO, CZRQ, XH) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %3, ?)")
                .arg(t.table, t.partyColumn, db.nowExpr()),
            {entryNo, partyNo, summary, voucherNo, documentNo, debit ? amount.toDb() : QVariant(),
             debit ? QVariant() : amount.toDb(), side, balance.toDb(), operatorNo, xh});
}

} // namespace

namespace detail {

// Serialises postings to one party and, with the same query, proves that the party exists. On
// PostgreSQL the row lock lasts until the transaction ends, so this must run inside the
// transaction that posts. On another database it is an existence check alone.
void lockParty(Db &db, Ledger ledger, const QString &partyNo)
{
    const LedgerTable t = tableOf(ledger);
    requireKey(partyNo, 3, t.partyName);
    // NO KEY UPDATE does not conflict with the key-share locks of foreign-key checks, so documents
    // that merely refer to the party are not held up.
    const QString lock = db.isPostgres() ? QStringLiteral(" FOR NO KEY UPDATE") : QString();
    if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?%3").arg(t.masterTable, t.partyColumn, lock), {partyNo})
             .isValid())
        throw DbError(QStringLiteral("%1不存在：%2").arg(QString::fromUtf8(t.partyName), partyNo));
}

// Supplier balance 500, a "贷" of 80 for a document: a new entry with DF 80 and YE 420. A further
// 20 for the same document turns that entry into DF 100 and YE 400. Pass partyLocked as true only
// when this transaction already holds the lock from lockParty.
void postDocumentEntry(Db &db, Ledger ledger, const QString &preferredNo, const QString &partyNo,
                       const QString &documentNo, const QString &side, Money amount, const QString &summary,
                       const QString &voucherNo, const QString &operatorNo, bool partyLocked)
{
    const LedgerTable t = tableOf(ledger);
    const int sign = signOf(ledger, side);
    requireMoney(amount, "金额");
    // Width alone is checked, since an empty number is allowed and gets replaced below.
    requireWidth(preferredNo, 15, "结算单号");
    requireKey(documentNo, 15, "单据号");
    requireWidth(summary, 50, "摘要");
    requireWidth(voucherNo, 15, "凭证号码");
    requireKey(operatorNo, 3, "操作员");
    atomically(db, [&] {
        if (!partyLocked)
            lockParty(db, ledger, partyNo);
        const Latest latest = latestEntry(db, t, partyNo);
        // The side must match too, because an entry carries one side. If something else was posted
        // to the party in between, a new entry starts: changing an older one would leave the
        // balances stored after it wrong.
        const bool continues = !latest.entryNo.isEmpty() && latest.documentNo == documentNo && latest.side == side;
        if (continues) {
            // A further line of the same document: its entry is still the party's latest, so the
            // line's amount continues it in place.
            const QString column = side == kDebit ? QStringLiteral("JF") : QStringLiteral("DF");
            db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + ?, YE = YE + ? WHERE JSNO = ?")
                        .arg(t.table, column),
                    {amount.toDb(), (sign > 0 ? amount : -amount).toDb(), latest.entryNo});
            return;
        }
        QString entryNo = preferredNo;
        // The preferred number serves only while it is free in this ledger, so a document that
        // needs a second entry can pass the same number again and get a fresh one.
        if (entryNo.trimmed().isEmpty()
            || db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE JSNO = ?").arg(t.table), {entryNo}).isValid())
            entryNo = spGetSerialNo(db, operatorNo, t.serialType);
        const Money balance = latest.balance + (sign > 0 ? amount : -amount);
        insertEntry(db, t, entryNo, partyNo, summary, voucherNo, documentNo, side, amount, balance, operatorNo,
                    latest.xh + 1);
    });
}

} // namespace detail

// Takes no lock and does not check the party: an unknown number gives the same default balance as
// a party without entries. A new balance must not be computed from this value.
Money partyBalance(Db &db, Ledger ledger, const QString &partyNo)
{
    return latestEntry(db, tableOf(ledger), partyNo).balance;
}

// Posts an entry tied to no document, with a null DJBH, and returns the balance after it. The
// entry number is used as given; no replacement is drawn if it is taken.
Money postAccountEntry(Db &db, Ledger ledger, const QString &entryNo, const QString &partyNo, const QString &summary,
                       const QString &voucherNo, Money amount, const QString &side, const QString &operatorNo)
{
    const LedgerTable t = tableOf(ledger);
    const int sign = signOf(ledger, side);
    requireKey(entryNo, 15, "结算单号");
    requireWidth(summary, 50, "摘要");
    requireWidth(voucherNo, 15, "凭证号码");
    requireKey(operatorNo, 3, "操作员");
    Money balance;
    atomically(db, [&] {
        detail::lockParty(db, ledger, partyNo);
        const Latest latest = latestEntry(db, t, partyNo);
        balance = latest.balance + (sign > 0 ? amount : -amount);
        insertEntry(db, t, entryNo, partyNo, summary, voucherNo, QVariant(), side, amount, balance, operatorNo,
                    latest.xh + 1);
    });
    return balance;
}

} // namespace procs
