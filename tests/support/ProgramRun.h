#pragma once
// Starting the real program from an end-to-end test, the way `scripts/play`
// does, and watching it: whether it still runs, its exit, and what it left
// in a folder.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "support/GlDriverPreload.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace KestraneTest {

// What the program logs once a level's first frames are on the screen: an
// end-to-end test waits for it before it looks at the screen.
inline constexpr const char* levelShownLine = "\n------------- First 3 frames of the level presented -------------\n";

// Whether the 32-bit program runs under qemu-i386 rather than directly:
// scripts/test finds out once whether the kernel runs 32-bit programs and
// says so in KESTRANE_32 ("native" or "emulated"). Unset, the program runs
// as this test binary does, directly.
inline bool programIsEmulated() {
    if (sizeof(void*) != 4) return false;
    const char* run = std::getenv("KESTRANE_32");
    return run && std::strcmp(run, "emulated") == 0;
}

// Starts the program in the source tree (where its data folder is), or in
// another folder that holds a "data" folder; the 32-bit program runs under
// the emulator where the run is emulated. With an output folder, its
// standard output and error go to "stdout.txt" and "stderr.txt" there.
inline pid_t startProgram(const std::string& outputFolder = std::string(),
                          const std::string& workingFolder = std::string()) {
    // Taken before the fork: the child only calls what is safe after one.
    const char* const program = programPath().c_str();
    const bool emulated = programIsEmulated();
    const char* const checkout = workingFolder.empty() ? sourceDir().c_str() : workingFolder.c_str();
    const ProgramPreload preload = programPreload(emulated);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!outputFolder.empty()) {
        const int out = open((outputFolder + "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((outputFolder + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    }
    if (chdir(checkout) != 0) _exit(126);
    preload.apply();
    if (emulated)
        execlp("qemu-i386", "qemu-i386", "-L", "/", program, static_cast<char*>(nullptr));
    else
        execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
}

inline bool isAlive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Waits for the child's exit; -1 after the timeout.
inline int waitForExit(pid_t pid, std::chrono::seconds timeout, int& status) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return 0;
        if (done < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Every file below the folder with its bytes, by path.
inline void snapshot(const std::string& folder, std::map<std::string, std::string>& files) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            snapshot(path, files);
        else
            files[path] = readAll(path);
    }
    closedir(dir);
}

} // namespace KestraneTest
