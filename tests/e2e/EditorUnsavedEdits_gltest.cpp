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
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.findIn("Unsaved Changes", "UnsavedDiscard") != nullptr;
    })) << stepFailed("another level asks about the edits");
    EXPECT_EQ(programLog().find("Loading level", mark), std::string::npos) << "the level changed before the answer";
    const KestraneTest::ListedControl discard = *listing.findIn("Unsaved Changes", "UnsavedDiscard");
    hand->click(discard.centreX(), discard.centreY());
    ASSERT_TRUE(waitForLog("Loading level Singleplayer.demo", mark)) << stepFailed("Discard opens demo");
    ASSERT_TRUE(waitForLog("Loading took", mark)) << stepFailed("demo loaded");
    EXPECT_EQ(levelFiles(), made) << "the discarded edits reached scratch's files";
    EXPECT_EQ(savedObjectsText().find("boulder_001"), std::string::npos);
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << log();
}

} // namespace
} // namespace KestraneEditorE2e
