/*
 * Turns a spreadsheet into rows of a database table: headings are matched to known fields, cells
 * are checked and converted, and the outcome is written in one transaction. mapHeadings finds the
 * column of each field, check builds a CheckResult with typed values, problems and an action for
 * each clean row, and write refuses a result that is not ok(). Fields, mapped columns and row
 * values are parallel lists indexed by position in m_fields, and in the tables here index 0 is the
 * key. New categories and units are only noted during the check; write inserts them.
 */
#include "data/import/Import.h"

#include "data/AuditLog.h"

#include "core/Db.h"
#include "core/Gbk.h"
#include "core/Money.h"

#include <QDateTime>

#include <cmath>

namespace importing {

namespace {

// Drops whitespace anywhere in the text, asterisks and both colon forms, so “商品 编码*：” compares
// equal to “商品编码”.
QString normalHeading(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        if (!c.isSpace() && c != u'*' && c != u'：' && c != u':')
            out += c;
    }
    return out;
}

// A heading may name a field by its display heading, its database column or an alias. Only the
// database column is compared without regard to case. The field's own heading and aliases are not
// normalized, so they must be written without spaces, asterisks or colons to match.
bool matches(const Field &f, const QString &heading)
{
    const QString h = normalHeading(heading);
    if (h.isEmpty())
        return false;
    if (h == f.heading || h.compare(f.column, Qt::CaseInsensitive) == 0)
        return true;
    return f.aliases.contains(h);
}

} // namespace

// Unmatched fields keep column -1. An empty sheet returns with all of them at -1 and no heading
// row.
Mapping mapHeadings(const QList<Field> &fields, const Sheet &sheet)
{
    Mapping m;
    m.columns = QList<int>(fields.size(), -1);
    // The heading row is the one among the first ten that names the most columns.
    int best = 0;
    for (int r = 0; r < std::min<int>(10, int(sheet.rows.size())); ++r) {
        int hits = 0;
        for (const Cell &c : sheet.rows.at(r).cells) {
            for (const Field &f : fields)
                hits += matches(f, c.text) ? 1 : 0;
        }
        // The strict comparison lets the first of several equal rows win, and a row without hits
        // is not chosen, which leaves headerRow negative for the fallback below.
        if (hits > best) {
            best = hits;
            m.headerRow = r;
        }
    }
    if (m.headerRow < 0) {
        // No heading known: the first row still names the file's columns, for the user to map.
        if (sheet.rows.isEmpty())
            return m;
        m.headerRow = 0;
    }
    const SheetRow &header = sheet.rows.at(m.headerRow);
    for (const Cell &c : header.cells)
        m.headings << c.text.trimmed();
    // Fields claim columns in list order, each taking the leftmost match that is still free. A
    // column therefore serves one field at most, and where two fields share an alias the earlier
    // field gets the first such column.
    for (int i = 0; i < fields.size(); ++i) {
        for (int c = 0; c < m.headings.size(); ++c) {
            if (matches(fields.at(i), m.headings.at(c)) && !m.columns.contains(c)) {
                m.columns[i] = c;
                break;
            }
        }
    }
    return m;
}

int CheckResult::problemRows() const
{
    int n = 0;
    for (const CheckedRow &r : rows)
        n += r.problems.isEmpty() ? 0 : 1;
    return n;
}

// Rows with problems are left out because checkRow settles an action only for a row without any.
int CheckResult::count(CheckedRow::Action action) const
{
    int n = 0;
    for (const CheckedRow &r : rows)
        n += r.problems.isEmpty() && r.action == action ? 1 : 0;
    return n;
}

// File problems are listed in full and do not count towards maxRows, which limits the row lines.
// With 25 problem rows and maxRows 20, twenty rows are listed and the closing line says 5 more.
QStringList CheckResult::report(int maxRows) const
{
    QStringList lines = fileProblems;
    int shown = 0;
    const int total = problemRows();
    for (const CheckedRow &r : rows) {
        if (r.problems.isEmpty())
            continue;
        if (shown == maxRows) {
            lines << QStringLiteral("……另有%1行有问题").arg(total - shown);
            break;
        }
        lines << QStringLiteral("第%1行：%2").arg(r.line).arg(r.problems.join(QStringLiteral("；")));
        ++shown;
    }
    return lines;
}

