#pragma once

#include "data/import/SheetReader.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Db;

// Bringing a shop's rows in from a spreadsheet: the file's headings are matched to the table's
// columns, every row is checked and shown with its problems, and only a file without problems is
// written, in one transaction. An importer supplies its columns, its row checks and its write.
namespace importing {

enum class FieldType {
    Code,     // text that is an identity: never read as a number
    Text,
    Money,    // exact, at most four decimals, not negative
    Integer,
    Quantity, // a number that may have decimals
    Flag,     // 1/0, 是/否, 代销/包销
    Date,
    Sex,      // 男 or 女
    Ignored,  // a column the exports show that is not stored (a name looked up from another table)
};

struct Field
{
    QString column;      // the table's column
    QString heading;     // the heading the query windows show and export
    QStringList aliases; // further headings that mean the same column
    FieldType type = FieldType::Text;
    int width = 0;       // in GBK bytes; 0: not limited here
    bool required = false;
    bool key = false;
};

struct Mapping
{
    int headerRow = -1;   // index into Sheet::rows of the heading row; -1 when none was found
    QStringList headings; // the file's headings, by file column
    QList<int> columns;   // per field: the file column it is read from, -1 not read
};

// Looks for the heading row among the first rows (an export has a title and a time line above it)
// and matches its headings to the fields by name.
Mapping mapHeadings(const QList<Field> &fields, const Sheet &sheet);

enum class Mode { InsertOnly, InsertOrUpdate };

struct Options
{
    Mode mode = Mode::InsertOnly;
    bool createLookups = false; // products: create units and categories the database does not know
    QString supplierNo;         // opening stock: the supplier of the receipt
    QString storeNo;            // stock: the store of rows whose file names none
    QString operatorNo;
};

struct CheckedRow
{
    enum class Action { Insert, Update, Skip };
    int line = 0;          // the file's row number
    QVariantList values;   // per field, ready to bind (null when the cell is empty)
    QStringList texts;     // per field, as read
    QStringList problems;  // why the row cannot be written
    QString note;          // what will happen to it
    Action action = Action::Insert;
};

// (done, total); returning false cancels, and nothing is written.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct CheckResult
{
    QList<Field> fields;
    QList<CheckedRow> rows;
    QList<bool> mapped;       // per field: read from the file
    QStringList fileProblems; // not tied to a row: a required column missing, an unreadable file
    QHash<QString, QString> newUnits;      // unit name -> new unit number
    QHash<QString, QString> newCategories; // category name -> new category number
    bool cancelled = false;
    int problemRows() const;
    int count(CheckedRow::Action action) const;
    bool ok() const { return !cancelled && fileProblems.isEmpty() && problemRows() == 0 && !rows.isEmpty(); }
    // "第5行：商品编码为空；…", one line per problem row (at most maxRows, then how many more).
    QStringList report(int maxRows = 50) const;
};

struct WriteResult
{
    bool ok = false;
    bool cancelled = false;
    int inserted = 0;
    int updated = 0;
    int skipped = 0;
    int failedLine = 0; // the file row the database refused, when it can be named
    QString error;      // for the user
    QString detail;     // the database's own text, for the log and the command line
    QString documentNo; // opening stock: the receipt's number
};

class Importer
{
public:
    explicit Importer(Db &db) : m_db(db) {}
    virtual ~Importer() = default;
    Importer(const Importer &) = delete;
    Importer &operator=(const Importer &) = delete;

    virtual QString title() const = 0;
    virtual QList<Field> fields() const = 0;
    virtual bool hasModes() const { return true; }     // insert only / insert and update
    virtual bool canCreateLookups() const { return false; }
    virtual bool needsSupplier() const { return false; }
    virtual bool usesStore() const { return false; }

    // Reads every row through its mapping and checks it against the file and the database.
    CheckResult check(const Sheet &sheet, const Mapping &mapping, const Options &options, const Progress &progress = {});
    // Writes a checked file whose ok() holds, all or nothing.
    virtual WriteResult write(const CheckResult &checked, const Options &options, const Progress &progress = {}) = 0;

protected:
    // Loads what the row checks look up; called once per check. A problem of the whole file goes
    // to result.fileProblems.
    virtual void prepare(const Options &options, CheckResult &result) = 0;
    // The importer's own checks of one row whose cells have been read; sets the action and note.
    virtual void checkRow(CheckedRow &row, const Options &options, CheckResult &result) = 0;
    // The identity of a row within the file, for the duplicate check; empty: not checked.
    virtual QString rowKey(const CheckedRow &row) const;
    int fieldIndex(const QString &column) const;
    Db &m_db;
    QList<Field> m_fields;
};

// Reads one cell as its field's type: the value to bind, or a problem.
QVariant readValue(const Field &field, const Cell &cell, QString *problem);

// The master tables brought in from files.
enum class Table { Products, Suppliers, Customers, Members };
// "products", "suppliers", "customers", "members"; nullopt-like false for anything else.
bool tableFromName(const QString &name, Table *table);

class TableImporter final : public Importer
{
public:
    TableImporter(Db &db, Table table);
    QString title() const override;
    QList<Field> fields() const override { return m_fields; }
    bool canCreateLookups() const override { return m_table == Table::Products; }
    WriteResult write(const CheckResult &checked, const Options &options, const Progress &progress = {}) override;
    // The table's columns and headings.
    static QList<Field> fieldsOf(Table table);
    QString tableName() const;

protected:
    void prepare(const Options &options, CheckResult &result) override;
    void checkRow(CheckedRow &row, const Options &options, CheckResult &result) override;

private:
    void writeRows(const CheckResult &checked, const Progress &progress, WriteResult &result);
    void findRefusedRow(const CheckResult &checked, WriteResult &result);
    QList<int> writtenColumns(const CheckResult &checked) const;
    QString nextNumber(QSet<QString> &used, int width) const;

    Table m_table;
    QSet<QString> m_keys;
    QHash<QString, QString> m_lookup[4]; // categories (number and name -> number), units (name and number -> name),
                                         // suppliers, departments / shops (number and name -> number)
    QSet<QString> m_usedCategoryNos;
    QSet<QString> m_usedUnitNos;
};

// Rows per INSERT statement when an import writes. Qt's SQLite driver binds each value in time
// proportional to the statement's values, so its statements stay short; PostgreSQL pays a round
// trip per statement and takes up to 65,535 values.
constexpr int RowsPerStatementSqlite = 32;
constexpr int RowsPerStatementPostgres = 1000;

} // namespace importing
