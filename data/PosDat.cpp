#include "data/PosDat.h"

#include "core/PrivateFile.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <optional>

namespace posdat {

namespace {

constexpr char kMagic[8] = {'T', 'W', 'P', 'O', 'S', 'D', 'A', 'T'};
constexpr qint64 kHeaderSize = 56;
constexpr qint64 kHeaderSigned = 24; // magic, versions and payload size: the bytes the checksum covers
constexpr quint32 kEndMarker = 0x454E4421; // "END!"
constexpr qint64 kProgressStep = 20000; // rows; smaller tables pass without a word

enum Tag : quint8 { TagNull = 0, TagInt = 1, TagDouble = 2, TagText = 3, TagBytes = 4 };

const QString kSchemaVersionTable = QStringLiteral("SCHEMA_VERSION");

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

QByteArray checksumOf(const QByteArray &signedHeader, const QByteArray &payloadDigest)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(signedHeader);
    h.addData(payloadDigest);
    return h.result();
}

QByteArray signedHeader(quint32 format, quint32 schemaVersion, quint64 payloadSize)
{
    QByteArray b(kHeaderSigned, Qt::Uninitialized);
    std::memcpy(b.data(), kMagic, 8);
    qToBigEndian(format, b.data() + 8);
    qToBigEndian(schemaVersion, b.data() + 12);
    qToBigEndian(payloadSize, b.data() + 16);
    return b;
}

// Appends the payload to the file in large pieces while hashing it.
class PayloadWriter final
{
public:
    explicit PayloadWriter(QFile &file) : m_file(file) {}

    void u8(quint8 v) { m_buffer.append(char(v)); maybeFlush(); }
    void u32(quint32 v) { char b[4]; qToBigEndian(v, b); m_buffer.append(b, 4); maybeFlush(); }
    void u64(quint64 v) { char b[8]; qToBigEndian(v, b); m_buffer.append(b, 8); maybeFlush(); }
    void i64(qint64 v) { u64(quint64(v)); }
    void f64(double v)
    {
        quint64 bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void bytes(const QByteArray &b)
    {
        u32(quint32(b.size()));
        m_buffer.append(b);
        maybeFlush();
    }
    void text(const QString &s) { bytes(s.toUtf8()); }

    void finish() { flush(); }
    quint64 size() const { return m_size; }
    QByteArray digest() const { return m_hash.result(); }

private:
    void maybeFlush()
    {
        if (m_buffer.size() >= 1 << 20)
            flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (m_file.write(m_buffer) != m_buffer.size())
            throw Error(QStringLiteral("无法写入备份文件 %1：%2").arg(m_file.fileName(), m_file.errorString()));
        m_hash.addData(m_buffer);
        m_size += quint64(m_buffer.size());
        m_buffer.clear();
    }

    QFile &m_file;
    QByteArray m_buffer;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    quint64 m_size = 0;
};

// Reads the payload, refusing to run past its end, and hashes what it read.
class PayloadReader final
{
public:
    PayloadReader(QFile &file, quint64 size) : m_file(file), m_left(size) {}

    quint8 u8() { return quint8(take(1).at(0)); }
    quint32 u32() { return qFromBigEndian<quint32>(take(4).constData()); }
    quint64 u64() { return qFromBigEndian<quint64>(take(8).constData()); }
    qint64 i64() { return qint64(u64()); }
    double f64()
    {
        const quint64 bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        return take(n);
    }
    QString text(const char *what)
    {
        const QByteArray b = bytes();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8(b);
        if (utf8.hasError())
            throw Error(QStringLiteral("备份文件已损坏：%1 不是有效的 UTF-8 文字").arg(QLatin1String(what)));
        return s;
    }
    QString name(const char *what)
    {
        const QString s = text(what);
        if (!isPlainIdentifier(s))
            throw Error(QStringLiteral("备份文件已损坏：%1“%2”不是有效的名字").arg(QLatin1String(what), s.left(80)));
        return s.toUpper();
    }
    QVariant value()
    {
        switch (u8()) {
        case TagNull:
            return QVariant();
        case TagInt:
            return QVariant(i64());
        case TagDouble:
            return QVariant(f64());
        case TagText:
            return QVariant(text("文字值"));
        case TagBytes:
            return QVariant(bytes());
        default:
            throw Error(QStringLiteral("备份文件已损坏：未知的值类型"));
        }
    }

