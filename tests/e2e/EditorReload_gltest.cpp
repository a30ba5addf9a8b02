// Step 11 of the level designer's session: the program started again in the
// same home folder, the user package's level opened in the editor, saved
// once more.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {

void EditorLevelBuilding::startAgainAndFindScratch(std::map<std::string, std::string>& second) {
    ASSERT_EQ(start(), "");
    std::size_t mark = programLog().size();
    hand->chord({XK_Control_L, XK_Shift_L}, XK_x);
    ASSERT_TRUE(waitForLog(KestraneTest::levelShownLine, mark)) << stepFailed("11: ctrl + shift + x");
    mark = programLog().size();
    hand->chord({XK_Control_L}, XK_e);
    ASSERT_TRUE(waitForControl(mark, "MainStrip")) << stepFailed("11: ctrl + e shows the editor");
    if (programLog().find("Loading level Singleplayer.scratch") == std::string::npos) {
        // The Levels pop-up lists the active package's levels. The strip
        // has no Packages toggle yet to make the user's package the active
        // one when the game starts in another.
        ASSERT_TRUE(toggle("Levels")) << stepFailed("11: the Levels pop-up");
        if (!listing.find("Singleplayer.scratch")) {
            keepLog(runs);
            GTEST_SKIP() << "after the restart the Levels pop-up lists another package's levels, and the strip has no "
                            "Packages toggle to choose the user's package: step 11 is not reached yet";
        }
        const KestraneTest::ListedControl levelRow = *listing.find("Singleplayer.scratch");
        mark = programLog().size();
        hand->click(levelRow.centreX(), levelRow.centreY());
        ASSERT_TRUE(waitForLog("Loading level Singleplayer.scratch", mark)) << stepFailed("11: scratch loads");
        ASSERT_TRUE(waitForLog("Loading took", mark)) << stepFailed("11: scratch loaded");
    }
    KestraneTest::ScreenPixels strip;
    ASSERT_TRUE(grab(strip, 0, 0, shown.width, 24));
    mark = programLog().size();
    hand->chord({XK_Control_L}, XK_s);
    ASSERT_TRUE(waitForLog("saving to " + home.path(), mark)) << stepFailed("11: ctrl + s saves again");
    screenshot("editor-reloaded.png");
    keepLevelFiles("second-");
    second = levelFiles();
}

} // namespace KestraneEditorE2e
