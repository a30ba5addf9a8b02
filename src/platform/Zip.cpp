// Packing a folder into a zip archive and unpacking one, through libzip.
//
// Archives come from outside (workshop downloads), so unpacking treats every
// entry name as hostile until checked: nothing is ever written outside the
// target folder, and a failed unpack leaves an older unpacked copy as it was.
#include "platform/System.h"
#include "platform/Logger.h"
#include "platform/Linux/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace TUL::System {

namespace {

// Longest child path the recursive operations build.
constexpr size_t zipMaxRecursivePath = 2047;

// What one archive may unpack to. Workshop packages come from other
// players: a level package is a few levels, templates and images, far below
// these, while a small archive that expands a thousandfold is refused
// before it fills the disk.
constexpr zip_uint64_t maxUnpackedBytes = 64ull * 1024 * 1024;
constexpr zip_int64_t maxEntries = 4096;

// An archive with no entries: only the end-of-central-directory record.
// libzip deletes an archive that it closes empty, so this one is written
// directly.
constexpr unsigned char emptyArchive[22] = {'P', 'K', 5, 6};

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool zipIsDotOrDotDot(const std::string& name) {
    return name == "." || name == "..";
}

// Adds the content of a folder: each sub-folder (an entry of its own, then
// what it holds) before the plain files. A single entry that can't be added
// (a name already present) is skipped; a path too long fails the packing.
bool addFolder(zip_t* archive, const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    listFolders(names, folder.c_str());
    for (const std::string& name : names) {
        if (zipIsDotOrDotDot(name)) continue;
        const std::string path = folder + name + "/";
        if (path.size() > zipMaxRecursivePath) return false;
        const std::string entry = prefix + name + "/";
        zip_dir_add(archive, entry.c_str(), ZIP_FL_ENC_GUESS);
        if (!addFolder(archive, path, entry)) return false;
    }
    listFiles(names, folder.c_str());
    for (const std::string& name : names) {
        const std::string path = folder + name;
        if (path.size() > zipMaxRecursivePath) return false;
        zip_source_t* source = zip_source_file(archive, path.c_str(), 0, 0);
        if (!source) continue;
        if (zip_file_add(archive, (prefix + name).c_str(), source, ZIP_FL_ENC_GUESS) < 0) zip_source_free(source);
    }
    return true;
}

// An entry name is safe when it is relative and every part of it is a plain
// name: no empty parts, no "." or "..", no backslashes (which other systems
// take for separators). A folder entry ends with one slash.
bool isSafeEntryName(const char* name) {
    if (!name || !*name || name[0] == '/') return false;
    if (std::strchr(name, '\\')) return false;
    std::string path = name;
    if (path.back() == '/') path.pop_back();
    if (path.empty()) return false;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || zipIsDotOrDotDot(part)) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// Streams one entry into a new file, flushed to disk.
bool unpackEntry(zip_t* archive, zip_uint64_t index, const std::string& path, zip_uint64_t& budget) {
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        zip_fclose(entry);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        // The sizes were checked against the directory; an entry whose data
        // runs past what it declared still stops at the budget.
        if (static_cast<zip_uint64_t>(got) > budget) {
            ok = false;
            break;
        }
        budget -= static_cast<zip_uint64_t>(got);
        if (!FileIo::writeAll(fd, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = zip_fclose(entry) == 0 && ok;
    return ok;
}

// Folders of an unpack in progress, beside the target: the new copy while
// it unpacks, and the old copy renamed aside where the two can't be
// swapped in one step (named after the target, so that a start-up after a
// kill knows which package it was).
constexpr char unpackPrefix[] = ".kestrane-unpack-";
constexpr char asidePrefix[] = ".kestrane-old-";
// Longest name of a folder entry.
constexpr size_t zipMaxEntryName = 255;

// Puts the complete new copy (fresh) in the target's place. The target is
// never missing on the way: an old folder is swapped with the new one in
// one step, and only then deleted. Where the file system can't swap, the
// old folder goes aside under a name that tells whose it was, the new one
// comes in, and then the old one goes; a process killed in between leaves
// the old copy aside for finishInterruptedUnpacks to bring back.
bool swapIn(const std::string& fresh, const std::string& target, const std::string& destination,
            const std::string& name, const char* archivePath) {
    struct stat old;
    if (::lstat(target.c_str(), &old) != 0) return FileIo::calls().rename(fresh.c_str(), target.c_str()) == 0;
    if (S_ISLNK(old.st_mode)) {
        // A link in the target's place goes; what it points to stays as it is.
        return ::unlink(target.c_str()) == 0 && FileIo::calls().rename(fresh.c_str(), target.c_str()) == 0;
    }
    if (!S_ISDIR(old.st_mode)) {
        TUL_LOG_ERROR("can't unpack '%s': '%s' is not a folder", archivePath, target.c_str());
        return false;
    }
    if (FileIo::calls().exchange(fresh.c_str(), target.c_str()) == 0) {
        // The old copy is now where the new one was unpacked.
        if (!removeDirectory(fresh.c_str(), true))
            TUL_LOG_ERROR("could not remove the old copy of '%s' (now '%s')", target.c_str(), fresh.c_str());
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;

    if (sizeof asidePrefix - 1 + name.size() > zipMaxEntryName) {
        TUL_LOG_ERROR("can't unpack '%s': the name '%s' is too long to set the old copy aside", archivePath,
                      name.c_str());
        return false;
    }
    const std::string aside = destination + "/" + asidePrefix + name;
    // An old copy left aside by an earlier unpack of this name is older
    // than the target that took its place.
    struct stat earlier;
    if (::lstat(aside.c_str(), &earlier) == 0 && !removeDirectory(aside.c_str(), true)) return false;
    if (FileIo::calls().rename(target.c_str(), aside.c_str()) != 0) return false;
    if (FileIo::calls().rename(fresh.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        FileIo::calls().rename(aside.c_str(), target.c_str());
        errno = saved;
        return false;
    }
    if (!removeDirectory(aside.c_str(), true))
        TUL_LOG_ERROR("could not remove the old copy of '%s' (now '%s')", target.c_str(), aside.c_str());
    return true;
}

std::string zipParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Unpacks every entry below folder (a fresh, empty folder). With a top
// folder, only entries inside it are taken, relative to it.
bool unpackAll(zip_t* archive, zip_int64_t count, const std::string& folder, const std::string& topFolder,
               const char* archivePath) {
    zip_uint64_t budget = maxUnpackedBytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        std::string name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!topFolder.empty()) {
            if (name.compare(0, topFolder.size(), topFolder) != 0) {
                TUL_LOG_ERROR("archive '%s': entry '%s' lies outside its top folder '%s'", archivePath,
                              name.c_str(), topFolder.c_str());
                return false;
            }
            name.erase(0, topFolder.size());
            if (name.empty()) continue;
        }
        const std::string path = folder + name;
        if (path.size() > zipMaxRecursivePath) {
            TUL_LOG_ERROR("archive '%s': path too long for entry '%s'", archivePath, name.c_str());
            return false;
        }
        if (name.back() == '/') {
            if (!createDirectory(path.c_str())) return false;
            continue;
        }
        const std::string parent = zipParentOf(path);
        if (!parent.empty() && !createDirectory(parent.c_str())) return false;
        if (!unpackEntry(archive, index, path, budget)) {
            TUL_LOG_ERROR("archive '%s': can't unpack entry '%s'", archivePath, name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

bool zipFolder(const char* archivePath, const char* folderPath) {
    if (!archivePath || !folderPath) return false;
    int error = 0;
    zip_t* archive = zip_open(archivePath, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;

    bool ok = true;
    if (folderExists(folderPath)) {
        std::string folder = folderPath;
        if (folder.back() != '/') folder += '/';
        ok = addFolder(archive, folder, std::string());
    } else {
        // A single file is the whole content: without it there is nothing to pack.
        zip_source_t* source = zip_source_file(archive, folderPath, 0, 0);
        ok = source && zip_file_add(archive, baseNameOf(folderPath).c_str(), source, ZIP_FL_ENC_GUESS) >= 0;
        if (source && !ok) zip_source_free(source);
    }
    if (!ok) {
        zip_discard(archive);
        return false;
    }
    if (zip_get_num_entries(archive, 0) == 0) {
        // An empty folder packs into a valid empty archive that replaces an
        // older one, like any other content.
        zip_discard(archive);
        return writeFile(archivePath, emptyArchive, static_cast<i32>(sizeof emptyArchive));
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

bool extractZip(const char* archivePath, const char* destinationFolder) {
    if (!archivePath || !destinationFolder || !*destinationFolder) return false;

    // The target folder is named after the archive, without its extension.
    std::string name = baseNameOf(archivePath);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    if (name.empty() || zipIsDotOrDotDot(name)) {
        TUL_LOG_ERROR("archive '%s' has no usable name to unpack into", archivePath);
        return false;
    }

    int error = 0;
    zip_t* archive = zip_open(archivePath, ZIP_RDONLY, &error);
    if (!archive) return false;

    // Check every name and the sizes before anything is written.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > maxEntries) {
        TUL_LOG_ERROR("archive '%s' has %lld entries, more than %lld: nothing unpacked", archivePath,
                      static_cast<long long>(count), static_cast<long long>(maxEntries));
        zip_discard(archive);
        return false;
    }
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!isSafeEntryName(entry)) {
            TUL_LOG_ERROR("archive '%s': unsafe entry name '%s', nothing unpacked", archivePath,
                          entry ? entry : "(unreadable)");
            zip_discard(archive);
            return false;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool sized = zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0 &&
                           (stat.valid & ZIP_STAT_SIZE);
        if (!sized || stat.size > maxUnpackedBytes - total) {
            TUL_LOG_ERROR("archive '%s' unpacks to more than %llu bytes: nothing unpacked", archivePath,
                          static_cast<unsigned long long>(maxUnpackedBytes));
            zip_discard(archive);
            return false;
        }
        total += stat.size;
    }
    // An archive may carry its own top folder, named like the archive.
    std::string topFolder;
    if (count > 0 && name + "/" == zip_get_name(archive, 0, ZIP_FL_ENC_GUESS)) topFolder = name + "/";

    std::string destination = destinationFolder;
    while (destination.size() > 1 && destination.back() == '/') destination.pop_back();
    if (!createDirectory(destination.c_str())) {
        zip_discard(archive);
        return false;
    }
    const std::string target = destination + "/" + name;

    // Unpack into a fresh sibling folder and swap it in only when complete.
    std::string fresh = destination + "/" + unpackPrefix + "XXXXXX";
    if (!::mkdtemp(fresh.data())) {
        zip_discard(archive);
        return false;
    }
    bool ok = unpackAll(archive, count, fresh + "/", topFolder, archivePath);
    zip_discard(archive);
    if (!ok) {
        removeDirectory(fresh.c_str(), true);
        return false;
    }

    if (swapIn(fresh, target, destination, name, archivePath)) return true;
    removeDirectory(fresh.c_str(), true);
    return false;
}

u32 finishInterruptedUnpacks(const char* destinationFolder) {
    if (!destinationFolder || !*destinationFolder) return 0;
    std::string destination = destinationFolder;
    while (destination.size() > 1 && destination.back() == '/') destination.pop_back();
    std::vector<std::string> names;
    listFolders(names, destination.c_str(), ".kestrane-");
    u32 handled = 0;
    for (const std::string& entry : names) {
        const std::string path = destination + "/" + entry;
        if (entry.compare(0, sizeof unpackPrefix - 1, unpackPrefix) == 0) {
            // Half unpacked, or the old copy that a swap brought out.
            if (removeDirectory(path.c_str(), true))
                TUL_LOG("removed '%s', left by an unpack that did not finish", path.c_str());
            else
                TUL_LOG_ERROR("could not remove '%s', left by an unpack that did not finish", path.c_str());
            ++handled;
            continue;
        }
        if (entry.compare(0, sizeof asidePrefix - 1, asidePrefix) != 0) continue;
        const std::string name = entry.substr(sizeof asidePrefix - 1);
        const std::string original = destination + "/" + name;
        struct stat st;
        if (!name.empty() && !zipIsDotOrDotDot(name) && ::lstat(original.c_str(), &st) != 0 && errno == ENOENT) {
            // The process died between moving the old copy aside and
            // bringing the new one in: the old copy is still the package.
            if (FileIo::calls().rename(path.c_str(), original.c_str()) == 0)
                TUL_LOG("brought '%s' back: the copy that was to replace it never arrived", original.c_str());
            else
                TUL_LOG_ERROR("could not bring '%s' back from '%s'", original.c_str(), path.c_str());
        } else if (removeDirectory(path.c_str(), true)) {
            TUL_LOG("removed '%s', an old copy that was replaced", path.c_str());
        } else {
            TUL_LOG_ERROR("could not remove '%s', an old copy that was replaced", path.c_str());
        }
        ++handled;
    }
    return handled;
}

} // namespace TUL::System