    quint64 left() const { return m_left; }
    QByteArray digest() const { return m_hash.result(); }

private:
    QByteArray take(quint64 n)
    {
        if (n > m_left)
            throw Error(QStringLiteral("备份文件已损坏：数据在文件结束之后还未完"));
        const QByteArray b = m_file.read(qint64(n));
        if (quint64(b.size()) != n)
            throw Error(QStringLiteral("无法读取备份文件：%1").arg(m_file.errorString()));
        m_left -= n;
        m_hash.addData(b);
        return b;
    }

    QFile &m_file;
    quint64 m_left;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

struct Header
{
    quint32 format = 0;
    quint32 schemaVersion = 0;
    quint64 payloadSize = 0;
    QByteArray checksum;
};

// Opens the file and reads its header; the payload follows at the file's position.
Header openAndReadHeader(QFile &file)
{
    const QString path = file.fileName();
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("找不到备份文件 %1").arg(path));
    if (QFileInfo(path).isDir())
        throw Error(QStringLiteral("%1 是一个文件夹，不是备份文件").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开备份文件 %1：%2").arg(path, file.errorString()));
    const QByteArray head = file.read(kHeaderSize);
    const qint64 magicLength = std::min<qint64>(head.size(), 8);
    if (head.size() == 0 || std::memcmp(head.constData(), kMagic, size_t(magicLength)) != 0)
        throw Error(QStringLiteral("%1 不是 Tallywick 的备份文件").arg(path));
    if (head.size() < kHeaderSize)
        throw Error(QStringLiteral("备份文件 %1 不完整：只有 %2 字节，连文件头都不全").arg(path).arg(file.size()));
    Header h;
    h.format = qFromBigEndian<quint32>(head.constData() + 8);
    h.schemaVersion = qFromBigEndian<quint32>(head.constData() + 12);
    h.payloadSize = qFromBigEndian<quint64>(head.constData() + 16);
    h.checksum = head.mid(kHeaderSigned, 32);
    const quint64 actual = quint64(file.size() - kHeaderSize);
    if (actual < h.payloadSize)
        throw Error(QStringLiteral("备份文件 %1 不完整：应有 %2 字节，只有 %3 字节")
                        .arg(path)
                        .arg(h.payloadSize + quint64(kHeaderSize))
                        .arg(file.size()));
    if (actual > h.payloadSize)
        throw Error(QStringLiteral("备份文件 %1 已损坏：文件比记录的长度多出 %2 字节").arg(path).arg(actual - h.payloadSize));
    return h;
}

void checkChecksum(const Header &h, const QByteArray &payloadDigest, const QString &path)
{
    if (checksumOf(signedHeader(h.format, h.schemaVersion, h.payloadSize), payloadDigest) != h.checksum)
        throw Error(QStringLiteral("备份文件 %1 已损坏：校验和不符").arg(path));
}

void checkVersions(const Header &h, const QString &path)
{
    if (h.format == 0 || h.schemaVersion == 0)
        throw Error(QStringLiteral("备份文件 %1 已损坏：版本号无效").arg(path));
    if (h.format > kFormatVersion)
        throw Error(QStringLiteral("备份文件 %1 的格式版本 %2 比本程序能读的版本 %3 新，请使用新版的 wickset")
                        .arg(path)
                        .arg(h.format)
                        .arg(kFormatVersion));
    if (int(h.schemaVersion) > schema::currentVersion())
        throw Error(QStringLiteral("备份文件 %1 的数据库版本 %2 比本程序的版本 %3 新，请使用新版的 wickset")
                        .arg(path)
                        .arg(h.schemaVersion)
                        .arg(schema::currentVersion()));
}

// Reads one table's description; the rows follow.
TableInfo readTableHead(PayloadReader &in)
{
    TableInfo t;
    t.name = in.name("表名");
    const quint32 columns = in.u32();
    if (columns == 0 || columns > 1000)
        throw Error(QStringLiteral("备份文件已损坏：表 %1 的列数 %2 无效").arg(t.name).arg(columns));
    for (quint32 c = 0; c < columns; ++c) {
        const QString column = in.name("列名");
        if (t.columns.contains(column))
            throw Error(QStringLiteral("备份文件已损坏：表 %1 的列 %2 出现两次").arg(t.name, column));
        t.columns.append(column);
    }
    t.rows = qint64(in.u64());
    if (t.rows < 0)
        throw Error(QStringLiteral("备份文件已损坏：表 %1 的行数无效").arg(t.name));
    return t;
}

QVariant portable(const QSqlQuery &q, int i)
{
    if (q.isNull(i))
        return QVariant();
    const QVariant v = q.value(i);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(qint64(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QByteArray:
        return v;
    default:
        return QVariant(Db::bindable(v).toString());
    }
}

void writeValue(PayloadWriter &out, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out.u8(TagNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        out.u8(TagInt);
        out.i64(v.toLongLong());
        return;
    case QMetaType::Double:
        out.u8(TagDouble);
        out.f64(v.toDouble());
        return;
    case QMetaType::QByteArray:
        out.u8(TagBytes);
        out.bytes(v.toByteArray());
        return;
    default:
        out.u8(TagText);
        out.text(v.toString());
    }
}

// table (upper case) -> the tables it references
QHash<QString, QSet<QString>> references(Db &db)
{
    QHash<QString, QSet<QString>> parents;
    if (db.isSqlite()) {
        for (const QString &table : userTables(db)) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_list(?)"), {table});
            while (q.next())
                parents[table].insert(q.value(0).toString().toUpper());
        }
    } else {
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT c.relname, p.relname FROM pg_constraint k"
            " JOIN pg_class c ON c.oid = k.conrelid JOIN pg_class p ON p.oid = k.confrelid"
            " WHERE k.contype = 'f' AND c.relnamespace = current_schema()::regnamespace"));
        while (q.next())
            parents[q.value(0).toString().toUpper()].insert(q.value(1).toString().toUpper());
    }
    return parents;
}

// Tables ordered so that every table comes after the tables it references.
QStringList referenceOrder(Db &db, QStringList tables)
{
    std::sort(tables.begin(), tables.end());
    const QHash<QString, QSet<QString>> parents = references(db);
    QStringList ordered;
    QSet<QString> placed;
    while (ordered.size() < tables.size()) {
        bool progressed = false;
        for (const QString &t : std::as_const(tables)) {
            if (placed.contains(t))
                continue;
            bool ready = true;
            for (const QString &p : parents.value(t)) {
                if (p != t && tables.contains(p) && !placed.contains(p))
                    ready = false;
            }
            if (ready) {
                ordered.append(t);
                placed.insert(t);
                progressed = true;
            }
        }
        if (!progressed) {
            // A cycle of references: the rest in name order; SQLite defers its checks anyway.
            for (const QString &t : std::as_const(tables)) {
                if (!placed.contains(t))
                    ordered.append(t);
            }
            break;
        }
    }
    return ordered;
}

// upper-case name -> the name as the database spells it
QHash<QString, QString> tableNames(Db &db)
{
    QHash<QString, QString> names;
    for (const QString &t : db.handle().tables(QSql::Tables))
        names.insert(t.toUpper(), t);
    return names;
}

// What a column's declared type admits, from the engine's own catalogue of the schema just built.
struct ColumnType
{
    enum Kind { Integer, Real, Text, DateTime, Bytes, Any } kind = Any;
    qint64 min = std::numeric_limits<qint64>::min();
    qint64 max = std::numeric_limits<qint64>::max();
};

ColumnType columnTypeOf(const QString &declared, bool postgres)
{
    const QString t = declared.trimmed().toUpper();
    ColumnType c;
    if (t.contains(u"INT")) {
        c.kind = ColumnType::Integer;
        if (t.startsWith(u"SMALLINT")) {
            c.min = std::numeric_limits<qint16>::min();
            c.max = std::numeric_limits<qint16>::max();
        } else if (postgres && t == u"INTEGER") {
            c.min = std::numeric_limits<qint32>::min();
            c.max = std::numeric_limits<qint32>::max();
        }
    } else if (t.startsWith(u"BOOL")) {
        c.kind = ColumnType::Integer;
        c.min = 0;
        c.max = 1;
    } else if (t.startsWith(u"TIMESTAMP") || t == u"DATE" || (postgres && t.startsWith(u"TIME"))) {
        c.kind = ColumnType::DateTime;
    } else if (t.contains(u"CHAR") || t.contains(u"TEXT") || t.contains(u"CLOB")) {
        c.kind = ColumnType::Text;
    } else if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB") || t.startsWith(u"NUMERIC")
               || t.startsWith(u"DECIMAL")) {
        c.kind = ColumnType::Real;
    } else if (t.contains(u"BLOB") || t == u"BYTEA") {
        c.kind = ColumnType::Bytes;
    }
    return c;
}