// Converts one cell to the value that will be bound in SQL. On failure it returns a null QVariant
// and sets *problem; on success it leaves *problem alone, so the caller must pass in an empty
// string. A null result by itself is no error: an empty optional text cell gives one too.
QVariant readValue(const Field &f, const Cell &cell, QString *problem)
{
    const QString text = cell.text.trimmed();
    const auto fail = [&](const QString &why) {
        *problem = QStringLiteral("%1“%2”%3").arg(f.heading, text, why);
        return QVariant();
    };
    if (text.isEmpty()) {
        if (f.required) {
            *problem = QStringLiteral("%1为空").arg(f.heading);
            return {};
        }
        // An empty optional cell becomes zero for money, integers and flags, and null for the
        // other types. As mapped columns are also written on update, an empty price cell replaces
        // the stored price with zero.
        switch (f.type) {
        case FieldType::Money:
            return Money().toDb();
        case FieldType::Integer:
        case FieldType::Flag:
            return 0;
        default:
            return {};
        }
    }
    switch (f.type) {
    case FieldType::Ignored:
        return {};
    case FieldType::Code:
        // A long number that the spreadsheet kept as a number has already lost its last digits, so
        // a code read from it could point to another item. Plain text fields skip this test but
        // share the width test below.
        if (cell.inexact)
            return fail(QStringLiteral("在表格中是超过15位的数字，末几位已不可靠；请把该列设为文本后重新输入"));
        [[fallthrough]];
    case FieldType::Text:
        // Width counts GBK bytes, not characters: a width of 4 holds two Chinese characters or
        // four ASCII ones. Zero means no limit.
        if (f.width > 0 && !gbk::fits(text, f.width))
            return fail(QStringLiteral("超过%1个字节（汉字算2个）").arg(f.width));
        return text;
    case FieldType::Money: {
        // Digits, at most one point, an optional sign: no thousands separators, no exponent.
        qsizetype point = -1;
        bool digits = false;
        for (qsizetype k = 0; k < text.size(); ++k) {
            const QChar c = text.at(k);
            // isDigit also accepts digits of other scripts, such as full-width ones; the second
            // condition keeps only ASCII digits.
            if (c.isDigit() && c.unicode() < 0x80)
                digits = true;
            else if (c == u'.' && point < 0)
                point = k;
            else if (!(c == u'-' && k == 0))
                return fail(QStringLiteral("不是金额"));
        }
        if (!digits)
            return fail(QStringLiteral("不是金额"));
        // Trailing zeros do not count as decimals. “12.50000” has its point at 2 and last stops at
        // 4, which leaves one decimal and is accepted; “1.23456” has five and is refused rather
        // than rounded.
        if (point >= 0) {
            qsizetype last = text.size();
            while (last > point + 1 && text.at(last - 1) == u'0')
                --last;
            if (last - point - 1 > 4)
                return fail(QStringLiteral("超过4位小数，不能精确保存"));
        }
        const std::optional<Money> money = Money::parse(text);
        if (!money)
            return fail(QStringLiteral("不是金额"));
        if (money->isNegative())
            return fail(QStringLiteral("不能为负数"));
        return money->toDb();
    }
    case FieldType::Integer: {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("不是整数"));
        return v;
    }
    case FieldType::Quantity: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("不是数量"));
        return v;
    }
    case FieldType::Flag: {
        static const QStringList yes{QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("true"), QStringLiteral("是"),
                                     QStringLiteral("代销")};
        static const QStringList no{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("否"), QStringLiteral("包销")};
        if (yes.contains(text, Qt::CaseInsensitive))
            return 1;
        if (no.contains(text, Qt::CaseInsensitive))
            return 0;
        return fail(QStringLiteral("应为 1/0、是/否 或 代销/包销"));
    }
    case FieldType::Date: {
        // A format has to match the whole text, so “2024-05-01” falls past the two formats with a
        // time, and “2024/5/1” is taken by yyyy/M/d. A date without a time becomes midnight of
        // that day.
        for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm",
                                   "yyyy/M/d", "yyyy-M-d", "yyyy.M.d"}) {
            const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
            if (dt.isValid())
                return dt;
        }
        return fail(QStringLiteral("不是日期（应为 2024-05-01 这样的格式）"));
    }
    case FieldType::Sex:
        if (text == u"男" || text == u"女")
            return text;
        return fail(QStringLiteral("应为“男”或“女”"));
    }
    return {};
}

