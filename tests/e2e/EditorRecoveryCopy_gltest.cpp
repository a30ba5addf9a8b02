// A level designer's program killed over unsaved edits: the editor had kept
// a recovery copy of them, and its next start on the level offers it; the
// offer taken, the edits are back and marked unsaved, and the level's files
// hold what was saved until the designer saves again. The fixture and its
// steps are in EditorLevelBuilding.h.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {
namespace {

// Whether the recovery copies below the folder hold a whole copy (its list
// written last) of scratch with every node named.
bool recoveryCopyHolds(const std::string& folder, const std::vector<std::string>& nodes) {
    std::map<std::string, std::string> files;
    KestraneTest::snapshot(folder, files);
    bool listed = false;
    std::string objects;
    for (const auto& [path, bytes] : files) {
        if (path.size() >= 13 && path.compare(path.size() - 13, 13, "/recovery.xml") == 0) listed = true;
        if (path.size() >= 20 && path.compare(path.size() - 20, 20, "/scratch.objects.xml") == 0) objects = bytes;
    }
    if (!listed) return false;
    for (const std::string& node : nodes)
        if (objects.find("<node name=\"" + node + "\"") == std::string::npos) return false;
    return true;
}

TEST_F(EditorLevelBuilding, EditsOfAKilledProgramAreOfferedAtTheNextStartAndRestored) {
    // A copy every two seconds of editing, so that the test need not wait
    // for the usual minute.
    editorOptions = "\t\t<recoveryInterval value=\"2\" />\n";
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    const std::map<std::string, std::string> made = levelFiles();
    ASSERT_FALSE(made.empty()) << "scratch was not made";
    std::size_t mark = programLog().size();
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    // Copies may come between the edits: the program is killed once one
    // holds them all.
    const std::vector<std::string> placed = {"crate_001", "crate_002", "boulder_001"};
    ASSERT_TRUE(waitUntil([&] { return recoveryCopyHolds(folder() + "recovery", placed); }))
        << stepFailed("the recovery copy of the edits");
    EXPECT_NE(programLog().find("Recovery copy of level 'scratch' written", mark), std::string::npos);
    keepLog(runs);
    stopProgram();
    EXPECT_EQ(levelFiles(), made) << "the copy was written over the level's files";

    // Started again, scratch opened in the editor, which offers the copy.
    ASSERT_NO_FATAL_FAILURE(startAgainAndOpenScratch("again", mark));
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
    for (const std::string& node : placed)
        EXPECT_NE(savedTag(objects, node), "") << node << "\n" << objects;
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << "a saved level closes without a question\n" << log();
}

} // namespace
} // namespace KestraneEditorE2e
