#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace KestraneTest {

namespace {
// The process that made each folder. A child forked from a test (a death
// test's child that calls exit) runs the destructors of what it inherited
// when it ends: it must not remove its parent's folders, which the parent
// still uses (a folder kept for the life of the process, the test's home).
// Never destroyed: folders held by statics and by the test framework's
// listeners outlive every static made after the framework started.
std::map<std::string, pid_t>& tempDirOwners() {
    static auto* const owners = new std::map<std::string, pid_t>;
    return *owners;
}
std::mutex& tempDirOwnersLock() {
    static auto* const lock = new std::mutex;
    return *lock;
}
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}
void removeTree(const std::string& root) {
    // FTW_PHYS: never follow links out of the folder being removed.
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
} // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrane-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern + "/";
    const std::lock_guard<std::mutex> hold(tempDirOwnersLock());
    tempDirOwners()[root] = ::getpid();
}

TempDir::~TempDir() {
    {
        const std::lock_guard<std::mutex> hold(tempDirOwnersLock());
        auto& owners = tempDirOwners();
        const auto owner = owners.find(root);
        if (owner == owners.end() || owner->second != ::getpid()) return;
        owners.erase(owner);
    }
    removeTree(root);
}

void removeOwnTempDirs() {
    std::vector<std::string> own;
    {
        const std::lock_guard<std::mutex> hold(tempDirOwnersLock());
        auto& owners = tempDirOwners();
        for (auto entry = owners.begin(); entry != owners.end();) {
            if (entry->second != ::getpid()) {
                ++entry;
                continue;
            }
            own.push_back(entry->first);
            entry = owners.erase(entry);
        }
    }
    for (const std::string& root : own) removeTree(root);
}

TempDirAs::TempDirAs(const char* variable) : name(variable) {
    if (const char* value = std::getenv(name.c_str())) {
        had = true;
        old = value;
    }
    std::string folder = path();
    folder.pop_back();
    ::setenv(name.c_str(), folder.c_str(), 1);
}

TempDirAs::~TempDirAs() {
    if (had) ::setenv(name.c_str(), old.c_str(), 1);
    else ::unsetenv(name.c_str());
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace KestraneTest
