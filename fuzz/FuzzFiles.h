#pragma once
// What the fuzz targets share: the loaders read files, so each input is
// written to a file below one temporary folder of the run, which goes when
// the run ends; the engine's log is silenced (libFuzzer's own output and
// the sanitizers' reports still show); and a round trip that does not hold
// is reported and ends the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include "platform/Linux/FileIo.h"

namespace KestraneFuzz {

// Where the targets' own reports go: the standard error libFuzzer writes to.
inline FILE*& reportStream() {
    static FILE* stream = stderr;
    return stream;
}

// The engine echoes every log line to standard output or standard error:
// at hundreds of inputs a second that drowns the fuzzer's output and slows
// the run. The C streams are pointed at /dev/null; libFuzzer keeps the
// stream it took at start-up and the sanitizers write to the descriptor.
inline void silenceEngine() {
    static const bool silenced = [] {
        reportStream() = stderr;
        if (FILE* nowhere = std::fopen("/dev/null", "w")) {
            stdout = nowhere;
            stderr = nowhere;
        }
        return true;
    }();
    (void)silenced;
}

// Ends the run on a round trip that did not hold, with what differed.
[[noreturn]] inline void fail(const char* what, const std::string& first, const std::string& second) {
    std::fprintf(reportStream(),
                 "\n=== round trip broken: %s\n--- first (%zu bytes):\n%s\n--- second (%zu bytes):\n%s\n", what,
                 first.size(), first.c_str(), second.size(), second.c_str());
    std::fflush(reportStream());
    std::abort();
}

inline void expectSame(const char* what, const std::string& first, const std::string& second) {
    if (first != second) fail(what, first, second);
}

namespace detail {
inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
inline std::string& runFolderPath() {
    static std::string folder;
    return folder;
}
inline void removeRunFolder() {
    if (!runFolderPath().empty()) ::nftw(runFolderPath().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
} // namespace detail

// A folder made once per run, below $TMPDIR (or /tmp), removed with all it
// holds when the run ends normally (scripts/fuzz removes what a crash left).
inline const std::string& runFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        detail::runFolderPath() = pattern;
        std::atexit(detail::removeRunFolder);
        // The engine flushes every file it saves to the disk: at thousands
        // of saves a second that is what slows a run most, and it is not
        // what the targets test.
        TUL::FileIo::calls().fsync = [](int) { return 0; };
        return pattern + "/";
    }();
    silenceEngine();
    return folder;
}

// Replaces the file with the input's bytes.
inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}
inline void writeText(const std::string& path, const std::string& text) {
    writeInput(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The file's bytes ("" when it can't be read).
inline std::string readFile(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// An input that carries two files: the bytes before its first zero byte
// and those after it (the second is empty when there is no zero byte).
inline std::pair<std::string, std::string> splitAtZero(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t zero = all.find('\0');
    if (zero == std::string::npos) return {all, std::string()};
    return {all.substr(0, zero), all.substr(zero + 1)};
}

} // namespace KestraneFuzz
