// Preloaded (LD_PRELOAD) into a till process by tst_reliability: every fsync or fdatasync of a
// write-ahead log (a file whose name ends in "-wal") that succeeds is reported on standard output
// as the line "SYNC <file>", written before the call returns. The till prints "SAVED <number>"
// after its save returned, so each SAVED line must follow a SYNC line of its own. Loaded, the probe
// first prints "PROBE".
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

void report(int fd)
{
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 4)
        return;
    path[n] = '\0';
    if (std::strcmp(path + n - 4, "-wal") != 0)
        return;
    char line[PATH_MAX + 8];
    const int len = std::snprintf(line, sizeof line, "SYNC %s\n", path);
    if (len > 0)
        (void)!::write(STDOUT_FILENO, line, std::size_t(len));
}

__attribute__((constructor)) void announce()
{
    static const char line[] = "PROBE\n";
    (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
}

using SyncCall = int (*)(int);

SyncCall next(const char *name)
{
    return reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = next("fdatasync");
    const int rc = real(fd);
    if (rc == 0)
        report(fd);
    return rc;
}

extern "C" int fsync(int fd)
{
    static const SyncCall real = next("fsync");
    const int rc = real(fd);
    if (rc == 0)
        report(fd);
    return rc;
}