// upper-case column name -> its type
QHash<QString, ColumnType> columnTypes(Db &db, const QString &table)
{
    QHash<QString, ColumnType> types;
    QSqlQuery q = db.isSqlite()
                      ? db.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table})
                      : db.exec(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns"
                                               " WHERE table_schema = current_schema() AND table_name = ?"),
                                {table});
    while (q.next())
        types.insert(q.value(0).toString().toUpper(), columnTypeOf(q.value(1).toString(), db.isPostgres()));
    return types;
}

bool isDateTimeText(const QString &text)
{
    QString t = text.trimmed();
    if (t.size() == 10)
        return QDate::fromString(t, Qt::ISODate).isValid();
    t.replace(u' ', u'T');
    return QDateTime::fromString(t, Qt::ISODateWithMs).isValid();
}

// Why the value cannot go into a column of the type, or empty when it can. SQLite would store
// text in a number column as it is, where PostgreSQL refuses it: both engines are held to the
// column's type here, before anything is written.
QString typeMismatch(const QVariant &v, const ColumnType &type)
{
    if (!v.isValid() || v.isNull())
        return {}; // NOT NULL is the engines' own check
    const int id = v.typeId();
    switch (type.kind) {
    case ColumnType::Integer:
        if (id != QMetaType::LongLong)
            return QStringLiteral("应为整数");
        if (v.toLongLong() < type.min || v.toLongLong() > type.max)
            return QStringLiteral("整数 %1 超出该列的范围").arg(v.toLongLong());
        return {};
    case ColumnType::Real:
        return id == QMetaType::LongLong || id == QMetaType::Double ? QString() : QStringLiteral("应为数值");
    case ColumnType::Text:
        return id == QMetaType::QByteArray ? QStringLiteral("应为文字") : QString();
    case ColumnType::DateTime:
        return id == QMetaType::QString && isDateTimeText(v.toString()) ? QString() : QStringLiteral("应为日期时间");
    case ColumnType::Bytes:
        return id == QMetaType::QByteArray ? QString() : QStringLiteral("应为二进制数据");
    case ColumnType::Any:
        return {};
    }
    return {};
}

