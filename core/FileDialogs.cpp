#include "core/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace fileDialogs {

QIcon NameOnlyIconProvider::icon(IconType type) const
{
    QStyle *style = QApplication::style();
    switch (type) {
    case Folder:
        return style->standardIcon(QStyle::SP_DirIcon);
    case Drive:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case Computer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case Trashcan:
        return style->standardIcon(QStyle::SP_TrashIcon);
    case Network:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case Desktop:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    case File:
        break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return icon(Folder);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    return themed.isNull() ? icon(File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QStringLiteral("文件夹");
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
}

namespace {

// Qt's own dialog (the desktop's would guess types from contents) with the name-only provider.
QFileDialog *nameOnlyDialog(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    auto *dialog = new QFileDialog(parent, caption, folder, filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    auto *provider = new NameOnlyIconProvider;
    dialog->setIconProvider(provider);
    QObject::connect(dialog, &QObject::destroyed, [provider] { delete provider; });
    return dialog;
}

QString runForPath(QFileDialog *dialog)
{
    QString path;
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        path = dialog->selectedFiles().constFirst();
    delete dialog;
    return path;
}

} // namespace

QFileDialog *saveDialog(QWidget *parent, const QString &caption, const QString &suggestedPath,
                        const QString &filter)
{
    QFileDialog *dialog = nameOnlyDialog(parent, caption, suggestedPath, filter);
    dialog->setObjectName(QStringLiteral("dlgSaveFile"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!suggestedPath.isEmpty())
        dialog->selectFile(QFileInfo(suggestedPath).fileName());
    return dialog;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    QFileDialog *dialog = nameOnlyDialog(parent, caption, folder, filter);
    dialog->setObjectName(QStringLiteral("dlgOpenFile"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return runForPath(dialog);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                        const QString &filter)
{
    return runForPath(saveDialog(parent, caption, suggestedPath, filter));
}

} // namespace fileDialogs
