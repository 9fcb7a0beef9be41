#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

// What a test can learn from a PDF file without a PDF library: its page count, from the page
// objects the writer puts into the file and, where poppler's pdfinfo is installed, from it too.
namespace pdfcheck {

inline int pageObjects(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page(?![s\w]))"));
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// -1 when pdfinfo is not installed or fails.
inline int pdfinfoPages(const QString &path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return -1;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+))"), QRegularExpression::MultilineOption);
    const auto m = pages.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page count, checked against pdfinfo where it is available.
inline int pageCount(const QString &path)
{
    const int objects = pageObjects(path);
    const int info = pdfinfoPages(path);
    if (info >= 0 && info != objects)
        return -2;
    return objects;
}

} // namespace pdfcheck
