#pragma once

#include <QFile>
#include <QString>

// A file that holds the shop's data (a backup, a dump): created 0600 whatever the umask, written
// beside its final name under a fresh temporary name (O_CREAT | O_EXCL | O_NOFOLLOW) and renamed
// over it only when complete. A symbolic link at the final name is refused, never followed, and
// so is one in place of the temporary file.
//
//     PrivateFile out(path);
//     if (!out.open()) ... out.errorString();
//     out.file().write(...); out.file().seek(0); ...
//     if (!out.commit()) ... out.errorString();   // unfinished: the temporary file is removed
class PrivateFile final
{
public:
    explicit PrivateFile(QString path);
    ~PrivateFile();
    PrivateFile(const PrivateFile &) = delete;
    PrivateFile &operator=(const PrivateFile &) = delete;

    bool open();
    QFile &file() { return m_file; }
    // Flushes, syncs and renames the file over path (an existing regular file is replaced).
    bool commit();
    const QString &errorString() const { return m_error; }
    const QString &path() const { return m_path; }

    // Why path cannot be an output file (a symbolic link, a folder), or empty when it can.
    static QString refusal(const QString &path);

private:
    void discard();

    QString m_path;
    QString m_tempPath;
    QFile m_file;
    int m_fd = -1;
    QString m_error;
};
