// Steps 7 to 9 of the level designer's session: the path, the joint and the
// force grid's wind, each with its own tool.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {

namespace {

// The row of that name listed after a category's pop-up (the second control
// of the category's name; the first is its row in the Components list),
// also when it is scrolled out of the pop-up.
const KestraneTest::ListedControl* sceneToolsTypeRow(const KestraneTest::LayoutListing& l,
                                                      const std::string& category, const std::string& type) {
    int seen = 0;
    for (const KestraneTest::ListedControl& c : l.controls) {
        if (c.name == category) ++seen;
        else if (seen >= 2 && c.name == type) return &c;
    }
    return nullptr;
}

} // namespace

std::string EditorLevelBuilding::addComponentWithTheBrowser(const std::string& category, const std::string& type) {
    if (!pressListed("", "Node", [](const KestraneTest::LayoutListing& l) { return l.find("Add Component"); }))
        return "the Node toggle shows the node browser";
    if (!pressListed("", "Add Component",
                     [&](const KestraneTest::LayoutListing& l) { return l.findIn("Components", category); }))
        return "Add Component opens the Components pop-up";
    if (!pressListed("Components", category,
                     [&](const KestraneTest::LayoutListing& l) { return sceneToolsTypeRow(l, category, type); }))
        return "the category " + category + " lists " + type;
    // A long category scrolls: the wheel over the list brings the row in.
    for (int round = 0; round < 40; ++round) {
        const KestraneTest::ListedControl* box = listing.find(category, 1);
        const KestraneTest::ListedControl* row = sceneToolsTypeRow(listing, category, type);
        if (!box || !row) return "the category " + category + " lists " + type;
        if (row->centreY() > box->y + 30 && row->centreY() < box->y + box->h - 8) break;
        const KestraneTest::ListedControl inside = *box;
        const int before = row->y;
        const std::size_t mark = programLog().size();
        hand->moveTo(inside.centreX(), inside.centreY());
        hand->wheel(row->centreY() < box->y + 30);
        if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
                const KestraneTest::ListedControl* moved = sceneToolsTypeRow(l, category, type);
                return moved && moved->y != before;
            }))
            return "the wheel scrolls the category " + category;
    }
    // The component's row in the node pop-up tells that it was added: one
    // more control of the type's name than the category's row alone.
    const int rows = listing.count(type);
    const KestraneTest::ListedControl typeRow = *sceneToolsTypeRow(listing, category, type);
    std::size_t mark = programLog().size();
    hand->click(typeRow.centreX(), typeRow.centreY());
    if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) { return l.count(type) > rows; }))
        return "the type " + type + " is added to the node";
    // The node toggle hides the browser with the pop-ups it opened.
    if (!pressListed("", "Node", [&](const KestraneTest::LayoutListing& l) {
            return !l.find("Add Component") && !l.find("Components") && !l.find(category);
        }))
        return "the Node toggle hides the node browser and its pop-ups";
    return "";
}

std::string EditorLevelBuilding::openInspectorEntry(const std::string& componentPath, const std::string& row) {
    // The entry's stack button (named by the component's path) lies in the
    // entry's title; the tree toggle is the title row's left end, where the
    // node's own rows begin.
    const KestraneTest::ListedControl* stack = control(componentPath);
    const KestraneTest::ListedControl* first = listing.find("active");
    if (!stack || !first) return "the Inspector lists " + componentPath;
    const int x = first->x + 7, y = stack->y + 5;
    const std::size_t mark = programLog().size();
    hand->click(x, y);
    if (!waitForListing(mark, [&](const KestraneTest::LayoutListing& l) { return l.find(row, 1) != nullptr; }))
        return "the Inspector's entry " + componentPath + " opens with its row " + row;
    return "";
}

