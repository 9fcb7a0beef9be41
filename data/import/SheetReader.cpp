#include "data/import/SheetReader.h"

#include "core/Gbk.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unzip.h>

#include <cmath>
#include <memory>

namespace importing {

FileKind kindOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx")
        return FileKind::Xlsx;
    if (suffix == u"csv")
        return FileKind::Csv;
    return FileKind::Tab;
}

int columnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char16_t c = reference.at(i).toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
        if (column > 16384)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

Encoding detectEncoding(const QByteArray &bytes)
{
    // Strict UTF-8: lead bytes with the right number of continuation bytes, no overlong forms.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return Encoding::Gbk;
        for (int k = 1; k <= more; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return Encoding::Gbk;
        }
        if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] > 0x8F))
            return Encoding::Gbk;
        i += more + 1;
    }
    return Encoding::Utf8;
}

namespace {

bool blank(const QList<Cell> &cells)
{
    for (const Cell &c : cells) {
        if (!c.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

QString decode(const QByteArray &bytes, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : gbk::decode(bytes);
}

} // namespace

Sheet readDelimited(const QByteArray &raw, char separator, Encoding encoding)
{
    Sheet sheet;
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        if (encoding == Encoding::Auto)
            encoding = Encoding::Utf8;
    }
    if (encoding == Encoding::Auto)
        encoding = detectEncoding(bytes);
    sheet.encoding = encoding;
    const QString text = decode(bytes, encoding);

    QList<Cell> cells;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field began with a quote
    int recordLine = 1; // records are numbered as a spreadsheet numbers its rows
    const QChar sep = QLatin1Char(separator);
    const auto endField = [&] {
        cells.append(Cell{field, false, false});
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        if (!blank(cells))
            sheet.rows.append(SheetRow{recordLine, cells});
        cells.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // A line break inside a field is kept as one "\n", whatever the file used.
                if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                    continue;
                field += c == u'\r' ? QChar(u'\n') : c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
            ++recordLine;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !cells.isEmpty() || wasQuoted)
        endRecord();
    if (quoted)
        sheet.error = QStringLiteral("第%1行开始的引号没有结束").arg(recordLine);
    return sheet;
}

namespace {

// The members of the workbook's zip container, read through minizip.
class ZipFile
{
public:
    explicit ZipFile(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipFile()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipFile(const ZipFile &) = delete;
    ZipFile &operator=(const ZipFile &) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    // The member's bytes; false when it is missing or unreadable.
    bool read(const QString &name, QByteArray *out)
    {
        out->clear();
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // A worksheet of a million rows stays far below this; a larger member is not a spreadsheet.
        constexpr quint64 Limit = quint64(2000) * 1024 * 1024;
        if (info.uncompressed_size > Limit)
            return false;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        out->reserve(qsizetype(info.uncompressed_size));
        char buffer[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            out->append(buffer, got);
            if (quint64(out->size()) > Limit)
                break;
        }
        const bool crcOk = unzCloseCurrentFile(m_zip) == UNZ_OK;
        return got == 0 && crcOk;
    }

private:
    unzFile m_zip;
};

QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    int phonetic = 0; // <rPh> runs are reading aids, not the cell's text
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"si")
                current.clear();
            else if (r.name() == u"rPh")
                ++phonetic;
            else if (r.name() == u"t" && phonetic == 0)
                current += r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == u"si")
                strings.append(current);
            else if (r.name() == u"rPh")
                --phonetic;
        }
    }
    return strings;
}

bool isDateFormatCode(const QString &code)
{
    // Letters inside quotes or after a backslash are literal; [..] holds colours and conditions.
    bool inQuote = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            inQuote = !inQuote;
        } else if (inQuote) {
            continue;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            --bracket;
        } else if (bracket == 0) {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'd' || l == u'h' || l == u'm' || l == u's')
                return true;
        }
    }
    return false;
}

// For each cell format (the index a cell's s attribute names): whether it shows a date.
QList<bool> dateStyles(const QByteArray &xml)
{
    QHash<int, bool> customDate;
    QList<bool> styles;
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"numFmt") {
                customDate.insert(r.attributes().value(QLatin1StringView("numFmtId")).toInt(),
                                  isDateFormatCode(r.attributes().value(QLatin1StringView("formatCode")).toString()));
            } else if (r.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && r.name() == u"xf") {
                const int id = r.attributes().value(QLatin1StringView("numFmtId")).toInt();
                const bool builtinDate = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
                                         || (id >= 50 && id <= 58);
                styles.append(customDate.contains(id) ? customDate.value(id) : builtinDate);
            }
        } else if (r.isEndElement() && r.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return styles;
}

