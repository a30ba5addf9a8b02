#include "platform/Linux/FileIo.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace TUL::FileIo {

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens a new temporary file next to path. The name is short and fixed in
// form, so it fits whatever the final name's length.
int openTemporary(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/.~kestrane-%ld-%u.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        tempPath = folder + name;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void syncFolder(const std::string& path) {
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool writeAtomically(const char* path, const std::function<bool(int fd)>& fill) {
    if (!path || !*path) {
        errno = EINVAL;
        return false;
    }
    const std::string target = path;
    std::string tempPath;
    int fd = openTemporary(target, tempPath);
    if (fd < 0) return false;

    struct stat old;
    bool ok = true;
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode)) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && fill(fd) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(tempPath.c_str(), path) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        errno = saved;
        return false;
    }
    syncFolder(target);
    return true;
}

} // namespace TUL::FileIo
