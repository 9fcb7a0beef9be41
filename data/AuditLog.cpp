#include "data/AuditLog.h"

#include "core/uBaseDataModule.h"
#include "core/uComm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSysInfo>

#include <sodium.h>
#include <sqlite3.h>

#include <optional>

namespace audit {

namespace {

constexpr QChar kFieldSeparator = QChar(0x1F);
const QString kGenesis = QString(64, u'0');

// Values never carry the separator of the hashed body, so stored and hashed text are the same.
QString clean(QString text)
{
    return text.replace(kFieldSeparator, u' ');
}

QString asText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return clean(v.toString());
}

QString json(const QVariantMap &values)
{
    if (values.isEmpty())
        return {};
    QJsonObject o;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        o.insert(clean(it.key()), asText(it.value()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString body(const QStringList &fields)
{
    return fields.join(kFieldSeparator);
}

void sqliteSha256(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, text, static_cast<unsigned long long>(bytes));
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    sqlite3_result_text(context, hex, crypto_hash_sha256_BYTES * 2, SQLITE_TRANSIENT);
}

// SQLite has no SHA-256 of its own: the chain's hash is libsodium's, registered once on each driver
// connection (again after a reconnect, which opens a new one). Registering it again on every write would
// cost no statement, but SQLite expires every prepared statement of the connection when a function is
// defined, so the till's kept statements would all be compiled again after each logged action.
void registerSqliteHash(Db &db)
{
    static QMutex mutex;
    static QSet<qint64> registered;
    QMutexLocker lock(&mutex);
    if (registered.contains(db.connectionId()))
        return;
    const QVariant handle = db.handle().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("audit log: no SQLite handle"));
    auto *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    if (!sqlite)
        throw DbError(QStringLiteral("audit log: no SQLite handle"));
    const int rc = sqlite3_create_function(sqlite, "TW_SHA256", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                           &sqliteSha256, nullptr, nullptr);
    // SQLITE_BUSY: the function is there already and a statement of the connection is still being
    // read (a window's model), so SQLite will not redefine it; the one there is this one.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        throw DbError(QStringLiteral("audit log: the hash function could not be registered"));
    registered.insert(db.connectionId());
}

} // namespace

QStringList actions()
{
    using namespace action;
    return {kPriceChanged, kRowAdded, kRowChanged, kRowDeleted, kRightsChanged, kVariableChanged,
            kDatabaseInitialised, kLineDeleted, kSaleCleared, kHeldSaleDiscarded, kReprint, kDrawerOpened,
            kDayEnd, kStocktakeUpdate, kMonthEnd, kRestore, kImport, kLoginFailed, kPasswordChanged};
}

QString machineName()
{
    static const QString name = QSysInfo::machineHostName().left(80);
    return name;
}

bool isSecretField(const QString &field)
{
    return field.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)
        || field.compare(QStringLiteral("BNMM"), Qt::CaseInsensitive) == 0;
}

