// The program as a player starts it: a fresh home folder, the game's window
// on the display, frames running, and the window closed the way a window
// manager closes it (a WM_DELETE_WINDOW message). The program must shut down
// and exit 0, leaving a complete log and the options file.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/WindowClose.h"
#include "support/TestPaths.h"

namespace {

using KestraneTest::isAlive;
using KestraneTest::snapshot;
using KestraneTest::startProgram;
using KestraneTest::waitForExit;

using Clock = std::chrono::steady_clock;

const char* const windowTitle = "WINGS OF KESTRANE";

// The last line of a text.
std::string lastLine(const std::string& text) {
    std::string body = text;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    const std::size_t cut = body.rfind('\n');
    return cut == std::string::npos ? body : body.substr(cut + 1);
}

TEST(Program, StartsRunsFramesAndStopsWhenItsWindowIsClosed) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "can't open the display " << displayName;

    KestraneTest::TempHome home;
    const std::string dataFolder = KestraneTest::sourceDir() + "/data";
    std::map<std::string, std::string> dataBefore;
    snapshot(dataFolder, dataBefore);
    ASSERT_FALSE(dataBefore.empty()) << "no game data in " << dataFolder;
    const std::vector<Window> windowsBefore = KestraneTest::windowsTitled(display, windowTitle);
    const pid_t pid = startProgram();
    ASSERT_GT(pid, 0);

    // The window appears (the emulated 32-bit program needs a while).
    Window window = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(150);
    while (!window && Clock::now() < deadline && isAlive(pid)) {
        window = KestraneTest::findNewWindow(display, windowTitle, windowsBefore);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        XCloseDisplay(display);
        FAIL() << "the program's window did not appear";
    }

    // The level's first frames are presented (the program logs that), and
    // the program stays up on its own.
    const std::string logPath = home.path() + ".wings-of-kestrane/Tulvar.log";
    bool shown = false;
    while (!shown && Clock::now() < deadline && isAlive(pid)) {
        shown = KestraneTest::readAll(logPath).find(KestraneTest::levelShownLine) != std::string::npos;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!shown || !isAlive(pid)) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        XCloseDisplay(display);
        FAIL() << (shown ? "the program stopped before its window was closed" : "no frames were presented") << "\n"
               << KestraneTest::readAll(logPath);
    }

    // Close it the way a window manager does.
    KestraneTest::sendCloseRequest(display, window);

    int status = 0;
    const int waited = waitForExit(pid, std::chrono::seconds(90), status);
    if (waited != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(display);
    ASSERT_EQ(waited, 0) << "the program did not stop after its window was closed";
    ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string folder = home.path() + ".wings-of-kestrane/";
    const std::string log = KestraneTest::readAll(folder + "Tulvar.log");
    EXPECT_EQ(log.rfind("--- Log begins on ", 0), 0u) << log.substr(0, 200);
    // The end line closes the log; only the scene's unload and the cameras'
    // render statistics, which the engine's shutdown gives after the log is
    // closed, may follow it.
    const std::size_t end = log.rfind("\n--- Log ends on ");
    ASSERT_NE(end, std::string::npos) << lastLine(log);
    std::string after = log.substr(log.find('\n', end + 1) + 1);
    const std::string stats = "**** Render Stats ****\nMax Buckets: ";
    while (after.rfind("******* max tasks: ", 0) == 0 || after.rfind(stats, 0) == 0) {
        // A statistics entry is three lines.
        const int lines = after.rfind(stats, 0) == 0 ? 3 : 1;
        for (int i = 0; i < lines && !after.empty(); ++i)
            after.erase(0, after.find('\n') == std::string::npos ? after.size() : after.find('\n') + 1);
    }
    EXPECT_EQ("", after) << "written after the end of the log";
    EXPECT_EQ(access((folder + "Options.xml").c_str(), R_OK), 0) << "no Options.xml in " << folder;

    // The window was made in its logged steps, each finished with "success",
    // in this order: size and mode, position, vertical sync, GLEW.
    std::size_t at = 0;
    for (const char* step : {"\n* Creating Renderwindow (", "\n* Positioning Renderwindow to ",
                             "\n* Setting vsync to ", "\n* Initialising glew.... success\n"}) {
        const std::size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no window-creation step '" << step + 1 << "' after offset " << at;
        const std::size_t lineEnd = log.find('\n', found + 1);
        const std::string line = log.substr(found + 1, lineEnd - found - 1);
        EXPECT_EQ(line.size() >= 7 ? line.substr(line.size() - 7) : line, "success") << line;
        at = lineEnd;
    }
    const std::size_t creating = log.find("\n* Creating Renderwindow (");
    const std::string creatingLine = log.substr(creating + 1, log.find('\n', creating + 1) - creating - 1);
    unsigned width = 0, height = 0;
    char mode[16] = {};
    ASSERT_EQ(std::sscanf(creatingLine.c_str(), "* Creating Renderwindow (%u x %u - %15[a-z]) .... success", &width,
                          &height, mode),
              3)
        << creatingLine;
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    EXPECT_TRUE(std::string(mode) == "fullscreen" || std::string(mode) == "windowed") << mode;

    // The bundled level was registered and loaded, and the game's own data
    // came through untouched.
    for (const char* line : {"\nRegistering level Singleplayer.demo\n", "\n0: Loading level Singleplayer.demo of kind Singleplayer\n",
                             "\n------------- Loading took "})
        EXPECT_NE(log.find(line), std::string::npos) << "no '" << line << "' in the log";
    EXPECT_EQ(access((folder + "packages.xml").c_str(), R_OK), 0) << "no packages.xml in " << folder;
    std::map<std::string, std::string> dataAfter;
    snapshot(dataFolder, dataAfter);
    EXPECT_TRUE(dataBefore == dataAfter) << "the program changed its data folder";
}

} // namespace
