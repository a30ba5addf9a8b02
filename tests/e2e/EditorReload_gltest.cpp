// Step 11 of the level designer's session: the program started again in the
// same home folder, the user package's level opened in the editor, saved
// once more, and its nodes found with the Find box.
//
// The game starts in its own package. The way back to the designer's is
// the game's editor menu (the main menu's "Editor" entry): its edit slider
// starts on the package edited last, and editing it switches the editor on
// and enters the level last open in the editor there, which the package
// list file keeps from the first run.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {

void EditorLevelBuilding::startAgainAndFindScratch(std::map<std::string, std::string>& second) {
    const std::string objects = [&] {
        for (const auto& [path, bytes] : levelFiles())
            if (path.size() > 12 && path.compare(path.size() - 12, 12, ".objects.xml") == 0) return bytes;
        return std::string();
    }();
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(startAgainAndOpenScratch("11", mark));
    ASSERT_TRUE(waitForLog("Loading took", mark)) << stepFailed("11: scratch loaded");
    ASSERT_TRUE(waitForListing(programLog().rfind("Loading took"), [](const KestraneTest::LayoutListing& l) {
        return l.find("MainStrip") && l.find("Inspector") && l.find("Templates");
    })) << stepFailed("11: the editor is on over scratch");
    screenshot("editor-reloaded.png");

    mark = programLog().size();
    hand->moveTo(shown.width / 2, shown.height - 40);
    hand->chord({XK_Control_L}, XK_s);
    ASSERT_TRUE(waitForSave(mark)) << stepFailed("11: ctrl + s saves again");
    keepLevelFiles("second-");
    second = levelFiles();

    // The Find box finds every crate and the boulder of the first save.
    const std::vector<std::string> crates = savedInstances(objects, "crate");
    const std::vector<std::string> boulders = savedInstances(objects, "boulder");
    ASSERT_FALSE(crates.empty()) << objects;
    ASSERT_EQ(boulders.size(), 1u) << objects;
    EXPECT_TRUE(findNodes("crate", crates)) << stepFailed("11: Find shows the crates");
    EXPECT_TRUE(findNodes("boulder", boulders)) << stepFailed("11: Find shows the boulder");
}

} // namespace KestraneEditorE2e