// A number cell's text: integers digit for digit, fractions in their shortest exact form.
Cell numberCell(const QString &raw, bool isDate, bool date1904)
{
    Cell cell{raw.trimmed(), true, false};
    static const QRegularExpression digits(QStringLiteral("^-?\\d+$"));
    bool ok = false;
    const double value = cell.text.toDouble(&ok);
    if (!ok)
        return cell;
    if (isDate && value >= 0 && value < 2958466) {
        // Day numbers count from 1899-12-30 (1904-01-01 in the 1904 system).
        const QDateTime origin = date1904 ? QDateTime(QDate(1904, 1, 1), QTime(0, 0)) : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        const qint64 seconds = qint64(std::llround(value * 86400.0));
        const QDateTime when = origin.addSecs(seconds);
        cell.number = false;
        cell.text = when.time() == QTime(0, 0) ? when.toString(QStringLiteral("yyyy-MM-dd"))
                                               : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return cell;
    }
    if (digits.match(cell.text).hasMatch()) {
        // Written out in full: kept as written, however long.
        // A workbook's numbers are doubles: past 15 digits the program that wrote it may have changed them.
        const qsizetype significant = cell.text.size() - (cell.text.startsWith(u'-') ? 1 : 0);
        cell.inexact = significant > 15;
        return cell;
    }
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        cell.text = QString::number(qint64(value));
        return cell;
    }
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e21) {
        // Written in full from the digits the workbook kept ("1.10101199001011E+17" reads
        // 110101199001011000), and marked: the digits past the fifteenth are not the ones typed.
        const QString e = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const qsizetype at = e.indexOf(u'e');
        QString mantissa = e.left(at);
        const int exponent = e.mid(at + 1).toInt();
        const bool negative = mantissa.startsWith(u'-');
        if (negative)
            mantissa.remove(0, 1);
        mantissa.remove(u'.');
        cell.text = (negative ? QStringLiteral("-") : QString()) + mantissa.leftJustified(exponent + 1, u'0');
        cell.inexact = true;
        return cell;
    }
    // A workbook shows 15 significant digits: a sum stored as 0.8200000000000001 is the 0.82 the
    // user sees. Plain decimals, never an exponent, so 0.0001 stays 0.0001 for the money checks.
    const double shown = QString::number(value, 'g', 15).toDouble();
    cell.text = QString::number(shown, 'f', QLocale::FloatingPointShortest);
    return cell;
}

QString resolveTarget(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString t = target;
    while (t.startsWith(QStringLiteral("./")))
        t = t.mid(2);
    return QStringLiteral("xl/") + t;
}

} // namespace

