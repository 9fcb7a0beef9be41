#include "core/PrivateFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PrivateFile::PrivateFile(QString path) : m_path(std::move(path)) {}

PrivateFile::~PrivateFile()
{
    discard();
}

QString PrivateFile::refusal(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 是一个符号链接，不能写入").arg(path);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 是一个文件夹").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 不是普通文件，不能写入").arg(path);
    return {};
}

bool PrivateFile::open()
{
    discard();
    m_error = refusal(m_path);
    if (!m_error.isEmpty())
        return false;
    const QFileInfo target(m_path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_tempPath = target.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                                        .arg(target.fileName())
                                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        m_fd = ::open(QFile::encodeName(m_tempPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_error = QStringLiteral("无法创建文件 %1：%2").arg(m_tempPath, errnoText(errno));
        m_tempPath.clear();
        return false;
    }
    // The mode given to open() passes through the umask, which can only take bits away; set it
    // plainly all the same.
    ::fchmod(m_fd, S_IRUSR | S_IWUSR);
    if (!m_file.open(m_fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        m_error = m_file.errorString();
        discard();
        return false;
    }
    return true;
}

bool PrivateFile::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("文件未打开");
        return false;
    }
    bool ok = m_file.flush();
    if (!ok)
        m_error = m_file.errorString();
    m_file.close();
    if (ok && ::fsync(m_fd) != 0) {
        m_error = errnoText(errno);
        ok = false;
    }
    ::close(m_fd);
    m_fd = -1;
    // Checked again just before the rename: a link put at the name meanwhile is not replaced.
    if (ok) {
        m_error = refusal(m_path);
        ok = m_error.isEmpty();
    }
    if (ok && ::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_error = QStringLiteral("无法写入 %1：%2").arg(m_path, errnoText(errno));
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void PrivateFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}
