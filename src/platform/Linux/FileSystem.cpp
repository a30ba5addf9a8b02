// Files and folders on a POSIX file system.
#include "platform/System.h"
#include "platform/Linux/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace TUL::System {

namespace {

// Longest folder path a listing takes, and longest joined entry path.
constexpr size_t maxListPath = 4095;
// Entry names of this length or longer are skipped by listings.
constexpr size_t fileSystemMaxEntryName = 256;
// Longest child path the recursive operations build.
constexpr size_t fileSystemMaxRecursivePath = 2047;

// The separator goes in even when folder already ends in one, so "a/" and "b" give "a//b", which
// the system reads as the same path. The length checks of the callers count on exactly one added
// character: folder size + 1 + name size.
std::string joinPath(const std::string& folder, const char* name) {
    std::string joined;
    joined.reserve(folder.size() + 1 + std::strlen(name));
    joined += folder;
    joined += '/';
    joined += name;
    return joined;
}

// Each character is read only once the one before it has matched, so a one-letter or empty name is
// not read past its end. Names such as ".x" and "..x" are ordinary entries.
bool fileSystemIsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// A plain, case-sensitive substring test, not a pattern or a suffix: ".txt" also lets "a.txt.bak"
// through. A null filter lets everything through.
bool passesFilter(const char* name, const char* filter) {
    return !filter || std::strstr(name, filter) != nullptr;
}

// The entries of a folder with their kind as the file system reports it
// without following links: a link is never a folder here.
struct RawEntry {
    std::string name;
    bool isFolder;
};

// Reads the whole folder before returning, so removeDirectory deletes entries only after the
// folder stream is closed. Entries are appended to out, which is not cleared here.
bool listRaw(const std::string& folder, std::vector<RawEntry>& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        if (fileSystemIsDotOrDotDot(entry->d_name)) continue;
        std::string joined = joinPath(folder, entry->d_name);
        struct stat st;
        // An entry that can't be examined counts as no folder, so removeDirectory tries to unlink
        // it and fails there if that is refused.
        bool isFolder = ::lstat(joined.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back({entry->d_name, isFolder});
    }
    ::closedir(dir);
    return true;
}

// lstat on "link/" would follow the link, so removeDirectory strips the slashes before it asks
// what the path is. "a//" becomes "a"; the root "/" keeps its single slash.
std::string withoutTrailingSlashes(const char* path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

} // namespace

// Links are followed: a link to a missing file counts as missing, while a folder counts as
// existing.
bool fileExists(const char* path) {
    if (!path) return false;
    struct stat st;
    return ::stat(path, &st) == 0;
}

// The test is whether the folder can be opened, so one that this process may not read gives false
// as well.
bool folderExists(const char* path) {
    if (!path || !*path || std::strlen(path) > maxListPath) return false;
    DIR* dir = ::opendir(path);
    if (!dir) return false;
    ::closedir(dir);
    return true;
}

bool existsUnreadable(const char* path) { return FileIo::existsUnreadable(path); }

// Replaces the content of out. A folder that can't be opened gives an empty list, the same as one
// with no matches. The order is whatever the file system returns, and "." and ".." are listed as
// folders, so a caller that recurses must skip them.
void listEntries(std::vector<std::string>& out, const char* folder, bool files, bool folders,
                 const char* filter) {
    out.clear();
    if (!folder) return;
    size_t length = std::strlen(folder);
    if (length < 1 || length > maxListPath) return;
    DIR* dir = ::opendir(folder);
    if (!dir) return;
    const std::string base = folder;
    while (dirent* entry = ::readdir(dir)) {
        size_t nameLength = std::strlen(entry->d_name);
        if (nameLength >= fileSystemMaxEntryName) continue;
        if (length + 1 + nameLength > maxListPath) continue;
        std::string joined = joinPath(base, entry->d_name);
        struct stat st;
        // Links are followed here, unlike in listRaw: a link to a folder is listed as a folder,
        // and a broken link as a file.
        bool isFolder = ::stat(joined.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isFolder ? !folders : !files) continue;
        if (!passesFilter(entry->d_name, filter)) continue;
        out.push_back(entry->d_name);
    }
    ::closedir(dir);
}

void listFiles(std::vector<std::string>& out, const char* folder, const char* filter) {
    listEntries(out, folder, true, false, filter);
}

void listFolders(std::vector<std::string>& out, const char* folder, const char* filter) {
    listEntries(out, folder, false, true, filter);
}

bool createDirectory(const char* path) {
    std::printf("   using opendir()\n");
    if (!path || !*path) return false;
    if (DIR* dir = ::opendir(path)) {
        ::closedir(dir);
        return true;
    }
    // Only a missing folder is worth creating; a file in its place or a refused access ends here.
    if (errno != ENOENT) return false;
    // Create each missing level in turn; a level that exists already (or
    // was made meanwhile) is fine, anything else shows in the final check.
    const std::string full = path;
    // For "a/b/c" the loop makes "a" and "a/b", and the call after it makes the full path. The
    // search starts at 1 so that the leading slash of an absolute path does not yield an empty
    // level.
    for (size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
        // A doubled slash, as in "a//b", names no new level.
        if (full[slash - 1] == '/') continue;
        std::string level = full.substr(0, slash);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(full.c_str(), 0777) != 0 && errno != EEXIST) return false;
    // EEXIST is also what mkdir reports when a plain file has the name, so only opening the path
    // proves that a folder is there.
    return folderExists(path);
}

bool removeEmptyDirectory(const char* path) {
    return path && ::rmdir(path) == 0;
}

bool deleteFile(const char* path) {
    return path && ::unlink(path) == 0;
}

// Subfolders go first, then files, then the emptied folder itself. Without recursive, the files
// directly inside are still deleted, and a subfolder that remains makes the final rmdir fail. The
// first failure stops the work, and what was already deleted stays deleted.
bool removeDirectory(const char* path, bool recursive) {
    if (!path || !*path) return false;
    // A link in place of the folder goes as a link: what it points to is
    // not ours to delete.
    const std::string folder = withoutTrailingSlashes(path);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return ::unlink(folder.c_str()) == 0;
    if (!S_ISDIR(st.st_mode)) return false;

    std::vector<RawEntry> entries;
    if (!listRaw(folder, entries)) return false;
    if (recursive) {
        for (const RawEntry& entry : entries) {
            if (!entry.isFolder) continue;
            // The joined path may be at most 2047 characters: a folder path of 2000 leaves room
            // for a name of 46.
            if (folder.size() + 1 + entry.name.size() > fileSystemMaxRecursivePath) return false;
            if (!removeDirectory(joinPath(folder, entry.name.c_str()).c_str(), true)) return false;
        }
    }
    for (const RawEntry& entry : entries) {
        if (entry.isFolder) continue;
        if (folder.size() + 1 + entry.name.size() > fileSystemMaxRecursivePath) return false;
        if (::unlink(joinPath(folder, entry.name.c_str()).c_str()) != 0) return false;
    }
    return removeEmptyDirectory(folder.c_str());
}

// The destination is not touched until the whole source has been read, so a read error half-way
// leaves the old file. While a file group is open, true means only that the copy waits in its
// temporary file for the commit.
bool copyFile(const char* destination, const char* source) {
    if (!destination || !source) return false;
    int in = FileIo::calls().open(source, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    // The callback runs before writeAtomically returns, so the source descriptor it captures is
    // still open. Returning false with errno set makes writeAtomically drop the temporary file.
    bool ok = FileIo::writeAtomically(destination, [in](int out) {
        char buffer[64 * 1024];
        for (;;) {
            ssize_t got = FileIo::calls().read(in, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (got == 0) return true;
            if (!FileIo::writeAll(out, buffer, static_cast<size_t>(got))) return false;
        }
    });
    // close may change errno, and the caller needs the reason the copy failed.
    int saved = errno;
    ::close(in);
    errno = saved;
    return ok;
}

// The filter applies to folder names as well as file names, so a subfolder that doesn't match is
// left out with everything in it. The first failure ends the copy, with the files copied so far
// left at the destination.
bool copyDirectory(const char* destination, const char* source, bool recursive, const char* filter) {
    if (!destination || !source) return false;
    if (!createDirectory(destination)) return false;
    const std::string from = source;
    const std::string to = destination;
    std::vector<std::string> names;
    if (recursive) {
        listFolders(names, source, filter);
        for (const std::string& name : names) {
            if (fileSystemIsDotOrDotDot(name.c_str())) continue;
            if (to.size() + 1 + name.size() > fileSystemMaxRecursivePath ||
                from.size() + 1 + name.size() > fileSystemMaxRecursivePath)
                return false;
            if (!copyDirectory(joinPath(to, name.c_str()).c_str(), joinPath(from, name.c_str()).c_str(),
                               true, filter))
                return false;
        }
    }
    // The list is reused: listFiles clears the folder names first.
    listFiles(names, source, filter);
    for (const std::string& name : names) {
        if (to.size() + 1 + name.size() > fileSystemMaxRecursivePath ||
            from.size() + 1 + name.size() > fileSystemMaxRecursivePath)
            return false;
        if (!copyFile(joinPath(to, name.c_str()).c_str(), joinPath(from, name.c_str()).c_str()))
            return false;
    }
    return true;
}

bool copySubfolder(const char* destinationParent, const char* sourceParent, const char* name,
                   bool recursive, const char* filter) {
    if (!destinationParent || !sourceParent || !name) return false;
    std::string to = joinPath(destinationParent, name);
    std::string from = joinPath(sourceParent, name);
    if (to.size() > fileSystemMaxRecursivePath || from.size() > fileSystemMaxRecursivePath) return false;
    return copyDirectory(to.c_str(), from.c_str(), recursive, filter);
}

// On success the caller owns data and must release it with delete[]. On failure data is null, size
// is 0 and errno gives the reason.
bool readFile(const char* path, char*& data, i32& size) {
    data = nullptr;
    size = 0;
    if (!path) {
        errno = EINVAL;
        return false;
    }
    int fd = FileIo::calls().open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat st;
    const bool examined = ::fstat(fd, &st) == 0;
    // The largest size accepted is one below the i32 maximum, so that length + 1 for the ending
    // zero still fits an i32.
    if (!examined || st.st_size < 0 ||
        static_cast<u64>(st.st_size) >= static_cast<u64>(std::numeric_limits<i32>::max())) {
        const int saved = examined ? EFBIG : errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    const size_t length = static_cast<size_t>(st.st_size);
    char* buffer = new char[length + 1];
    size_t done = 0;
    int failure = 0;
    while (done < length) {
        ssize_t got = FileIo::calls().read(fd, buffer + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = errno;
        // Zero means the file ended early, for example because it was shortened after fstat; the
        // check after the loop turns that into EIO.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    // A file that ends before its size did not read whole either.
    if (done != length && failure == 0) failure = EIO;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        delete[] buffer;
        errno = failure;
        return false;
    }
    // The ending zero lets text be used as a C string; size does not count it.
    buffer[length] = 0;
    data = buffer;
    size = static_cast<i32>(length);
    return true;
}

bool writeFile(const char* path, const void* data, i32 size) {
    // Empty content is refused, leaving an existing file as it is. This happens before
    // writeAtomically is reached, so an open group does not record it as a failure.
    if (!path || !data || size <= 0) return false;
    return FileIo::writeAtomically(path, [data, size](int fd) {
        return FileIo::writeAll(fd, data, static_cast<size_t>(size));
    });
}

// Starting a group abandons one that is still open, along with its waiting writes, and clears the
// last failure report.
void beginFileGroup() { FileIo::beginGroup(); }
bool commitFileGroup() { return FileIo::commitGroup(); }
void abandonFileGroup() { FileIo::abandonGroup(); }

void fileGroupFailure(std::string& path, std::string& reason, bool* oldFilesKept) {
    const FileIo::GroupFailure& failure = FileIo::groupFailure();
    path = failure.path;
    // A reason given through refuseFileGroup wins over the error text, since that call also
    // records EINVAL, whose system message would say less. With no failure the reason is empty.
    reason = !failure.reason.empty() ? failure.reason : failure.error != 0 ? std::strerror(failure.error) : "";
    if (oldFilesKept) *oldFilesKept = failure.oldFilesKept;
}

void failFileGroup(const char* path, int error) { FileIo::failGroup(path, error); }

// std::string can't be built from a null pointer, hence the empty text.
void refuseFileGroup(const char* path, const char* reason) { FileIo::refuseGroup(path, reason ? reason : ""); }

bool isTemporaryFileName(const char* name) { return FileIo::isTemporaryName(name); }

// Call this only while this process has no write in progress and no file group open: temporaries
// that carry its own process id are treated as leftovers and removed.
u32 removeStaleTemporaryFiles(const char* folder) {
    return folder ? static_cast<u32>(FileIo::removeStaleTemporaries(folder)) : 0u;
}

// Writes straight into the file, outside any open group: abandoning the group does not take the
// data back, and a failed write may leave part of it at the end.
bool appendFile(const char* path, const void* data, i32 size) {
    if (!path || !*path || !data || size <= 0) return false;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool written = FileIo::writeAll(fd, data, static_cast<size_t>(size));
    bool closed = ::close(fd) == 0;
    return written && closed;
}

// Whole seconds; 0 stands for a path that can't be examined.
u32 getModificationTime(const char* path) {
    if (!path) return 0;
    struct stat st;
    if (::stat(path, &st) != 0) return 0;
    return static_cast<u32>(st.st_mtime);
}

} // namespace TUL::System
