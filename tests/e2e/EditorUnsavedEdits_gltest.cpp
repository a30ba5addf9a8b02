// A level designer with unsaved edits: closing the window or opening
// another level asks first (save, discard or cancel) in the editor's own
// pop-up. The fixture and its steps are in EditorLevelBuilding.h.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {
namespace {

// The window closed over edits asks; Cancel leaves the editor with its
// edits, a save then writes them and clears the mark, the window closes
// without a question, and after a restart the level is all there.
TEST_F(EditorLevelBuilding, AClosedWindowAsksCancelKeepsTheEditsAndTheSavedLevelComesBackWhole) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    EXPECT_EQ(control("Unsaved"), nullptr) << stepFailed("a level just made has no unsaved mark");
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    std::size_t mark = programLog().size();
    ASSERT_TRUE(waitForControl(0, "Unsaved")) << stepFailed("the strip marks the unsaved edits");
    const std::map<std::string, std::string> made = levelFiles();

    ASSERT_TRUE(closeAndAnswer("UnsavedCancel")) << stepFailed("closing the window asks about the edits");
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return !l.find("Unsaved Changes") && l.find("Unsaved") && l.find("position");
    })) << stepFailed("Cancel closes the question and keeps the mark");
    EXPECT_TRUE(KestraneTest::isAlive(pid)) << "the program stopped although the close was cancelled\n" << log();
    EXPECT_EQ(positionText(), boulderText) << "the boulder's drag was lost";
    EXPECT_EQ(levelFiles(), made) << "Cancel wrote the level";

    mark = programLog().size();
    hand->moveTo(shown.width / 2, shown.height - 40);
    hand->chord({XK_Control_L}, XK_s);
    ASSERT_TRUE(waitForSave(mark)) << stepFailed("ctrl + s saves");
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return !l.find("Unsaved") && l.find("MainStrip");
    })) << stepFailed("the save clears the mark");
    const std::map<std::string, std::string> first = levelFiles();
    const std::string objects = savedObjectsText();
    for (const char* node : {"crate_001", "crate_002", "boulder_001"})
        EXPECT_NE(savedTag(objects, node), "") << node << "\n" << objects;
    keepLog(runs);
    ASSERT_EQ(closeWindow(), 0) << "a saved level closes without a question\n" << log();

    std::map<std::string, std::string> second;
    ASSERT_NO_FATAL_FAILURE(startAgainAndFindScratch(second));
    EXPECT_EQ(second, first) << "the level did not come back whole";
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << log();
}

// Another level opened from the Levels pop-up over unsaved edits asks;
// Discard opens it and leaves the old level's files as they were.
TEST_F(EditorLevelBuilding, AnotherLevelOverUnsavedEditsAsksAndDiscardLeavesTheOldFiles) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    const std::map<std::string, std::string> made = levelFiles();
    ASSERT_FALSE(made.empty()) << "scratch was not made";
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    ASSERT_TRUE(waitForControl(0, "Unsaved")) << stepFailed("the strip marks the unsaved edits");

    ASSERT_NO_FATAL_FAILURE(openAnotherLevelDiscarding("Singleplayer.demo", "the edits"));
    EXPECT_EQ(levelFiles(), made) << "the discarded edits reached scratch's files";
    EXPECT_EQ(savedObjectsText().find("boulder_001"), std::string::npos);
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << log();
}

// Edits, then a play-test (ctrl + e hides the editor): the pause menu's
// NEW GAME, answered Yes, asks about the edits in the editor's window
// before anything unloads; Cancel goes back to the play-test with the
// level and its edits, which the editor shows still unsaved and a save
// then writes.
TEST_F(EditorLevelBuilding, NewGameInAPlayTestAsksAndCancelKeepsTheEdits) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    ASSERT_TRUE(waitForControl(0, "Unsaved")) << stepFailed("the strip marks the unsaved edits");
    const std::map<std::string, std::string> made = levelFiles();

    KestraneTest::ScreenPixels strip;
    ASSERT_TRUE(grab(strip, 0, 0, shown.width, 24));
    parkPointerOverTheScene();
    hand->chord({XK_Control_L}, XK_e);
    ASSERT_TRUE(waitForChange(strip)) << stepFailed("ctrl + e hides the editor for a play-test");

    // The pause key opens the designer's main menu; its second entry is
    // NEW GAME, whose question opens on its second row, No: Up moves the
    // highlight to Yes above it.
    const std::size_t mark = programLog().size();
    const std::vector<MenuSpot> mainMenu = {{-450.0, -10.0}, {-270.0, -10.0}, {-90.0, -10.0},
                                            {90.0, -10.0},   {270.0, -10.0},  {450.0, -10.0}};
    const std::vector<MenuSpot> question = {{0.0, 7.0}, {0.0, -37.0}};
    for (int tries = 0; tries < 5 && litMenuEntry(mainMenu) < 0; ++tries) {
        hand->tap(XK_Escape);
        waitForLitMenuEntryOtherThan(mainMenu, -1, 10);
    }
    ASSERT_TRUE(steerMenuTo(mainMenu, 1, XK_Right, XK_Left)) << stepFailed("the main menu's NEW GAME entry");
    for (int tries = 0; tries < 5 && litMenuEntry(question) < 0; ++tries) {
        hand->tap(XK_Return);
        waitForLitMenuEntryOtherThan(question, -1, 10);
    }
    ASSERT_TRUE(steerMenuTo(question, 0, XK_Down, XK_Up)) << stepFailed("NEW GAME's question on Yes");
    screenshot("new-game-question.png");
    for (int tries = 0; tries < 5 && menuEntryLit(question[0]); ++tries) {
        hand->tap(XK_Return);
        waitUntil([&] { return !menuEntryLit(question[0]) || control("Unsaved Changes") != nullptr; });
    }
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.findIn("Unsaved Changes", "UnsavedCancel") != nullptr;
    })) << stepFailed("Yes asks about the unsaved edits in the editor's window");
    screenshot("unsaved-question.png");
    EXPECT_EQ(programLog().find("Loading level", mark), std::string::npos) << "the level went before the answer";

    const KestraneTest::ListedControl cancel = *listing.findIn("Unsaved Changes", "UnsavedCancel");
    ASSERT_TRUE(grab(strip, 0, 0, shown.width, 24));
    hand->click(cancel.centreX(), cancel.centreY());
    ASSERT_TRUE(waitForChange(strip)) << stepFailed("Cancel hides the editor again: the play-test goes on");
    EXPECT_EQ(programLog().find("Loading level", mark), std::string::npos) << "Cancel unloaded the level";
    EXPECT_EQ(levelFiles(), made) << "Cancel wrote the level";

    // The editor again: the edits are there, still unsaved, and a save
    // writes them.
    std::size_t shownAgain = programLog().size();
    parkPointerOverTheScene();
    hand->chord({XK_Control_L}, XK_e);
    ASSERT_TRUE(waitForListing(shownAgain, [](const KestraneTest::LayoutListing& l) {
        return l.find("MainStrip") && l.find("Unsaved");
    })) << stepFailed("the editor shows the edits unsaved");
    shownAgain = programLog().size();
    hand->chord({XK_Control_L}, XK_s);
    ASSERT_TRUE(waitForSave(shownAgain)) << stepFailed("ctrl + s saves");
    const std::string objects = savedObjectsText();
    for (const char* node : {"crate_001", "crate_002", "boulder_001"})
        EXPECT_NE(savedTag(objects, node), "") << node << "\n" << objects;
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << log();
}