namespace {

Sheet readXlsx(const QString &path, const QString &wanted)
{
    Sheet sheet;
    ZipFile zip(path);
    if (!zip.isOpen()) {
        sheet.error = QStringLiteral("不是有效的 .xlsx 文件（无法打开压缩包）");
        return sheet;
    }
    QByteArray workbook;
    QByteArray rels;
    if (!zip.read(QStringLiteral("xl/workbook.xml"), &workbook) || !zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &rels)) {
        sheet.error = QStringLiteral("不是有效的 .xlsx 文件（缺少工作簿）");
        return sheet;
    }
    QHash<QString, QString> targets;
    {
        QXmlStreamReader r(rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"Relationship")
                targets.insert(r.attributes().value(QLatin1StringView("Id")).toString(), r.attributes().value(QLatin1StringView("Target")).toString());
        }
    }
    QStringList sheetTargets;
    bool date1904 = false;
    {
        QXmlStreamReader r(workbook);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (r.name() == u"workbookPr") {
                const QStringView v = r.attributes().value(QLatin1StringView("date1904"));
                date1904 = v == u"1" || v == u"true";
            } else if (r.name() == u"sheet") {
                QString id;
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    if (a.name() == u"id")
                        id = a.value().toString();
                }
                sheet.sheetNames.append(r.attributes().value(QLatin1StringView("name")).toString());
                sheetTargets.append(resolveTarget(targets.value(id)));
            }
        }
    }
    if (sheet.sheetNames.isEmpty()) {
        sheet.error = QStringLiteral("工作簿中没有工作表");
        return sheet;
    }
    qsizetype index = 0;
    if (!wanted.isEmpty()) {
        index = sheet.sheetNames.indexOf(wanted);
        if (index < 0) {
            sheet.error = QStringLiteral("工作簿中没有名为“%1”的工作表").arg(wanted);
            return sheet;
        }
    }
    sheet.sheetName = sheet.sheetNames.at(index);

    QByteArray bytes;
    QStringList strings;
    if (zip.read(QStringLiteral("xl/sharedStrings.xml"), &bytes))
        strings = sharedStrings(bytes);
    QList<bool> dates;
    if (zip.read(QStringLiteral("xl/styles.xml"), &bytes))
        dates = dateStyles(bytes);
    if (!zip.read(sheetTargets.at(index), &bytes)) {
        sheet.error = QStringLiteral("无法读取工作表“%1”").arg(sheet.sheetName);
        return sheet;
    }

    QXmlStreamReader r(bytes);
    r.setNamespaceProcessing(false);
    int rowNo = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != u"row")
            continue;
        const QStringView rAttr = r.attributes().value(QLatin1StringView("r"));
        rowNo = rAttr.isEmpty() ? rowNo + 1 : rAttr.toInt();
        QList<Cell> cells;
        int nextColumn = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isEndElement() && r.name() == u"row")
                break;
            if (!r.isStartElement() || r.name() != u"c")
                continue;
            const QXmlStreamAttributes a = r.attributes();
            int column = columnOfReference(a.value(QLatin1StringView("r")));
            if (column < 0)
                column = nextColumn;
            nextColumn = column + 1;
            const QString type = a.value(QLatin1StringView("t")).toString();
            const int style = a.value(QLatin1StringView("s")).toInt();
            QString value;
            bool hasValue = false;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == u"c")
                    break;
                if (!r.isStartElement())
                    continue;
                if (r.name() == u"v") {
                    value = r.readElementText();
                    hasValue = true;
                } else if (r.name() == u"is") {
                    // An inline string: its runs' texts, without reading aids.
                    QString text;
                    int depth = 1;
                    int phonetic = 0;
                    while (depth > 0 && !r.atEnd()) {
                        r.readNext();
                        if (r.isStartElement()) {
                            if (r.name() == u"rPh")
                                ++phonetic;
                            if (r.name() == u"t" && phonetic == 0) {
                                text += r.readElementText();
                                continue;
                            }
                            ++depth;
                        } else if (r.isEndElement()) {
                            if (r.name() == u"rPh")
                                --phonetic;
                            --depth;
                        }
                    }
                    value = text;
                    hasValue = true;
                }
            }
            if (!hasValue)
                continue;
            Cell cell;
            if (type == u"s") {
                cell.text = strings.value(value.trimmed().toInt());
            } else if (type == u"inlineStr" || type == u"str") {
                cell.text = value;
            } else if (type == u"b") {
                cell.text = value.trimmed();
            } else if (type == u"e") {
                cell.text.clear();
            } else if (type == u"d") {
                cell.text = value.trimmed().replace(u'T', u' ');
            } else {
                cell = numberCell(value, style < dates.size() && dates.at(style), date1904);
            }
            if (cells.size() <= column)
                cells.resize(column + 1);
            cells[column] = cell;
        }
        if (!blank(cells))
            sheet.rows.append(SheetRow{rowNo, cells});
    }
    if (r.hasError())
        sheet.error = QStringLiteral("工作表内容无法读取：%1").arg(r.errorString());
    return sheet;
}

} // namespace

Sheet readFile(const QString &path, Encoding encoding, const QString &sheetName)
{
    const FileKind kind = kindOf(path);
    if (kind == FileKind::Xlsx)
        return readXlsx(path, sheetName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Sheet s;
        s.error = QStringLiteral("无法打开文件：%1").arg(f.errorString());
        return s;
    }
    return readDelimited(f.readAll(), kind == FileKind::Csv ? ',' : '\t', encoding);
}

} // namespace importing