// The column name must match exactly, including case. Returns -1 when this table has no such
// field.
int Importer::fieldIndex(const QString &column) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).column == column)
            return i;
    }
    return -1;
}

// The key values are joined with a control character so that several key fields cannot run
// together: “ab” with “c” differs from “a” with “bc”. row.values must already hold one entry for
// each field.
QString Importer::rowKey(const CheckedRow &row) const
{
    QStringList parts;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).key)
            parts << row.values.at(i).toString();
    }
    return parts.join(u'\x1f');
}

// Works from the file level down: an unreadable sheet, a missing required column or a problem
// raised by prepare ends the check before any row is read. After that every row is examined, so
// that the user sees all row problems at once. Cancelling returns the rows checked so far with
// cancelled set.
CheckResult Importer::check(const Sheet &sheet, const Mapping &mapping, const Options &options, const Progress &progress)
{
    CheckResult result;
    m_fields = fields();
    result.fields = m_fields;
    if (!sheet.ok()) {
        result.fileProblems << sheet.error;
        return result;
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &f = m_fields.at(i);
        if (f.required && mapping.columns.value(i, -1) < 0)
            result.fileProblems << QStringLiteral("文件中没有“%1”列").arg(f.heading);
    }
    if (!result.fileProblems.isEmpty())
        return result;
    // Must run before the row loop, because checkRow relies on what is loaded here.
    prepare(options, result);
    if (!result.fileProblems.isEmpty())
        return result;

    // Kept parallel to fields; writtenColumns later uses it to leave out columns the file did not
    // give.
    for (int i = 0; i < m_fields.size(); ++i)
        result.mapped << (mapping.columns.value(i, -1) >= 0 && m_fields.at(i).type != FieldType::Ignored);
    QHash<QString, int> seen; // row key -> first line
    const qsizetype total = sheet.rows.size();
    for (qsizetype r = mapping.headerRow + 1; r < total; ++r) {
        // Progress is reported on sheet rows whose index is a multiple of 1000, and a false return
        // from the callback stops the check.
        if (progress && (r % 1000) == 0 && !progress(r, total)) {
            result.cancelled = true;
            return result;
        }
        const SheetRow &in = sheet.rows.at(r);
        CheckedRow row;
        row.line = in.line;
        for (int i = 0; i < m_fields.size(); ++i) {
            const int column = mapping.columns.value(i, -1);
            const Field &f = m_fields.at(i);
            // A row can be shorter than the heading row. The missing cell is then read as an empty
            // one, so a required field reports that it is empty.
            const Cell cell = column >= 0 && column < in.cells.size() ? in.cells.at(column) : Cell{};
            row.texts << cell.text;
            QString problem;
            // Null is added even for a field without a column, because values must stay aligned
            // with m_fields. Unlike an empty cell in a mapped column, it gets no default and is
            // not written.
            if (column < 0 || f.type == FieldType::Ignored) {
                row.values << QVariant();
                continue;
            }
            row.values << readValue(f, cell, &problem);
            if (!problem.isEmpty())
                row.problems << problem;
        }
        // Only rows whose cells all converted take part in the duplicate test. The first line with
        // a key is remembered, so a third occurrence also refers to that first line.
        if (row.problems.isEmpty()) {
            const QString key = rowKey(row);
            if (!key.isEmpty()) {
                if (const auto it = seen.constFind(key); it != seen.cend())
                    row.problems << QStringLiteral("与第%1行重复").arg(it.value());
                else
                    seen.insert(key, row.line);
            }
        }
        if (row.problems.isEmpty())
            checkRow(row, options, result);
        result.rows.append(row);
    }
    if (progress && !progress(total, total))
        result.cancelled = true;
    return result;
}

