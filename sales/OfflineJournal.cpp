/*
 * Keeps a till's offline sales, its reserved sale numbers and a copy of some server tables in one
 * local SQLite file. open or openExisting has to succeed first, because the other database methods
 * use m_db without testing it. refreshSnapshot fills the tables for look-ups, and addNumbers fills
 * the pool from which storeSale takes a number for each sale it writes as JSON through encode.
 * waiting reads the sales back through decode, and remove drops one when the caller has it
 * confirmed. Steps that must stand or fall together share one Transaction.
 */
#include "sales/OfflineJournal.h"

#include "core/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace sales::offline {

namespace {

// createTables writes this text to META, and open and openExisting compare it. Changing it makes
// existing journals fail the test: open then moves them aside as corrupt, waiting sales included.
// A format addition that old files can live without belongs in addNewerTables, or as an optional
// key in decode, with this text left alone.
const QString kFormat = QStringLiteral("tallywick-offline-1");

// The server's tables the till reads offline, copied whole.
const char *const kSnapshotTables[] = {"SPB", "BMAN", "SYSRIGHTSET", "GZRYB", "STORE", "SYSVARIABLE", "CZTMGSB", "FKFS"};

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

// Each instance gets its own connection name (offline_journal_1, offline_journal_2), so two
// journals alive at the same time do not share one. The counter is atomic, so constructors running
// on different threads still draw different numbers.
Journal::Journal()
{
    static std::atomic<int> serial{0};
    m_connection = QStringLiteral("offline_journal_%1").arg(++serial);
}

Journal::~Journal() = default;

// The name depends on host, port and database, not on the shop: a till pointed at another database
// uses another file, while a changed shop in the same database is noticed only by the shop test in
// open.
QString Journal::defaultPath(const DbConfig &server)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    // One file per server and database: the name says which, without the password.
    const QByteArray key = QStringLiteral("%1:%2/%3").arg(server.host).arg(server.port).arg(server.name).toUtf8();
    // Hashing turns the host and database text into characters any file name can hold; twelve hex
    // digits are 48 of SHA-1's 160 bits. With another key text or length the same server gets a
    // new file name, and sales waiting in the old file are no longer found.
    const QString id = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12));
    return state + QStringLiteral("/tallywick/offline-") + id + QStringLiteral(".db");
}

// m_db is empty before the first open and after a failed openExisting, so the pointer is tested
// before it is used.
bool Journal::isOpen() const
{
    return m_db && m_db->isOpen();
}

// A file that passes the tests gives Opened, a missing or zero-byte one gives Created, and a
// refused one goes through keepAside, which still leaves a usable new journal open. So after a
// normal return the journal is open whatever the status; the status tells whether older content
// was left behind.
Journal::OpenResult Journal::open(const QString &path, const QString &shopId)
{
    m_path = path;
    m_db.reset();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DbError(QStringLiteral("cannot create the folder of %1").arg(path));
    // Taken before the connection is opened, since SQLite may create the missing file. A zero-byte
    // file counts as new: it has no META table and would otherwise be refused as corrupt.
    const bool existed = QFileInfo(path).exists() && QFileInfo(path).size() > 0;

    DbConfig local;
    local.engine = DbConfig::Engine::Sqlite;
    local.path = path;
    m_db = std::make_unique<Db>(m_connection);
    QString error;
    if (!m_db->open(local, &error, false)) {
        // Only a file that had content is worth keeping. Where there was none, the failure goes to
        // the caller.
        if (existed)
            return keepAside(OpenStatus::Corrupt, shopId);
        throw DbError(QStringLiteral("cannot open %1: %2").arg(path, error));
    }
    // For the owner only: the file holds the operators' password hashes (BMAN) and customers'
    // names and phone numbers. It is set again at each open, not just at creation.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (existed) {
        try {
            // A database without META makes this query throw, and the catch below turns that into
            // Corrupt. A META without the row gives an invalid value, whose empty text differs
            // from kFormat.
            const QVariant format = m_db->scalar(QStringLiteral("SELECT V FROM META WHERE K = 'format'"));
            if (format.toString() != kFormat)
                return keepAside(OpenStatus::Corrupt, shopId);
            // SQLite answers with the single text ok when it finds nothing wrong, otherwise with a
            // description of a problem. quick_check leaves out the comparison of indexes with
            // their tables that integrity_check makes, so it takes less time at start.
            const QString ok = m_db->scalar(QStringLiteral("PRAGMA quick_check")).toString();
            if (ok != u"ok")
                return keepAside(OpenStatus::Corrupt, shopId);
            // The shop is tested after format and integrity, so a damaged file is reported as
            // corrupt and not as another shop's.
            if (m_db->scalar(QStringLiteral("SELECT V FROM META WHERE K = 'shop'")).toString() != shopId)
                return keepAside(OpenStatus::Foreign, shopId);
            addNewerTables();
        } catch (const DbError &e) {
            applog::warning(QStringLiteral("offline"), QStringLiteral("journal %1 unreadable: %2").arg(path, e.text()));
            return keepAside(OpenStatus::Corrupt, shopId);
        }
        return {OpenStatus::Opened, {}, {}};
    }
    // createTables comes first because the shop row needs META.
    createTables();
    m_db->exec(QStringLiteral("INSERT INTO META (K, V) VALUES ('shop', ?)"), {shopId});
    return {OpenStatus::Created, {}, {}};
}

