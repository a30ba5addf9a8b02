#pragma once
// Temporary folders for tests: every test that touches the file system or the
// per-user folder works below one of these and never outside it.
#include <string>

namespace KestraneTest {

// Makes a fresh folder under $TMPDIR (or /tmp) and removes it with
// everything in it when destroyed. path() ends with a slash.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return root; }
    std::string file(const std::string& name) const { return root + name; }
private:
    std::string root;
};

// A TempDir that is also the value of an environment variable for as long
// as it lives (without the final slash). The previous value, or its
// absence, comes back afterwards.
class TempDirAs : public TempDir {
public:
    explicit TempDirAs(const char* variable);
    ~TempDirAs();
private:
    std::string name;
    std::string old;
    bool had = false;
};

// A TempDir that is also $HOME, so the per-user folder lands inside it.
class TempHome : public TempDirAs {
public:
    TempHome() : TempDirAs("HOME") {}
};

// Removes every folder this process made that is still there, with what is
// in it: for a child process that ends with _Exit, where no destructor runs
// (a drawn test's child, one test per process). Their TempDirs, destroyed
// after all, leave the folders alone.
void removeOwnTempDirs();

// Whole-file helpers for assertions.
std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& bytes);

} // namespace KestraneTest
