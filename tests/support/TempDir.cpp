#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace KestraneTest {

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}
} // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrane-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern + "/";
}

TempDir::~TempDir() {
    // FTW_PHYS: never follow links out of the folder being removed.
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TempHome::TempHome() {
    if (const char* h = std::getenv("HOME")) {
        hadHome = true;
        oldHome = h;
    }
    std::string home = path();
    home.pop_back();
    ::setenv("HOME", home.c_str(), 1);
}

TempHome::~TempHome() {
    if (hadHome) ::setenv("HOME", oldHome.c_str(), 1);
    else ::unsetenv("HOME");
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
