/*
 * Checks how way points turn the names of their neighbours into links with measured lengths, how
 * those links are edited and saved, and how renderers colour the points. The tests place nodes,
 * add way points with names or groups, and then call startScene(), which resolves the names. A
 * linked node has to be started before the one that names it, or together with it under a common
 * root. Links are held as handles, which WayPoint::live() turns back into way points, and
 * neighboursNames() gives the names to save. The renderers write into the groupColours of the
 * points, with the group as the key.
 */
#include <cmath>
#include <cstring>
#include "NavigationTestSupport.h"
#include "support/UnusableValues.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

class WayPointTest : public NavigationFixture {};

TEST_F(WayPointTest, GroupsIncludeTheEmptyGroupOnlyForWayPointsWithoutGroups) {
    Node* plain = placed("plain", V2f(0.0f, 0.0f));
    Node* both = placed("both", V2f(1.0f, 0.0f));
    const WayPoint* none = wayPoint(plain);
    const WayPoint* ab = wayPoint(both, {}, {Symbol("A"), Symbol("B")});
    struct Case {
        const WayPoint* wayPoint;
        const char* group;
        bool in;
    };
    // The empty name acts as a group of its own, made up of the points that list none. A point in
    // A and B is therefore not in it, though it is in both of its own groups.
    for (const Case& c : {Case{none, "", true}, Case{none, "A", false}, Case{ab, "A", true}, Case{ab, "B", true},
                          Case{ab, "", false}, Case{ab, "C", false}})
        EXPECT_EQ(c.wayPoint->isInGroup(Symbol(c.group)), c.in) << c.group;
}

TEST_F(WayPointTest, RightClickLinksEverySelectedWayPointAndASecondClickUnlinks) {
    Node* far = placed("far", V2f(0.0f, 10.0f));
    Node* target = placed("target", V2f(0.0f, 0.0f));
    std::vector<Node*> selected;
    std::vector<WayPoint*> selectedPoints;
    // The three points stand at 3 4, 4 4 and 5 4, so their distances to the target at the origin
    // differ: 5, about 5.66 and about 6.40. A length stored for the wrong point would not pass.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "w" + std::to_string(i);
        selected.push_back(placed(name.c_str(), V2f(3.0f + static_cast<f32>(i), 4.0f)));
        selectedPoints.push_back(wayPoint(selected.back(), {Symbol("far")}));
    }
    WayPoint* clicked = wayPoint(target);
    wayPoint(far);
    // The far node and the target start first, so the name "far" can be resolved when the selected
    // points start.
    for (Node* n : {far, target, selected[0], selected[1], selected[2]}) startScene(n);
    for (Node* n : selected) GUIManager::instance().selection->add(n->handle());

    rightClick(target);
    for (WayPoint* w : selectedPoints) {
        EXPECT_EQ(texts(w->neighboursNames()), (std::vector<std::string>{"far", "target"}));
        ASSERT_EQ(w->links.size(), 2u);
        // The target is at the origin, so the length of the link equals the length of the point's
        // own position vector.
        EXPECT_NEAR(w->linkLengths.at(clicked->handle()), glm::length(w->getNode()->position()), 1e-4f);
    }
    // A click links in one direction, from the selected points to the clicked one.
    EXPECT_TRUE(clicked->links.empty());

    // The far node moves; the second click measures the remaining link anew.
    far->setPosition(V2f(0.0f, 20.0f));
    rightClick(target);
    for (WayPoint* w : selectedPoints) {
        EXPECT_EQ(texts(w->neighboursNames()), (std::vector<std::string>{"far"}));
        ASSERT_EQ(w->links.size(), 1u);
        // For the point at 3 4 the link to "far" was about 6.71 long before the move and is about
        // 16.28 after it. The old value would mean that the click removed one link without
        // measuring the other.
        EXPECT_NEAR(w->linkLengths.begin()->second, glm::length(V2f(0.0f, 20.0f) - w->getNode()->position()), 1e-4f);
    }
}