// The name must match exactly, in lower case. *table is left unchanged when the result is false.
bool tableFromName(const QString &name, Table *table)
{
    static const QHash<QString, Table> names{{QStringLiteral("products"), Table::Products},
                                             {QStringLiteral("suppliers"), Table::Suppliers},
                                             {QStringLiteral("customers"), Table::Customers},
                                             {QStringLiteral("members"), Table::Members}};
    const auto it = names.constFind(name);
    if (it == names.cend())
        return false;
    *table = it.value();
    return true;
}

// The key must stay first in each list: prepare, checkRow and the write methods take index 0 as
// the key without searching for it. The order also decides which field claims a heading first.
QList<Field> TableImporter::fieldsOf(Table table)
{
    using T = FieldType;
    const auto f = [](const char *column, const char *heading, T type, int width, bool required = false, bool key = false,
                      QStringList aliases = {}) {
        return Field{QString::fromLatin1(column), QString::fromUtf8(heading), aliases, type, width, required, key};
    };
    const auto s = [](const char *a) { return QString::fromUtf8(a); };
    switch (table) {
    case Table::Products:
        // The headings and order of the product information query and its export.
        return {f("SPNO", "商品编码", T::Code, 18, true, true, {s("商品编号")}),
                f("SPNAME", "商品名称规格", T::Text, 40, true, false, {s("商品名称")}),
                f("SPLB", "商品分类", T::Text, 12),
                f("SPDW", "商品单位", T::Text, 4, false, false, {s("计量单位")}),
                f("BZJG", "标准价格", T::Money, 0, false, false, {s("销售价格"), s("零售价")}),
                f("ZDJG", "会员价格", T::Money, 0, false, false, {s("最低价格")}),
                f("PFJG", "批发价格", T::Money, 0, false, false, {s("批发价")}),
                f("KCMAX", "库存上限", T::Integer, 0),
                f("KCMIN", "库存下限", T::Integer, 0),
                f("CBJG", "成本价格", T::Money, 0, false, false, {s("进价")}),
                f("QSGYS", "缺省供应商", T::Code, 40, false, false, {s("供应商")}),
                f("XSFS", "销售方式", T::Flag, 0),
                f("BMNO", "部门", T::Text, 12),
                f("CSNAME", "厂商名称", T::Ignored, 0),
                f("BZ", "备注", T::Text, 60)};
    case Table::Suppliers:
        return {f("CSNO", "厂商编号", T::Code, 3, true, true, {s("供应商编号"), s("编号")}),
                f("CSNAME", "厂商名称", T::Text, 40, true, false, {s("供应商名称"), s("名称")}),
                f("LXR", "联系人", T::Text, 12),
                f("LXDH", "联系电话", T::Code, 20),
                f("LXDZ", "联系地址", T::Text, 40)};
    case Table::Customers:
        return {f("KHNO", "客户编号", T::Code, 3, true, true, {s("编号")}),
                f("KHNAME", "客户名称", T::Text, 40, true, false, {s("名称")}),
                f("LXR", "联系人", T::Text, 12),
                f("LXDH", "联系电话", T::Code, 20),
                f("LXDZ", "联系地址", T::Text, 40)};
    case Table::Members:
        return {f("BMCARDNO", "卡号", T::Code, 20, true, true, {s("会员卡号")}),
                f("BMNAME", "姓名", T::Text, 20, false, false, {s("会员姓名")}),
                f("BMSEX", "性别", T::Sex, 2),
                f("IDCARD", "身份证号", T::Code, 20),
                f("BMLEVEL", "级别", T::Text, 10),
                f("BMTELEPHONE", "联系电话", T::Code, 20),
                f("BMADRESS", "联系地址", T::Text, 40),
                f("BMBIRTHDAY", "生日", T::Date, 0),
                f("BMJOINDATE", "加入日期", T::Date, 0),
                f("BSNO", "分店编号", T::Code, 30, false, false, {s("分店")})};
    }
    return {};
}

TableImporter::TableImporter(Db &db, Table table) : Importer(db), m_table(table)
{
    m_fields = fieldsOf(table);
}

