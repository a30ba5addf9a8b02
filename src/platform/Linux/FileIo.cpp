#include "platform/Linux/FileIo.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace TUL::FileIo {

namespace {

constexpr char temporaryPrefix[] = ".~kestrane-";
constexpr char temporarySuffix[] = ".tmp";

int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t systemRead(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemExchange(const char* first, const char* second) {
#if defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
#else
    (void)first;
    (void)second;
    errno = ENOSYS;
    return -1;
#endif
}

ssize_t systemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

constexpr Calls systemCallTable{systemOpen, systemRead, systemFsync, systemRename, systemExchange, systemWrite};

// The open group of writes: each target with the temporary file that holds
// its new content, in the order written.
struct Group {
    bool open = false;
    std::vector<std::pair<std::string, std::string>> pending;  // target, temporary
    GroupFailure failure;
};

Group& group() {
    static Group current;
    return current;
}

void noteGroupFailure(const char* path, int error) {
    Group& g = group();
    if (!g.open || g.failure.error != 0) return;
    g.failure.path = path ? path : "";
    g.failure.error = error != 0 ? error : EIO;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Offers temporary names next to path to `make` until it takes one (true)
// or fails for another reason than the name being taken (false, errno
// set). A name is short and fixed in form, so it fits whatever the final
// name's length, and it names the writing process, so that what a killed
// process left can be told apart.
template <typename Make>
bool takeTemporaryName(const std::string& path, std::string& tempPath, Make make) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%ld-%u%s", temporaryPrefix, static_cast<long>(::getpid()),
                      counter.fetch_add(1), temporarySuffix);
        tempPath = folder + name;
        if (make(tempPath)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Opens a new temporary file next to path; -1 (errno set) when none can be made.
int openTemporary(const std::string& path, std::string& tempPath) {
    int fd = -1;
    takeTemporaryName(path, tempPath, [&fd](const std::string& name) {
        fd = calls().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
    return fd;
}

// Flushes the folder's entries (the rename) to disk. A file system that
// can't flush a folder at all says EINVAL: there is nothing more to do.
bool fileIoSyncFolder(const std::string& path) {
    int fd = calls().open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = calls().fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// The process id in a temporary file's name; 0 when the name is not one.
long temporaryOwner(const char* name) {
    if (!name || std::strncmp(name, temporaryPrefix, sizeof temporaryPrefix - 1) != 0) return 0;
    const char* p = name + sizeof temporaryPrefix - 1;
    if (*p < '0' || *p > '9') return 0;
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    if (!end || *end != '-' || pid <= 0) return 0;
    p = end + 1;
    if (*p < '0' || *p > '9') return 0;
    while (*p >= '0' && *p <= '9') ++p;
    return std::strcmp(p, temporarySuffix) == 0 ? pid : 0;
}

} // namespace

Calls& calls() {
    static Calls current = systemCallTable;
    return current;
}

const Calls& systemCalls() { return systemCallTable; }

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = calls().write(fd, bytes, size);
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

bool existsUnreadable(const char* path) {
    if (!path) return false;
    // Non-blocking: a pipe in the file's place must not stall the test.
    const int fd = calls().open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno != ENOENT && errno != ENOTDIR;
}

namespace {

// The new content in a flushed temporary file next to path; false (errno
// set, nothing left behind) on any failure.
bool writeTemporary(const char* path, const std::function<bool(int fd)>& fill, std::string& tempPath) {
    // What can't be read can't be had back once replaced: it stays.
    if (existsUnreadable(path)) return false;
    int fd = openTemporary(path, tempPath);
    if (fd < 0) return false;

    struct stat old;
    bool ok = true;
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode)) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && fill(fd) && calls().fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        errno = saved;
    }
    return ok;
}

} // namespace

bool writeAtomically(const char* path, const std::function<bool(int fd)>& fill) {
    if (!path || !*path) {
        errno = EINVAL;
        noteGroupFailure(path, EINVAL);
        return false;
    }
    const std::string target = path;
    std::string tempPath;
    if (!writeTemporary(path, fill, tempPath)) {
        noteGroupFailure(path, errno);
        return false;
    }
    Group& g = group();
    if (g.open) {
        for (auto& entry : g.pending)
            if (entry.first == target) {
                ::unlink(entry.second.c_str());
                entry.second = tempPath;
                return true;
            }
        g.pending.emplace_back(target, tempPath);
        return true;
    }
    if (calls().rename(tempPath.c_str(), path) != 0) {
        const int saved = errno;
        ::unlink(tempPath.c_str());
        errno = saved;
        return false;
    }
    // Until the folder is on disk, a power cut can still bring the old file
    // back: that is no success.
    return fileIoSyncFolder(target);
}

void beginGroup() {
    abandonGroup();
    Group& g = group();
    g.open = true;
    g.failure = GroupFailure();
}

bool groupOpen() { return group().open; }

const GroupFailure& groupFailure() { return group().failure; }

void failGroup(const char* path, int error) { noteGroupFailure(path, error); }

void refuseGroup(const char* path, const std::string& reason) {
    Group& g = group();
    if (!g.open || g.failure.error != 0) return;
    noteGroupFailure(path, EINVAL);
    g.failure.reason = reason;
}

void abandonGroup() {
    Group& g = group();
    for (const auto& entry : g.pending) ::unlink(entry.second.c_str());
    g.pending.clear();
    g.open = false;
}

namespace {

// A second name for the file at path, a temporary one next to it; false
// (errno set) when the file system has none to give.
bool linkTemporary(const std::string& path, std::string& linkPath) {
    return takeTemporaryName(path, linkPath,
                             [&path](const std::string& name) { return ::link(path.c_str(), name.c_str()) == 0; });
}

// A target put in place by a commit, with what it held before: the old
// content under a temporary name (empty when the target is new), or none
// to be had back.
struct Placed {
    std::string target;
    std::string old;
    bool undoable = true;
};

// Puts the new content at target, keeping the old one under a temporary
// name until the whole group is in place.
bool place(const std::string& target, const std::string& temporary, std::vector<Placed>& placed) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        if (calls().rename(temporary.c_str(), target.c_str()) != 0) return false;
        placed.push_back({target, std::string(), true});
        return true;
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        // One step: the temporary name holds the old content afterwards.
        if (calls().exchange(temporary.c_str(), target.c_str()) == 0) {
            placed.push_back({target, temporary, true});
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
        // No swap on this file system: a second name keeps the old content.
        std::string old;
        const bool kept = linkTemporary(target, old);
        if (calls().rename(temporary.c_str(), target.c_str()) != 0) {
            const int saved = errno;
            if (kept) ::unlink(old.c_str());
            errno = saved;
            return false;
        }
        placed.push_back({target, kept ? old : std::string(), kept});
        return true;
    }
    // Not a file (a folder, say): the rename says why it can't be replaced.
    if (calls().rename(temporary.c_str(), target.c_str()) != 0) return false;
    placed.push_back({target, std::string(), false});
    return true;
}

} // namespace

bool commitGroup() {
    Group& g = group();
    if (!g.open) return false;
    if (g.failure.error != 0) {
        abandonGroup();
        errno = g.failure.error;
        return false;
    }
    // Every new content is on the disk already: what is left is putting
    // each in place, and a step that fails puts back what the steps before
    // it replaced, so that the old files are all there again.
    std::vector<std::pair<std::string, std::string>> pending;
    pending.swap(g.pending);
    g.open = false;
    bool ok = true;
    std::vector<Placed> placed;
    std::size_t next = 0;
    for (; next < pending.size(); ++next) {
        const auto& [target, temporary] = pending[next];
        if (place(target, temporary, placed)) continue;
        g.failure.path = target;
        g.failure.error = errno != 0 ? errno : EIO;
        ok = false;
        break;
    }
    for (; next < pending.size(); ++next) ::unlink(pending[next].second.c_str());
    std::vector<std::string> folders;
    for (const Placed& entry : placed) {
        const std::string folder = folderOf(entry.target);
        bool seen = false;
        for (const std::string& f : folders) seen = seen || f == folder;
        if (!seen) folders.push_back(folder);
    }
    if (!ok) {
        for (auto entry = placed.rbegin(); entry != placed.rend(); ++entry) {
            if (!entry->old.empty()) {
                if (calls().rename(entry->old.c_str(), entry->target.c_str()) != 0) {
                    // Left with its new content: the report must not say otherwise.
                    g.failure.oldFilesKept = false;
                    ::unlink(entry->old.c_str());
                }
            } else if (entry->undoable) {
                if (::unlink(entry->target.c_str()) != 0) g.failure.oldFilesKept = false;
            } else {
                g.failure.oldFilesKept = false;
            }
        }
    } else {
        for (const Placed& entry : placed)
            if (!entry.old.empty()) ::unlink(entry.old.c_str());
    }
    for (const std::string& folder : folders)
        if (!fileIoSyncFolder(folder + "/x") && ok) {
            g.failure.path = folder;
            g.failure.error = errno;
            // The new files are in place, only not known to be on the disk.
            g.failure.oldFilesKept = false;
            ok = false;
        }
    if (!ok) errno = g.failure.error;
    return ok;
}

bool isTemporaryName(const char* name) { return temporaryOwner(name) != 0; }

size_t removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const long self = static_cast<long>(::getpid());
    size_t removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const long owner = temporaryOwner(entry->d_name);
        if (owner == 0) continue;
        // A write of another running process may be under way. This
        // process has none at the moments it cleans up, so a file in its
        // own name was left by an earlier process that had the same id.
        if (owner != self && (::kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM)) continue;
        const std::string path = base + entry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace TUL::FileIo
