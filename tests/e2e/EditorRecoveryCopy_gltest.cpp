// A level designer's program killed over unsaved edits: the editor had kept
// a recovery copy of them, and its next start on the level offers it; the
// offer taken, the edits are back and marked unsaved, and the level's files
// hold what was saved until the designer saves again. The fixture and its
// steps are in EditorLevelBuilding.h.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {
namespace {

TEST_F(EditorLevelBuilding, EditsOfAKilledProgramAreOfferedAtTheNextStartAndRestored) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    const std::map<std::string, std::string> made = levelFiles();
    ASSERT_FALSE(made.empty()) << "scratch was not made";
    std::size_t mark = programLog().size();
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    // A minute of editing after the edits, the copy is written.
    ASSERT_TRUE(waitForLog("Recovery copy of level 'scratch' written", mark))
        << stepFailed("the recovery copy of the edits");
    keepLog(runs);
    stopProgram();
    EXPECT_EQ(levelFiles(), made) << "the copy was written over the level's files";

    // Started again: the main menu's Editor entry, then its edit row,
    // opens scratch in the editor, which offers the copy.
    ASSERT_EQ(start(), "");
    ASSERT_TRUE(steerMenuTo(mainMenuEntries(), 3, XK_Right, XK_Left)) << stepFailed("the main menu's Editor entry");
    const std::vector<MenuSpot> editorMenu = editorMenuEntries();
    for (int tries = 0; tries < 5 && litMenuEntry(editorMenu) < 0; ++tries) {
        hand->tap(XK_Return);
        waitForLitMenuEntryOtherThan(editorMenu, -1, 10);
    }
    ASSERT_TRUE(steerMenuTo(editorMenu, 2, XK_Down, XK_Up)) << stepFailed("the editor menu's edit row");
    mark = programLog().size();
    for (int tries = 0; tries < 5 && menuEntryLit(editorMenu[2]); ++tries) {
        hand->tap(XK_Return);
        waitUntil([&] {
            return !menuEntryLit(editorMenu[2]) || programLog().find("Loading level", mark) != std::string::npos;
        });
    }
    ASSERT_TRUE(waitForLog("Loading level Singleplayer.scratch", mark)) << stepFailed("scratch loads in the editor");
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return l.findIn("Recovered Changes", "RecoveryRestore") != nullptr;
    })) << stepFailed("the editor offers the recovery copy");
    EXPECT_EQ(levelFiles(), made) << "the offer changed the level's files";

    const KestraneTest::ListedControl restore = *listing.findIn("Recovered Changes", "RecoveryRestore");
    mark = programLog().size();
    hand->click(restore.centreX(), restore.centreY());
    ASSERT_TRUE(waitForLog("restored from its recovery copy", mark)) << stepFailed("Restore loads the copy");
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) {
        return !l.find("Recovered Changes") && l.find("Unsaved") && l.find("MainStrip");
    })) << stepFailed("the restored edits are marked unsaved");
    EXPECT_EQ(levelFiles(), made) << "Restore wrote the level's files";

    mark = programLog().size();
    hand->moveTo(shown.width / 2, shown.height - 40);
    hand->chord({XK_Control_L}, XK_s);
    ASSERT_TRUE(waitForSave(mark)) << stepFailed("ctrl + s saves the restored edits");
    const std::string objects = savedObjectsText();
    for (const char* node : {"crate_001", "crate_002", "boulder_001"})
        EXPECT_NE(savedTag(objects, node), "") << node << "\n" << objects;
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << "a saved level closes without a question\n" << log();
}

} // namespace
} // namespace KestraneEditorE2e
