#pragma once
// Low-level helpers of the platform layer's file operations.
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace TUL::FileIo {

// The file-system calls under the file operations (reading, the atomic
// write, copying, the swap of an unpacked package). Tests replace them to
// show what a failing disk does (a read error, a refused flush, a process
// killed between two calls) and what a process run as root never meets (a
// file it may not open). Everything else calls the system directly.
struct Calls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    // Swaps two existing paths in one step; -1 with errno EINVAL, ENOSYS or
    // ENOTSUP where the file system can't.
    int (*exchange)(const char* first, const char* second);
    ssize_t (*write)(int fd, const void* data, size_t size);
};
// The calls in use: the system's own unless a test replaced them.
Calls& calls();
const Calls& systemCalls();

// Writes every byte, repeating interrupted and partial writes.
bool writeAll(int fd, const void* data, size_t size);

// Writes a file so that readers see either the old or the whole new
// content: fill() writes into a fresh temporary file in the same folder,
// which is flushed to disk and renamed over path, and the folder is flushed
// after the rename. An existing file's permissions carry over; a new file
// gets 0666 reduced by the umask. An existing file that can't be read is
// never replaced (its content could not be had back). On any failure the
// temporary file is removed, errno holds the first failure and the result
// is false; the old file stays unless the failure was the flush of the
// folder after the rename (the new content is in place, but not known to
// be on the disk).
bool writeAtomically(const char* path, const std::function<bool(int fd)>& fill);

// Files that must change together (the files of one level): while a group
// is open, writeAtomically leaves each new content in its flushed temporary
// file and remembers it; commitGroup then renames them all over their
// targets and flushes their folders. A write that fails in the group fails
// the group: commitGroup removes every temporary file, so the old files all
// stay, and returns false with the first failure (groupFailure). A rename
// that fails part-way puts back the old content of the files renamed before
// it (each old file is kept under a temporary name until all are in place).
// A path written twice in one group keeps its last content. Main thread
// only; a group is never nested.
void beginGroup();
bool commitGroup();
// Removes the group's temporary files; the old files stay.
void abandonGroup();
bool groupOpen();
// The first failure of the open or last group: the path and the errno, a
// reason of the caller's own for a refusal that is no failed system call,
// and whether the old files are all as they were (false when a file could
// not be put back, or the new ones are in place but the flush of a folder
// failed).
struct GroupFailure {
    std::string path;
    int error = 0;
    std::string reason;
    bool oldFilesKept = true;
};
const GroupFailure& groupFailure();
// Fails the open group for a path written some other way (nothing without
// a group).
void failGroup(const char* path, int error);
// Fails the open group for a part that was refused for the reason (not a
// failed system call): the group's report names it so.
void refuseGroup(const char* path, const std::string& reason);

// True when the path names something that exists but can't be opened for
// reading (errno tells why); false for a missing path and for one that
// opens.
bool existsUnreadable(const char* path);

// Whether a folder entry is one of writeAtomically's temporary files.
bool isTemporaryName(const char* name);
// Removes the temporary files that writes of killed processes left in the
// folder (never one of a running process's writes in progress); returns
// how many went.
size_t removeStaleTemporaries(const std::string& folder);

} // namespace TUL::FileIo
