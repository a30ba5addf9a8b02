#pragma once
// Faults of the file system for tests, through the seam over the file
// calls of the platform layer (FileIo::calls): a file that can't be opened
// (what mode 000 gives a user who isn't root, also shown to root), reads
// that fail, a folder flush that fails, a file system that can't swap two
// folders in one step, a full disk, and a process killed before a given
// rename. Only
// one FileFaults lives at a time; its destructor puts the system's calls
// back.
#include <string>

namespace KestraneTest {

class FileFaults {
public:
    FileFaults();
    ~FileFaults();
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // Every open of exactly this path fails with the error.
    void failOpen(const std::string& path, int error);
    // The next `times` reads of this path fail with the error.
    void failRead(const std::string& path, int error, int times = 1);
    // Every flush of an opened folder fails with the error.
    void failFolderSync(int error);
    // Every one-step swap of two paths fails with the error.
    void failExchange(int error);
    // The process ends at once (_exit with the code, as a kill leaves it:
    // nothing after runs) before its n-th rename or swap (counted from 1).
    void dieBeforeRenameOrSwap(int n, int exitCode);
    // A disk with this many bytes free: writes succeed until they are used
    // up, then write what still fits and fail with ENOSPC.
    void diskFullAfter(long long bytes);
    // The n-th rename or swap (counted from 1) fails with the error, once.
    void failRenameOrSwap(int n, int error);
    // Renames and swaps made (or tried) so far.
    int renamesAndSwaps() const;
    // Reads of a path made so far (failed ones included).
    int reads(const std::string& path) const;
};

// Sends this process's standard output and error to /dev/null: for a child
// that dieBeforeRenameOrSwap ends, whose output would bury the test's
// report. The test framework's capture would leave its file behind, as the
// killed child never reads it back.
void dropOutput();

// Whether the tests run as root, for whom file modes don't stop reading.
bool runningAsRoot();

} // namespace KestraneTest