// Empty when the row is missing. Selling::atLogin compares it with the server's shop, which is how
// a journal opened by openExisting gets its shop test later.
QString Journal::shopId() const
{
    return m_db->scalar(QStringLiteral("SELECT V FROM META WHERE K = 'shop'")).toString();
}

// Unlike open, this leaves a refused file where it lies: without the server there is no shop id to
// start a new journal with. The tests run on a local connection that becomes m_db only when they
// pass, so a refusal leaves isOpen false.
bool Journal::openExisting(const QString &path)
{
    m_path = path;
    m_db.reset();
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return false;
    DbConfig local;
    local.engine = DbConfig::Engine::Sqlite;
    local.path = path;
    auto db = std::make_unique<Db>(m_connection);
    if (!db->open(local, nullptr, false))
        return false;
    try {
        // Evaluated from left to right and stopped at the first failure. The snapshot row is
        // demanded here, though open does not ask for it, because without the server nothing could
        // fill the tables.
        if (db->scalar(QStringLiteral("SELECT V FROM META WHERE K = 'format'")).toString() != kFormat
            || db->scalar(QStringLiteral("PRAGMA quick_check")).toString() != u"ok"
            || !db->scalar(QStringLiteral("SELECT 1 FROM META WHERE K = 'snapshot'")).isValid()) {
            db->close();
            return false;
        }
    } catch (const DbError &e) {
        applog::warning(QStringLiteral("offline"), QStringLiteral("journal %1 unreadable: %2").arg(path, e.text()));
        db->close();
        return false;
    }
    // Handed over before addNewerTables, which works on m_db; if that fails, the pointer is
    // emptied again so that isOpen stays false.
    m_db = std::move(db);
    try {
        addNewerTables();
    } catch (const DbError &e) {
        applog::warning(QStringLiteral("offline"), QStringLiteral("journal %1 not brought up to date: %2").arg(path, e.text()));
        m_db.reset();
        return false;
    }
    return true;
}

// The common end of the refusals in open: close, rename, then start an empty journal for shopId
// under the old path. Nothing is carried over, so waiting sales and unused numbers stay in the
// kept file, and the new one cannot store a sale until addNumbers has run.
Journal::OpenResult Journal::keepAside(OpenStatus status, const QString &shopId)
{
    // Closed before the renaming, as an open connection would go on using the renamed file.
    // Closing also lets SQLite fold the write-ahead log into the main file.
    m_db->close();
    m_db.reset();
    const QString kept = m_path + (status == OpenStatus::Foreign ? QStringLiteral(".foreign-") : QStringLiteral(".corrupt-"))
                         + stamp();
    // The write-ahead log belongs to its file: both move together, nothing is deleted.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // After the close the -wal and -shm files are often gone, so a missing one is no error.
        // One that exists but cannot be moved stops everything here: a new database must not start
        // beside the log of the old one. QFile::rename does not overwrite, so an earlier kept file
        // is not replaced.
        if (QFileInfo::exists(m_path + suffix) && !QFile::rename(m_path + suffix, kept + suffix))
            throw DbError(QStringLiteral("cannot move %1 aside").arg(m_path + suffix));
    }
    applog::error(QStringLiteral("offline"), QStringLiteral("journal %1 refused (%2), kept as %3")
                                                 .arg(m_path, status == OpenStatus::Foreign ? QStringLiteral("another shop's")
                                                                                            : QStringLiteral("corrupt"),
                                                      kept));
    OpenResult r;
    r.status = status;
    r.keptAs = kept;
    r.message = status == OpenStatus::Foreign
                    ? QStringLiteral("脱机销售文件属于其他门店，不能使用，已另存为：\n%1\n请与管理员联系！").arg(kept)
                    : QStringLiteral("脱机销售文件已损坏，不能使用，已另存为：\n%1\n请与管理员联系！").arg(kept);
    // A new, empty journal in its place.
    const QString path = m_path;
    // The path is free now, so this creates the file. There is nothing more to fall back on, and a
    // failure throws.
    DbConfig local;
    local.engine = DbConfig::Engine::Sqlite;
    local.path = path;
    m_db = std::make_unique<Db>(m_connection);
    QString error;
    if (!m_db->open(local, &error, false))
        throw DbError(QStringLiteral("cannot open %1: %2").arg(path, error));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    createTables();
    m_db->exec(QStringLiteral("INSERT INTO META (K, V) VALUES ('shop', ?)"), {shopId});
    return r;
}

