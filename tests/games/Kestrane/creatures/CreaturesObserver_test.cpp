// The creatures' observer on a real trigger stepped by the engine's fixed
// step: which candidates its four switches drop, how fast an invincible
// intruder is dropped and taken back, and its two queries for brains.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreaturesObserver.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "components/ai/WorldView.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "core/NodeUtils.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;
using TulvarGames::CreaturesObserver;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::Health;

namespace {

// Puts a static creature with a trigger, a world view and the observer at the origin, moves small
// bodies in and out of its zone and reads the observer's choice back through the view's intruder.
// Gravity is switched off after the base has set up the world, so a candidate stays at the
// distance its test chose. The three pointers belong to the latest call of watcher, which
// therefore comes first in each scene. Some checks step the engine before they look, others look
// straight after a call and so demand that the change happens inside that call.
class CreaturesObserverTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A static zone of half size 2 at the origin whose box is the trigger's
    // sensor, with the world view and the observer.
    void watcher(const CreaturesObserver::Def& def = CreaturesObserver::Def()) {
        creature = box("creature", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
        attach<Trigger>(creature, Trigger::Def());
        WorldView::Def viewDef;
        // Far more than the zone's half size of 2 and the 20 at which candidates start, so that a
        // candidate is dropped because of the observer's switches and not because the view can't
        // reach it.
        viewDef.visibleRange = 100.0f;
        view = attach<WorldView>(creature, viewDef);
        observer = attach<CreaturesObserver>(creature, def);
    }
    // A small body with a Health (and a Grabable) outside the zone.
    Node* candidate(const char* name, V2f at = V2f(20.0f, 0.0f)) {
        // At the default x = 20 the body is well clear of the zone, whose edge is at x = 2. A test
        // can therefore prepare the candidate first and let it enter afterwards with moveTo.
        Node* node = box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        attach<Health>(node, Health::Def());
        attach<Grabable>(node, Grabable::Def());
        return node;
    }
    // A free body far away with a Grabable and the tag.
    static Grabable* thingWithTag(const char* tag) {
        Node* thing = box(tag, V2f(30.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        thing->addTags(NodeUtils::tagBit(FixedSymbol(tag)), false);
        // Returns the component because Grabber::grab takes a Grabable; the caller gets at the
        // node with getNode.
        return attach<Grabable>(thing, Grabable::Def());
    }
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }
    static Health* health(Node* node) { return node->getComponent<Health>(); }
    static std::string nameOf(const Node* node) { return node ? node->name().c_str() : "none"; }

    Node* creature = nullptr;
    WorldView* view = nullptr;
    CreaturesObserver* observer = nullptr;
};

// Builds a new scene for each of the 24 pairs of a row and a kind, so no candidate competes with
// another and no state is left from the pair before.
TEST_F(CreaturesObserverTest, EachKindOfCandidateAgainstTheSwitches) {
    // The order of the enumerators is the order of the columns in taken, which is indexed with the
    // kind.
    enum Kind { Plain, Invincible, Dead, Carried };
    struct Flags {
        const char* what;
        bool invincible, dead, stunned, grabbedByMe;
        // Whether each kind, alone in the zone, becomes the intruder.
        bool taken[4];
    };
    // A health of 0 is dropped by ignoreDead and by ignoreStunned alike: with just one of them on,
    // the Dead column is still false, and it turns true only in the row where both are off.
    const Flags table[] = {
        {"defaults", true, true, true, false, {true, false, false, true}},
        {"invincible ones kept", false, true, true, false, {true, true, false, true}},
        {"ignoreStunned off, ignoreDead on", true, true, false, false, {true, false, false, true}},
        {"ignoreDead off, ignoreStunned on", true, false, true, false, {true, false, false, true}},
        {"both off", true, false, false, false, {true, false, true, true}},
        {"ignoreGrabbedByMe", true, true, true, true, {true, false, false, false}},
    };
    for (const Flags& row : table) {
        for (int kind = Plain; kind <= Carried; ++kind) {
            SCOPED_TRACE(testing::Message() << row.what << ", kind " << kind);
            CreaturesObserver::Def def;
            def.ignoreInvincible = row.invincible;
            def.ignoreDead = row.dead;
            def.ignoreStunned = row.stunned;
            def.ignoreGrabbedByMe = row.grabbedByMe;
            watcher(def);
            Node* visitor = candidate("visitor");
            // The state is set while the visitor is still outside, so the observer meets an
            // invincible, dead or carried node at the moment it enters.
            if (kind == Invincible) health(visitor)->setInvincible(true);
            if (kind == Dead) health(visitor)->health = 0.0f;
            // Attached to the creature itself, since ignoreGrabbedByMe is about what this creature
            // holds.
            if (kind == Carried) visitor->getComponent<Grabable>()->attach(creature);
            moveTo(visitor, V2f(1.0f, 0.0f));
            run(0.05);
            EXPECT_EQ(nameOf(view->intruder()), row.taken[kind] ? "visitor" : "none");
            // The next pass builds nodes with the same names at the same places, so both must be
            // gone before it starts.
            Node::destroy(visitor, false);
            Node::destroy(creature, false);
            run(0.05);
        }
    }
}

// No step runs after the first choice, so each change has to reach the view from within
// setInvincible.
TEST_F(CreaturesObserverTest, AnInvinciblePlayerIsDroppedAtOnceAndTakenBackWhenVincible) {
    watcher();
    // The player is 1 away from the creature and the rival 1.5, so the player wins while both are
    // allowed, and wins again at the end although the rival came back into question at no time.
    Node* player = candidate("player", V2f(1.0f, 0.0f));
    Node* rival = candidate("rival", V2f(-1.5f, 0.0f));
    run(0.05);
    ASSERT_EQ(nameOf(view->intruder()), "player") << "the closer one";
    health(player)->setInvincible(true);
    EXPECT_EQ(nameOf(view->intruder()), "rival") << "within the call";
    health(rival)->setInvincible(true);
    EXPECT_EQ(nameOf(view->intruder()), "none");
    health(player)->setInvincible(false);
    EXPECT_EQ(nameOf(view->intruder()), "player");
}

TEST_F(CreaturesObserverTest, TheCarriedNodeIsNeverChosenWhileAnotherIs) {
    CreaturesObserver::Def def;
    def.ignoreGrabbedByMe = true;
    watcher(def);
    // At 0.5 against 1.8 the carried node would win by distance, so choosing the other one shows
    // that the switch and not the distance decided.
    Node* carried = candidate("carried", V2f(0.5f, 0.0f));
    candidate("other", V2f(1.8f, 0.0f));
    carried->getComponent<Grabable>()->attach(creature);
    run(0.05);
    EXPECT_EQ(nameOf(view->intruder()), "other");
    for (int i = 0; i < 10; ++i) {
        frame();
        ASSERT_EQ(nameOf(view->intruder()), "other") << "the closest choice of each frame skips it too";
    }
    // Another grabber holding it does not count.
    Node* thief = Node::create("thief", Symbol());
    // Once the creature has let go and the thief holds it, the node is the closest allowed one
    // again, and it is taken without a step in between.
    carried->getComponent<Grabable>()->detach(creature);
    carried->getComponent<Grabable>()->attach(thief);
    EXPECT_EQ(nameOf(view->intruder()), "carried");
}

// The creature counts as above when its y is greater than the intruder's y plus the margin. With
// the intruder at 0, y 0.5 and margin 0.5 are equal and give false, while y -0.5 and margin -1
// compare -0.5 with -1 and give true.
TEST_F(CreaturesObserverTest, ExceedsTheIntruderOnlyAboveItsYAndTheMargin) {
    watcher();
    Node* visitor = candidate("visitor", V2f(1.0f, 0.0f));
    EXPECT_FALSE(observer->exceedsIntruderY(0.0f)) << "no intruder";
    run(0.05);
    ASSERT_EQ(view->intruder(), visitor);
    struct Case {
        f32 creatureY, margin;
        bool above;
    };
    for (const Case& c : {Case{0.0f, 0.0f, false}, Case{0.5f, 0.0f, true}, Case{0.5f, 0.5f, false},
                          Case{0.5f, 0.4f, true}, Case{-0.5f, -1.0f, true}, Case{-0.5f, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "y " << c.creatureY << " margin " << c.margin);
        // Both positions are written right before the query with no step between, so the physics
        // can't shift the heights being compared.
        creature->setPosition(V2f(0.0f, c.creatureY));
        visitor->setPosition(V2f(1.0f, 0.0f));
        EXPECT_EQ(observer->exceedsIntruderY(c.margin), c.above);
    }
}

TEST_F(CreaturesObserverTest, TheIntruderCarriesAWeaponOnlyWhileItsGrabberHasOne) {
    watcher();
    Node* intruder = candidate("intruder", V2f(1.0f, 0.0f));
    auto* grabber = attach<Grabber>(intruder, Grabber::Def());
    run(0.05);
    ASSERT_EQ(view->intruder(), intruder);
    struct Case {
        const char* tag;
        bool armed;
    };
    for (const Case& c : {Case{"weapon", true}, Case{"rock", false}}) {
        SCOPED_TRACE(c.tag);
        Grabable* grabable = thingWithTag(c.tag);
        Node* thing = grabable->getNode();
        EXPECT_FALSE(observer->intruderCarriesWeapon());
        // The grab starts in Pulling and one step later the thing is held; the tag has to count in
        // both states.
        grabber->grab(grabable, V2f(0.0f, 0.0f));
        ASSERT_EQ(grabber->state, Grabber::Pulling);
        EXPECT_EQ(observer->intruderCarriesWeapon(), c.armed) << "reaching for it";
        step();
        ASSERT_EQ(grabber->state, Grabber::Holding);
        EXPECT_EQ(observer->intruderCarriesWeapon(), c.armed) << "holding it";
        grabber->letGo(true);
        EXPECT_FALSE(observer->intruderCarriesWeapon()) << "after the release";
        Node::destroy(thing, false);
    }
    // Without an intruder nobody is armed.
    grabber->grab(thingWithTag("weapon"), V2f(0.0f, 0.0f));
    ASSERT_TRUE(grabber->isGrabbing());
    // The grabber still holds the weapon here, so the false can come only from the missing
    // intruder.
    view->setIntruder(nullptr, nullptr);
    EXPECT_FALSE(observer->intruderCarriesWeapon());
}

} // namespace
