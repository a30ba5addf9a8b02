// A level designer builds a level in the editor with the mouse and the
// keyboard alone: the real program in a 1280 x 720 window with a fresh home
// folder, every key and pointer event given through the X server's test
// extension as a hand gives it. Control positions come from the control
// layout the editor logs ("logControlLayout"), each step waits for what it
// causes (a log line, a listing, a changed picture) and a step that does
// not come fails with its name, the program's log and a screenshot. The
// log folder (printed) keeps the program's log, the saved level files and
// the screenshots.
#pragma once
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "support/EditorLayoutListing.h"
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/ShownLevel.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WindowClose.h"
#include "support/XTestInput.h"

namespace KestraneEditorE2e {

using LevelBuildingClock = std::chrono::steady_clock;
inline const char* const levelBuildingTitle = "WINGS OF KESTRANE";

// The screen's pixels as an RGB PNG.
inline bool levelBuildingWritePng(const std::string& path, const KestraneTest::ScreenPixels& shot) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width), static_cast<png_uint_32>(shot.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < shot.height; ++row)
        png_write_row(png, const_cast<png_bytep>(&shot.rgb[static_cast<std::size_t>(row) * shot.width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

class EditorLevelBuilding : public ::testing::Test {
public:
    void SetUp() override {
        const char* displayName = std::getenv("DISPLAY");
        if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(KestraneTest::XTestHand::available(display)) << "the X server has no test extension";
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        logFolder = KestraneTest::buildDir() + "/e2e-editor-level-building/";
        mkdir(logFolder.c_str(), 0755);
        logFolder += std::string(test->name()) + "/";
        mkdir(logFolder.c_str(), 0755);
        std::printf("log folder: %s\n", logFolder.c_str());
    }
    void TearDown() override {
        keepLog(runs);
        stopProgram();
        if (display) XCloseDisplay(display);
    }
    void stopProgram() {
        if (pid > 0 && KestraneTest::isAlive(pid)) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        pid = 0;
    }

    std::string folder() const { return home.path() + ".wings-of-kestrane/"; }
    std::string programLog() const { return KestraneTest::readAll(folder() + "Tulvar.log"); }
    std::string log() const { return programLog() + KestraneTest::readAll(home.path() + "stderr.txt"); }
    void keepLog(int run) const {
        if (run > 0) KestraneTest::writeAll(logFolder + "run" + std::to_string(run) + "-Tulvar.log", log());
    }

    // Starts the program with the editor's settings, in the home folder of
    // this test (the same on a second start), and waits for the demo's
    // first frames.
    std::string start() {
        mkdir(folder().c_str(), 0755);
        KestraneTest::writeAll(folder() + "Options.xml",
                               "<root>\n\t<editor>\n\t\t<ignoreLostFocus value=\"true\" />\n"
                               "\t\t<logControlLayout value=\"true\" />\n\t</editor>\n"
                               "\t<rendering>\n\t\t<windowSize value=\"1280 720\" />\n"
                               "\t\t<fullscreen value=\"false\" />\n\t</rendering>\n</root>\n");
        const std::vector<Window> before = KestraneTest::windowsTitled(display, levelBuildingTitle);
        ++runs;
        pid = KestraneTest::startProgram(home.path());
        if (pid <= 0) return "the program did not start";
        shown = KestraneTest::ShownWindow();
        const std::string failed = KestraneTest::waitForShownLevel(
            display, levelBuildingTitle, before, pid, [this] { return log(); }, "Loading level ", "no level shown",
            shown);
        if (!failed.empty()) return failed;
        hand = std::make_unique<KestraneTest::XTestHand>(display, shown.left, shown.top);
        // The keyboard follows the pointer without a window manager.
        hand->moveTo(shown.width / 2, shown.height / 2);
        return "";
    }

    // Waits while the program runs and keeps logging (150 s without a new
    // line end it, as does a quarter of an hour) for `text` after `from`.
    bool waitForLog(const std::string& text, std::size_t from) {
        return waitUntil([&] {
            const std::string now = programLog();
            return now.size() > from && now.find(text, from) != std::string::npos;
        });
    }
    bool waitUntil(const std::function<bool()>& done) {
        const auto cap = LevelBuildingClock::now() + std::chrono::minutes(15);
        auto deadline = LevelBuildingClock::now() + std::chrono::seconds(150);
        std::size_t logged = 0;
        while (LevelBuildingClock::now() < deadline && LevelBuildingClock::now() < cap && KestraneTest::isAlive(pid)) {
            if (done()) return true;
            const std::size_t size = programLog().size();
            if (size != logged) {
                logged = size;
                deadline = LevelBuildingClock::now() + std::chrono::seconds(150);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done();
    }
    // Waits for a layout listing after `from` whose controls pass the test.
    bool waitForListing(std::size_t from, const std::function<bool(const KestraneTest::LayoutListing&)>& test) {
        return waitUntil([&] { return KestraneTest::lastLayoutListing(programLog(), from, listing) && test(listing); });
    }
    bool waitForControl(std::size_t from, const std::string& name) {
        return waitForListing(from, [&](const KestraneTest::LayoutListing& l) { return l.find(name) != nullptr; });
    }
    // The control's rectangle in the last listing; a failed step when none.
    const KestraneTest::ListedControl* control(const std::string& name) {
        KestraneTest::lastLayoutListing(programLog(), 0, listing);
        return listing.find(name);
    }
    // Waits for the window's picture in the rectangle to change from what it
    // was when `before` was taken.
    bool grab(KestraneTest::ScreenPixels& shot, int x, int y, int w, int h) const {
        return KestraneTest::grabScreen(display, shot, shown.left + x, shown.top + y, w, h);
    }
    bool waitForChange(const KestraneTest::ScreenPixels& before) {
        return waitUntil([&] {
            KestraneTest::ScreenPixels now;
            return KestraneTest::grabScreen(display, now, before.left, before.top, before.width, before.height) &&
                   now.rgb != before.rgb;
        });
    }
    void screenshot(const std::string& name) {
        KestraneTest::ScreenPixels shot;
        if (grab(shot, 0, 0, shown.width, shown.height) && levelBuildingWritePng(logFolder + name, shot))
            std::printf("screenshot: %s%s\n", logFolder.c_str(), name.c_str());
    }
    // A step that did not come: its name, a screenshot and the log.
    std::string stepFailed(const std::string& step) {
        screenshot("failed-" + std::to_string(runs) + ".png");
        return "step '" + step + "' did not come\n" + log();
    }
    int closeWindow() {
        KestraneTest::sendCloseRequest(display, shown.window);
        int status = 0;
        const int waited = KestraneTest::waitForExit(pid, std::chrono::seconds(300), status);
        if (waited != 0) return -1;
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    void keepLevelFiles(const std::string& prefix) {
        std::map<std::string, std::string> files;
        KestraneTest::snapshot(folder() + "packages", files);
        for (const auto& [path, bytes] : files) {
            const std::size_t slash = path.rfind('/');
            const std::string name = path.substr(slash + 1);
            if (name.rfind("scratch.", 0) == 0) KestraneTest::writeAll(logFolder + prefix + name, bytes);
        }
    }
    std::map<std::string, std::string> levelFiles() const {
        std::map<std::string, std::string> files, out;
        KestraneTest::snapshot(folder() + "packages", files);
        for (const auto& [path, bytes] : files)
            if (path.find("/scratch.") != std::string::npos) out[path] = bytes;
        return out;
    }

    // Steps 1 to 3: the editor on the demo, a package of the designer's own
    // and a level "scratch" from the template "empty" in it.
    void openEditorAndStartScratch() {
        ASSERT_EQ(start(), "");
        // 1. No save-game user: the level starts again; then the editor.
        std::size_t mark = programLog().size();
        hand->chord({XK_Control_L, XK_Shift_L}, XK_x);
        ASSERT_TRUE(waitForLog(KestraneTest::levelShownLine, mark)) << stepFailed("1: ctrl + shift + x");
        mark = programLog().size();
        hand->chord({XK_Control_L}, XK_e);
        ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
            return l.find("MainStrip") && l.find("Inspector") && l.find("Templates");
        })) << stepFailed("1: ctrl + e shows the editor");
        const KestraneTest::ListedControl* inspector = listing.find("Inspector");
        EXPECT_GE(inspector->x, 0);
        EXPECT_LE(inspector->x + inspector->w, shown.width);
        EXPECT_LE(inspector->y + inspector->h, shown.height);

        // 2. Saving the built-in package asks for a package of one's own.
        mark = programLog().size();
        hand->chord({XK_Control_L}, XK_s);
        ASSERT_TRUE(waitForControl(mark, "New Scene")) << stepFailed("2: ctrl + s opens New Scene");
        const KestraneTest::ListedControl* name = listing.findIn("New Scene", "Filename");
        ASSERT_NE(name, nullptr) << stepFailed("2: the New Scene dialog's Filename box");
        const KestraneTest::ListedControl save = *listing.findIn("New Scene", "Save");
        hand->click(name->centreX(), name->centreY());
        hand->type("My Meadow");
        mark = programLog().size();
        hand->click(save.centreX(), save.centreY());
        ASSERT_TRUE(waitForLog("saving to " + home.path(), mark)) << stepFailed("2: Save makes the package");

        // The window decides whether the Levels pop-up offers "NewLevel"
        // only as it is shown: after the switch to the new package the
        // editor is shown once more, as the designer would on finding the
        // row missing.
        // A listing is written only when the geometry changes: the strip's
        // picture tells that the editor went and came back.
        KestraneTest::ScreenPixels strip;
        ASSERT_TRUE(grab(strip, 0, 0, shown.width, 24));
        hand->chord({XK_Control_L}, XK_e);
        ASSERT_TRUE(waitForChange(strip)) << stepFailed("2: ctrl + e hides the editor");
        ASSERT_TRUE(grab(strip, 0, 0, shown.width, 24));
        hand->chord({XK_Control_L}, XK_e);
        ASSERT_TRUE(waitForChange(strip)) << stepFailed("2: ctrl + e shows the editor again");

        // 3. A new level from the template "empty".
        mark = programLog().size();
        const KestraneTest::ListedControl* levels = control("Levels");
        ASSERT_NE(levels, nullptr);
        hand->click(levels->centreX(), levels->centreY());
        ASSERT_TRUE(waitForControl(mark, "NewLevel")) << stepFailed("3: the Levels pop-up");
        const KestraneTest::ListedControl newLevel = *listing.find("NewLevel");
        mark = programLog().size();
        hand->click(newLevel.centreX(), newLevel.centreY());
        ASSERT_TRUE(waitForControl(mark, "New Level")) << stepFailed("3: NewLevel opens New Level");
        const KestraneTest::ListedControl* empty = listing.findIn("New Level", "empty");
        ASSERT_NE(empty, nullptr) << "the New Level dialog offers no template 'empty'\n" << log();
        const KestraneTest::ListedControl emptyRow = *empty;
        const KestraneTest::ListedControl* file = listing.findIn("New Level", "Filename");
        ASSERT_NE(file, nullptr) << stepFailed("3: the New Level dialog's Filename box");
        const KestraneTest::ListedControl fileBox = *file, ok = *listing.findIn("New Level", "Ok");
        hand->click(emptyRow.x + 6, emptyRow.centreY());
        hand->click(fileBox.centreX(), fileBox.centreY());
        hand->type("scratch");
        mark = programLog().size();
        hand->click(ok.centreX(), ok.centreY());
        ASSERT_TRUE(waitForLog("Loading level Singleplayer.scratch of kind Singleplayer", mark))
            << stepFailed("3: Ok loads scratch");
        ASSERT_TRUE(waitForLog("Loading took", mark)) << stepFailed("3: scratch loaded");
        ASSERT_TRUE(waitForListing(programLog().rfind("Loading took"), [](const KestraneTest::LayoutListing& l) {
            return l.find("MainStrip") && l.find("Templates");
        })) << stepFailed("3: the editor stays on over scratch");
    }

    // Clicks a strip toggle and waits for the listing it causes.
    bool toggle(const std::string& name) {
        const KestraneTest::ListedControl* button = control(name);
        if (!button) return false;
        const KestraneTest::ListedControl at = *button;
        const std::size_t mark = programLog().size();
        hand->click(at.centreX(), at.centreY());
        return waitForListing(mark, [](const KestraneTest::LayoutListing&) { return true; });
    }
    // Opens the Templates pop-up and its global category, presses the
    // template's row and closes the pop-up again: the new node is selected
    // and the Inspector lists its rows.
    bool pressTemplate(const std::string& name) {
        std::size_t mark = programLog().size();
        const KestraneTest::ListedControl* templates = control("Templates");
        if (!templates) return false;
        const KestraneTest::ListedControl toggleAt = *templates;
        hand->click(toggleAt.centreX(), toggleAt.centreY());
        if (!waitForControl(mark, "global")) return false;
        if (!listing.find(name)) {
            const KestraneTest::ListedControl global = *listing.find("global");
            mark = programLog().size();
            hand->click(global.centreX(), global.centreY());
            if (!waitForControl(mark, name)) return false;
        }
        const KestraneTest::ListedControl row = *listing.find(name);
        mark = programLog().size();
        hand->click(row.centreX(), row.centreY());
        if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
                return l.find("position") != nullptr;
            }))
            return false;
        mark = programLog().size();
        hand->click(toggleAt.centreX(), toggleAt.centreY());
        return waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
            return !l.find("TemplateList") && l.find("position");
        });
    }
    // The selected node's "position" as the Inspector shows it: the text of
    // the row's value box (the second control of that name).
    std::string positionText() const {
        const KestraneTest::ListedControl* box = listing.find("position", 1);
        return box ? box->text : std::string();
    }
    static bool parsePair(const std::string& text, double& x, double& y) {
        return std::sscanf(text.c_str(), "%lf %lf", &x, &y) == 2;
    }
    // A listing holds the texts of the moment it was written, and a text
    // change alone writes none: the Layers pop-up opened and closed again
    // writes two, the second with the Inspector's texts of now. Waits until
    // the selected node's position differs from `old`.
    bool relistUntilPositionIsNot(const std::string& old) {
        // The Inspector refreshes its values every 30 frames, and a drag may
        // still be on its way: the value counts once two listings in a row
        // agree on it. A few rounds at most.
        // agree on it over more than the Inspector's refresh period (two
        // listings take a few frames). A bounded number of rounds.
        std::string last;
        int same = 0;
        for (int round = 0; round < 60; ++round) {
            if (!toggle("Layers") || !toggle("Layers")) return false;
            const std::string now = positionText();
            same = now == last ? same + 1 : 0;
            last = now;
            if (!now.empty() && now != old && same >= 5) return true;
        }
        return false;
    }

    // Step 4 as far as the editor takes it: a crate dragged right and a
    // boulder dragged left (the second crate between them is the case
    // below). Fills in where the nodes stand.
    void placeCratesAndBoulder() {
        const int cx = shown.width / 2, cy = shown.height / 2;
        ASSERT_TRUE(pressTemplate("crate")) << stepFailed("4: crate placed and selected");
        ASSERT_NE(listing.find("crate_001 (crate)"), nullptr) << stepFailed("4: the first crate is selected");
        centreText = positionText();
        ASSERT_TRUE(parsePair(centreText, centreX, centreY)) << centreText << "\n" << log();
        // Grabbed off its pivot: a press within a few pixels of the pivot
        // takes the pivot handle instead of the node.
        hand->drag(cx + 12, cy + 12, cx + 212, cy + 12);
        ASSERT_TRUE(relistUntilPositionIsNot(centreText)) << stepFailed("4: the crate dragged right");
        double x = 0, y = 0;
        ASSERT_TRUE(parsePair(positionText(), x, y));
        firstCrateX = x;
        EXPECT_NEAR(x - centreX, 200.0 * worldPerPixel(), worldPerPixel()) << positionText();
        EXPECT_NEAR(y, centreY, worldPerPixel()) << positionText();

        ASSERT_TRUE(pressTemplate("boulder")) << stepFailed("4: the boulder placed");
        EXPECT_EQ(positionText(), centreText) << "the boulder is not at the view's centre";
        hand->drag(cx + 12, cy + 12, cx - 138, cy + 12);
        ASSERT_TRUE(relistUntilPositionIsNot(centreText)) << stepFailed("4: the boulder dragged left");
        boulderText = positionText();
        ASSERT_TRUE(parsePair(boulderText, x, y));
        EXPECT_NEAR(centreX - x, 150.0 * worldPerPixel(), worldPerPixel()) << boulderText;
        EXPECT_NEAR(y, centreY, worldPerPixel()) << boulderText;
    }
    // The world's size of one window pixel: the camera shows the width of
    // the design resolution (1280) across the window at zoom 1.
    double worldPerPixel() const { return 1280.0 / shown.width; }

    // Steps 5 and 6: the first crate turned and scaled by its handles, the
    // Inspector's edits of the crate and the boulder, and undo and redo of
    // the friction edit.
    void transformAndEditTheNodes();
    // Steps 7 to 9: a path node drawn with the path tool, a revolute joint
    // between the crates moved with the joint tool, and a wind stroke painted
    // into the force grid.
    void drawPathJointAndWind();
    // Step 11: started again in the same home, the package's level comes back
    // in the editor; its save is returned for the comparison with the first.
    void startAgainAndFindScratch(std::map<std::string, std::string>& second);

    std::string centreText, boulderText;
    double centreX = 0, centreY = 0, firstCrateX = 0;
    KestraneTest::TempHome home;
    Display* display = nullptr;
    pid_t pid = 0;
    int runs = 0;
    std::string logFolder;
    KestraneTest::ShownWindow shown;
    std::unique_ptr<KestraneTest::XTestHand> hand;
    KestraneTest::LayoutListing listing;

    // ---- Steps 7 to 9 (the path, the joint and the wind): helpers --------------
    // The window pixel of a world point: the editor camera looks at the
    // view's centre found in step 4, world y upward.
    int sceneX(double worldX) const {
        return shown.width / 2 + static_cast<int>(std::lround((worldX - centreX) / worldPerPixel()));
    }
    int sceneY(double worldY) const {
        return shown.height / 2 - static_cast<int>(std::lround((worldY - centreY) / worldPerPixel()));
    }
    double worldX(int x) const { return centreX + (x - shown.width / 2) * worldPerPixel(); }
    double worldY(int y) const { return centreY - (y - shown.height / 2) * worldPerPixel(); }
    // Clicks the control `name` of the last listing (the first inside
    // `container` when one is given) and waits for a listing written after
    // the click that passes `test`.
    bool pressListed(const std::string& container, const std::string& name,
                     const std::function<bool(const KestraneTest::LayoutListing&)>& test) {
        KestraneTest::lastLayoutListing(programLog(), 0, listing);
        const KestraneTest::ListedControl* found = container.empty() ? listing.find(name)
                                                                     : listing.findIn(container, name);
        if (!found) return false;
        const KestraneTest::ListedControl at = *found;
        const std::size_t mark = programLog().size();
        hand->click(at.centreX(), at.centreY());
        return waitForListing(mark, test);
    }
    // The node browser adds a component of `type` from `category` to the
    // selected node: the "Node" toggle, "Add Component", the category's row
    // and the type's row; the pop-ups are closed again. Empty on success,
    // else what did not come.
    std::string addComponentWithTheBrowser(const std::string& category, const std::string& type);
    // Opens the selected node's component entry in the Inspector (its tree
    // toggle, left of the entry's title) so that its rows are listed.
    std::string openInspectorEntry(const std::string& componentPath, const std::string& row);
    // Waits until the window's picture changes in the rectangle after `act`.
    bool actAndWaitForPicture(int x, int y, int w, int h, const std::function<void()>& act) {
        KestraneTest::ScreenPixels before;
        if (!grab(before, x, y, w, h)) return false;
        act();
        return waitForChange(before);
    }
    // The text of the Inspector's value box of a row (the second control of
    // that name), read from a listing written now.
    std::string rowTextNow(const std::string& row) {
        if (!toggle("Layers") || !toggle("Layers")) return std::string();
        const KestraneTest::ListedControl* box = listing.find(row, 1);
        return box ? box->text : std::string();
    }

    // The first save's files hold what steps 7 to 9 made.
    void checkSavedPathJointAndWind(const std::map<std::string, std::string>& files);

    // What steps 7 to 9 made, for the checks after the save.
    struct ScenePoint {
        double x = 0, y = 0;
    };
    std::vector<ScenePoint> pathPoints;
    std::string jointOwner, jointBodyA;
    double jointOwnerX = 0, jointOwnerY = 0, jointDragWorld = 0;
    int strokeFromX = 0, strokeToX = 0, strokeY = 0;
};

} // namespace KestraneEditorE2e