// The base tables and the format row are committed together, so a file that passes the format test
// has these tables. addNewerTables follows the commit because it opens a transaction of its own.
void Journal::createTables()
{
    Transaction tx(*m_db);
    m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS META (K TEXT PRIMARY KEY, V TEXT)"));
    // The primary key on XSNO allows a number once in the file, whichever operator holds it. A
    // used row stays with USED = 1, which keeps addNumbers from bringing the same number back as
    // free.
    m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS NUMBERS (XSNO TEXT PRIMARY KEY, BNNO TEXT NOT NULL, "
                              "USED INTEGER NOT NULL DEFAULT 0)"));
    // AUTOINCREMENT stops SQLite from giving the SEQ of a deleted sale to a new one. ASIDE takes
    // over that SEQ as its primary key, so a reused value could clash with an entry set aside
    // earlier.
    m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SALES (SEQ INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "XSNO TEXT NOT NULL UNIQUE, BNNO TEXT NOT NULL, SOLDAT TEXT NOT NULL, DOC BLOB NOT NULL)"));
    m_db->exec(QStringLiteral("INSERT OR REPLACE INTO META (K, V) VALUES ('format', ?)"), {kFormat});
    tx.commit();
    addNewerTables();
}

// Runs for new files and at each opening of an existing one; IF NOT EXISTS makes repeats harmless.
// That form only adds whole tables: a column added to one of these statements would not reach
// files that already have the table.
void Journal::addNewerTables()
{
    Transaction tx(*m_db);
    // SEQ comes from the moved SALES row. The sale's own columns have no NOT NULL or UNIQUE here,
    // so a damaged row is not turned away.
    m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ASIDE (SEQ INTEGER PRIMARY KEY, XSNO TEXT, BNNO TEXT, "
                              "SOLDAT TEXT, DOC BLOB, ASIDEAT TEXT NOT NULL)"));
    m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DISCARDS (SEQ INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "GDNO INTEGER NOT NULL, TILL TEXT NOT NULL, BNNO TEXT, AT TEXT NOT NULL)"));
    tx.commit();
}

