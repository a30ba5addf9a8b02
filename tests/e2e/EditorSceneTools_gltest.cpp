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
        // Whole inside the list, below the pop-up's title and above its
        // frame.
        if (row->y > box->y + 30 && row->y + row->h < box->y + box->h - 14) break;
        const KestraneTest::ListedControl inside = *box;
        const int before = row->y;
        const std::size_t mark = programLog().size();
        hand->moveTo(inside.centreX(), inside.centreY());
        hand->wheel(row->y <= box->y + 30);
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
    // node's own rows begin. A component added a moment ago is shown at the
    // Inspector's next refresh.
    if (!waitForControl(0, componentPath)) return "the Inspector lists " + componentPath;
    const KestraneTest::ListedControl* stack = listing.find(componentPath);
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
    // The Inspector rebuilds at its next refresh.
    ASSERT_TRUE(waitForControl(mark, "NewNode:Path")) << stepFailed("7: the Inspector lists the new node's Path");

    ASSERT_TRUE(toggle("Path")) << stepFailed("7: the path tool's button");
    // A new path comes with the default triangle around its node (at the
    // view's centre): 'r' clears it, and the drawn points are the path.
    ASSERT_TRUE(actAndWaitForPicture(sceneX(0) - 12, sceneY(0) - 12, 24, 24, [&] {
        hand->moveTo(sceneX(0) - 200, sceneY(0) - 200);
        hand->tap(XK_r);
    })) << stepFailed("7: 'r' clears the new path's points");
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
    // Off the pivot, as in step 4 (a press near it takes the pivot handle),
    // and at the view's centre clear of the bird, but inside the crate.
    hand->click(sceneX(jointOwnerX) + 20, sceneY(jointOwnerY) + 20);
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

    const std::string before = positionText();
    ASSERT_TRUE(toggle("Joint")) << stepFailed("8: the joint tool's button");
    // Anchor B is the owner's pivot: hovered first, a pixel off it, so that
    // the press takes its handle, then dragged from there until the pointer
    // stands 20 pixels right of the pivot. The joint tool moves the owner's
    // pivot to the pointer; the Inspector (hidden with the joint tool)
    // reads its place once the select tool is back. The drag starts where
    // the hover left the pointer and each step goes farther right: the
    // owner's pivot can lie at the world's origin, which the statistics
    // line of a joint tool no pointer has moved over yet shows too, and a
    // slow frame that took the hover and a step back onto the pivot
    // together drew the line unchanged, so the step's wait ran out.
    const int ax = sceneX(jointOwnerX), ay = sceneY(jointOwnerY);
    bool dragged = false;
    ASSERT_TRUE(actAndWaitForPicture(ax - 40, ay - 40, 100, 80, [&] {
        dragged = moveAsAHand(ax + 1, ay) && dragAsAHand(ax + 1, ay, ax + 20, ay);
    })) << stepFailed("8: anchor B dragged");
    ASSERT_TRUE(dragged) << stepFailed("8: anchor B's drag drawn");
    ASSERT_TRUE(toggle("Select")) << stepFailed("8: the select tool's button");
    ASSERT_TRUE(relistUntilPositionIsNot(before)) << stepFailed("8: anchor B dragged moves " + jointOwner);
    // The Inspector refreshes its values every 30 frames, hidden or not: a
    // refresh in the middle of the drag can show where the owner was then
    // for listings in a row. The row is read until it shows the drag's end,
    // for a bounded number of listings (many refreshes); a drag that left
    // the owner short still fails below.
    relistUntilRow("position", [&](const std::string& now) {
        double nx = 0, ny = 0;
        return parsePair(now, nx, ny) && std::fabs(nx - jointOwnerX - 20.0 * worldPerPixel()) <= worldPerPixel();
    });
    double x = 0, y = 0;
    ASSERT_TRUE(parsePair(positionText(), x, y)) << positionText();
    jointDragWorld = x - jointOwnerX;
    EXPECT_NEAR(jointDragWorld, 20.0 * worldPerPixel(), worldPerPixel()) << positionText();
    EXPECT_NEAR(y, jointOwnerY, worldPerPixel()) << positionText();

    // 9. One stroke of wind across the middle of the view, painted with
    // the fill brush ('f' held).
    ASSERT_TRUE(toggle("Forced")) << stepFailed("9: the force-grid tool's button");
    strokeFromX = 380;
    // Ends clear of the grid's right edge, which cuts the brush's square.
    strokeToX = shown.width - 200;
    strokeY = cy;
    // The painted cells show under the stroke's middle once the brush has
    // gone on to the stroke's end.
    const int middle = (strokeFromX + strokeToX) / 2;
    bool stroked = false;
    ASSERT_TRUE(actAndWaitForPicture(middle - 30, strokeY - 30, 60, 60, [&] {
        stroked = moveAsAHand(strokeFromX - 4, strokeY);
        hand->keyDown(XK_f);
        stroked = dragAsAHand(strokeFromX, strokeY, strokeToX, strokeY, (strokeToX - strokeFromX) / 20) && stroked;
        hand->keyUp(XK_f);
    })) << stepFailed("9: the wind stroke painted");
    ASSERT_TRUE(stroked) << stepFailed("9: the wind stroke's drag drawn");
    // Back to the select tool, so that the save finds the editor as a
    // designer leaves it.
    ASSERT_TRUE(toggle("Select")) << stepFailed("9: the select tool's button");
}

