#include "reports/query/SheetExport.h"

#include "core/Db.h"
#include "core/Money.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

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

QString errorText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// Writes into an already created workbook; returns an error text or empty.
QString fill(lxw_workbook *book, const Content &content)
{
    const QByteArray sheetName = content.sheetName.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, sheetName.constData());
    if (!ws)
        return QStringLiteral("cannot add the worksheet");

    lxw_format *titleFormat = rowFormat(book, "楷体", 18);
    lxw_format *timeFormat = rowFormat(book, "宋体", 12);
    lxw_format *moneyFormat = workbook_add_format(book);
    format_set_num_format(moneyFormat, "0.00");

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
                break;
            case FieldKind::Float:
            case FieldKind::Integer:
            case FieldKind::Bool:
                e = worksheet_write_number(ws, r, lxw_col_t(c), v.toDouble(), nullptr);
                break;
            case FieldKind::Text:
            case FieldKind::DateTime:
                e = text(r, lxw_col_t(c), v.toString(), nullptr);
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
    return {};
}

} // namespace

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

    // rename() replaces an existing file in one step: the old export stays until the new one is whole.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tempPath).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec)
        return QString::fromLocal8Bit(ec.message());
    temp.setAutoRemove(false);
    return {};
}

} // namespace query::sheet