// Tables are dropped and rebuilt from the columns the server returns, so a column added there
// arrives here without a change to this code. A server error comes up before the local transaction
// begins and leaves the previous snapshot untouched.
void Journal::refreshSnapshot(Db &server, const QString &unitName, const QString &unitTel, const QString &unitOther)
{
    // Read everything first: the local transaction is short and the server's reads are not inside it.
    struct Table
    {
        QString name;
        QStringList columns;
        QList<QVariantList> rows;
    };
    QList<Table> tables;
    for (const char *name : kSnapshotTables) {
        Table t;
        t.name = QString::fromLatin1(name);
        QSqlQuery q = server.exec(QStringLiteral("SELECT * FROM %1").arg(t.name));
        const QSqlRecord rec = q.record();
        // PostgreSQL reports unquoted names in lower case; the copies get them in upper case, as
        // the program's queries write them.
        for (int i = 0; i < rec.count(); ++i)
            t.columns << rec.fieldName(i).toUpper();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            t.rows << row;
        }
        q.finish();
        tables << t;
    }
    Transaction tx(*m_db);
    for (const Table &t : std::as_const(tables)) {
        m_db->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t.name));
        // Untyped columns keep the server's values as they are (money as raw ten-thousandths).
        m_db->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, t.columns.join(u", ")));
        // The index is on the first column the server returns, and it is not UNIQUE, so repeated
        // values do not stop the copy. DROP TABLE removes a table's indexes too, which frees a
        // name such as IX_SPB_KEY for each refresh.
        m_db->exec(QStringLiteral("CREATE INDEX IX_%1_KEY ON %1 (%2)").arg(t.name, t.columns.value(0)));
        // One placeholder for each column, so three columns give VALUES (?, ?, ?). The values are
        // bound by position: rows have to keep the order of t.columns.
        const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                   .arg(t.name, QStringList(t.columns.size(), QStringLiteral("?")).join(u", "));
        for (const QVariantList &row : t.rows)
            m_db->exec(insert, row);
    }
    // Stored as shop.NAME, shop.TEL and shop.DL; the prefix keeps them apart from the format, shop
    // and snapshot rows of META.
    const std::pair<const char *, QString> header[] = {{"NAME", unitName}, {"TEL", unitTel}, {"DL", unitOther}};
    for (const auto &[key, value] : header)
        m_db->exec(QStringLiteral("INSERT OR REPLACE INTO META (K, V) VALUES (?, ?)"),
                   {QStringLiteral("shop.") + QString::fromLatin1(key), value});
    // This row is what hasSnapshot and openExisting look for. Being in the same transaction as the
    // tables, it cannot appear without them.
    m_db->exec(QStringLiteral("INSERT OR REPLACE INTO META (K, V) VALUES ('snapshot', ?)"), {QDateTime::currentDateTime()});
    tx.commit();
}

// Empty for an unknown key or before the first snapshot.
QString Journal::shopHeader(const QString &key) const
{
    return m_db->scalar(QStringLiteral("SELECT V FROM META WHERE K = ?"), {QStringLiteral("shop.") + key}).toString();
}

// Tells that a snapshot was once taken, not how old it is.
bool Journal::hasSnapshot() const
{
    return m_db->scalar(QStringLiteral("SELECT 1 FROM META WHERE K = 'snapshot'")).isValid();
}

// OR IGNORE leaves a number already in the file as it is, with its operator and its USED mark, so
// a spent number offered again does not become free.
void Journal::addNumbers(const QString &operatorNo, const QStringList &numbers)
{
    Transaction tx(*m_db);
    for (const QString &n : numbers)
        m_db->exec(QStringLiteral("INSERT OR IGNORE INTO NUMBERS (XSNO, BNNO) VALUES (?, ?)"), {n, operatorNo});
    tx.commit();
}

int Journal::freeNumbers(const QString &operatorNo) const
{
    return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM NUMBERS WHERE BNNO = ? AND USED = 0"), {operatorNo}).toInt();
}

// Taking the number and inserting the sale share one transaction, and each early exit comes before
// the commit, so no number is spent without its sale.
std::optional<QString> Journal::storeSale(const SaleDocument &doc, const QDateTime &soldAt)
{
    // BEGIN IMMEDIATE: the number is read and marked under the file's write lock.
    Transaction tx(*m_db);
    const QVariant number = m_db->scalar(
        QStringLiteral("SELECT XSNO FROM NUMBERS WHERE BNNO = ? AND USED = 0 ORDER BY XSNO LIMIT 1"), {doc.operatorNo});
    if (!number.isValid())
        return std::nullopt;
    const QString saleNo = number.toString();
    // USED = 0 is tested again in the update, so a count of 1 proves that this call took the
    // number; any other count throws before a sale is written.
    if (m_db->execCount(QStringLiteral("UPDATE NUMBERS SET USED = 1 WHERE XSNO = ? AND USED = 0"), {saleNo}) != 1)
        throw DbError(QStringLiteral("reserved number %1 taken twice").arg(saleNo));
    // The number and time go into the document as well as the columns: sending works from the
    // decoded document, and waiting compares its number with XSNO.
    SaleDocument stored = doc;
    stored.offlineSaleNo = saleNo;
    stored.soldAt = soldAt;
    m_db->exec(QStringLiteral("INSERT INTO SALES (XSNO, BNNO, SOLDAT, DOC) VALUES (?, ?, ?, ?)"),
               {saleNo, doc.operatorNo, soldAt, encode(stored)});
    tx.commit();
    return saleNo;
}

