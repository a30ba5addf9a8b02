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

    // More of the editor's settings for start(), lines of Options.xml.
    std::string editorOptions;

    // Starts the program with the editor's settings, in the home folder of
    // this test (the same on a second start), and waits for the demo's
    // first frames.
    std::string start() {
        mkdir(folder().c_str(), 0755);
        KestraneTest::writeAll(folder() + "Options.xml",
                               "<root>\n\t<editor>\n\t\t<ignoreLostFocus value=\"true\" />\n"
                               "\t\t<logControlLayout value=\"true\" />\n" + editorOptions + "\t</editor>\n"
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
    // The pointer as a hand moves it: each move waits until the strip's
    // statistics line, which shows the pointer's place in the world, is
    // drawn with the new place, so the program takes every move in a frame
    // of its own, however slowly it draws (the emulated deliverable draws a
    // few frames a second; events sent at once all land in one). A press
    // lands in the frame of the move after it, a release after the last
    // move's frame: neither changes that line by itself.
    bool moveAsAHand(int x, int y) {
        if (pointerIsAt(x, y)) return true;
        const KestraneTest::ListedControl* stats = listing.find("Stats");
        KestraneTest::ScreenPixels before;
        if (!stats || !grab(before, stats->x, stats->y, stats->w, stats->h)) {
            hand->moveTo(x, y);
            return true;
        }
        hand->moveTo(x, y);
        return waitForChange(before);
    }
    bool dragAsAHand(int x0, int y0, int x1, int y1, int steps = 12) {
        KestraneTest::lastLayoutListing(programLog(), 0, listing);
        bool seen = moveAsAHand(x0, y0);
        hand->press();
        for (int i = 1; seen && i <= steps; ++i)
            seen = moveAsAHand(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        hand->release();
        return seen;
    }
    // Whether the server has the pointer at that window pixel already (a
    // move there changes nothing on the statistics line).
    bool pointerIsAt(int x, int y) const {
        Window rootWindow = 0, child = 0;
        int rootX = 0, rootY = 0, inWindowX = 0, inWindowY = 0;
        unsigned int buttons = 0;
        return XQueryPointer(display, DefaultRootWindow(display), &rootWindow, &child, &rootX, &rootY, &inWindowX,
                             &inWindowY, &buttons) &&
               rootX == shown.left + x && rootY == shown.top + y;
    }
    void screenshot(const std::string& name) {
        KestraneTest::ScreenPixels shot;
        if (grab(shot, 0, 0, shown.width, shown.height) && levelBuildingWritePng(logFolder + name, shot))
            std::printf("screenshot: %s%s\n", logFolder.c_str(), name.c_str());
    }
    // Opens `level` (as "Singleplayer.demo") from the Levels pop-up over
    // unsaved edits: the question comes before anything loads, and Discard
    // loads the level (`edits` names what the question is about).
    void openAnotherLevelDiscarding(const std::string& level, const std::string& edits) {
        std::size_t mark = programLog().size();
        const KestraneTest::ListedControl* levels = control("Levels");
        ASSERT_NE(levels, nullptr);
        hand->click(levels->centreX(), levels->centreY());
        ASSERT_TRUE(waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
            return l.findIn("Levels", level) != nullptr;
        })) << stepFailed("the Levels pop-up lists " + level);
        const KestraneTest::ListedControl row = *listing.findIn("Levels", level);
        mark = programLog().size();
        hand->click(row.centreX(), row.centreY());
        ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
            return l.findIn("Unsaved Changes", "UnsavedDiscard") != nullptr;
        })) << stepFailed("another level asks about " + edits);
        EXPECT_EQ(programLog().find("Loading level", mark), std::string::npos) << "the level changed before the answer";
        const KestraneTest::ListedControl discard = *listing.findIn("Unsaved Changes", "UnsavedDiscard");
        hand->click(discard.centreX(), discard.centreY());
        const std::string name = level.substr(level.find('.') + 1);
        ASSERT_TRUE(waitForLog("Loading level " + level, mark)) << stepFailed("Discard opens " + name);
        ASSERT_TRUE(waitForLog("Loading took", mark)) << stepFailed(name + " loaded");
    }
    // A step that did not come: its name, a screenshot and the log.
    std::string stepFailed(const std::string& step) {
        screenshot("failed-" + std::to_string(runs) + ".png");
        return "step '" + step + "' did not come\n" + log();
    }
    int closeWindow() {
        KestraneTest::sendCloseRequest(display, shown.window);
        return exitStatus();
    }
    // The program's exit status once it stopped; -1 when it did not.
    int exitStatus() {
        int status = 0;
        if (KestraneTest::waitForExit(pid, std::chrono::seconds(300), status) != 0) return -1;
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    // The window closed the way a window manager does while the level has
    // unsaved edits: the editor asks in its pop-up "Unsaved Changes" and the
    // program runs on until the designer answers with a click on the row
    // ("UnsavedSave", "UnsavedDiscard" or "UnsavedCancel").
    bool closeAndAnswer(const std::string& answer) {
        const std::size_t mark = programLog().size();
        KestraneTest::sendCloseRequest(display, shown.window);
        if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
                return l.findIn("Unsaved Changes", answer) != nullptr;
            }))
            return false;
        const KestraneTest::ListedControl row = *listing.findIn("Unsaved Changes", answer);
        hand->click(row.centreX(), row.centreY());
        return true;
    }
    // Closes the window over unsaved edits, which are discarded: the exit
    // status, -1 when the program did not ask or did not stop.
    int closeWindowDiscarding() {
        return closeAndAnswer("UnsavedDiscard") ? exitStatus() : -1;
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

    // Clicks a strip toggle and waits for the listing it causes; with
    // `shows`, for a listing that passes it.
    bool toggle(const std::string& name,
                const std::function<bool(const KestraneTest::LayoutListing&)>& shows = nullptr) {
        const KestraneTest::ListedControl* button = control(name);
        if (!button) return false;
        const KestraneTest::ListedControl at = *button;
        const std::size_t mark = programLog().size();
        hand->click(at.centreX(), at.centreY());
        return waitForListing(mark, [&](const KestraneTest::LayoutListing& l) { return !shows || shows(l); });
    }
    // Opens the Layers pop-up and closes it again, so that the program lists
    // its controls now. Each click waits for the listing that shows what it
    // did (the pop-up's rows, then none): a slow frame can write a listing
    // of its own after the click (a save's cleared mark does), and the
    // second click, sent on that listing, would then open and close the
    // pop-up within one frame, which writes none.
    bool relistLayers() {
        return toggle("Layers", [](const KestraneTest::LayoutListing& l) { return l.find("HideAll") != nullptr; }) &&
               toggle("Layers", [](const KestraneTest::LayoutListing& l) { return l.find("HideAll") == nullptr; });
    }
    // Opens the Templates pop-up and its global category, presses the
    // template's row and closes the pop-up again: the new node is selected
    // and the Inspector lists its rows. The row is the one inside the
    // category's pop-up (its window carries the category's name): with a
    // node of the template selected, the Inspector's "Template" button bears
    // the template's name too.
    bool pressTemplate(const std::string& name) {
        std::size_t mark = programLog().size();
        const KestraneTest::ListedControl* templates = control("Templates");
        if (!templates) return false;
        const std::string before = selectedTitle(name);
        const KestraneTest::ListedControl toggleAt = *templates;
        hand->click(toggleAt.centreX(), toggleAt.centreY());
        if (!waitForControl(mark, "global")) return false;
        if (!listing.findIn("global", name)) {
            const KestraneTest::ListedControl global = *listing.find("global");
            mark = programLog().size();
            hand->click(global.centreX(), global.centreY());
            if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) { return l.findIn("global", name); }))
                return false;
        }
        const KestraneTest::ListedControl row = *listing.findIn("global", name);
        mark = programLog().size();
        hand->click(row.centreX(), row.centreY());
        // The new node's title row in the Inspector: another node of the
        // template than the one selected before.
        if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
                const std::string now = selectedTitle(l, name);
                return !now.empty() && now != before && l.find("position") != nullptr;
            }))
            return false;
        mark = programLog().size();
        hand->click(toggleAt.centreX(), toggleAt.centreY());
        return waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
            return !l.find("TemplateList") && l.find("position");
        });
    }
    // The Inspector's title of the selected node when it is an instance of
    // the template ("crate_002 (crate)"), else empty.
    static std::string selectedTitle(const KestraneTest::LayoutListing& l, const std::string& templ) {
        const std::string tail = " (" + templ + ")";
        for (const KestraneTest::ListedControl& c : l.controls)
            if (c.name == c.text && c.text.size() > tail.size() &&
                c.text.compare(c.text.size() - tail.size(), tail.size(), tail) == 0)
                return c.text;
        return "";
    }
    std::string selectedTitle(const std::string& templ) {
        KestraneTest::lastLayoutListing(programLog(), 0, listing);
        return selectedTitle(listing, templ);
    }
    // The selected node's "position" as the Inspector shows it: the text of
    // the row's value box (the second control of that name).
    std::string positionText() const { return rowText("position"); }
    static bool parsePair(const std::string& text, double& x, double& y) {
        return std::sscanf(text.c_str(), "%lf %lf", &x, &y) == 2;
    }
    // Waits until the selected node's position differs from `old` and has
    // settled: the Layers pop-up opened and closed again writes two
    // listings, each frames later than the one before, with the Inspector's
    // texts of then.
    bool relistUntilPositionIsNot(const std::string& old) {
        // A changed value writes a listing of its own: first the wait for
        // that one. The Inspector refreshes its values every 30 frames, and
        // a drag may still be on its way: the value counts once listings in
        // a row agree on it over more than the Inspector's refresh period
        // (two listings take a few frames). A bounded number of rounds.
        return waitForPositionIsNot(old) &&
               relistUntilRow("position", [&](const std::string& now) { return !now.empty() && now != old; }, 5);
    }

    // Step 4: a crate dragged right, a second crate left at the view's
    // centre and a boulder placed over it dragged left. Fills in where the
    // nodes stand.
    void placeCratesAndBoulder() {
        // A new node stands where the editor camera looks.
        const int cx = windowX(editorCamera().x), cy = windowY(editorCamera().y);
        ASSERT_TRUE(pressTemplate("crate")) << stepFailed("4: crate placed and selected");
        ASSERT_NE(listing.find("crate_001 (crate)"), nullptr) << stepFailed("4: the first crate is selected");
        centreText = positionText();
        ASSERT_TRUE(parsePair(centreText, centreX, centreY)) << centreText << "\n" << log();
        // Grabbed off its pivot: a press within a few pixels of the pivot
        // takes the pivot handle instead of the node.
        ASSERT_TRUE(dragAsAHand(cx + 12, cy + 12, cx + 212, cy + 12)) << stepFailed("4: the crate's drag drawn");
        ASSERT_TRUE(relistUntilPositionIsNot(centreText)) << stepFailed("4: the crate dragged right");
        double x = 0, y = 0;
        ASSERT_TRUE(parsePair(positionText(), x, y));
        firstCrateX = x;
        EXPECT_NEAR(x - centreX, 200.0 * worldPerPixel(), worldPerPixel()) << positionText();
        EXPECT_NEAR(y, centreY, worldPerPixel()) << positionText();

        // A second crate stays where it is placed, at the view's centre.
        ASSERT_TRUE(pressTemplate("crate")) << stepFailed("4: the second crate placed");
        ASSERT_NE(listing.find("crate_002 (crate)"), nullptr) << stepFailed("4: the second crate is selected");
        EXPECT_EQ(positionText(), centreText) << "the second crate is not at the view's centre";

        ASSERT_TRUE(pressTemplate("boulder")) << stepFailed("4: the boulder placed");
        EXPECT_EQ(positionText(), centreText) << "the boulder is not at the view's centre";
        ASSERT_TRUE(dragAsAHand(cx + 12, cy + 12, cx - 138, cy + 12)) << stepFailed("4: the boulder's drag drawn");
        ASSERT_TRUE(relistUntilPositionIsNot(centreText)) << stepFailed("4: the boulder dragged left");
        boulderText = positionText();
        ASSERT_TRUE(parsePair(boulderText, x, y));
        EXPECT_NEAR(centreX - x, 150.0 * worldPerPixel(), worldPerPixel()) << boulderText;
        EXPECT_NEAR(y, centreY, worldPerPixel()) << boulderText;
    }
    // The world's size of one window pixel at the editor camera's zoom as
    // the log names it last: at zoom 1 the camera shows the width of the
    // level's camera (the template's "camera1", 1280 units) across the
    // window, at zoom z a z-th of it.
    double worldPerPixel() const { return levelCameraWidth / (editorCamera().zoom * shown.width); }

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
    // Started again in the same home: the main menu opens by itself; its
    // "Editor" entry opens the editor menu, whose "edit" row names the
    // designer's package and loads scratch in the editor. `mark` is where
    // the log stood before the load (steps named after `step`).
    void startAgainAndOpenScratch(const char* step, std::size_t& mark) {
        const std::string at = std::string(step) + ": ";
        ASSERT_EQ(start(), "");
        ASSERT_TRUE(steerMenuTo(mainMenuEntries(), 3, XK_Right, XK_Left)) << stepFailed(at + "the main menu's Editor entry");
        const std::vector<MenuSpot> editorMenu = editorMenuEntries();
        for (int tries = 0; tries < 5 && litMenuEntry(editorMenu) < 0; ++tries) {
            hand->tap(XK_Return);
            waitForLitMenuEntryOtherThan(editorMenu, -1, 10);
        }
        ASSERT_TRUE(steerMenuTo(editorMenu, 2, XK_Down, XK_Up)) << stepFailed(at + "the editor menu's edit row");
        screenshot("editor-menu.png");
        mark = programLog().size();
        for (int tries = 0; tries < 5 && menuEntryLit(editorMenu[2]); ++tries) {
            hand->tap(XK_Return);
            waitUntil([&] {
                return !menuEntryLit(editorMenu[2]) || programLog().find("Loading level", mark) != std::string::npos;
            });
        }
        ASSERT_TRUE(waitForLog("Loading level Singleplayer.scratch", mark)) << stepFailed(at + "scratch loads in the editor");
    }

    // ---- Step 11 and the reload checks (helper "reload"): the game's
    // menus on the way back to the package, the editor camera the log
    // names, the listing a changed value writes, and the Find box's hits.

    // The width the level's camera shows at zoom 1 (empty.config.xml).
    static constexpr double levelCameraWidth = 1280.0;
    struct LoggedCamera {
        double x = 0, y = 0, zoom = 1;
    };
    // The editor camera as the log names it last ("editor camera %f %f
    // zoom %f", written as the editor is switched on); at the origin at
    // zoom 1 before any.
    LoggedCamera editorCamera() const {
        LoggedCamera camera;
        const std::string now = programLog();
        const std::size_t at = now.rfind("editor camera ");
        if (at == std::string::npos) return camera;
        LoggedCamera read;
        if (std::sscanf(now.c_str() + at, "editor camera %lf %lf zoom %lf", &read.x, &read.y, &read.zoom) == 3 &&
            read.zoom > 0)
            camera = read;
        return camera;
    }
    // The window pixel (from the window's top-left) where a world point is
    // drawn: the camera's position is the window's centre.
    int windowX(double worldX) const {
        return static_cast<int>(std::lround(shown.width / 2.0 + (worldX - editorCamera().x) / worldPerPixel()));
    }
    int windowY(double worldY) const {
        return static_cast<int>(std::lround(shown.height / 2.0 - (worldY - editorCamera().y) / worldPerPixel()));
    }
    // Every change of a listed text writes a listing, so the last one holds
    // the Inspector's texts of now: waits until the selected node's
    // position differs from `old` there.
    bool waitForPositionIsNot(const std::string& old) {
        return waitForListing(0, [&](const KestraneTest::LayoutListing& l) {
            const KestraneTest::ListedControl* box = l.find("position", 1);
            return box && !box->text.empty() && box->text != old;
        });
    }

    // The game's menus, laid out for 1280 x 720 around the window's centre
    // (environments/menus.objects.xml): an entry at (x, y), y up, is lit
    // when its text takes the highlight colour.
    struct MenuSpot {
        double x, y;
    };
    int menuPixels(const MenuSpot& at, const int colour[3]) {
        const int cx = static_cast<int>(std::lround(shown.width / 2.0 + at.x));
        const int cy = static_cast<int>(std::lround(shown.height / 2.0 - at.y));
        KestraneTest::ScreenPixels shot;
        if (!grab(shot, cx - 70, cy - 14, 141, 29)) return 0;
        int count = 0;
        for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
            count += std::abs(shot.rgb[i] - colour[0]) <= 20 && std::abs(shot.rgb[i + 1] - colour[1]) <= 20 &&
                     std::abs(shot.rgb[i + 2] - colour[2]) <= 20;
        return count;
    }
    bool menuEntryLit(const MenuSpot& at) {
        static constexpr int highlight[3] = {255, 199, 64};
        return menuPixels(at, highlight) > 30;
    }
    // The lit entry of a menu, -1 when none is.
    int litMenuEntry(const std::vector<MenuSpot>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (menuEntryLit(entries[i])) return static_cast<int>(i);
        return -1;
    }
    // Waits up to `seconds` for the lit entry to become something else than
    // `from`; the entry lit then.
    int waitForLitMenuEntryOtherThan(const std::vector<MenuSpot>& entries, int from, int seconds) {
        const auto until = LevelBuildingClock::now() + std::chrono::seconds(seconds);
        int lit = litMenuEntry(entries);
        while (lit == from && LevelBuildingClock::now() < until && KestraneTest::isAlive(pid)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            lit = litMenuEntry(entries);
        }
        return lit;
    }
    // Moves a menu's highlight to the entry `target` with the keys that step
    // it forth and back, one press at a time and again while a press shows
    // nothing (a key pressed while the list still wakes up is not heard).
    bool steerMenuTo(const std::vector<MenuSpot>& entries, int target, KeySym forth, KeySym back) {
        const auto cap = LevelBuildingClock::now() + std::chrono::minutes(3);
        int lit = waitForLitMenuEntryOtherThan(entries, -1, 60);
        while (LevelBuildingClock::now() < cap && KestraneTest::isAlive(pid)) {
            while (lit != target && LevelBuildingClock::now() < cap && KestraneTest::isAlive(pid)) {
                if (lit >= 0) hand->tap(lit < target ? forth : back);
                lit = waitForLitMenuEntryOtherThan(entries, lit, 5);
            }
            if (lit != target) return false;
            // A press repeated because the first seemed unheard can still
            // arrive late and move the highlight on: it must stay put.
            const int later = waitForLitMenuEntryOtherThan(entries, target, 3);
            if (later == target) return true;
            lit = later;
        }
        return false;
    }
    // The main menu's row of entries ("Editor" is the fourth) and the
    // editor menu's column (the workshop, play, edit and back).
    static std::vector<MenuSpot> mainMenuEntries() {
        std::vector<MenuSpot> entries;
        for (int i = 0; i < 7; ++i) entries.push_back({-504.0 + 168.0 * i, -10.0});
        return entries;
    }
    static std::vector<MenuSpot> editorMenuEntries() { return {{0.0, 80.0}, {100.0, 30.0}, {100.0, -50.0}, {0.0, -140.0}}; }

    // The names of the saved level's template instances of `ref`, in order.
    static std::vector<std::string> savedInstances(const std::string& objects, const std::string& ref) {
        std::vector<std::string> names;
        const std::string tail = "\" ref=\"" + ref + "\"";
        for (std::size_t at = objects.find(tail); at != std::string::npos; at = objects.find(tail, at + 1)) {
            const std::size_t open = objects.rfind("name=\"", at);
            if (open != std::string::npos) names.push_back(objects.substr(open + 6, at - open - 6));
        }
        return names;
    }
    // A save writes its files within the frame that logs "saving to", the
    // last of them silently: the listings that the Layers pop-up opened and
    // closed writes in later frames tell that the files are whole.
    bool waitForSave(std::size_t from) {
        return waitForLog("saving to " + home.path(), from) && relistLayers();
    }
    // The start tag of the saved node of that name ("" when none), the
    // names of its attributes in order, and one attribute's value.
    static std::string savedTag(const std::string& objects, const std::string& name) {
        const std::size_t at = objects.find("<node name=\"" + name + "\"");
        if (at == std::string::npos) return "";
        const std::size_t end = objects.find('>', at);
        return end == std::string::npos ? "" : objects.substr(at, end + 1 - at);
    }
    static std::string savedAttributes(const std::string& tag) {
        std::string names;
        for (std::size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", tag.find('"', eq + 2) + 1)) {
            const std::size_t space = tag.rfind(' ', eq);
            names += (names.empty() ? "" : " ") + tag.substr(space + 1, eq - space - 1);
        }
        return names;
    }
    static std::string savedAttribute(const std::string& tag, const std::string& name) {
        const std::size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos) return "";
        const std::size_t open = at + name.size() + 3;
        return tag.substr(open, tag.find('"', open) - open);
    }
    // Types the query into the Find box (ctrl + f focuses it and selects
    // its text) and waits for the listing that shows a hit row for each
    // node: the result list under the box names its rows by what they found.
    bool findNodes(const std::string& query, const std::vector<std::string>& nodes) {
        hand->chord({XK_Control_L}, XK_f);
        hand->type(query);
        return waitForListing(0, [&](const KestraneTest::LayoutListing& l) {
            const KestraneTest::ListedControl* box = l.find("Find");
            if (!box || box->text != query) return false;
            for (const std::string& node : nodes) {
                bool hit = false;
                for (const KestraneTest::ListedControl& c : l.controls)
                    hit = hit || (c.name == node && c.y >= box->y + box->h);
                if (!hit) return false;
            }
            return true;
        });
    }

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

    // Steps 4 to 6: the Inspector's rows read back and typed into, its
    // component entries opened, the scene clicked, the saved nodes read.
    // The text of a row's value box (the second control of the row's name).
    std::string rowText(const std::string& name) const {
        const KestraneTest::ListedControl* box = listing.find(name, 1);
        return box ? box->text : std::string();
    }
    // Relists (the Layers pop-up opened and closed) until the row's text
    // passes the test and has stayed the same over `agreeing` listings in a
    // row (the Inspector refreshes its values every 30 frames). A bounded
    // number of rounds.
    bool relistUntilRow(const std::string& name, const std::function<bool(const std::string&)>& test,
                        int agreeing = 3) {
        std::string last;
        int same = 0;
        for (int round = 0; round < 60; ++round) {
            if (!relistLayers()) return false;
            const std::string now = rowText(name);
            same = now == last ? same + 1 : 0;
            last = now;
            if (test(now) && same >= agreeing) return true;
        }
        return false;
    }
    bool relistUntilRowIs(const std::string& name, const std::string& want) {
        return relistUntilRow(name, [&](const std::string& now) { return now == want; });
    }
    // As relistUntilRowIs, for a number: the row shows a value in the text
    // form of whoever wrote it last ("0.2" from the Inspector's refresh,
    // "0.200" from the number box's own formatting).
    bool relistUntilRowReads(const std::string& name, double want, double tolerance = 1e-6) {
        return relistUntilRow(name, [&](const std::string& now) {
            return !now.empty() && std::fabs(std::atof(now.c_str()) - want) < tolerance;
        });
    }
    // A click on the scene that selects the node the Inspector then titles
    // `title` ("crate_001 (crate)").
    bool clickToSelect(int x, int y, const std::string& title) {
        const std::size_t mark = programLog().size();
        hand->click(x, y);
        return waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
            return l.find(title) != nullptr && l.find("position") != nullptr;
        });
    }
    // Opens the Inspector's entry of one of the selected node's components
    // until the row shows. The listing names the node's title row and the
    // component's stack button ("node:Type", on the entry's title row); the
    // entry's open toggle lies at its left edge, which is one indent in from
    // the node's entry, where the node's title begins.
    bool openComponent(const std::string& title, const std::string& component, const std::string& row) {
        KestraneTest::lastLayoutListing(programLog(), 0, listing);
        if (listing.find(row)) return true;
        const KestraneTest::ListedControl* node = listing.find(title);
        const KestraneTest::ListedControl* stack = listing.find(component);
        if (!node || !stack) return false;
        const int x = node->x + 7, y = stack->y + 5;
        const std::size_t mark = programLog().size();
        hand->click(x, y);
        return waitForControl(mark, row);
    }
    // Types into a row's value box as a hand does: a click into it, End,
    // the old text erased, the new typed, Return.
    bool typeIntoRow(const std::string& name, const std::string& text) {
        KestraneTest::lastLayoutListing(programLog(), 0, listing);
        const KestraneTest::ListedControl* found = listing.find(name, 1);
        if (!found) return false;
        const KestraneTest::ListedControl box = *found;
        // Near the box's left: a number row with a range has its slider at
        // the right.
        hand->click(box.x + 6, box.centreY());
        hand->tap(XK_End);
        for (std::size_t i = 0; i < box.text.size() + 2; ++i) hand->tap(XK_BackSpace);
        hand->type(text);
        hand->tap(XK_Return);
        return true;
    }
    // The pointer parked over the scene, away from every node, so that keys
    // reach the editor rather than a control.
    void parkPointerOverTheScene() { hand->moveTo(shown.width / 2, shown.height - 40); }

    // The level's saved objects file as it is now, and one root node's
    // element in it (up to the next root node).
    std::string savedObjectsText() const {
        for (const auto& [path, bytes] : levelFiles())
            if (path.size() > 12 && path.compare(path.size() - 12, 12, ".objects.xml") == 0) return bytes;
        return "";
    }
    static std::string savedNodeText(const std::string& objects, const std::string& name) {
        const std::size_t at = objects.find("\n\t<node name=\"" + name + "\"");
        if (at == std::string::npos) return "";
        const std::size_t end = objects.find("\n\t<", at + 1);
        return objects.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    std::string firstCrateRotation, firstCrateScale, firstCratePosition, firstCrateSize;
    std::string boulderBlend, boulderFriction;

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
        if (!relistLayers()) return std::string();
        return rowText(row);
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