QString progressLine(const QString &verb, const QString &table, qint64 done, qint64 total)
{
    return QStringLiteral("%1 %2：%3/%4 行").arg(verb, table).arg(done).arg(total);
}

} // namespace

qint64 Contents::totalRows() const
{
    qint64 n = 0;
    for (const TableInfo &t : tables)
        n += t.rows;
    return n;
}

QStringList userTables(Db &db)
{
    QStringList tables;
    if (db.isSqlite()) {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (q.next())
            tables.append(q.value(0).toString().toUpper());
    } else {
        QSqlQuery q = db.exec(QStringLiteral("SELECT table_name FROM information_schema.tables"
                                             " WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"));
        while (q.next())
            tables.append(q.value(0).toString().toUpper());
    }
    return tables;
}

Contents write(Db &db, const QString &file, const Progress &progress)
{
    Contents contents;
    Transaction tx(db);
    if (db.isPostgres())
        db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    contents.schemaVersion = schema::installedVersion(db);
    if (contents.schemaVersion <= 0)
        throw Error(QStringLiteral("数据库尚未安装，没有可备份的内容"));

    QStringList tables = userTables(db);
    tables.removeAll(kSchemaVersionTable);
    tables = referenceOrder(db, tables);
    const QHash<QString, QString> names = tableNames(db);
    for (const QString &t : std::as_const(tables)) {
        if (!isPlainIdentifier(t))
            throw Error(QStringLiteral("表名“%1”不能写入备份文件").arg(t));
    }

    // Every operator's password hash is in there: readable by the owner only, never through a link.
    PrivateFile saved(file);
    if (!saved.open())
        throw Error(QStringLiteral("无法创建备份文件 %1：%2").arg(file, saved.errorString()));
    QFile &out = saved.file();
    out.write(QByteArray(kHeaderSize, '\0')); // the header is written last, when the payload is known
    PayloadWriter payload(out);
    payload.u32(quint32(tables.size()));
    for (const QString &table : std::as_const(tables)) {
        const QString real = names.value(table, table);
        TableInfo info;
        info.name = table;
        info.rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(real)).toLongLong();
        QString order;
        const QSqlIndex primary = db.handle().primaryIndex(real);
        for (int i = 0; i < primary.count(); ++i)
            order += (i ? QStringLiteral(", ") : QStringLiteral(" ORDER BY ")) + primary.fieldName(i);
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1%2").arg(real, order));
        const QSqlRecord record = q.record();
        for (int c = 0; c < record.count(); ++c) {
            const QString column = record.fieldName(c).toUpper();
            if (!isPlainIdentifier(column))
                throw Error(QStringLiteral("表 %1 的列名“%2”不能写入备份文件").arg(table, column));
            info.columns.append(column);
        }
        payload.text(table);
        payload.u32(quint32(info.columns.size()));
        for (const QString &column : std::as_const(info.columns))
            payload.text(column);
        payload.u64(quint64(info.rows));
        if (progress && info.rows >= kProgressStep)
            progress(progressLine(QStringLiteral("正在备份"), table, 0, info.rows));
        qint64 done = 0;
        while (q.next()) {
            if (done == info.rows)
                throw Error(QStringLiteral("表 %1 在备份时发生了变化，请重试").arg(table));
            for (int c = 0; c < record.count(); ++c)
                writeValue(payload, portable(q, c));
            ++done;
            if (progress && done % kProgressStep == 0)
                progress(progressLine(QStringLiteral("正在备份"), table, done, info.rows));
        }
        if (q.lastError().isValid())
            throw Error(QStringLiteral("读取表 %1 失败：%2").arg(table, q.lastError().text()));
        if (done != info.rows)
            throw Error(QStringLiteral("表 %1 在备份时发生了变化，请重试").arg(table));
        if (progress && info.rows >= kProgressStep && info.rows % kProgressStep != 0)
            progress(progressLine(QStringLiteral("正在备份"), table, done, info.rows));
        contents.tables.append(info);
    }
    payload.u32(kEndMarker);
    payload.finish();

    const QByteArray head = signedHeader(kFormatVersion, quint32(contents.schemaVersion), payload.size());
    if (!out.seek(0) || out.write(head) != head.size()
        || out.write(checksumOf(head, payload.digest())) != 32)
        throw Error(QStringLiteral("无法写入备份文件 %1：%2").arg(file, out.errorString()));
    if (!saved.commit())
        throw Error(QStringLiteral("无法保存备份文件 %1：%2").arg(file, saved.errorString()));
    return contents;
}