QString sha256Hex(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

std::optional<Statement> statement(Db &db, const Entry &entry, const QString &operatorNo)
{
    QVariantMap before;
    QVariantMap after;
    for (auto it = entry.before.cbegin(); it != entry.before.cend(); ++it) {
        if (isSecretField(it.key()))
            continue;
        const bool changed = !entry.after.contains(it.key()) || asText(entry.after.value(it.key())) != asText(it.value());
        if (entry.keepUnchanged || changed)
            before.insert(it.key(), it.value());
    }
    for (auto it = entry.after.cbegin(); it != entry.after.cend(); ++it) {
        if (isSecretField(it.key()))
            continue;
        const bool changed = !entry.before.contains(it.key()) || asText(entry.before.value(it.key())) != asText(it.value());
        if (entry.keepUnchanged || changed)
            after.insert(it.key(), it.value());
    }
    // A change that changed nothing is no action; an action without fields (a reprint) is one.
    const bool hadFields = !entry.before.isEmpty() || !entry.after.isEmpty();
    if (hadFields && before.isEmpty() && after.isEmpty())
        return std::nullopt;

    const QStringList columns = {clean(operatorNo.isEmpty() ? CurrentOperatorNo : operatorNo).left(20),
                                 clean(machineName()), clean(entry.action).left(40), clean(entry.table).left(40),
                                 clean(entry.key).left(200), json(before), json(after)};
    QVariantList values;
    // Empty, never NULL: a null QString binds as NULL.
    for (const QString &c : columns)
        values.append(c.isNull() ? QStringLiteral("") : c);
    values.append(QString(body(columns)));
    if (db.isSqlite()) {
        registerSqliteHash(db);
        // Writers are one at a time (BEGIN IMMEDIATE); a trigger moves the chain's end along.
        return Statement{QStringLiteral("INSERT INTO CZRZB (RZNO, RZSJ, BNNO, JQM, CZLX, DXB, DXJ, JZ, XZ, HX)"
                                        " SELECT w.RZNO + 1, n.T, ?, ?, ?, ?, ?, ?, ?,"
                                        " TW_SHA256(w.HX || '|' || (w.RZNO + 1) || '|' || n.T || '|' || ?)"
                                        " FROM CZRZWB w, (SELECT datetime('now','localtime') AS T) n"),
                         values};
    }
    // The chain's end row is updated first: a second writer waits for its lock and then continues from
    // the row the first one wrote, so the chain never forks.
    return Statement{
        QStringLiteral("WITH w AS (UPDATE CZRZWB SET RZNO = RZNO + 1,"
                       " HX = encode(sha256(convert_to(HX || '|' || (RZNO + 1) || '|'"
                       " || to_char(LOCALTIMESTAMP(0), 'YYYY-MM-DD HH24:MI:SS') || '|' || CAST(? AS TEXT), 'UTF8')), 'hex')"
                       " RETURNING RZNO, HX)"
                       " INSERT INTO CZRZB (RZNO, RZSJ, BNNO, JQM, CZLX, DXB, DXJ, JZ, XZ, HX)"
                       " SELECT w.RZNO, LOCALTIMESTAMP(0), ?, ?, ?, ?, ?, ?, ?, w.HX FROM w"),
        QVariantList{values.last()} + values.mid(0, values.size() - 1)};
}

bool write(Db &db, const Entry &entry, const QString &operatorNo)
{
    const std::optional<Statement> s = statement(db, entry, operatorNo);
    if (!s)
        return false;
    std::optional<Transaction> tx;
    if (!db.inTransaction())
        tx.emplace(db);
    if (db.execCount(s->sql, s->values) != 1)
        throw DbError(QStringLiteral("audit log: the row was not written (no chain end in CZRZWB)"));
    if (tx)
        tx->commit();
    return true;
}

Verdict verify(Db &db)
{
    Verdict v;
    QString previous = kGenesis;
    qint64 expectedNo = 1;
    QSqlQuery q = db.exec(QStringLiteral("SELECT RZNO, %1, BNNO, JQM, CZLX, DXB, DXJ, JZ, XZ, HX FROM CZRZB ORDER BY RZNO")
                              .arg(db.dateTimeTextExpr(QStringLiteral("RZSJ"))));
    while (q.next()) {
        const qint64 no = q.value(0).toLongLong();
        ++v.rows;
        QStringList columns;
        for (int i = 2; i <= 8; ++i)
            columns.append(q.value(i).toString());
        const QString stored = q.value(9).toString().trimmed();
        const QString expected =
            sha256Hex(previous + u'|' + QString::number(no) + u'|' + q.value(1).toString() + u'|' + body(columns));
        if (no != expectedNo) {
            v.intact = false;
            v.brokenRow = no;
            v.reason = QStringLiteral("第 %1 条记录之前缺少第 %2 条记录").arg(no).arg(expectedNo);
            return v;
        }
        if (stored != expected) {
            v.intact = false;
            v.brokenRow = no;
            v.reason = QStringLiteral("第 %1 条记录的校验值不符：该记录或它之前的记录被改动过").arg(no);
            return v;
        }
        previous = stored;
        ++expectedNo;
    }
    QSqlQuery end = db.exec(QStringLiteral("SELECT RZNO, HX FROM CZRZWB"));
    if (!end.next()) {
        v.intact = false;
        v.reason = QStringLiteral("日志链的末端记录（CZRZWB）不见了");
        return v;
    }
    const qint64 lastNo = end.value(0).toLongLong();
    if (lastNo != expectedNo - 1 || end.value(1).toString().trimmed() != previous) {
        v.intact = false;
        v.brokenRow = expectedNo;
        v.reason = lastNo > expectedNo - 1
                       ? QStringLiteral("日志末尾缺少第 %1 至 %2 条记录").arg(expectedNo).arg(lastNo)
                       : QStringLiteral("日志链的末端与第 %1 条记录不符").arg(expectedNo - 1);
        return v;
    }
    return v;
}

void recordRefusedLogins()
{
    TfrmBaseDataModule::setLoginRefusedListener([](Db &db, const QString &typedNo) {
        Entry e;
        e.action = action::kLoginFailed;
        e.table = QStringLiteral("BMAN");
        e.key = typedNo.left(200);
        write(db, e, typedNo.left(20));
    });
}

void recordPasswordChanges()
{
    TfrmBaseDataModule::setPasswordChangedListener([](Db &db, const QString &operatorNo) {
        Entry e;
        e.action = action::kPasswordChanged;
        e.table = QStringLiteral("BMAN");
        e.key = operatorNo.left(200);
        e.after.insert(QStringLiteral("口令"), QStringLiteral("已修改"));
        write(db, e);
    });
}

} // namespace audit