QString TableImporter::title() const
{
    switch (m_table) {
    case Table::Products:
        return QStringLiteral("商品导入");
    case Table::Suppliers:
        return QStringLiteral("厂商导入");
    case Table::Customers:
        return QStringLiteral("客户导入");
    case Table::Members:
        return QStringLiteral("会员导入");
    }
    return {};
}

// These names and the field columns are spliced into the SQL text, so they have to come from the
// fixed lists here. Values from the file are passed as bound parameters.
QString TableImporter::tableName() const
{
    switch (m_table) {
    case Table::Products:
        return QStringLiteral("SPB");
    case Table::Suppliers:
        return QStringLiteral("CSB");
    case Table::Customers:
        return QStringLiteral("KHB");
    case Table::Members:
        return QStringLiteral("BMEMBER");
    }
    return {};
}

namespace {
// Indexes into m_lookup and into the names array in prepare, both walked with a fixed bound of 4.
// Parties holds departments for products and shops for members.
enum Lookup { Categories, Units, Suppliers, Parties };

// The query must return three columns: the number, the name and the value a row will store. For a
// repeated name the first row read is kept; for a repeated number the last one wins. Pass numbers
// as well when new numbers will be allotted from that set.
void fill(Db &db, const QString &sql, QHash<QString, QString> &byNumber, QHash<QString, QString> &byName, QSet<QString> *numbers)
{
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        const QString no = q.value(0).toString();
        const QString name = q.value(1).toString();
        byNumber.insert(no, q.value(2).toString());
        if (!name.isEmpty() && !byName.contains(name))
            byName.insert(name, q.value(2).toString());
        if (numbers)
            numbers->insert(no);
    }
}
} // namespace

// Reads the existing keys and lookup tables into memory once per check, so checkRow needs no query
// per row. Everything is cleared first because the importer may be used for more than one check.
void TableImporter::prepare(const Options &, CheckResult &)
{
    m_keys.clear();
    for (auto &l : m_lookup)
        l.clear();
    m_usedCategoryNos.clear();
    m_usedUnitNos.clear();
    const QString key = m_fields.constFirst().column;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2").arg(key, tableName()));
    while (q.next())
        m_keys.insert(q.value(0).toString());
    // Numbers win over names: a value is first looked up as a number, then as a name.
    QHash<QString, QString> names[4];
    if (m_table == Table::Products) {
        fill(m_db, QStringLiteral("SELECT FLNO, FLNAME, FLNO FROM SPFLB"), m_lookup[Categories], names[Categories], &m_usedCategoryNos);
        // Units swap the roles, since a product stores the unit's name: the name is the first
        // thing looked up, and the number leads to the name. With unit “箱” numbered 07, a cell
        // with either “箱” or “07” yields “箱”.
        fill(m_db, QStringLiteral("SELECT DWMC, DWBH, DWMC FROM SPDWB"), m_lookup[Units], names[Units], nullptr);
        // The first column of the query above is the name, so the unit numbers in use have to be
        // read separately.
        q = m_db.exec(QStringLiteral("SELECT DWBH FROM SPDWB"));
        while (q.next())
            m_usedUnitNos.insert(q.value(0).toString());
        fill(m_db, QStringLiteral("SELECT CSNO, CSNAME, CSNO FROM CSB"), m_lookup[Suppliers], names[Suppliers], nullptr);
        fill(m_db, QStringLiteral("SELECT BMNO, BMNAME, BMNO FROM DEPT"), m_lookup[Parties], names[Parties], nullptr);
    } else if (m_table == Table::Members) {
        fill(m_db, QStringLiteral("SELECT BSPNO, BSPNAME, BSPNO FROM BSHOP"), m_lookup[Parties], names[Parties], nullptr);
    }
    // Names after numbers, under a prefix so that a name cannot shadow a number.
    for (int i = 0; i < 4; ++i) {
        for (auto it = names[i].cbegin(); it != names[i].cend(); ++it)
            m_lookup[i].insert(QStringLiteral("\x1fname:") + it.key(), it.value());
    }
}

