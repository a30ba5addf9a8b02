/*
 * Puts replacements in the platform layer's table of file calls, which consult one shared plan and
 * then either fail with a chosen errno or pass the call on to the system's own function.
 * Constructing a FileFaults clears the plan and installs them; destroying it restores the table
 * and clears the plan again. The setters only write into the plan, so a fault can be set or
 * changed between calls.
 */
#include "support/FileFaults.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Linux/FileIo.h"

namespace KestraneTest {
namespace {

// Zero in an error or a count means that no such fault is set, so a fresh Plan lets every call
// through.
struct Plan {
    std::map<std::string, int> openErrors;
    std::map<std::string, std::pair<int, int>> readErrors;  // error, times left
    std::map<std::string, int> readCounts;
    std::map<int, std::string> openFiles;                   // fd -> path
    int folderSyncError = 0;
    int exchangeError = 0;
    int dieBefore = 0;
    int failAt = 0;
    int failError = 0;
    int exitCode = 0;
    int renames = 0;
    long long bytesFree = -1;  // -1: no limit
};

Plan& plan() {
    static Plan current;
    return current;
}

// Counts a rename or swap; false (errno set) when it is the one to fail.
bool countRenameOrSwap() {
    Plan& p = plan();
    ++p.renames;
    // The count goes up first and the process ends before the system call: with dieBefore 2, the
    // first rename has happened and the second has not.
    if (p.dieBefore != 0 && p.renames == p.dieBefore)
        ::_exit(p.exitCode);
    // Equality makes this fail once: with failAt 2, the first and third calls go through.
    if (p.failAt != 0 && p.renames == p.failAt) {
        errno = p.failError;
        return false;
    }
    return true;
}

int faultyOpen(const char* path, int flags, mode_t mode) {
    Plan& p = plan();
    const auto found = p.openErrors.find(path);
    if (found != p.openErrors.end()) {
        errno = found->second;
        return -1;
    }
    const int fd = TUL::FileIo::systemCalls().open(path, flags, mode);
    // A read gets only the descriptor, so the path is kept here. A descriptor number opened again
    // takes its new path.
    if (fd >= 0)
        p.openFiles[fd] = path;
    return fd;
}

ssize_t faultyRead(int fd, void* buffer, size_t size) {
    Plan& p = plan();
    const auto file = p.openFiles.find(fd);
    if (file != p.openFiles.end()) {
        ++p.readCounts[file->second];
        const auto found = p.readErrors.find(file->second);
        // With times 2 the count goes 2, 1, 0, and the third read reaches the system.
        if (found != p.readErrors.end() && found->second.second > 0) {
            --found->second.second;
            errno = found->second.first;
            return -1;
        }
    }
    return TUL::FileIo::systemCalls().read(fd, buffer, size);
}

int faultyFsync(int fd) {
    struct stat st;
    // Only folders fail here; flushing an ordinary file still goes to the system.
    if (plan().folderSyncError != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = plan().folderSyncError;
        return -1;
    }
    return TUL::FileIo::systemCalls().fsync(fd);
}

int faultyRename(const char* from, const char* to) {
    if (!countRenameOrSwap()) return -1;
    return TUL::FileIo::systemCalls().rename(from, to);
}

int faultyExchange(const char* first, const char* second) {
    if (!countRenameOrSwap()) return -1;
    // The refused swap has already been counted, so a rename tried in its place is number 2, not
    // 1.
    if (plan().exchangeError != 0) {
        errno = plan().exchangeError;
        return -1;
    }
    return TUL::FileIo::systemCalls().exchange(first, second);
}

ssize_t faultyWrite(int fd, const void* data, size_t size) {
    Plan& p = plan();
    if (p.bytesFree < 0) return TUL::FileIo::systemCalls().write(fd, data, size);
    if (p.bytesFree == 0) {
        errno = ENOSPC;
        return -1;
    }
    // With 10 bytes free, a write of 16 puts at most 10; once those are used up, the next write
    // fails with ENOSPC.
    const size_t fits = static_cast<size_t>(p.bytesFree) < size ? static_cast<size_t>(p.bytesFree) : size;
    const ssize_t put = TUL::FileIo::systemCalls().write(fd, data, fits);
    if (put > 0) p.bytesFree -= put;
    return put;
}

} // namespace

FileFaults::FileFaults() {
    plan() = Plan();
    TUL::FileIo::calls() = TUL::FileIo::Calls{faultyOpen, faultyRead, faultyFsync, faultyRename, faultyExchange, faultyWrite};
}

FileFaults::~FileFaults() {
    TUL::FileIo::calls() = TUL::FileIo::systemCalls();
    plan() = Plan();
}

void FileFaults::failOpen(const std::string& path, int error) { plan().openErrors[path] = error; }

void FileFaults::failRead(const std::string& path, int error, int times) {
    plan().readErrors[path] = {error, times};
}

void FileFaults::failFolderSync(int error) { plan().folderSyncError = error; }

void FileFaults::failExchange(int error) { plan().exchangeError = error; }

void FileFaults::dieBeforeRenameOrSwap(int n, int exitCode) {
    plan().dieBefore = n;
    plan().exitCode = exitCode;
}

void FileFaults::failRenameOrSwap(int n, int error) {
    plan().failAt = n;
    plan().failError = error;
}

void FileFaults::diskFullAfter(long long bytes) { plan().bytesFree = bytes; }

int FileFaults::renamesAndSwaps() const { return plan().renames; }

int FileFaults::reads(const std::string& path) const {
    const auto found = plan().readCounts.find(path);
    return found == plan().readCounts.end() ? 0 : found->second;
}

void dropOutput() {
    // Opened directly, not through the table, so no planned fault applies.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet < 0) return;
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::close(quiet);
}

bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace KestraneTest
