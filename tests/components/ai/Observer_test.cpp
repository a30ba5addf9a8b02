// The observer on a real world stepped by the engine's frame loop: who
// becomes the intruder as nodes enter and leave its trigger, how priorities
// and distance choose, and when the intruder counts as seen (range, and a
// real Box2D ray through walls in or out of the view categories).
#include <string>
#include <vector>
#include "components/ai/Observer.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WorldView.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// Gravity is zero so that dynamic bodies stay where a test puts them. A test builds the creature
// with watcher(), brings in visitors and lets run() step the world, since the trigger notices a
// body only through those steps. The observer's choice is then read from the WorldView's intruder.
class ObserverTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    struct Creature {
        Node* node = nullptr;
        WorldView* view = nullptr;
        Observer* observer = nullptr;
    };
    // A static zone of half size 2 at the origin: its box is the trigger's
    // sensor; WorldView and observer on the same node.
    Creature watcher(Observer::Def def = Observer::Def(), f32 range = 100.0f, Prioritizer::Def* ranking = nullptr) {
        // The observer goes on last: attaching takes it to stage 4, where it makes its first
        // selection, so the components it works with are put on the node before it. A null ranking
        // means no Prioritizer.
        Creature c;
        c.node = box("creature", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
        attach<Trigger>(c.node, Trigger::Def());
        WorldView::Def viewDef;
        viewDef.visibleRange = range;
        c.view = attach<WorldView>(c.node, viewDef);
        if (ranking) attach<Prioritizer>(c.node, *ranking);
        c.observer = attach<Observer>(c.node, def);
        return c;
    }
    // Dynamic, because Box2D makes no contact between two static bodies: the watcher's static zone
    // would not notice a static visitor.
    static Node* visitor(const char* name, V2f at) {
        return box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    }
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }
    static void sendOn(Node* node, const char* name) { EventManager::instance().send(node, name, node); }
    static std::string nameOf(const Node* node) { return node ? node->name().c_str() : "none"; }
    // Writes the observer's property as a level script or the editor does.
    static bool setProperty(Observer* observer, const char* name, const void* value) {
        // The value comes without its type, so the caller must point at exactly what the property
        // holds: a vector of Symbol for viewCollisionCategories, of FixedSymbol for priorityList.
        // An unregistered name gives false and writes nothing.
        const PropertyBase* property = PropertyManager::instance().findProperty("Observer", name);
        if (!property) return false;
        property->set(observer, value);
        return true;
    }
};

TEST_F(ObserverTest, ASingleNodeBecomesTheIntruderOnEnterAndLeavingClearsIt) {
    Creature c = watcher();
    Node* bird = visitor("bird", V2f(10.0f, 0.0f));
    run(0.1);
    EXPECT_EQ(c.view->intruder(), nullptr);
    EXPECT_FALSE(c.observer->hasIntruder());

    moveTo(bird, V2f(1.0f, 0.0f));
    run(0.05);
    EXPECT_EQ(c.view->intruder(), bird);
    EXPECT_TRUE(c.view->suspicious);
    EXPECT_TRUE(c.observer->hasIntruder());

    moveTo(bird, V2f(10.0f, 0.0f));
    run(0.05);
    EXPECT_EQ(c.view->intruder(), nullptr);
    EXPECT_FALSE(c.observer->hasIntruder());
}