// Takes the highest numeric entry plus one, leaving gaps unfilled and ignoring entries that are
// not integers, and pads it to two digits. With 01, 07 and A1 in use the result is 08; after 99
// comes 100. At width 3, 999 leads to 1000, which is too long, so the result is empty. The new
// number joins used, so the next call continues from it.
QString TableImporter::nextNumber(QSet<QString> &used, int width) const
{
    int n = 1;
    for (const QString &u : used) {
        bool ok = false;
        const int v = u.toInt(&ok);
        if (ok)
            n = std::max(n, v + 1);
    }
    const QString no = QString::number(n).rightJustified(2, u'0');
    if (no.size() > width)
        return {};
    used.insert(no);
    return no;
}

// Replaces lookup values with the form the table stores, then decides between insert, update and
// skip. Expects a row whose cells have all converted, and adds new units and categories to result
// as it meets them.
void TableImporter::checkRow(CheckedRow &row, const Options &options, CheckResult &result)
{
    const QString key = row.values.constFirst().toString();
    const auto resolve = [&](const char *column, Lookup which, const QString &what, bool mayCreate) {
        const int i = fieldIndex(QString::fromLatin1(column));
        // Null means that the column is not mapped or the cell is empty; either way there is
        // nothing to look up.
        if (i < 0 || row.values.at(i).isNull())
            return;
        const QString v = row.values.at(i).toString();
        QString found = m_lookup[which].value(v);
        if (found.isEmpty())
            found = m_lookup[which].value(QStringLiteral("\x1fname:") + v);
        if (!found.isEmpty()) {
            row.values[i] = found;
            return;
        }
        if (!mayCreate) {
            row.problems << QStringLiteral("%1“%2”不存在").arg(what, v);
            return;
        }
        // A new unit or category, made once however many rows name it.
        if (which == Units) {
            if (!gbk::fits(v, 4)) {
                row.problems << QStringLiteral("%1“%2”超过4个字节").arg(what, v);
                return;
            }
            if (!result.newUnits.contains(v)) {
                const QString no = nextNumber(m_usedUnitNos, 3);
                if (no.isEmpty()) {
                    row.problems << QStringLiteral("单位编号已用完，不能新建单位“%1”").arg(v);
                    return;
                }
                result.newUnits.insert(v, no);
            }
            row.note += QStringLiteral("（新建单位“%1”）").arg(v);
            return; // the product stores the unit's name
        }
        if (!result.newCategories.contains(v)) {
            const QString no = nextNumber(m_usedCategoryNos, 3);
            if (no.isEmpty()) {
                row.problems << QStringLiteral("分类编号已用完，不能新建分类“%1”").arg(v);
                return;
            }
            result.newCategories.insert(v, no);
        }
        // The product stores the category's number, so the name from the file is replaced. If the
        // highest number in use is 12, a new “饮料” becomes 13 in this row and in later rows naming
        // it.
        row.values[i] = result.newCategories.value(v);
        row.note += QStringLiteral("（新建分类“%1”）").arg(v);
    };
    if (m_table == Table::Products) {
        resolve("SPLB", Categories, QStringLiteral("商品分类"), options.createLookups);
        resolve("SPDW", Units, QStringLiteral("商品单位"), options.createLookups);
        resolve("QSGYS", Suppliers, QStringLiteral("缺省供应商"), false);
        resolve("BMNO", Parties, QStringLiteral("部门"), false);
    } else if (m_table == Table::Members) {
        resolve("BSNO", Parties, QStringLiteral("分店"), false);
    } else if (m_table == Table::Customers && key == u"000") {
        row.problems << QStringLiteral("客户编号000是零售客户，不能导入");
    }
    if (!row.problems.isEmpty())
        return;
    // Keeps the remarks added by resolve, so a new product with a new unit reads “新增（新建单位“箱”）”.
    const QString base = row.note;
    // m_keys holds only keys already in the database. Repeats inside the file were caught by
    // check, so a key is inserted at most once.
    if (!m_keys.contains(key)) {
        row.action = CheckedRow::Action::Insert;
        row.note = QStringLiteral("新增") + base;
    } else if (options.mode == Mode::InsertOrUpdate) {
        row.action = CheckedRow::Action::Update;
        row.note = QStringLiteral("更新") + base;
    } else {
        row.action = CheckedRow::Action::Skip;
        row.note = QStringLiteral("已存在，跳过");
    }
}