namespace {

// The attribute's text in the element that starts at `from`, empty when the
// element has none.
std::string sceneToolsAttribute(const std::string& xml, std::size_t from, const std::string& name) {
    const std::size_t end = xml.find('>', from);
    const std::size_t at = xml.find(" " + name + "=\"", from);
    if (at == std::string::npos || at > end) return std::string();
    const std::size_t value = at + name.size() + 3;
    return xml.substr(value, xml.find('"', value) - value);
}

} // namespace

void EditorLevelBuilding::checkSavedPathJointAndWind(const std::map<std::string, std::string>& files) {
    std::string objects, resources, grid;
    auto endsWith = [](const std::string& path, const std::string& tail) {
        return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const auto& [path, bytes] : files) {
        if (endsWith(path, "/scratch.objects.xml")) objects = bytes;
        if (endsWith(path, "/scratch.resources.xml")) resources = bytes;
        if (endsWith(path, "/scratch.bfg")) grid = bytes;
    }
    const double pixel = worldPerPixel();

    // 7. The path node with the five points drawn, where they were drawn.
    const std::size_t pathNode = objects.find("<node name=\"NewNode\"");
    ASSERT_NE(pathNode, std::string::npos) << objects;
    const std::size_t path = objects.find("<Path ", pathNode);
    ASSERT_LT(path, objects.find("</node>", pathNode)) << objects;
    std::istringstream points(sceneToolsAttribute(objects, path, "points"));
    std::vector<ScenePoint> saved;
    std::string pair;
    while (std::getline(points, pair, ',')) {
        ScenePoint p;
        if (std::sscanf(pair.c_str(), "%lf %lf", &p.x, &p.y) == 2) saved.push_back(p);
    }
    ASSERT_EQ(saved.size(), pathPoints.size()) << objects;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_NEAR(saved[i].x, pathPoints[i].x, pixel) << "point " << i << "\n" << objects;
        EXPECT_NEAR(saved[i].y, pathPoints[i].y, pixel) << "point " << i << "\n" << objects;
    }

    // 8. The joint on its owner, body A by name; the anchor's drag moved the
    // owner (anchor B is its pivot).
    const std::size_t owner = objects.find("<node name=\"" + jointOwner + "\"");
    ASSERT_NE(owner, std::string::npos) << objects;
    const std::size_t joint = objects.find("<Box2dRevoluteJoint", owner);
    ASSERT_LT(joint, objects.find("</node>", owner)) << objects;
    EXPECT_EQ(sceneToolsAttribute(objects, joint, "bodyA"), jointBodyA) << objects;
    double x = 0, y = 0;
    ASSERT_TRUE(parsePair(sceneToolsAttribute(objects, owner, "position"), x, y)) << objects;
    EXPECT_NEAR(x, jointOwnerX + 20.0 * pixel, pixel) << objects;
    EXPECT_NEAR(y, jointOwnerY, pixel) << objects;

    // 9. The force file: the fill brush's band along the stroke and nothing
    // else, every cell blowing along the stroke.
    const std::size_t element = resources.find("<forcegrid ");
    ASSERT_NE(element, std::string::npos) << resources;
    unsigned columns = 0, rows = 0;
    ASSERT_EQ(std::sscanf(sceneToolsAttribute(resources, element, "cells").c_str(), "%u %u", &columns, &rows), 2)
        << resources;
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(columns) * rows * 8) << resources;
    unsigned firstColumn = columns, lastColumn = 0, firstRow = rows, lastRow = 0, nonZero = 0, across = 0;
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < columns; ++c) {
            float force[2];
            std::memcpy(force, grid.data() + (static_cast<std::size_t>(r) * columns + c) * 8, sizeof force);
            if (force[0] == 0.0f && force[1] == 0.0f) continue;
            ++nonZero;
            if (!(force[0] > 0.0f) || std::fabs(force[1]) > 1e-3f) ++across;
            firstColumn = std::min(firstColumn, c);
            lastColumn = std::max(lastColumn, c);
            firstRow = std::min(firstRow, r);
            lastRow = std::max(lastRow, r);
        }
    ASSERT_GT(nonZero, 0u) << "the force file holds no wind";
    EXPECT_EQ(across, 0u) << "cells that do not blow along the stroke";
    // The brush (radius 3 cells) fills 7 x 7 cells around each point of the
    // stroke: a band 7 rows high (8 where the stroke lies half way between
    // two rows) and as long as the stroke plus the brush, without holes.
    const unsigned bandRows = lastRow - firstRow + 1, bandColumns = lastColumn - firstColumn + 1;
    const double strokeCells = (strokeToX - strokeFromX) * pixel / 40.0;
    EXPECT_GE(bandRows, 7u);
    EXPECT_LE(bandRows, 8u);
    EXPECT_GE(bandColumns, static_cast<unsigned>(strokeCells) + 6u);
    EXPECT_LE(bandColumns, static_cast<unsigned>(strokeCells) + 9u);
    EXPECT_EQ(nonZero, bandRows * bandColumns) << "cells left out along the stroke";
}

} // namespace KestraneEditorE2e
