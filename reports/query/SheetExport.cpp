#include "reports/query/SheetExport.h"

#include "core/Db.h"
#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <filesystem>

namespace query::sheet {

QString secondRowText(const QDate &today, const QString &description)
{
    return QStringLiteral("打印时间:") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  ")
        + description;
}

namespace {

// Blue in the sheet's red-green-blue order.
constexpr lxw_color_t Blue = 0x0000FF;

lxw_format *rowFormat(lxw_workbook *book, const char *font, double size)
{
    lxw_format *f = workbook_add_format(book);
    format_set_font_name(f, font);
    format_set_font_size(f, size);
    format_set_bold(f);
    format_set_font_color(f, Blue);
    return f;
}

// Column widths are in the sheet's character units; a Chinese character takes two.
constexpr double MaxColumnWidth = 60;

int textWidth(const QString &s)
{
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

// A date written by a view as text, or a date type from the driver: written as a real date.
struct CellDate
{
    lxw_datetime value{};
    bool hasTime = false;
};

std::optional<CellDate> asDate(const QVariant &v)
{
    QDateTime dt;
    bool hasTime = false;
    if (v.typeId() == QMetaType::QDate) {
        dt = QDateTime(v.toDate(), QTime(0, 0));
    } else if (v.typeId() == QMetaType::QDateTime) {
        dt = v.toDateTime();
        hasTime = true;
    } else {
        static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression dateTime(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?$"));
        const QString s = v.toString();
        if (dateOnly.match(s).hasMatch()) {
            dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        } else if (const QRegularExpressionMatch m = dateTime.match(s); m.hasMatch()) {
            dt = QDateTime(QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")),
                           QTime::fromString(m.captured(2), QStringLiteral("HH:mm:ss")));
            hasTime = true;
        }
    }
    // The sheet's dates start in 1900.
    if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999)
        return std::nullopt;
    const QTime t = dt.time();
    return CellDate{{dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(), double(t.second())},
                    hasTime};
}

QString errorText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// Writes into an already created workbook; returns an error text or empty.
QString fill(lxw_workbook *book, const Content &content)
{
    const QByteArray name = sheetName(content.sheetName).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    if (!ws)
        return QStringLiteral("cannot add the worksheet");

    lxw_format *titleFormat = rowFormat(book, "楷体", 18);
    lxw_format *timeFormat = rowFormat(book, "宋体", 12);
    lxw_format *moneyFormat = workbook_add_format(book);
    format_set_num_format(moneyFormat, "0.00");
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");

    // Widths are measured while the rows stream past and set at the end: the column list is
    // written when the workbook closes.
    QList<int> widths;
    for (const QString &h : content.headers)
        widths << textWidth(h);
    const auto measure = [&](qsizetype c, int width) {
        if (c < widths.size())
            widths[c] = std::max(widths.at(c), width);
    };

    const auto text = [&](lxw_row_t r, lxw_col_t c, const QString &s, lxw_format *f) -> lxw_error {
        const QByteArray u = s.toUtf8();
        if (u.isEmpty())
            return f ? worksheet_write_blank(ws, r, c, f) : LXW_NO_ERROR;
        return worksheet_write_string(ws, r, c, u.constData(), f);
    };

    // Rows are streamed: each row's format is set before the row is written.
    lxw_error e = worksheet_set_row(ws, 0, LXW_DEF_ROW_HEIGHT * 1.6, titleFormat);
    if (e == LXW_NO_ERROR)
        e = text(0, 0, content.title, titleFormat);
    if (e == LXW_NO_ERROR)
        e = worksheet_set_row(ws, 1, LXW_DEF_ROW_HEIGHT, timeFormat);
    if (e == LXW_NO_ERROR)
        e = text(1, 0, content.secondRow, timeFormat);
    for (qsizetype c = 0; e == LXW_NO_ERROR && c < content.headers.size(); ++c)
        e = text(2, lxw_col_t(c), content.headers.at(c), nullptr);
    if (e != LXW_NO_ERROR)
        return errorText(e);

    lxw_row_t r = 3;
    QVariantList row;
    while (content.nextRow && content.nextRow(row)) {
        for (qsizetype c = 0; c < row.size() && c < content.kinds.size(); ++c) {
            const QVariant &v = row.at(c);
            if (v.isNull())
                continue;
            switch (content.kinds.at(c)) {
            case FieldKind::Money:
                e = worksheet_write_number(ws, r, lxw_col_t(c), Money::fromDb(v).toDisplayDouble(), moneyFormat);
                measure(c, textWidth(Money::fromDb(v).toString()));
                break;
            case FieldKind::Float:
            case FieldKind::Integer:
            case FieldKind::Bool:
                e = worksheet_write_number(ws, r, lxw_col_t(c), v.toDouble(), nullptr);
                measure(c, textWidth(QString::number(v.toDouble(), 'g', 15)));
                break;
            case FieldKind::Text:
            case FieldKind::DateTime:
                if (const std::optional<CellDate> d = asDate(v)) {
                    lxw_datetime when = d->value;
                    e = worksheet_write_datetime(ws, r, lxw_col_t(c), &when, d->hasTime ? dateTimeFormat : dateFormat);
                    measure(c, d->hasTime ? 19 : 10);
                } else {
                    const QString s = v.toString();
                    e = text(r, lxw_col_t(c), s, nullptr);
                    measure(c, textWidth(s));
                }
                break;
            }
            if (e != LXW_NO_ERROR)
                return errorText(e);
        }
        if (r == LXW_ROW_MAX - 1)
            return QStringLiteral("too many rows for one worksheet");
        ++r;
        row.clear();
    }
    for (qsizetype c = 0; c < widths.size(); ++c) {
        e = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(MaxColumnWidth, widths.at(c) + 2.0), nullptr);
        if (e != LXW_NO_ERROR)
            return errorText(e);
    }
    return {};
}

} // namespace

mode_t currentUmask()
{
    // umask() can only be read by setting it: set it back at once.
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
}

QString sheetName(const QString &title)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    QString name;
    for (const QChar c : title)
        name += forbidden.contains(c) ? u'_' : c;
    name = name.trimmed();
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        name.replace(u'\'', u'_');
    if (name.isEmpty())
        return QStringLiteral("Sheet1");
    return name.left(31);
}

QString write(const QString &path, const Content &content)
{
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    if (!dir.exists())
        return QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(dir.path()));

    // A unique name beside the target, so the final rename stays on the same file system.
    QTemporaryFile temp(dir.filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!temp.open())
        return temp.errorString();
    const QString tempPath = temp.fileName();
    temp.close();

    const QByteArray tempName = QFile::encodeName(tempPath);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows are streamed to disk, however many there are
    options.tmpdir = nullptr;
    lxw_workbook *book = workbook_new_opt(tempName.constData(), &options);
    if (!book)
        return QStringLiteral("cannot create %1").arg(tempPath);

    QString error;
    try {
        error = fill(book, content);
    } catch (const DbError &e) {
        error = e.text();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    const lxw_error closed = workbook_close(book);
    if (error.isEmpty() && closed != LXW_NO_ERROR)
        error = errorText(closed);
    if (!error.isEmpty())
        return error; // the temporary file is removed with `temp`

    // The temporary file is private while it is written; the export gets the mode any new file
    // of the user's would get.
    if (::chmod(tempName.constData(), 0666 & ~currentUmask()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));

    // rename() replaces an existing file in one step: the old export stays until the new one is whole.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tempPath).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec)
        return QString::fromLocal8Bit(ec.message());
    temp.setAutoRemove(false);
    return {};
}

} // namespace query::sheet
