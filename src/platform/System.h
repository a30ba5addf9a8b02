#pragma once
// The platform layer: files and folders, zip archives, the game's folders,
// names, clock, machine and version information. Everything the engine
// needs of the operating system goes through these free functions.
//
// File operations report failure through their result only; they never log,
// except extractZip (see there).
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL::System {

// ---------------------------------------------------------------------------
// Files and folders. Paths are byte strings as the operating system takes
// them; folder paths handed around the engine end with a slash.

// True when the path can be examined (file or folder); false for null.
bool fileExists(const char* path);
// True when the path opens as a folder; false for null, empty or paths
// longer than 4095 bytes.
bool folderExists(const char* path);
// True when something exists at the path that can't be opened for reading
// (errno tells why); false for a missing path and one that opens.
bool existsUnreadable(const char* path);

// Empties out, then appends the names (not paths) of the folder's entries in
// the order the directory yields them. An entry is a folder when its joined
// path (links followed) is one. "." and ".." count as folders. A non-null
// filter keeps only names containing it.
void listEntries(std::vector<std::string>& out, const char* folder, bool files, bool folders,
                 const char* filter = nullptr);
void listFiles(std::vector<std::string>& out, const char* folder, const char* filter = nullptr);
void listFolders(std::vector<std::string>& out, const char* folder, const char* filter = nullptr);

// Creates the folder and every missing parent. True when the whole chain
// exists afterwards; false below a plain file.
bool createDirectory(const char* path);
// Removes the folder's files (and, when recursive, its sub-folders first),
// then the folder itself. Symbolic links are removed as links; their
// targets are never touched.
bool removeDirectory(const char* path, bool recursive);
bool removeEmptyDirectory(const char* path);
bool deleteFile(const char* path);

// Makes destination a byte-for-byte copy of source (written atomically).
bool copyFile(const char* destination, const char* source);
// Creates destination and copies source's files (and, when recursive, its
// sub-folders) whose names contain filter (null: all).
bool copyDirectory(const char* destination, const char* source, bool recursive,
                   const char* filter = nullptr);
// copyDirectory of sourceParent/name into destinationParent/name.
bool copySubfolder(const char* destinationParent, const char* sourceParent, const char* name,
                   bool recursive, const char* filter = nullptr);

// Reads the whole file into a new[] buffer of size + 1 bytes, the last one
// 0. The caller delete[]s it. On failure data is null, size 0, and errno
// tells why: ENOENT (or ENOTDIR) for a missing file, anything else for a
// file that is there but could not be read whole.
bool readFile(const char* path, char*& data, i32& size);
// Replaces the file with the bytes, atomically: a temporary file in the same
// folder is written, flushed to disk and renamed over the old one, so a
// failure leaves the old content. False for size <= 0 or null data (nothing
// is created then), for an existing file that can't be read (it is never
// replaced) and for every failed step, the flush of the folder after the
// rename included.
bool writeFile(const char* path, const void* data, i32 size);
// Files that change together (the files of one level): between
// beginFileGroup and commitFileGroup every writeFile leaves its new content
// in a flushed temporary file; the commit renames them all over the old
// files. A write that fails fails the group: the commit then removes every
// temporary file, keeps every old file and returns false. abandonFileGroup
// removes the temporary files of an open group. A group is never nested.
void beginFileGroup();
bool commitFileGroup();
void abandonFileGroup();
// The first failure of the open or last group: the path and the system's
// reason (or the refusal's own); an empty path when none failed. Whether
// the old files are all as they were, when asked.
void fileGroupFailure(std::string& path, std::string& reason, bool* oldFilesKept = nullptr);
// Fails the open group for a file that was not written for another reason.
void failFileGroup(const char* path, int error);
// Fails the open group for a part refused for the reason given (no failed
// system call): the group's failure names it so.
void refuseFileGroup(const char* path, const char* reason);
// Whether a file name is that of writeFile's temporary files.
bool isTemporaryFileName(const char* name);
// Removes from the folder the temporary files of writes that a killed
// process left (never those of a running process); returns how many.
u32 removeStaleTemporaryFiles(const char* folder);
// Appends the bytes to the file, creating it when missing.
bool appendFile(const char* path, const void* data, i32 size);
// Last modification in seconds since 1970; 0 when the path can't be examined.
u32 getModificationTime(const char* path);

// Packs a folder's content (path ending with a slash, or any folder) or a
// single file into the archive, replacing an existing archive. Entries of a
// folder come before the entries inside it; sub-folders before the files
// of their parent; an empty folder gives a valid archive without entries.
// False when the archive can't be created or written (an older archive of
// that name then stays as it was).
bool zipFolder(const char* archivePath, const char* folderPath);
// Unpacks the archive into destination/<archive name without extension>/,
// replacing an older copy only when the whole archive unpacked: the new
// copy is unpacked beside the old one and the two are swapped in one step
// (where the file system can't, the old copy is renamed aside first, and a
// process killed between the two renames leaves it for
// finishInterruptedUnpacks to bring back). Entries with
// absolute names, "..", backslashes or other unsafe names fail the unpack,
// as do archives of more than 4096 entries or 64 MiB unpacked; nothing is
// ever written outside the target, and a failed unpack leaves nothing behind.
// Unlike the other file operations it logs the reason of a refusal (which
// entry, which limit): archives come from other players, and the caller's
// false alone would not say what was wrong with one.
bool extractZip(const char* archivePath, const char* destinationFolder);
// Start-up of a folder that extractZip unpacks into: what unpacks of a
// killed process left there goes (a half unpacked copy, an old copy that
// was replaced), and an old copy that was renamed aside without its
// replacement arriving takes its place again. Each step is logged; returns
// how many leftovers were handled.
u32 finishInterruptedUnpacks(const char* destinationFolder);

// ---------------------------------------------------------------------------
// Folders and names. Folder values end with a slash.

FixedSymbol getDataFolder();        // "./data/"
FixedSymbol getGameDataFolder();    // "./data/<game name>/"; empty before setGameName
FixedSymbol getGlobalDataFolder();  // "./data//global/"
// $HOME/.wings-of-kestrane/ (the user database's home when HOME is unset or
// empty). Built on first request and after setGameName; not created here.
FixedSymbol getUserFolder();
FixedSymbol getConfigurationFolder();  // the user folder
FixedSymbol getPackagesFolder();       // user folder + "packages/"
FixedSymbol getSyncFolder();           // user folder + "sync/"
FixedSymbol getTempFolder();           // "/var/tmp/"

void setGameName(const char* name, const char* title);
FixedSymbol getGameName();
FixedSymbol getGameTitle();
// The login name of the effective user, from the user database.
std::string getUserName();
// The store's persona name while the store client runs, else the login name.
std::string getPlayerName();
// The store client installs its persona-name query here while it runs, and
// clears it (nullptr) when it stops.
void setPersonaNameSource(std::string (*source)());

// ---------------------------------------------------------------------------
// Version information from "<game data folder>versionInfo.xml", read lazily;
// a value still empty is read again at its next request.

FixedSymbol getVersionNumber();
FixedSymbol getBuildNumber();
FixedSymbol getCompatibleVersion();
void readVersionInfo();

// ---------------------------------------------------------------------------
// Clock and time.

// Seconds since static initialisation, from a steady clock in full f64.
f64 getTime();
// Local date and time as "%Y-%b-%d-%H%M%S".
std::string getTimeStamp();
// Local time as "%H:%M:%S".
std::string getClockTime();
void sleep(f64 milliseconds);

// ---------------------------------------------------------------------------
// Machine.

// "<system> <release>:<machine>", or "Error in uname: <code>".
std::string getOsInfo();
// The leading decimal number of the kernel release (5.15 for
// "5.15.0-91-generic"); -1 when the query fails.
f32 getOsVersion();
// The same number taken from a given release text.
f32 parseOsVersion(const char* release);

// What the window's GL context reports; set by the render context once it
// has a context, read by getGraphicsCard and printSystemInfo.
struct GraphicsInfo {
    std::string renderer, vendor, versionText, extensions;
    TUL::f32 version = 0;
    bool instancedArrays = false, gpuShader4 = false;
};
void setGraphicsInfo(const GraphicsInfo& info);
const GraphicsInfo& graphicsInfo();

// "<renderer>, <vendor>".
std::string getGraphicsCard();
// The start-up block of system information, to the log and standard output.
void printSystemInfo();
// Ends the process at once with exit code 0.
[[noreturn]] void quit();

// ---------------------------------------------------------------------------
// A clipboard local to this process (the editor copies nodes and text).

bool setClipboardText(const char* text);
std::string getClipboardText();

// Start-up hooks of the engine; nothing to do on this platform.
void preInit();
void postInit();

} // namespace TUL::System
