// Steps 5 and 6 of the level designer's session: the first crate turned and
// scaled by the select tool's handles, then the Inspector's edits of the
// crate and the boulder, and undo and redo of the last of them.
#include <cmath>
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {

void EditorLevelBuilding::transformAndEditTheNodes() {
    const int cx = shown.width / 2, cy = shown.height / 2;
    const double pixels = 1.0 / worldPerPixel();
    const int crateX = cx + static_cast<int>(std::lround((firstCrateX - centreX) * pixels));
    // The crates are 64 units square about their pivot.
    const double half = 32.0 * pixels;

    // 5. The first crate selected by a click on it.
    ASSERT_TRUE(clickToSelect(crateX + 10, cy + 10, "crate_001 (crate)")) << stepFailed("5: a click selects the crate");

    // Scaled by the right edge's handle: the hover over it locks the
    // horizontal axis, the drag pulls the edge 32 pixels out.
    const int edgeX = crateX + static_cast<int>(std::lround(half));
    hand->moveTo(edgeX - 1, cy);
    hand->moveTo(edgeX, cy);
    ASSERT_TRUE(dragAsAHand(edgeX, cy, edgeX + 32, cy, 8)) << stepFailed("5: the edge handle's drag drawn");
    ASSERT_TRUE(relistUntilRow("scale", [](const std::string& now) { return !now.empty() && now != "1.0 1.0"; }))
        << stepFailed("5: the edge handle scales the crate");
    firstCrateScale = rowText("scale");
    double sx = 0, sy = 0;
    ASSERT_TRUE(parsePair(firstCrateScale, sx, sy)) << firstCrateScale;
    EXPECT_GT(sx, 1.2) << firstCrateScale;
    EXPECT_EQ(sy, 1.0) << "the edge handle scales along its own axis only: " << firstCrateScale;

    // Turned by the top right corner's handle with alt (the corners turn
    // with it) and shift (45 degree steps) held: 50 degrees of the pointer
    // about the pivot come to one step.
    const double cornerDx = half * sx, cornerDy = half;
    const int cornerX = crateX + static_cast<int>(std::lround(cornerDx)),
              cornerY = cy - static_cast<int>(std::lround(cornerDy));
    hand->keyDown(XK_Alt_L);
    hand->keyDown(XK_Shift_L);
    KestraneTest::lastLayoutListing(programLog(), 0, listing);
    ASSERT_TRUE(moveAsAHand(cornerX - 1, cornerY + 1) && moveAsAHand(cornerX, cornerY))
        << stepFailed("5: the pointer on the corner handle");
    hand->press();
    const double radius = std::hypot(cornerDx, cornerDy), from = std::atan2(cornerDy, cornerDx);
    for (int i = 1; i <= 20; ++i) {
        const double a = from + 50.0 * 3.14159265358979 / 180.0 * i / 20;
        ASSERT_TRUE(moveAsAHand(crateX + static_cast<int>(std::lround(radius * std::cos(a))),
                                cy - static_cast<int>(std::lround(radius * std::sin(a)))))
            << stepFailed("5: the corner handle turned");
    }
    hand->release();
    hand->keyUp(XK_Shift_L);
    hand->keyUp(XK_Alt_L);
    ASSERT_TRUE(relistUntilRow("rotation", [](const std::string& now) { return !now.empty() && now != "0.0"; }))
        << stepFailed("5: the corner handle turns the crate");
    firstCrateRotation = rowText("rotation");
    // The Inspector shows the rotation in degrees.
    EXPECT_NEAR(std::atof(firstCrateRotation.c_str()), 45.0, 1e-3) << "not one 45 degree step";
    EXPECT_EQ(rowText("scale"), firstCrateScale) << "the turn changed the scale";

    // 6. The crate's position typed into its row, then its sprite's size.
    firstCratePosition = "260.0 40.0";
    ASSERT_TRUE(typeIntoRow("position", "260 40")) << stepFailed("6: the crate's position row");
    ASSERT_TRUE(relistUntilRowIs("position", firstCratePosition)) << stepFailed("6: the typed position");
    EXPECT_EQ(rowText("rotation"), firstCrateRotation);
    ASSERT_TRUE(openComponent("crate_001 (crate)", "crate_001:SpriteRenderer", "size"))
        << stepFailed("6: the crate's sprite in the Inspector");
    ASSERT_TRUE(typeIntoRow("size", "64 48")) << stepFailed("6: the sprite's size row");
    firstCrateSize = "64.0 48.0";
    ASSERT_TRUE(relistUntilRowIs("size", firstCrateSize)) << stepFailed("6: the typed size");

    // The boulder, where step 4 left it: its sprite's colour picked by its
    // hexadecimal text, its fixture's friction typed.
    const int boulderX = cx - static_cast<int>(std::lround(150.0 * pixels));
    parkPointerOverTheScene();
    ASSERT_TRUE(clickToSelect(boulderX, cy + 20, "boulder_001 (boulder)")) << stepFailed("6: a click selects the boulder");
    ASSERT_TRUE(openComponent("boulder_001 (boulder)", "boulder_001:SpriteRenderer", "blendColor"))
        << stepFailed("6: the boulder's sprite in the Inspector");
    const KestraneTest::ListedControl swatch = *listing.find("blendColor", 1);
    std::size_t mark = programLog().size();
    hand->click(swatch.x + swatch.w - 4, swatch.centreY());
    ASSERT_TRUE(waitForControl(mark, "HexColor")) << stepFailed("6: the blend colour's pop-up");
    const KestraneTest::ListedControl hex = *listing.find("HexColor");
    hand->click(hex.centreX(), hex.centreY());
    hand->tap(XK_End);
    for (std::size_t i = 0; i < hex.text.size() + 2; ++i) hand->tap(XK_BackSpace);
    hand->type("ff0000");
    ASSERT_TRUE(relistUntilRow("blendColor", [](const std::string& now) {
        double r = -1, g = -1, b = -1, a = -1;
        return std::sscanf(now.c_str(), "%lf %lf %lf %lf", &r, &g, &b, &a) == 4 && r == 1.0 && g == 0.0 && b == 0.0 &&
               a == 1.0;
    }))
        << stepFailed("6: the hexadecimal text colours the boulder red");
    boulderBlend = rowText("blendColor");
    // Return in the row closes the pop-up.
    mark = programLog().size();
    hand->click(swatch.x + swatch.w - 4, swatch.centreY());
    hand->tap(XK_Return);
    ASSERT_TRUE(waitForListing(mark, [](const KestraneTest::LayoutListing& l) { return !l.find("HexColor"); }))
        << stepFailed("6: Return closes the colour pop-up");

    ASSERT_TRUE(openComponent("boulder_001 (boulder)", "boulder_001:Box2dFixture", "friction"))
        << stepFailed("6: the boulder's fixture in the Inspector");
    const std::string oldFriction = rowText("friction");
    ASSERT_TRUE(typeIntoRow("friction", "0.25")) << stepFailed("6: the fixture's friction row");
    ASSERT_TRUE(relistUntilRow("friction", [&](const std::string& now) { return !now.empty() && now != oldFriction; }))
        << stepFailed("6: the typed friction");
    boulderFriction = rowText("friction");
    EXPECT_NEAR(std::atof(boulderFriction.c_str()), 0.25, 1e-6) << boulderFriction;

    // Undo takes back the friction edit alone, redo gives it again.
    parkPointerOverTheScene();
    hand->chord({XK_Control_L}, XK_z);
    ASSERT_TRUE(relistUntilRowReads("friction", std::atof(oldFriction.c_str())))
        << stepFailed("6: ctrl + z undoes the friction (the row shows \"" + rowText("friction") + "\", it showed \"" +
                      oldFriction + "\")");
    // The same colour, maybe in the row's own text form by now (the picker
    // writes six decimals, a refresh of the row one).
    double r = -1, g = -1, b = -1, a = -1;
    EXPECT_TRUE(std::sscanf(rowText("blendColor").c_str(), "%lf %lf %lf %lf", &r, &g, &b, &a) == 4 && r == 1.0 &&
                g == 0.0 && b == 0.0 && a == 1.0)
        << "undo took back more than the friction: " << rowText("blendColor");
    // The relisting clicks leave the pointer on the strip; keys for the
    // editor are given over the scene.
    parkPointerOverTheScene();
    hand->chord({XK_Control_L, XK_Shift_L}, XK_z);
    ASSERT_TRUE(relistUntilRowReads("friction", std::atof(boulderFriction.c_str())))
        << stepFailed("6: ctrl + shift + z redoes it");
}

} // namespace KestraneEditorE2e