TEST_F(WayPointTest, RightClickOnAnUnselectedWayPointsNodeOrOnItselfChangesNothing) {
    Node* a = placed("pointA", V2f(0.0f, 0.0f));
    Node* b = placed("pointB", V2f(1.0f, 0.0f));
    WayPoint* wa = wayPoint(a);
    wayPoint(b);
    startScene(a);
    startScene(b);
    rightClick(b);  // a not selected
    EXPECT_TRUE(wa->links.empty());
    // From here on a is selected, so the two clicks below are ignored because of what is clicked
    // and not for lack of a selection.
    GUIManager::instance().selection->add(a->handle());
    rightClick(a);  // itself
    EXPECT_TRUE(wa->links.empty());
    Node* bare = placed("bare", V2f(2.0f, 0.0f));
    rightClick(bare);  // no way point
    EXPECT_TRUE(wa->links.empty());
    // The names are checked along with the links, since a name left behind would turn into a link
    // when it is next resolved.
    EXPECT_TRUE(wa->neighbourPaths.empty());
}

TEST_F(WayPointTest, ADeadNameOfALevelNodeIsDroppedAndWrittenBackAsOverridden) {
    Node* a = placed("pointA", V2f(0.0f, 0.0f), nullptr, Symbol("level"));
    Node* b = placed("pointB", V2f(2.0f, 0.0f), nullptr, Symbol("level"));
    WayPoint* wa = wayPoint(a, {Symbol("ghost"), Symbol("pointB")});
    wayPoint(b);
    // The node's own definition holds the same two names, so the test can see the cleaned list
    // arrive in the data that is saved and not just in the running component.
    auto* own = new WayPoint::Def();
    own->neighbours = {Symbol("ghost"), Symbol("pointB")};
    wa->setOwnDef(own);
    // Registers the component as an instance with an empty record, on which the dropped name must
    // then show up as an override.
    TemplateManager::instance().addInstance(wa, new TemplateManager::InstanceRecord());
    // The order matters: pointB has to be findable when a resolves its names. Started the other
    // way round, it would look as dead as "ghost".
    startScene(b);
    startScene(a);
    EXPECT_EQ(texts(wa->neighbourPaths), (std::vector<std::string>{"pointB"}));
    EXPECT_EQ(texts(static_cast<WayPoint::Def*>(wa->ownDef())->neighbours), (std::vector<std::string>{"pointB"}));
    // The property is looked up on the definition type and not on the component, because overrides
    // are recorded against the definition's properties.
    const PropertyBase* neighbours = PropertyManager::instance().findProperty("WayPoint::Def", "neighbours");
    EXPECT_TRUE(TemplateManager::instance().isOverridden(wa, neighbours));
}

// A way point at a place that is no number is passed over by every
// creature: the level hears of it once, at start.
TEST_F(WayPointTest, AWayPointAtAPlaceThatIsNoNumberIsReportedOnce) {
    Node* good = placed("good", V2f(0.0f, 0.0f));
    Node* lost = placed("lost", V2f(std::nanf(""), INFINITY));
    wayPoint(good, {Symbol("lost")});
    wayPoint(lost, {Symbol("good")});
    // Both starts run inside the capture. The good point links to the lost one, so a second report
    // made through that link would be caught too.
    const std::vector<std::string> lines = errorLinesOf([&] {
        startScene(good);
        startScene(lost);
    });
    EXPECT_TRUE(reportedOnce(lines, "WayPoint", "lost", "position"));
}