// A keyframe added in the animation tool is an unsaved edit like any
// other: another level picked from the Levels pop-up asks, and Discard
// opens it with the edited level's files, its animation bundle among them,
// as they were.
TEST_F(EditorLevelBuilding, AKeyframeEditAsksBeforeAnotherLevelAndDiscardLeavesTheOldFiles) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    // The designer's copy of the demo, with the bird and its animations.
    std::size_t mark = programLog().size();
    const KestraneTest::ListedControl* levels = control("Levels");
    ASSERT_NE(levels, nullptr);
    hand->click(levels->centreX(), levels->centreY());
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.findIn("Levels", "Singleplayer.demo") != nullptr;
    })) << stepFailed("the Levels pop-up lists Singleplayer.demo");
    const KestraneTest::ListedControl demo = *listing.findIn("Levels", "Singleplayer.demo");
    mark = programLog().size();
    hand->click(demo.centreX(), demo.centreY());
    ASSERT_TRUE(waitForLog("Loading level Singleplayer.demo", mark)) << stepFailed("nothing unsaved: demo opens");
    ASSERT_TRUE(waitForLog("Loading took", mark)) << stepFailed("demo loaded");
    const auto demoFiles = [this] {
        std::map<std::string, std::string> files, out;
        KestraneTest::snapshot(folder() + "packages", files);
        for (const auto& [path, bytes] : files)
            if (path.find("/demo.") != std::string::npos || path.find("/animations/") != std::string::npos)
                out[path] = bytes;
        return out;
    };
    const std::map<std::string, std::string> before = demoFiles();
    ASSERT_FALSE(before.empty());

    // The bird found and selected, the animation tool on, the state with
    // the wing's track shown, and a keyframe added on the track (the click
    // puts the cursor near the track's start, the arrow one frame on, and
    // '=' adds the keyframe there).
    ASSERT_TRUE(findNodes("thePlayer", {"thePlayer"})) << stepFailed("Find lists the bird");
    const KestraneTest::ListedControl hit = *listing.find("thePlayer");
    mark = programLog().size();
    hand->click(hit.centreX(), hit.centreY());
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.find("position") != nullptr;
    })) << stepFailed("the bird selected");
    mark = programLog().size();
    hand->chord({XK_Control_L}, XK_5);
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.findIn("Animations", "buildupFlap") != nullptr;
    })) << stepFailed("the animation tool lists the bird's states");
    const KestraneTest::ListedControl state = *listing.findIn("Animations", "buildupFlap");
    static constexpr const char* wingTrack = "hoopoe.wingFront.any.buildupFlap.Transformation";
    mark = programLog().size();
    hand->click(state.centreX(), state.centreY());
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.findIn("Animations", wingTrack) != nullptr;
    })) << stepFailed("the state shows the wing's track");
    screenshot("animation-tool.png");
    const KestraneTest::ListedControl track = *listing.findIn("Animations", wingTrack);
    mark = programLog().size();
    hand->click(track.x + 40, track.centreY());
    hand->tap(XK_Right);
    hand->tap(XK_equal);
    ASSERT_TRUE(waitForControl(mark, "Unsaved")) << stepFailed("the keyframe marks the level unsaved");
    screenshot("keyframe-added.png");

    ASSERT_NO_FATAL_FAILURE(openAnotherLevelDiscarding("Singleplayer.scratch", "the keyframe"));
    EXPECT_EQ(demoFiles(), before) << "the discarded keyframe reached the demo's files";
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << log();
}

} // namespace
} // namespace KestraneEditorE2e