void EditorLevelBuilding::drawPathJointAndWind() {
    const int cy = shown.height / 2;

    // 7. A new node with a path, drawn point by point with the path tool.
    std::size_t mark = programLog().size();
    ASSERT_TRUE(pressListed("", "Node", [](const KestraneTest::LayoutListing& l) { return l.find("Add Node"); }))
        << stepFailed("7: the Node toggle shows the node browser");
    ASSERT_TRUE(pressListed("", "Add Node",
                            [](const KestraneTest::LayoutListing& l) { return l.find("NewNode") != nullptr; }))
        << stepFailed("7: Add Node makes and selects NewNode");
    // The browser stays open for the component: the toggle hides it at the
    // end of addComponentWithTheBrowser, which opens it again first.
    ASSERT_TRUE(pressListed("", "Node", [](const KestraneTest::LayoutListing& l) { return !l.find("Add Node"); }))
        << stepFailed("7: the Node toggle hides the node browser");
    std::string failed = addComponentWithTheBrowser("Spatial", "Path");
    ASSERT_EQ(failed, "") << stepFailed("7: " + failed);
    ASSERT_NE(listing.find("NewNode:Path"), nullptr) << stepFailed("7: the Inspector lists the new node's Path");

    ASSERT_TRUE(toggle("Path")) << stepFailed("7: the path tool's button");
    // Draw mode is 'd' held; each point is a move with 'd' down and a
    // click on the point drawn (the release ends draw mode until 'd' comes
    // again). The tools take no key while the pointer is over a panel: the
    // pointer comes into the scene first. Above the placed nodes, clear of
    // every panel.
    const int pointsAt[5][2] = {{420, 200}, {520, 150}, {620, 200}, {720, 150}, {820, 200}};
    pathPoints.clear();
    for (const auto& p : pointsAt) {
        const int x = p[0], y = p[1];
        ASSERT_TRUE(actAndWaitForPicture(x - 8, y - 8, 16, 16, [&] {
            hand->moveTo(x - 4, y - 4);
            hand->keyDown(XK_d);
            hand->moveTo(x, y);
            hand->click(x, y);
            hand->keyUp(XK_d);
        })) << stepFailed("7: a path point drawn at " + std::to_string(x) + " " + std::to_string(y));
        pathPoints.push_back({worldX(x), worldY(y)});
    }

    // 8. A revolute joint on the second crate with the first crate as body
    // A. While step 4 places no second crate, the first crate carries the
    // joint and the boulder is its body A (a joint of a body with itself is
    // no joint).
    ASSERT_TRUE(toggle("Select")) << stepFailed("8: the select tool's button");
    const bool secondCrate = programLog().find("crate_002\\x20(crate)") != std::string::npos;
    jointOwner = secondCrate ? "crate_002" : "crate_001";
    jointBodyA = secondCrate ? "crate_001" : "boulder_001";
    jointOwnerX = secondCrate ? centreX : firstCrateX;
    jointOwnerY = centreY;
    mark = programLog().size();
    // Off the pivot, as in step 4: a press near it takes the pivot handle.
    hand->click(sceneX(jointOwnerX) + 12, sceneY(jointOwnerY) + 12);
    ASSERT_TRUE(waitForListing(mark, [&](const KestraneTest::LayoutListing& l) {
        return l.find(jointOwner + " (crate)") != nullptr;
    })) << stepFailed("8: a click selects " + jointOwner);
    failed = addComponentWithTheBrowser("Box2D", "Box2dRevoluteJoint");
    ASSERT_EQ(failed, "") << stepFailed("8: " + failed);
    failed = openInspectorEntry(jointOwner + ":Box2dRevoluteJoint", "bodyA");
    ASSERT_EQ(failed, "") << stepFailed("8: " + failed);
    const KestraneTest::ListedControl bodyA = *listing.find("bodyA", 1);
    hand->click(bodyA.centreX(), bodyA.centreY());
    hand->type(jointBodyA);
    hand->tap(XK_Return);
    std::string typed;
    for (int round = 0; round < 20 && typed != jointBodyA; ++round) typed = rowTextNow("bodyA");
    ASSERT_EQ(typed, jointBodyA) << stepFailed("8: bodyA typed into the Inspector");

    ASSERT_TRUE(toggle("Joint")) << stepFailed("8: the joint tool's button");
    const std::string before = positionText();
    // Anchor B is the owner's pivot: hovered first, so that the press takes
    // its handle, then dragged 20 pixels right.
    const int ax = sceneX(jointOwnerX), ay = sceneY(jointOwnerY);
    hand->moveTo(ax + 1, ay);
    hand->drag(ax, ay, ax + 20, ay);
    ASSERT_TRUE(relistUntilPositionIsNot(before)) << stepFailed("8: anchor B dragged moves " + jointOwner);
    double x = 0, y = 0;
    ASSERT_TRUE(parsePair(positionText(), x, y)) << positionText();
    jointDragWorld = x - jointOwnerX;
    EXPECT_NEAR(jointDragWorld, 20.0 * worldPerPixel(), worldPerPixel()) << positionText();
    EXPECT_NEAR(y, jointOwnerY, worldPerPixel()) << positionText();

    // 9. One stroke of wind across the middle of the view, painted with
    // the fill brush ('f' held).
    ASSERT_TRUE(toggle("Forced")) << stepFailed("9: the force-grid tool's button");
    strokeFromX = 380;
    strokeToX = shown.width - 120;
    strokeY = cy;
    ASSERT_TRUE(actAndWaitForPicture(strokeFromX, strokeY - 40, 160, 80, [&] {
        hand->moveTo(strokeFromX - 4, strokeY);
        hand->keyDown(XK_f);
        hand->drag(strokeFromX, strokeY, strokeToX, strokeY, (strokeToX - strokeFromX) / 20);
        hand->keyUp(XK_f);
    })) << stepFailed("9: the wind stroke painted");
    // Back to the select tool, so that the save finds the editor as a
    // designer leaves it.
    ASSERT_TRUE(toggle("Select")) << stepFailed("9: the select tool's button");
}

} // namespace KestraneEditorE2e