// The line names the position the level gave, and a way point so far
// out that the distances to it are no numbers is passed over like one at
// no number; a node placed there by its parents says where it ended up.
TEST_F(WayPointTest, TheLineOfAnUnplacedWayPointNamesThePositionTheLevelGave) {
    struct Row {
        V2f parentAt;
        V2f at;
        // Null marks a position that is accepted, for which no line may appear.
        const char* line;
    };
    // The limit keeps squared distances within a float, whose largest value is about 3.4e38: 1e30
    // squared is 1e60, while 1e18 squared is 1e36. In the third row the parent's -1e30 swallows
    // the child's 1 in x, and in y 2 + 1 gives the 3 of the message. The last row lies exactly on
    // the limit and is still accepted.
    const Row rows[] = {
        {V2f(0.0f, 0.0f), V2f(INFINITY, -INFINITY),
         "WayPoint on node 'holder.lost': position inf -inf is not a finite number; no creature goes to this way "
         "point"},
        {V2f(0.0f, 0.0f), V2f(1e30f, 0.0f),
         "WayPoint on node 'holder.lost': position 1e+30 0 lies farther out than 1e+18; no creature goes to this way "
         "point"},
        {V2f(-1e30f, 2.0f), V2f(1.0f, 1.0f),
         "WayPoint on node 'holder.lost': position 1 1 is placed by the node's parents at -1e+30 3, which lies "
         "farther out than 1e+18; no creature goes to this way point"},
        {V2f(0.0f, 0.0f), V2f(-1e18f, 1e18f), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line ? row.line : "placed");
        Node* holder = placed("holder", row.parentAt);
        Node* lost = placed("lost", row.at, holder);
        Node* good = placed("good", V2f(0.0f, 0.0f));
        wayPoint(good);
        wayPoint(lost);
        const std::vector<std::string> lines = errorLinesOf([&] {
            startScene(good);
            // Starting the holder starts the way point below it as well, so its line falls inside
            // the capture.
            startScene(holder);
        });
        if (row.line) {
            EXPECT_EQ(std::vector<std::string>{row.line}, lines);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Collects the points without a group. An unplaced one has to be missing from the list and
        // not merely reported, so just the good one is left.
        std::vector<PoolHandle> group;
        WayPoint::appendGroup(Symbol(), group);
        EXPECT_EQ(row.line ? 1u : 2u, group.size());
        // The next row uses the same node names, so this row's nodes must be gone first.
        Node::destroyAll();
    }
}

TEST_F(WayPointTest, RootNamesLinkInsideEachInstanceOfATemplate) {
    std::vector<WayPoint*> firsts;
    std::vector<Node*> seconds;
    for (const char* rootName : {"flockOne", "flockTwo"}) {
        Node* root = placed(rootName, V2f(0.0f, 0.0f));
        Node* one = placed("one", V2f(0.0f, 0.0f), root);
        Node* two = placed("two", V2f(0.0f, 3.0f), root);
        // Both instances use the same text, as two copies of one template would. The word "root"
        // stands for the top node of the instance and not for a node of that name.
        firsts.push_back(wayPoint(one, {Symbol("root.two")}));
        wayPoint(two);
        seconds.push_back(two);
        startScene(root);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(firsts[i]->links.size(), 1u);
        // Each link must end at the "two" of its own flock. A search across all nodes could lead
        // both to the same one.
        EXPECT_EQ(WayPoint::live(firsts[i]->links[0])->getNode(), seconds[i]);
        // The saved name keeps its root form. A full name such as "flockOne.two" would tie every
        // copy to the first flock.
        EXPECT_EQ(texts(firsts[i]->neighboursNames()), (std::vector<std::string>{"root.two"}));
    }
}

TEST_F(WayPointTest, MovingANodeAfterResolutionKeepsTheMeasuredLength) {
    Node* a = placed("pointA", V2f(0.0f, 0.0f));
    Node* b = placed("pointB", V2f(3.0f, 4.0f));
    WayPoint* wa = wayPoint(a, {Symbol("pointB")});
    wayPoint(b);
    // Nodes are found by path once started: the linked one goes first.
    startScene(b);
    startScene(a);
    // The distance was 5 when the link was resolved and is 50 now. The stored length is not
    // followed up by a move alone; it stays until the links are resolved or measured again.
    b->setPosition(V2f(30.0f, 40.0f));
    ASSERT_EQ(wa->linkLengths.size(), 1u);
    EXPECT_FLOAT_EQ(wa->linkLengths.begin()->second, 5.0f);
}

// A way point deleted in the editor must not be reached through the links
// that still name it.
TEST_F(WayPointTest, ALinkToADeletedWayPointIsLeftOutOfTheSavedNames) {
    Node* a = placed("pointA", V2f(0.0f, 0.0f));
    Node* b = placed("pointB", V2f(1.0f, 0.0f));
    Node* c = placed("pointC", V2f(2.0f, 0.0f));
    WayPoint* wa = wayPoint(a, {Symbol("pointB"), Symbol("pointC")});
    WayPoint* wb = wayPoint(b);
    wayPoint(c);
    // The points b and c start before a, so both names of a resolve and the assertion below finds
    // two links.
    for (Node* n : {b, c, a}) startScene(n);
    ASSERT_EQ(wa->links.size(), 2u);
    // The handle is copied while the component is alive, since wb must not be read after the
    // destruction.
    const PoolHandle deleted = wb->handle();
    ComponentManager::destroyComponent(WayPoint::s_componentType.id, deleted);
    // A way point made next takes the freed slot; the old link must not
    // name it.
    Node* d = placed("pointD", V2f(3.0f, 0.0f));
    // Makes sure that the slot really is used again, without which the next check would be empty.
    // A link that compared slots alone would now lead to pointD and save its name.
    ASSERT_EQ(wayPoint(d)->handle().index(), deleted.index());
    startScene(d);
    EXPECT_EQ(texts(wa->neighboursNames()), (std::vector<std::string>{"pointC"}));
    // Drawing the links skips the dead one (asan reports a use of a freed
    // record otherwise).
    wa->groupColours[Symbol()] = V4f(1.0f, 0.0f, 0.0f, 1.0f);
    Tulvar::instance().setDebugStageActive(true);
    wa->update(UpdatePhase::DebugDraw);
}

// Saved names of links inside one root are never cut: a cut name is a dead
// link at the next load.
TEST_F(WayPointTest, RootNamesOfLongPathsAreSavedWhole) {
    struct Case {
        const char* root;
        std::size_t pathLength;  // of the linked node's full path
        bool rootForm;
    };
    // A root name shorter than "root" makes the name longer than the path;
    // past a symbol's 1023 characters the full path is kept instead.
    for (const Case& c : {Case{"flock", 1000, true}, Case{"f", 1020, true}, Case{"f", 1021, false}}) {
        Node::destroyAll();
        Node* root = placed(c.root, V2f(0.0f, 0.0f));
        // The full path is the root's name, a dot and the child's name, so a path of 1000 under
        // "flock" needs a child name of 1000 - 5 - 1 = 994 characters.
        const std::size_t childLength = c.pathLength - std::strlen(c.root) - 1;
        Node* far = placed(std::string(childLength, 'x').c_str(), V2f(0.0f, 0.0f), root);
        Node* first = placed("first", V2f(0.0f, 0.0f), root);
        WayPoint* w = wayPoint(first);
        wayPoint(far);
        startScene(root);
        const std::string path = far->fullName().c_str();
        ASSERT_EQ(path.size(), c.pathLength);
        // The link is given by its full path, and the root form checked below has to come from the
        // way point itself.
        w->setNeighbours({far->fullName()});
        ASSERT_EQ(w->links.size(), 1u);
        const std::string saved = w->neighboursNames().at(0).c_str();
        // Replacing the root's name with "root" turns 1000 characters under "flock" into 999.
        // Under "f" a path of 1020 becomes 1023, which just fits a symbol, and one of 1021 would
        // become 1024, so the full path is saved.
        EXPECT_EQ(saved, c.rootForm ? "root" + path.substr(std::strlen(c.root)) : path) << c.root << c.pathLength;
        // The saved name links again.
        w->setNeighbours(w->neighboursNames());
        ASSERT_EQ(w->links.size(), 1u);
        EXPECT_EQ(WayPoint::live(w->links[0])->getNode(), far);
    }
}

// ---- Renderers ---------------------------------------------------------------

class WayPointRendererTest : public NavigationFixture {
protected:
    // Builds a renderer for a single group, where an empty name selects the points without groups.
    // Several may sit on one node, which lets two of them compete for the same point.
    static WayPointRenderer* renderer(Node* node, const char* group, V4f colour, bool visible,
                                      bool exclusive = false) {
        WayPointRenderer::Def def;
        def.groups = {Symbol(group)};
        def.color = colour;
        def.visible = visible;
        def.exclusiveGroup = exclusive;
        return load<WayPointRenderer>(node, def);
    }
};

TEST_F(WayPointRendererTest, TheFirstRendererDecidesTheColourAndEitherHides) {
    const V4f red(1, 0, 0, 1), blue(0, 0, 1, 1);
    Node* w = placed("w", V2f(0.0f, 0.0f));
    WayPoint* point = wayPoint(w, {}, {Symbol("A")});
    Node* r = placed("renderers", V2f(0.0f, 0.0f));
    WayPointRenderer* first = renderer(r, "A", red, true);
    WayPointRenderer* second = renderer(r, "A", blue, true);
    startScene(w);
    startScene(r);
    // The group is the key, so two renderers of group A share one entry. The second finds it taken
    // and leaves the first one's red in place.
    ASSERT_EQ(point->groupColours.size(), 1u);
    EXPECT_EQ(point->groupColours.at(Symbol("A")), red);
    // Hiding either renderer removes the shared entry, even though the colour in it came from the
    // other. Showing the second again then finds no entry and sets blue, which hiding the first
    // removes in turn.
    second->setVisible(false);
    EXPECT_TRUE(point->groupColours.empty());
    second->setVisible(true);
    EXPECT_EQ(point->groupColours.at(Symbol("A")), blue);
    first->setVisible(false);
    EXPECT_TRUE(point->groupColours.empty());
}

TEST_F(WayPointRendererTest, AnExclusiveRendererLeavesWayPointsOfTwoGroupsAlone) {
    Node* w = placed("w", V2f(0.0f, 0.0f));
    WayPoint* point = wayPoint(w, {}, {Symbol("A"), Symbol("B")});
    Node* r = placed("renderer", V2f(0.0f, 0.0f));
    WayPointRenderer* exclusive = renderer(r, "A", V4f(1, 0, 0, 1), true, true);
    startScene(w);
    startScene(r);
    EXPECT_TRUE(point->groupColours.empty());
    // Entered by hand, because the exclusive renderer gave this point no colour. Hiding must pass
    // over the point just as showing did, or this entry would disappear.
    point->groupColours[Symbol("A")] = V4f(0, 1, 0, 1);
    exclusive->setVisible(false);
    EXPECT_EQ(point->groupColours.size(), 1u);
}

TEST_F(WayPointRendererTest, AWayPointCreatedLaterIsColouredWithinASecondOfSteps) {
    Node* r = placed("renderer", V2f(0.0f, 0.0f));
    renderer(r, "", V4f(1, 1, 0, 1), true);
    startScene(r);
    Node* late = placed("late", V2f(0.0f, 0.0f));
    WayPoint* point = wayPoint(late);
    startScene(late);
    // Starting a way point does not colour it; the renderer has to find it in a later step of its
    // own.
    ASSERT_TRUE(point->groupColours.empty());
    // At 180 steps a second this makes 198 steps, a tenth more than the second allowed. The loop
    // ends as soon as a colour appears.
    const int steps = static_cast<int>(1.1 * 180.0);
    for (int i = 0; i < steps && point->groupColours.empty(); ++i) ComponentManager::update(UpdatePhase::FixedLogic);
    EXPECT_EQ(point->groupColours.size(), 1u);
}

TEST_F(WayPointRendererTest, AReusedSlotShowsNoColour) {
    Node* w = placed("w", V2f(0.0f, 0.0f));
    WayPoint* point = wayPoint(w);
    Node* r = placed("renderer", V2f(0.0f, 0.0f));
    renderer(r, "", V4f(1, 1, 0, 1), true);
    startScene(w);
    startScene(r);
    ASSERT_FALSE(point->groupColours.empty());
    // The same object is read again after its release. Whatever stayed in it would be passed on to
    // the next way point placed in this slot.
    point->release();
    EXPECT_TRUE(point->groupColours.empty());
    EXPECT_TRUE(point->links.empty());
}

} // namespace