Contents check(const QString &file)
{
    QFile f(file);
    const Header h = openAndReadHeader(f);

    // First the checksum over the whole file, so that damage is named as such.
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        quint64 left = h.payloadSize;
        while (left > 0) {
            const QByteArray chunk = f.read(qint64(std::min<quint64>(left, 1 << 20)));
            if (chunk.isEmpty())
                throw Error(QStringLiteral("无法读取备份文件 %1：%2").arg(file, f.errorString()));
            hash.addData(chunk);
            left -= quint64(chunk.size());
        }
        checkChecksum(h, hash.result(), file);
    }
    checkVersions(h, file);

    if (!f.seek(kHeaderSize))
        throw Error(QStringLiteral("无法读取备份文件 %1：%2").arg(file, f.errorString()));
    PayloadReader in(f, h.payloadSize);
    Contents contents;
    contents.schemaVersion = int(h.schemaVersion);
    const quint32 tables = in.u32();
    QSet<QString> seen;
    for (quint32 i = 0; i < tables; ++i) {
        const TableInfo t = readTableHead(in);
        if (t.name == kSchemaVersionTable || seen.contains(t.name))
            throw Error(QStringLiteral("备份文件已损坏：表 %1 不应出现在这里").arg(t.name));
        seen.insert(t.name);
        for (qint64 r = 0; r < t.rows; ++r) {
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                in.value();
        }
        contents.tables.append(t);
    }
    if (in.u32() != kEndMarker || in.left() != 0)
        throw Error(QStringLiteral("备份文件 %1 已损坏：结尾不对").arg(file));
    return contents;
}