namespace {
// Thrown out of a write when the progress callback asks to stop; the transaction rolls back.
struct Cancelled
{
};
} // namespace

QList<int> TableImporter::writtenColumns(const CheckResult &checked) const
{
    // The key, and every column the file gave; the others keep the database's default (a new
    // row) or their stored value (an updated one).
    QList<int> out{0};
    for (int i = 1; i < m_fields.size(); ++i) {
        if (checked.mapped.value(i) && m_fields.at(i).type != FieldType::Ignored)
            out << i;
    }
    return out;
}

// Must run inside the transaction opened by write: it throws Cancelled or lets a DbError through
// halfway, and relies on the rollback to remove what was already written.
void TableImporter::writeRows(const CheckResult &checked, const Progress &progress, WriteResult &result)
{
    const QList<int> columns = writtenColumns(checked);
    QStringList names;
    for (int i : columns)
        names << m_fields.at(i).column;
    const QString one = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(u',') + QStringLiteral(")");

    // Categories and units go in before the products that refer to them.
    for (auto it = checked.newCategories.cbegin(); it != checked.newCategories.cend(); ++it)
        m_db.exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES (?, ?)"), {it.value(), it.key()});
    for (auto it = checked.newUnits.cbegin(); it != checked.newUnits.cend(); ++it)
        m_db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES (?, ?)"), {it.value(), it.key()});

    // These point into checked.rows, which must not change while they are in use.
    QList<const CheckedRow *> inserts;
    QList<const CheckedRow *> updates;
    for (const CheckedRow &r : checked.rows) {
        if (r.action == CheckedRow::Action::Insert)
            inserts << &r;
        else if (r.action == CheckedRow::Action::Update)
            updates << &r;
        else
            ++result.skipped;
    }
    const qint64 total = inserts.size() + updates.size();
    qint64 done = 0;
    const auto step = [&](qint64 n) {
        done += n;
        if (progress && !progress(done, total))
            throw Cancelled();
    };
    const QString insertHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(tableName(), names.join(QStringLiteral(", ")));
    // Databases limit the bound parameters of one statement, so the inserts are cut into batches
    // sized for each database.
    const int perStatement = m_db.isSqlite() ? RowsPerStatementSqlite : RowsPerStatementPostgres;
    for (qsizetype from = 0; from < inserts.size(); from += perStatement) {
        const qsizetype n = std::min<qsizetype>(perStatement, inserts.size() - from);
        QVariantList values;
        values.reserve(n * columns.size());
        for (qsizetype k = from; k < from + n; ++k) {
            for (int i : columns)
                values << inserts.at(k)->values.at(i);
        }
        // Repeats the placeholder group once per row: two rows of three columns give
        // (?,?,?),(?,?,?). The values were collected row by row in the same column order.
        m_db.exec(insertHead + QStringList(n, one).join(u','), values);
        result.inserted += int(n);
        // The progress bar and "取消" are served every few hundred rows.
        if (result.inserted % 512 < n || result.inserted == inserts.size())
            step(result.inserted - done);
    }
    // If the file gave only the key column there is nothing to set, and an empty SET would not be
    // valid SQL; the rows are then just counted as updated.
    if (!updates.isEmpty() && columns.size() > 1) {
        QStringList sets;
        for (int k = 1; k < columns.size(); ++k)
            sets << names.at(k) + QStringLiteral(" = ?");
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(tableName(), sets.join(QStringLiteral(", ")), names.constFirst());
        for (const CheckedRow *r : updates) {
            QVariantList values;
            for (int k = 1; k < columns.size(); ++k)
                values << r->values.at(columns.at(k));
            // The key goes last because its placeholder stands in the WHERE clause, after those of
            // SET.
            values << r->values.at(0);
            m_db.exec(sql, values);
            ++result.updated;
            if (result.updated % 200 == 0)
                step(200);
        }
    } else {
        result.updated = int(updates.size());
    }
}