TEST_F(ObserverTest, TheCreaturesOwnBodyInItsTriggerNeverCounts) {
    Creature c = watcher();
    // A dynamic part of the creature's own object, inside its own trigger.
    Box2dBody* wing = box("wing", V2f(0.5f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody);
    // Belonging to the creature's object is what excludes the wing. The trigger's count of 1
    // proves that the contact took place, so it is the observer that leaves it out.
    c.node->addChild(wing->getNode()->handle());
    run(0.1);
    Trigger* trigger = c.node->getComponent<Trigger>();
    ASSERT_EQ(trigger->numNodesInside(), 1u) << "the trigger itself sees the wing";
    EXPECT_EQ(c.view->intruder(), nullptr);
    EXPECT_FALSE(c.observer->hasIntruder());
}

TEST_F(ObserverTest, SelectClosestOffKeepsTheFirstWhileOnFollowsTheCloserOneOnlyWhileActive) {
    for (bool closest : {false, true}) {
        Node::destroyAll();
        Observer::Def def;
        def.selectClosest = closest;
        Creature c = watcher(def);
        // Made first: the lower handle, first in the trigger's order.
        Node* first = visitor("first", V2f(1.5f, 1.5f));
        // About 1.98 from the centre against 2.12 for first, so distance favours this one and the
        // trigger's order the other.
        Node* second = visitor("second", V2f(1.4f, 1.4f));
        run(0.05);
        ASSERT_EQ(c.observer->candidates().size(), 2u);
        EXPECT_EQ(c.view->intruder(), closest ? second : first);

        moveTo(first, V2f(0.2f, 0.0f));
        run(0.05);
        EXPECT_EQ(c.view->intruder(), first) << "first is now the closer one too";
        // 0.1 against 0.2. Both nodes were inside already, so the change comes from the observer
        // comparing distances as it runs, not from a node entering.
        moveTo(second, V2f(0.0f, 0.1f));
        run(0.05);
        EXPECT_EQ(nameOf(c.view->intruder()), closest ? "second" : "first");

        if (!closest) continue;
        // first is moved to distance 0 and second to 1.5, yet the choice stays until the observer
        // is active again.
        c.observer->applyActive(false);
        moveTo(first, V2f(0.0f, 0.0f));
        moveTo(second, V2f(1.5f, 0.0f));
        run(0.05);
        EXPECT_EQ(c.view->intruder(), second) << "an inactive observer does not follow";
        c.observer->applyActive(true);
        run(0.05);
        EXPECT_EQ(c.view->intruder(), first);
    }
}

TEST_F(ObserverTest, APrioritizerOfTheObserversNameRanksTypesBeforeDistance) {
    Prioritizer::Def ranking;
    ranking.name = Symbol("eyes");
    Observer::Def def;
    // The shared name links the observer to the Prioritizer, which then receives the observer's
    // own list.
    def.name = Symbol("eyes");
    def.priorityList = {FixedSymbol("PilotBase")};
    Creature c = watcher(def, 100.0f, &ranking);
    ASSERT_NE(c.observer->prioritizer(), nullptr);
    EXPECT_EQ(c.observer->prioritizer()->priorityList(), def.priorityList) << "pushed at stage 4";

    // The nearest of all at 0.3, but without a PilotBase it loses to pilots at 1.8 and 1.0:
    // distance is compared only among the nodes the ranking leaves.
    Node* plain = visitor("plain", V2f(0.3f, 0.0f));
    Node* farPilot = visitor("farPilot", V2f(1.8f, 0.0f));
    attach<PilotBase>(farPilot, PilotBase::Def());
    run(0.05);
    EXPECT_EQ(c.view->intruder(), farPilot);
    EXPECT_EQ(c.observer->candidates(), std::vector<Node*>{farPilot}) << "narrowed to the best type";

    Node* nearPilot = visitor("nearPilot", V2f(1.0f, 0.0f));
    attach<PilotBase>(nearPilot, PilotBase::Def());
    run(0.05);
    EXPECT_EQ(c.view->intruder(), nearPilot) << "the closest of the best type";
    (void)plain;
}

TEST_F(ObserverTest, InvincibleReselectsOnlyFromTheIntruderWhileOtherEventsAlwaysDo) {
    Observer::Def def;
    def.selectClosest = false;
    Creature c = watcher(def);
    Node* first = visitor("first", V2f(1.5f, 0.0f));
    Node* second = visitor("second", V2f(0.5f, 0.0f));
    run(0.05);
    ASSERT_EQ(c.view->intruder(), first);
    // Frozen: only a selection can pick the closer second from now on.
    c.observer->applyActive(false);
    c.observer->selectClosest = true;
    sendOn(second, "invincible");
    EXPECT_EQ(c.view->intruder(), first) << "not the intruder";
    sendOn(first, "invincible");
    EXPECT_EQ(c.view->intruder(), second);

    for (const char* name : {"vincible", "enterDead", "exitDead", "onAttach"}) {
        // Flipping the rule means that each event has to change the intruder: vincible to first,
        // enterDead to second, exitDead to first, onAttach to second. Before enterDead and
        // onAttach the sender is not the intruder, which shows that these events do not depend on
        // it.
        c.observer->selectClosest = !c.observer->selectClosest;
        sendOn(second, name);
        EXPECT_EQ(c.view->intruder(), c.observer->selectClosest ? second : first) << name;
    }
}

TEST_F(ObserverTest, NodesInsideBeforeBindingCountAtStageFourButAreFollowedOnlyAfterEnteringAgain) {
    // Built by hand instead of with watcher(), as the observer has to arrive after both visitors
    // are inside.
    Node* zone = box("creature", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
    attach<Trigger>(zone, Trigger::Def());
    WorldView* view = attach<WorldView>(zone, WorldView::Def());
    Node* first = visitor("first", V2f(1.5f, 0.0f));
    Node* second = visitor("second", V2f(0.5f, 0.0f));
    run(0.05);
    Observer::Def def;
    def.selectClosest = false;
    Observer* observer = attach<Observer>(zone, def);
    EXPECT_EQ(view->intruder(), first) << "the first selection at stage 4";
    observer->applyActive(false);

    observer->selectClosest = true;
    sendOn(second, "vincible");
    EXPECT_EQ(view->intruder(), first) << "its events are not followed yet";

    // Leaving and coming back makes second enter anew. Entering selects even while the observer is
    // inactive, and from then on the node's own events are followed.
    moveTo(second, V2f(10.0f, 0.0f));
    run(0.05);
    moveTo(second, V2f(0.5f, 0.0f));
    run(0.05);
    EXPECT_EQ(view->intruder(), second) << "entering selects (closest)";
    observer->selectClosest = false;
    sendOn(second, "vincible");
    EXPECT_EQ(view->intruder(), first) << "followed now";
}

TEST_F(ObserverTest, WithoutAWorldViewTheObserverDoesNothing) {
    Node* zone = box("creature", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
    attach<Trigger>(zone, Trigger::Def());
    Observer* observer = attach<Observer>(zone, Observer::Def());
    visitor("bird", V2f(1.0f, 0.0f));
    run(0.1);
    // hasIntruder() goes by what the observer gathered itself, so it can be true with no WorldView
    // to hold an intruder.
    EXPECT_TRUE(observer->hasIntruder()) << "it still gathers";
}

TEST_F(ObserverTest, TriggersAreBoundByNameByPathOrByDefault) {
    Node* creature = box("creature", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
    Trigger::Def named;
    named.name = Symbol("ears");
    Trigger* ears = attach<Trigger>(creature, named);
    Trigger* plain = attach<Trigger>(creature, Trigger::Def());
    Node* far = box("lookout", V2f(50.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
    Trigger::Def farDef;
    farDef.name = Symbol("post");
    Trigger* post = attach<Trigger>(far, farDef);
    attach<WorldView>(creature, WorldView::Def());
    Observer* observer = attach<Observer>(creature, Observer::Def());
    EXPECT_EQ(observer->boundTriggers(), std::vector<Trigger*>{plain}) << "no observerTrigger: the last one";

    // The path is a dot, the node's full name, a colon and the component type with its name in
    // brackets. It reaches a trigger on another node; for one on the observer's own node the bare
    // name is enough.
    const std::string path = std::string(".") + far->fullName().c_str() + ":Trigger(post)";
    observer->setTriggers({Symbol("ears"), Symbol(path.c_str()), Symbol("missing"), Symbol("ears")});
    // The list replaces the default binding, so plain is gone. Order is kept, the unknown name is
    // passed over and the repeated one stays: four names give three triggers.
    EXPECT_EQ(observer->boundTriggers(), (std::vector<Trigger*>{ears, post, ears}));

    // A node inside a trigger bound twice counts twice.
    Node* bird = visitor("bird", V2f(1.0f, 0.0f));
    run(0.05);
    EXPECT_EQ(observer->candidates(), (std::vector<Node*>{bird, bird}));
}

// ---- Sight -------------------------------------------------------------------

class ObserverSightTest : public ObserverTest {
protected:
    // The creature's body (category "creature") and an intruder (category
    // "player") 10 to the right; the observer sees "player environment".
    void build(std::vector<Symbol> categories, f32 range = 100.0f, V2f at = V2f(10.0f, 0.0f)) {
        // No trigger here: the intruder is handed straight to the WorldView, so these tests judge
        // sight alone. Category 8 lies outside the mask of player and environment, which keeps the
        // creature's own body out of the ray's way.
        Box2dBody* body = box("creature", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody);
        creature = body->getNode();
        fixtureOf(body)->setCollisionCategoryBits(8);
        WorldView::Def viewDef;
        viewDef.visibleRange = range;
        view = attach<WorldView>(creature, viewDef);
        Observer::Def def;
        def.viewCollisionCategories = std::move(categories);
        observer = attach<Observer>(creature, def);
        intruder = box("intruder", at, V2f(0.5f, 0.5f), b2_staticBody)->getNode();
        view->setIntruder(intruder, nullptr);
    }
    Node* wall(u16 category) {
        // Covers x 4.5 to 5.5 and y -3 to 3, across the line from the creature to the intruder at
        // (10, 0).
        Box2dBody* body = box("wall", V2f(5.0f, 0.0f), V2f(0.5f, 3.0f), b2_staticBody);
        fixtureOf(body)->setCollisionCategoryBits(category);
        return body->getNode();
    }
    bool seen() {
        observer->update(UpdatePhase::FrameLogic);
        return view->intruderVisible();
    }
    Node* creature = nullptr;
    Node* intruder = nullptr;
    WorldView* view = nullptr;
    Observer* observer = nullptr;
};

// Made anew for each use: a list built once for the file would hold level
// symbols past the first scene unload of the process, whose texts are gone.
std::vector<Symbol> playerAndWalls() { return {Symbol("player"), Symbol("environment")}; }

TEST_F(ObserverSightTest, RangeIsStrictAndDecidesBeforeAnyRay) {
    struct Case {
        f32 range;
        bool ray;
        bool visible;
    };
    // The positions are 10 apart, so range 10 fails the strict comparison, although the intruder's
    // near side is at 9.5 and a ray would meet it. 10.01 is enough with the ray on or off.
    for (const Case& k : {Case{10.0f, false, false}, Case{10.0f, true, false}, Case{10.01f, false, true},
                          Case{10.01f, true, true}, Case{9.0f, false, false}}) {
        Node::destroyAll();
        build(playerAndWalls(), k.range);
        observer->useRaycastForVisibility = k.ray;
        EXPECT_EQ(seen(), k.visible) << k.range << " ray " << k.ray;
    }
}

TEST_F(ObserverSightTest, WallsBlockTheViewOnlyInAViewCategory) {
    struct Case {
        u16 wallCategory;  // 0: no wall
        bool visible;
    };
    // Bit 2 is environment and part of the mask 3, so that wall stops the ray. 3 & 1024 is 0, so
    // the ray passes the other one.
    for (const Case& k : {Case{0, true}, Case{2, false}, Case{1024, true}}) {
        Node::destroyAll();
        build(playerAndWalls());
        if (k.wallCategory) wall(k.wallCategory);
        EXPECT_EQ(seen(), k.visible) << "wall category " << k.wallCategory;
    }
}

TEST_F(ObserverSightTest, TheHitMustBelongToTheIntrudersTopNode) {
    build(playerAndWalls());
    // A node in front of the intruder in its category, but another object.
    Box2dBody* decoy = box("decoy", V2f(8.0f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody);
    // The ray meets the decoy at x = 7.5, before the intruder at 9.5. A hit in a view category is
    // not enough if it belongs to another object.
    EXPECT_FALSE(seen());
    Node::destroy(decoy->getNode(), false);
    EXPECT_TRUE(seen());
}

TEST_F(ObserverSightTest, AnEmptyCategoryListHidesEveryIntruderUnlessTheBodiesCoincide) {
    build({});
    EXPECT_EQ(observer->viewMask(), 0);
    // With mask 0 the ray can hit nothing, and no hit means hidden, not a free view.
    EXPECT_FALSE(seen());
    Node::destroy(intruder, false);
    intruder = box("intruder", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody)->getNode();
    view->setIntruder(intruder, nullptr);
    EXPECT_TRUE(seen());
}

TEST_F(ObserverSightTest, AlwaysVisibleKeepsTheLastFlag) {
    build(playerAndWalls());
    ASSERT_TRUE(seen());
    // Holds the flag as it is rather than forcing it to true: it was true from the pass before, so
    // the new wall changes nothing. Switching this off recomputes nothing either; that takes the
    // next update.
    view->intruderAlwaysVisible = true;
    wall(2);
    EXPECT_TRUE(seen());
    view->intruderAlwaysVisible = false;
    EXPECT_TRUE(view->intruderVisible()) << "the flag was kept from the last pass";
    EXPECT_FALSE(seen());
}

TEST_F(ObserverSightTest, AShorterCategoryListDropsItsBits) {
    build(playerAndWalls());
    wall(2);
    EXPECT_EQ(observer->viewMask(), 3);
    EXPECT_FALSE(seen());
    const std::vector<Symbol> players{Symbol("player")};
    ASSERT_TRUE(setProperty(observer, "viewCollisionCategories", &players));
    // The mask is built anew from the list: both names give 1 + 2 = 3, player alone 1. Were the
    // old bits kept, the wall in category 2 would still block. A name that is no category adds no
    // bit.
    EXPECT_EQ(observer->viewMask(), 1);
    EXPECT_TRUE(seen());
    const std::vector<Symbol> unknown{Symbol("nonsense")};
    observer->setViewCollisionCategories(unknown);
    EXPECT_EQ(observer->viewMask(), 0);
}

TEST_F(ObserverSightTest, WithoutBodiesTheRangeAloneDecides) {
    Node* bare = Node::create("creature", Symbol());
    WorldView* ownView = attach<WorldView>(bare, WorldView::Def());
    Observer* own = attach<Observer>(bare, Observer::Def());
    Node* target = Node::create("target", Symbol());
    target->setPosition(V2f(3.0f, 0.0f));
    ownView->setIntruder(target, nullptr);
    own->update(UpdatePhase::FrameLogic);
    EXPECT_TRUE(ownView->intruderVisible());
}

// ---- Priorities at run time --------------------------------------------------

TEST_F(ObserverTest, APriorityListSetAtRunTimeNarrowsAtOnceAndSavingPushesTheOwnListAgain) {
    Prioritizer::Def ranking;
    ranking.name = Symbol("eyes");
    Observer::Def def;
    def.name = Symbol("eyes");
    Creature c = watcher(def, 100.0f, &ranking);
    Node* plain = visitor("plain", V2f(0.3f, 0.0f));
    Node* pilot = visitor("pilot", V2f(1.8f, 0.0f));
    attach<PilotBase>(pilot, PilotBase::Def());
    run(0.05);
    EXPECT_EQ(c.view->intruder(), plain);

    const std::vector<FixedSymbol> list{FixedSymbol("PilotBase")};
    ASSERT_TRUE(setProperty(c.observer, "priorityList", &list));
    // No run() in between: writing the property hands the list to the Prioritizer and selects
    // again before set() returns.
    EXPECT_EQ(c.view->intruder(), pilot);

    Prioritizer* prioritizer = c.observer->prioritizer();
    prioritizer->replacePriorityList({});
    for (const char* saved : {"userDataSaved", "transcendingNodeSaved"}) {
        // Emptied before each event, so that each has to push the list by itself and the first
        // result cannot carry over to the second pass.
        prioritizer->replacePriorityList({});
        if (Event* event = EventManager::instance().findEvent(FixedSymbol(saved))) event->send(nullptr);
        EXPECT_EQ(prioritizer->priorityList(), list) << saved;
    }
}

} // namespace