// const, yet it may write: entries that decode refuses leave SALES here. Callers that only want to
// look, such as waitingHeldSales, cause the same move.
QList<Journal::Entry> Journal::waiting() const
{
    QList<Entry> entries;
    QList<std::pair<qint64, QString>> unreadable;
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT SEQ, XSNO, DOC FROM SALES ORDER BY SEQ"));
    while (q.next()) {
        auto entry = decode(q.value(2).toByteArray());
        // A sale is sent under the number in its document but removed by the XSNO column. If the
        // two differed, sending one sale could delete another, so a mismatch counts as unreadable.
        if (!entry || entry->doc.offlineSaleNo != q.value(1).toString()) {
            // Only noted for now; the move waits until the query is finished, so SALES is not
            // changed while it is being read.
            unreadable.append({q.value(0).toLongLong(), q.value(1).toString()});
            continue;
        }
        entry->seq = q.value(0).toLongLong();
        entries.append(*entry);
    }
    q.finish();
    // Each unreadable entry moves, as it is, to ASIDE in one local transaction: it stays in the file for
    // whoever repairs it and no longer stops the others. Inside a caller's transaction it is only skipped.
    for (const auto &[seq, saleNo] : std::as_const(unreadable)) {
        applog::error(QStringLiteral("offline"),
                      QStringLiteral("offline sale %1 (entry %2) unreadable: set aside in %3, the others are sent")
                          .arg(saleNo).arg(seq).arg(m_path));
        // SQLite refuses a BEGIN inside a transaction. The entry stays in SALES, and a later call
        // outside one moves it.
        if (m_db->inTransaction())
            continue;
        Transaction tx(*m_db);
        m_db->exec(QStringLiteral("INSERT INTO ASIDE (SEQ, XSNO, BNNO, SOLDAT, DOC, ASIDEAT) "
                                  "SELECT SEQ, XSNO, BNNO, SOLDAT, DOC, ? FROM SALES WHERE SEQ = ?"),
                   {QDateTime::currentDateTime(), seq});
        m_db->exec(QStringLiteral("DELETE FROM SALES WHERE SEQ = ?"), {seq});
        tx.commit();
    }
    return entries;
}

// An empty operatorNo counts all operators, as in waitingCount. The operator is read from the BNNO
// column, so the count works although the document does not decode.
int Journal::asideCount(const QString &operatorNo) const
{
    if (operatorNo.isEmpty())
        return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM ASIDE")).toInt();
    return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM ASIDE WHERE BNNO = ?"), {operatorNo}).toInt();
}

QStringList Journal::asideNumbers() const
{
    QStringList numbers;
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT XSNO FROM ASIDE ORDER BY SEQ"));
    while (q.next())
        numbers << q.value(0).toString();
    q.finish();
    return numbers;
}

// No test for repeats: a held sale recorded twice gives two rows, each handled on its own at
// sending.
void Journal::recordDiscard(qint64 heldId, const QString &till, const QString &operatorNo)
{
    m_db->exec(QStringLiteral("INSERT INTO DISCARDS (GDNO, TILL, BNNO, AT) VALUES (?, ?, ?, ?)"),
               {heldId, till, operatorNo, QDateTime::currentDateTime()});
}

QList<Journal::Discard> Journal::discards() const
{
    QList<Discard> list;
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT SEQ, GDNO, TILL, BNNO FROM DISCARDS ORDER BY SEQ"));
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()});
    q.finish();
    return list;
}

void Journal::removeDiscard(qint64 seq)
{
    m_db->exec(QStringLiteral("DELETE FROM DISCARDS WHERE SEQ = ?"), {seq});
}

// Counts all operators. Entries in ASIDE are left out, since sending them again would not help.
int Journal::pendingCount() const
{
    return waitingCount() + m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM DISCARDS")).toInt();
}

// Counts rows without decoding them. With three rows, one of them unreadable, it gives 3 before
// waiting has moved that one and 2 afterwards.
int Journal::waitingCount(const QString &operatorNo) const
{
    if (operatorNo.isEmpty())
        return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM SALES")).toInt();
    return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM SALES WHERE BNNO = ?"), {operatorNo}).toInt();
}

