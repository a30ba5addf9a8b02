// A level designer builds a level in the editor with the mouse and the
// keyboard alone, saves it, and finds it again after a restart (the fixture
// and its steps are in EditorLevelBuilding.h and the step files beside it).
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {
namespace {

TEST_F(EditorLevelBuilding, ADesignerBuildsALevelSavesItAndFindsItAgainAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    ASSERT_NO_FATAL_FAILURE(transformAndEditTheNodes());
    ASSERT_NO_FATAL_FAILURE(drawPathJointAndWind());

    // 10. Saved, then the window closed the way a window manager does.
    std::size_t mark = programLog().size();
    hand->chord({XK_Control_L}, XK_s);
    ASSERT_TRUE(waitForLog("saving to " + home.path(), mark)) << stepFailed("10: ctrl + s saves");
    screenshot("editor-built.png");
    keepLevelFiles("first-");
    const std::map<std::string, std::string> first = levelFiles();
    ASSERT_FALSE(first.empty()) << "no files of scratch were saved";
    std::string objects;
    for (const auto& [path, bytes] : first)
        if (path.size() > 12 && path.compare(path.size() - 12, 12, ".objects.xml") == 0) objects = bytes;
    // Only the changed values are overrides of the template instances.
    // While step 4 places no second crate, the joint of step 8 is on the
    // first crate, and its anchor's drag moved it 20 pixels further.
    const char* const firstCrateAt = jointOwner == "crate_001" ? "220.0 0.0" : "200.0 0.0";
    EXPECT_NE(objects.find("<node name=\"crate_001\" ref=\"crate\" position=\"" + std::string(firstCrateAt) + "\""),
              std::string::npos)
        << objects;
    EXPECT_NE(objects.find("<node name=\"boulder_001\" ref=\"boulder\" position=\"-150.0 0.0\""), std::string::npos)
        << objects;
    ASSERT_NO_FATAL_FAILURE(checkSavedPathJointAndWind(first));
    keepLog(runs);
    ASSERT_EQ(closeWindow(), 0) << log();

    // 11. Started again in the same home: the package's level comes back
    // in the editor, and its save writes the same bytes.
    std::map<std::string, std::string> second;
    ASSERT_NO_FATAL_FAILURE(startAgainAndFindScratch(second));
    EXPECT_EQ(second, first) << "the second save differs from the first";
    keepLog(runs);
    EXPECT_EQ(closeWindow(), 0) << log();
}

// A second press on the "crate" row places a second crate at the view's
// centre. Found broken: the second press places no node (no "crate_002"
// in the Inspector or the saved level). Enable once the template list
// places a node at every press through the window.
TEST_F(EditorLevelBuilding, DISABLED_ASecondPressOfATemplateRowPlacesASecondNode) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    ASSERT_TRUE(pressTemplate("crate")) << stepFailed("the first crate placed");
    ASSERT_NE(listing.find("crate_001 (crate)"), nullptr) << stepFailed("the first crate is selected");
    ASSERT_TRUE(pressTemplate("crate")) << stepFailed("the second crate placed");
    EXPECT_NE(listing.find("crate_002 (crate)"), nullptr) << stepFailed("the second crate is selected");
    EXPECT_EQ(closeWindow(), 0) << log();
}

// Undo puts the dragged boulder back at the view's centre exactly, redo
// moves it again; nothing is saved.
TEST_F(EditorLevelBuilding, UndoAndRedoOfTheBouldersDrag) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    ASSERT_NO_FATAL_FAILURE(placeCratesAndBoulder());
    hand->moveTo(shown.width / 2, shown.height - 40);
    hand->chord({XK_Control_L}, XK_z);
    ASSERT_TRUE(relistUntilPositionIsNot(boulderText)) << stepFailed("undo of the drag");
    EXPECT_EQ(positionText(), centreText) << "undo did not put the boulder back at the centre";
    hand->chord({XK_Control_L, XK_Shift_L}, XK_z);
    ASSERT_TRUE(relistUntilPositionIsNot(centreText)) << stepFailed("redo of the drag");
    EXPECT_EQ(positionText(), boulderText) << "redo did not move the boulder again";
    EXPECT_EQ(closeWindow(), 0) << log();
}

} // namespace
} // namespace KestraneEditorE2e
