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
    ASSERT_TRUE(waitForSave(mark)) << stepFailed("10: ctrl + s saves");
    screenshot("editor-built.png");
    keepLevelFiles("first-");
    const std::map<std::string, std::string> first = levelFiles();
    ASSERT_FALSE(first.empty()) << "no files of scratch were saved";
    std::string objects;
    for (const auto& [path, bytes] : first)
        if (path.size() > 12 && path.compare(path.size() - 12, 12, ".objects.xml") == 0) objects = bytes;
    // Steps 4 to 6's nodes, each with only its changed values as overrides.
    ASSERT_TRUE(waitUntil([&] {
        objects = savedObjectsText();
        return objects.find("<node name=\"boulder_001\"") != std::string::npos;
    })) << "the saved objects file never held the placed nodes\n" << objects;
    const std::string crate = savedNodeText(objects, "crate_001");
    EXPECT_NE(crate.find(" ref=\"crate\""), std::string::npos) << crate;
    EXPECT_NE(crate.find(" position=\"" + firstCratePosition + "\""), std::string::npos) << crate;
    // The f32 nearest a quarter of pi, with the digits that read back as
    // itself ("0.785" would load as another angle).
    EXPECT_NE(crate.find(" rotation=\"0.7853982\""), std::string::npos) << crate;
    EXPECT_NE(crate.find(" scale=\"" + firstCrateScale + "\""), std::string::npos) << crate;
    EXPECT_NE(crate.find("<SpriteRenderer size=\"" + firstCrateSize + "\" />"), std::string::npos) << crate;
    // The second crate was placed at the view's centre; the drag of its
    // joint's anchor B moved it (checked with the joint below).
    EXPECT_NE(savedNodeText(objects, "crate_002").find(" ref=\"crate\""), std::string::npos) << objects;
    const std::string boulder = savedNodeText(objects, "boulder_001");
    EXPECT_NE(boulder.find("blendColor=\"1.0 0.0 0.0 1.0\""), std::string::npos) << boulder;
    EXPECT_NE(boulder.find("friction=\"0.25\""), std::string::npos) << boulder;
    // Only the changed values are overrides of the template instances: the
    // boulder's tag holds its name, its template and its position, 150
    // pixels' worth left of the view's centre at the logged zoom.
    EXPECT_NE(objects.find("<node name=\"crate_001\" ref=\"crate\""), std::string::npos) << objects;
    const std::string boulderTag = savedTag(objects, "boulder_001");
    ASSERT_FALSE(boulderTag.empty()) << objects;
    EXPECT_EQ(savedAttributes(boulderTag), "name ref position") << boulderTag;
    double savedX = 0, savedY = 0;
    ASSERT_TRUE(parsePair(savedAttribute(boulderTag, "position"), savedX, savedY)) << boulderTag;
    EXPECT_NEAR(centreX - savedX, 150.0 * worldPerPixel(), worldPerPixel()) << boulderTag;
    EXPECT_NEAR(savedY, centreY, worldPerPixel()) << boulderTag;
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
// centre, selected; the window closed over it discards it.
TEST_F(EditorLevelBuilding, ASecondPressOfATemplateRowPlacesASecondNode) {
    ASSERT_NO_FATAL_FAILURE(openEditorAndStartScratch());
    ASSERT_TRUE(pressTemplate("crate")) << stepFailed("the first crate placed");
    ASSERT_NE(listing.find("crate_001 (crate)"), nullptr) << stepFailed("the first crate is selected");
    ASSERT_TRUE(pressTemplate("crate")) << stepFailed("the second crate placed");
    EXPECT_NE(listing.find("crate_002 (crate)"), nullptr) << stepFailed("the second crate is selected");
    EXPECT_EQ(closeWindowDiscarding(), 0) << log();
}

// Undo puts the dragged boulder back at the view's centre exactly, redo
// moves it again; nothing is saved (the close discards the edits).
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
    EXPECT_EQ(closeWindowDiscarding(), 0) << log();
}

} // namespace
} // namespace KestraneEditorE2e
