#pragma once

#include <QAbstractFileIconProvider>
#include <QString>

class QFileDialog;
class QWidget;

// The program's file dialogs tell file types from names only and never open a file to look at its
// contents. Opening and closing any descriptor of the SQLite database (or its -wal and -shm files)
// would drop every POSIX lock the process holds on it, and another program could then delete the
// live WAL: committed sales would be lost.
namespace fileDialogs {

// Icons and type names from the file name alone (extension and folder or not).
class NameOnlyIconProvider final : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

// A save dialog (Qt's own, not the desktop's, so that the rule above holds) for the given file
// filter; the caller runs exec() and reads selectedFiles(). Deleted with its parent.
QFileDialog *saveDialog(QWidget *parent, const QString &caption, const QString &suggestedPath,
                        const QString &filter);

// Runs saveDialog and returns the chosen path, or an empty text when cancelled.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                        const QString &filter);

// An open dialog for one existing file, under the same rule; returns its path, or an empty text
// when cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);

} // namespace fileDialogs