void dropEverything(Db &db)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("dropEverything needs an open transaction"));
    const QHash<QString, QString> names = tableNames(db);
    if (db.isSqlite()) {
        db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        QStringList views;
        QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
        while (q.next())
            views.append(q.value(0).toString());
        for (const QString &v : std::as_const(views))
            db.exec(QStringLiteral("DROP VIEW \"%1\"").arg(QString(v).replace(u'"', QStringLiteral("\"\""))));
    } else {
        QStringList views;
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT table_name FROM information_schema.views WHERE table_schema = current_schema()"));
        while (q.next())
            views.append(q.value(0).toString());
        for (const QString &v : std::as_const(views))
            db.exec(QStringLiteral("DROP VIEW IF EXISTS \"%1\" CASCADE").arg(QString(v).replace(u'"', QStringLiteral("\"\""))));
    }
    QStringList order = referenceOrder(db, userTables(db));
    std::reverse(order.begin(), order.end());
    for (const QString &t : std::as_const(order)) {
        const QString real = QString(names.value(t, t)).replace(u'"', QStringLiteral("\"\""));
        db.exec(QStringLiteral("DROP TABLE \"%1\"%2").arg(real, db.isPostgres() ? QStringLiteral(" CASCADE") : QString()));
    }
}

void load(Db &db, const QString &file, const Contents &contents, const Progress &progress)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("load needs an open transaction"));
    if (!userTables(db).isEmpty())
        throw Error(QStringLiteral("目的数据库中已有表，不能装入备份"));

    // The schema the file was written with; the base data it brings is replaced by the file's rows.
    schema::InstallOptions options;
    options.upToVersion = contents.schemaVersion;
    schema::install(db, options);
    if (db.isSqlite())
        db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));

    const QHash<QString, QString> names = tableNames(db);
    QHash<QString, QSet<QString>> columnsOf;
    for (const TableInfo &t : contents.tables) {
        if (!names.contains(t.name))
            throw Error(QStringLiteral("备份文件中的表 %1 在版本 %2 的数据库中不存在").arg(t.name).arg(contents.schemaVersion));
        const QSqlRecord record = db.handle().record(names.value(t.name));
        QSet<QString> columns;
        for (int i = 0; i < record.count(); ++i)
            columns.insert(record.fieldName(i).toUpper());
        for (const QString &c : t.columns) {
            if (!columns.contains(c))
                throw Error(QStringLiteral("备份文件中表 %1 的列 %2 在版本 %3 的数据库中不存在")
                                .arg(t.name, c)
                                .arg(contents.schemaVersion));
        }
    }
    QStringList emptied = referenceOrder(db, userTables(db));
    emptied.removeAll(kSchemaVersionTable);
    std::reverse(emptied.begin(), emptied.end());
    for (const QString &t : std::as_const(emptied))
        db.exec(QStringLiteral("DELETE FROM %1").arg(names.value(t, t)));

    QFile f(file);
    const Header h = openAndReadHeader(f);
    if (int(h.schemaVersion) != contents.schemaVersion)
        throw Error(QStringLiteral("备份文件 %1 在检查之后被改动了").arg(file));
    PayloadReader in(f, h.payloadSize);
    const quint32 tables = in.u32();
    if (qsizetype(tables) != contents.tables.size())
        throw Error(QStringLiteral("备份文件 %1 在检查之后被改动了").arg(file));
    for (quint32 i = 0; i < tables; ++i) {
        const TableInfo t = readTableHead(in);
        const QString real = names.value(t.name, t.name);
        QStringList marks;
        marks.fill(QStringLiteral("?"), t.columns.size());
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(real, t.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        const QHash<QString, ColumnType> types = columnTypes(db, real);
        QList<ColumnType> typeOf;
        for (const QString &c : t.columns)
            typeOf.append(types.value(c));
        QSqlQuery q(db.handle());
        if (!q.prepare(sql))
            throw DbError(QStringLiteral("表 %1：%2").arg(t.name, q.lastError().text()));
        if (progress && t.rows >= kProgressStep)
            progress(progressLine(QStringLiteral("正在恢复"), t.name, 0, t.rows));
        for (qint64 r = 0; r < t.rows; ++r) {
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                const QVariant value = in.value();
                if (const QString why = typeMismatch(value, typeOf.at(c)); !why.isEmpty())
                    throw Error(QStringLiteral("备份文件中表 %1 第 %2 行的列 %3 类型不符：%4（“%5”）")
                                    .arg(t.name)
                                    .arg(r + 1)
                                    .arg(t.columns.at(c), why, value.toString().left(40)));
                q.bindValue(int(c), value);
            }
            if (!q.exec()) {
                const QSqlError e = q.lastError();
                throw DbError(QStringLiteral("表 %1 第 %2 行：%3")
                                  .arg(t.name)
                                  .arg(r + 1)
                                  .arg(e.databaseText().isEmpty() ? e.text() : e.databaseText()));
            }
            if (progress && (r + 1) % kProgressStep == 0)
                progress(progressLine(QStringLiteral("正在恢复"), t.name, r + 1, t.rows));
        }
        if (progress && t.rows >= kProgressStep && t.rows % kProgressStep != 0)
            progress(progressLine(QStringLiteral("正在恢复"), t.name, t.rows, t.rows));
    }
    if (in.u32() != kEndMarker || in.left() != 0)
        throw Error(QStringLiteral("备份文件 %1 已损坏：结尾不对").arg(file));
    checkChecksum(h, in.digest(), file); // the file may not change between the check and the load

    if (db.isPostgres()) {
        // Rows came with their keys: move each identity sequence past the greatest one.
        QSqlQuery q = db.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns"
                                             " WHERE table_schema = current_schema() AND is_identity = 'YES'"));
        QList<QPair<QString, QString>> identities;
        while (q.next())
            identities.append({q.value(0).toString(), q.value(1).toString()});
        for (const auto &[table, column] : std::as_const(identities)) {
            if (!isPlainIdentifier(table) || !isPlainIdentifier(column))
                continue;
            db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE(MAX(%2), 0) + 1, false) FROM %1")
                        .arg(table, column),
                    {table, column});
        }
    }
    schema::install(db); // upgrade a backup of an older version; creates the views
}

} // namespace posdat