// Either everything is stored or nothing is. Cancelling and database errors arrive as exceptions
// and are turned into a WriteResult here.
WriteResult TableImporter::write(const CheckResult &checked, const Options &, const Progress &progress)
{
    WriteResult result;
    if (!checked.ok()) {
        result.error = QStringLiteral("文件中有问题，没有写入任何数据");
        return result;
    }
    // Row values are addressed by field index, so the list must have the same order as during the
    // check.
    m_fields = fieldsOf(m_table);
    try {
        Transaction tx(m_db);
        writeRows(checked, progress, result);
        audit::Entry e;
        e.action = audit::action::kImport;
        e.table = tableName().toUpper();
        e.after = {{QStringLiteral("INSERTED"), result.inserted}, {QStringLiteral("UPDATED"), result.updated},
                   {QStringLiteral("SKIPPED"), result.skipped}};
        // Written before the commit, so the audit entry and the imported rows are kept or dropped
        // together.
        audit::write(m_db, e);
        tx.commit();
        result.ok = true;
    } catch (const Cancelled &) {
        // The counters had already grown during the write; they are reset because the rollback
        // removed those rows.
        result = WriteResult{};
        result.cancelled = true;
        result.error = QStringLiteral("导入已取消，没有写入任何数据");
    } catch (const DbError &e) {
        result = WriteResult{};
        result.detail = e.text();
        // By this point the failed transaction has been left, so the search can open its own.
        // Without a connection there is nothing to search with.
        if (!e.connectionLost())
            findRefusedRow(checked, result);
        // No line is named if the row-by-row attempt met no refusal, for example when the failure
        // lay in a category insert or the audit entry.
        result.error = result.failedLine > 0
                           ? QStringLiteral("第%1行被数据库拒绝，没有写入任何数据：%2").arg(result.failedLine).arg(result.detail)
                           : QStringLiteral("数据库拒绝了导入，没有写入任何数据：%1").arg(e.userText());
    }
    return result;
}

// Repeats the statements of writeRows one row at a time and records the line and error text of the
// first refusal. If no row is refused, result stays as it was.
void TableImporter::findRefusedRow(const CheckResult &checked, WriteResult &result)
{
    // The set-based write cannot tell which row was refused: the rows are tried one by one in a
    // transaction that is rolled back whatever happens.
    const QList<int> columns = writtenColumns(checked);
    QStringList names;
    for (int i : columns)
        names << m_fields.at(i).column;
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(tableName(), names.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(u','));
    QStringList sets;
    for (int k = 1; k < columns.size(); ++k)
        sets << names.at(k) + QStringLiteral(" = ?");
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(tableName(), sets.join(QStringLiteral(", ")), names.constFirst());
    try {
        Transaction tx(m_db);
        // Repeated here because product rows may depend on them; without them a row could be
        // refused for a reason the real write did not have.
        for (auto it = checked.newCategories.cbegin(); it != checked.newCategories.cend(); ++it)
            m_db.exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES (?, ?)"), {it.value(), it.key()});
        for (auto it = checked.newUnits.cbegin(); it != checked.newUnits.cend(); ++it)
            m_db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES (?, ?)"), {it.value(), it.key()});
        for (const CheckedRow &r : checked.rows) {
            // Passes over the rows for which writeRows sends no statement either: skipped ones,
            // and updates with only a key.
            if (r.action == CheckedRow::Action::Skip || (r.action == CheckedRow::Action::Update && columns.size() < 2))
                continue;
            QVariantList values;
            if (r.action == CheckedRow::Action::Insert) {
                for (int i : columns)
                    values << r.values.at(i);
            } else {
                for (int k = 1; k < columns.size(); ++k)
                    values << r.values.at(columns.at(k));
                values << r.values.at(0);
            }
            try {
                m_db.exec(r.action == CheckedRow::Action::Insert ? insert : update, values);
            } catch (const DbError &e) {
                result.failedLine = r.line;
                result.detail = e.text();
                // Stops at the first refusal: PostgreSQL rejects every further statement in a
                // failed transaction, so later rows would be blamed wrongly. Leaving without a
                // commit undoes the trial rows.
                return;
            }
        }
    } catch (const DbError &) {
    }
}

} // namespace importing