// The held id of a sale exists only inside its JSON, so the documents have to be decoded. The set
// merges an id that is both in a sale and among the discards.
QSet<qint64> Journal::waitingHeldSales() const
{
    QSet<qint64> ids;
    for (const Entry &entry : waiting()) {
        if (entry.doc.heldId > 0)
            ids.insert(entry.doc.heldId);
    }
    for (const Discard &d : discards())
        ids.insert(d.heldId);
    return ids;
}

// Leaves the number's row in NUMBERS marked as used, so it is not given out again. An unknown
// number deletes nothing.
void Journal::remove(const QString &saleNo)
{
    m_db->exec(QStringLiteral("DELETE FROM SALES WHERE XSNO = ?"), {saleNo});
}

// Money is written as its raw integer in text, 12.50 as "125000", because a JSON number read as a
// double loses digits beyond 2^53. The keys are the file's format: renaming one breaks the reading
// of sales still waiting, and an optional field would vanish without an error.
QByteArray Journal::encode(const SaleDocument &doc)
{
    QJsonObject o;
    o[QStringLiteral("kind")] = doc.kind == TillKind::Retail ? QStringLiteral("L") : QStringLiteral("P");
    o[QStringLiteral("operator")] = doc.operatorNo;
    o[QStringLiteral("due")] = QString::number(doc.due.raw());
    o[QStringLiteral("handed")] = QString::number(doc.handed.raw());
    o[QStringLiteral("customerNo")] = doc.customerNo;
    o[QStringLiteral("customerName")] = doc.customerName;
    o[QStringLiteral("address")] = doc.address;
    o[QStringLiteral("phone")] = doc.phone;
    o[QStringLiteral("store")] = doc.storeNo;
    o[QStringLiteral("saleNo")] = doc.offlineSaleNo;
    // ISODate keeps whole seconds and, for a local time, no offset, so it is read back as local
    // time.
    o[QStringLiteral("soldAt")] = doc.soldAt.toString(Qt::ISODate);
    QJsonArray lines;
    for (const SaleLine &l : doc.lines) {
        QJsonObject j;
        j[QStringLiteral("code")] = l.code;
        j[QStringLiteral("name")] = l.name;
        j[QStringLiteral("price")] = QString::number(l.price.raw());
        j[QStringLiteral("rebate")] = QString::number(l.rebate.raw());
        // The quantity as the shortest text that reads back to the same double.
        j[QStringLiteral("count")] = QString::number(l.count, 'g', 17);
        j[QStringLiteral("unit")] = l.unit;
        j[QStringLiteral("staff")] = l.staffNo;
        // An absent amount and a zero one differ: zero is written, an absent one leaves its key
        // out, and decode restores that difference.
        if (l.labelAmount)
            j[QStringLiteral("label")] = QString::number(l.labelAmount->raw());
        if (l.listPrice)
            j[QStringLiteral("list")] = QString::number(l.listPrice->raw());
        if (!l.approver.isEmpty())
            j[QStringLiteral("approver")] = l.approver;
        lines.append(j);
    }
    o[QStringLiteral("lines")] = lines;
    if (!doc.memberCardNo.isEmpty())
        o[QStringLiteral("member")] = doc.memberCardNo;
    // The held sale the till recalled for this sale: it leaves the server with the sale when it is sent.
    if (doc.heldId > 0)
        o[QStringLiteral("held")] = QString::number(doc.heldId);
    // The tender lines as entered; the split itself is rebuilt at sending from the server's tenders.
    if (doc.split) {
        QJsonArray tenders;
        for (const TenderLine &t : doc.split->lines()) {
            QJsonObject j;
            j[QStringLiteral("code")] = t.code;
            j[QStringLiteral("amount")] = QString::number(t.amount.raw());
            j[QStringLiteral("ref")] = t.reference;
            tenders.append(j);
        }
        o[QStringLiteral("tenders")] = tenders;
    }
    if (!doc.deletedLines.isEmpty())
        o[QStringLiteral("deleted")] = QJsonArray::fromStringList(doc.deletedLines.lines());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Wrong structure returns at once; bad values are gathered in ok and tested at the end. Missing
// text reads as empty, so of the text fields only those tested explicitly are required, and
// unknown keys are ignored.
std::optional<Journal::Entry> Journal::decode(const QByteArray &data)
{
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !d.isObject())
        return std::nullopt;
    const QJsonObject o = d.object();
    bool ok = true;
    // toString gives an empty text for a missing key or a bare JSON number, and toLongLong refuses
    // that. So an amount passed through here must be present and written as text.
    const auto raw = [&ok](const QJsonValue &v) {
        bool good = false;
        const qint64 r = v.toString().toLongLong(&good);
        ok = ok && good;
        return Money::fromRaw(r);
    };
    SaleDocument doc;
    // Anything but P reads as retail, a missing kind included.
    doc.kind = o.value(QStringLiteral("kind")).toString() == u"P" ? TillKind::Wholesale : TillKind::Retail;
    doc.operatorNo = o.value(QStringLiteral("operator")).toString();
    doc.due = raw(o.value(QStringLiteral("due")));
    doc.handed = raw(o.value(QStringLiteral("handed")));
    doc.customerNo = o.value(QStringLiteral("customerNo")).toString();
    doc.customerName = o.value(QStringLiteral("customerName")).toString();
    doc.address = o.value(QStringLiteral("address")).toString();
    doc.phone = o.value(QStringLiteral("phone")).toString();
    doc.storeNo = o.value(QStringLiteral("store")).toString();
    doc.offlineSaleNo = o.value(QStringLiteral("saleNo")).toString();
    doc.soldAt = QDateTime::fromString(o.value(QStringLiteral("soldAt")).toString(), Qt::ISODate);
    for (const QJsonValue &v : o.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject j = v.toObject();
        SaleLine l;
        l.code = j.value(QStringLiteral("code")).toString();
        l.name = j.value(QStringLiteral("name")).toString();
        l.price = raw(j.value(QStringLiteral("price")));
        l.rebate = raw(j.value(QStringLiteral("rebate")));
        bool good = false;
        l.count = j.value(QStringLiteral("count")).toString().toDouble(&good);
        ok = ok && good;
        l.unit = j.value(QStringLiteral("unit")).toString();
        l.staffNo = j.value(QStringLiteral("staff")).toString();
        if (j.contains(QStringLiteral("label")))
            l.labelAmount = raw(j.value(QStringLiteral("label")));
        if (j.contains(QStringLiteral("list")))
            l.listPrice = raw(j.value(QStringLiteral("list")));
        l.approver = j.value(QStringLiteral("approver")).toString();
        doc.lines << l;
    }
    doc.memberCardNo = o.value(QStringLiteral("member")).toString();
    // Entries written before the recalled held sale was kept have none.
    if (o.contains(QStringLiteral("held"))) {
        bool good = false;
        doc.heldId = o.value(QStringLiteral("held")).toString().toLongLong(&good);
        // encode writes the id only when it is above zero, so a zero or negative one means damage
        // and not a sale without a recalled one.
        ok = ok && good && doc.heldId > 0;
    }
    // Entries written before tender lines were kept have none: all cash, as they were sent then.
    Entry entry;
    // A missing key and a wrong type are told apart, because toArray makes an empty list of both.
    // Without this test a damaged tender list would turn into an all-cash sale.
    const QJsonValue tenders = o.value(QStringLiteral("tenders"));
    if (!tenders.isUndefined() && !tenders.isArray())
        return std::nullopt;
    for (const QJsonValue &v : tenders.toArray()) {
        const QJsonObject j = v.toObject();
        TenderLine t;
        t.code = j.value(QStringLiteral("code")).toString();
        t.amount = raw(j.value(QStringLiteral("amount")));
        t.reference = j.value(QStringLiteral("ref")).toString();
        ok = ok && !t.code.isEmpty();
        entry.tenders << t;
    }
    const QJsonValue deleted = o.value(QStringLiteral("deleted"));
    if (!deleted.isUndefined() && !deleted.isArray())
        return std::nullopt;
    for (const QJsonValue &v : deleted.toArray()) {
        ok = ok && v.isString();
        doc.deletedLines.addText(v.toString());
    }
    // The last gate. A refusal here makes waiting set the entry aside instead of letting it stop
    // the sales after it.
    if (!ok || doc.operatorNo.isEmpty() || doc.offlineSaleNo.isEmpty() || !doc.soldAt.isValid() || doc.lines.isEmpty())
        return std::nullopt;
    entry.doc = doc;
    return entry;
}

} // namespace sales::offline
