// The damage zone on a real world: intruders enter its trigger through
// real contacts, hits land at the entry or from the task manager's pass at
// the end of a frame, and the push comes from the recorded contact normal
// or the zone's pivot.
#include <cmath>
#include "HazardTestSupport.h"
#include "Kestrane/environment/DamageZone.h"
#include "components/logic/NodeFilter.h"

using namespace TUL;
using KestraneTest::HazardWorldFixture;
using TulvarGames::DamageZone;
using TulvarGames::Damage;

namespace {

// Visitors are placed in the zone or sent into it, and the tests compare the damage events they
// receive with the zone's count of pending tasks. An immediate hit leaves no task behind, while a
// delayed one files a task under the topmost node of the visitor's tree. Time is advanced with
// tickFor and tickUntil, since delayed hits need frames to come to their end.
class DamageZoneTest : public HazardWorldFixture {
protected:
    // A static zone of half size 2 at the origin: a sensor trigger, or with
    // `solid` a solid box that triggers too.
    DamageZone* zone(DamageZone::Def def = DamageZone::Def(), bool solid = false) {
        Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
        Trigger::Def trigger;
        trigger.sensorizeFixture = !solid;
        attach<Trigger>(body->getNode(), trigger);
        zoneNode = body->getNode();
        // The trigger is on the node before the zone is attached; on a node without one the zone
        // does nothing.
        return attach<DamageZone>(zoneNode, def);
    }
    // A negative delay means a hit at the entry and no task. With a delay of 0 or more, an
    // interval of 0 gives a single hit and a positive one repeats it.
    static DamageZone::Def delayed(f32 delay, f32 interval) {
        DamageZone::Def def;
        def.delay = delay;
        def.interval = interval;
        return def;
    }
    // A creature with a Health at the position.
    Node* visitor(const char* name, V2f at) {
        Box2dBody* body = ball(name, at);
        giveHealth(body->getNode());
        return body->getNode();
    }
    // The game times of the node's hits.
    std::vector<f32>& hitTimes(Node* node) {
        // The time is read while the event is being delivered, so it is the game time of the hit
        // and not that of the check after the frame. The returned list keeps growing as later hits
        // arrive.
        onEvent(node, "damage", [this](void*) { times.push_back(engine.currentTime()); });
        return times;
    }
    // The body jumps without crossing the space between, and the trigger notices the change only
    // in a later step, so a tick has to follow before the result is checked.
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }

    Node* zoneNode = nullptr;
    std::vector<f32> times;
};

TEST_F(DamageZoneTest, ByDefaultEachEntryTakesOneBallisticHit) {
    DamageZone* hazard = zone();
    Node* node = visitor("visitor", V2f(1.0f, 0.0f));
    std::vector<Damage>& got = damages(node);
    tickFor(0.5);
    ASSERT_EQ(1u, got.size()) << "one hit at the entry, none while it stays";
    EXPECT_EQ(1.0f, got[0].amount);
    EXPECT_EQ(Damage::Ballistic, got[0].type);
    EXPECT_EQ(0.5f, got[0].recoverDuration);
    EXPECT_EQ(0.5f, got[0].invincibleDuration);
    EXPECT_EQ(1.0f, got[0].angularImpulse);
    // The hit was given directly at the entry, so nothing is waiting for a later frame.
    EXPECT_EQ(0u, hazard->pendingCount());
    moveTo(node, V2f(20.0f, 0.0f));
    tickFor(0.2);
    // This entry comes about 0.7 seconds after the first, past the 0.5 seconds of invincibility
    // that the first hit carried.
    moveTo(node, V2f(1.0f, 0.0f));
    tickFor(0.2);
    EXPECT_EQ(2u, got.size()) << "entering again hits again";
}

TEST_F(DamageZoneTest, ADelayedZoneHitsAfterTheDelayThenEveryIntervalUntilTheNodeLeaves) {
    DamageZone* hazard = zone(delayed(0.5f, 0.1f));
    Node* node = visitor("visitor", V2f(1.0f, 0.0f));
    std::vector<f32>& at = hitTimes(node);
    f32 entered = -1.0f;
    onEvent(zoneNode, "onEnter", [&](void*) { entered = engine.currentTime(); });
    // Four hits need about 0.5 + 3 * 0.1 = 0.8 seconds from the entry, well within the limit of 2.
    ASSERT_TRUE(tickUntil([&] { return at.size() >= 4; }, 2.0));
    ASSERT_GE(entered, 0.0f);
    // Tasks run once per frame, so a hit can be late by up to one frame, about 0.0167 seconds; the
    // small addition covers float rounding.
    const f32 frameTime = 1.0f / 60.0f + 1e-4f;
    EXPECT_NEAR(0.5f, at[0] - entered, frameTime);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(0.1f, at[i] - at[i - 1], frameTime) << i;
    moveTo(node, V2f(20.0f, 0.0f));
    tickFor(0.1);
    // Counted after the tick and not before the move, because a hit may still land until the
    // trigger has seen the node leave.
    const size_t hits = at.size();
    EXPECT_EQ(0u, hazard->pendingCount()) << "leaving cancels";
    // Long enough for five more hits at an interval of 0.1, had the task survived.
    tickFor(0.5);
    EXPECT_EQ(hits, at.size());
}

// Leaving cancels the pending hit itself: a node gone before the delay ran
// out is never hit, now or later.
TEST_F(DamageZoneTest, ANodeThatLeavesBeforeTheDelayRanOutIsNeverHit) {
    DamageZone* hazard = zone(delayed(0.5f, 0.1f));
    Node* node = visitor("visitor", V2f(1.0f, 0.0f));
    std::vector<f32>& at = hitTimes(node);
    // Waiting for the filed task makes sure the node has really entered; otherwise the test would
    // also pass for a node that never touched the zone.
    ASSERT_TRUE(tickUntil([&] { return hazard->pendingCount() == 1; }, 1.0));
    tickFor(0.2);
    moveTo(node, V2f(20.0f, 0.0f));
    // Of the 0.5 seconds of delay about 0.3 are left, so a hit that was not cancelled would come
    // within this second.
    tickFor(1.0);
    EXPECT_EQ(0u, hazard->pendingCount());
    EXPECT_TRUE(at.empty()) << at.size() << " hits after leaving";
}

TEST_F(DamageZoneTest, WithoutAnIntervalTheDelayedHitComesOnceAndTheTreeIsIgnoredUntilItLeaves) {
    DamageZone* hazard = zone(delayed(0.3f, 0.0f));
    Node* node = visitor("visitor", V2f(1.0f, 0.0f));
    std::vector<Damage>& got = damages(node);
    tickFor(1.0);
    EXPECT_EQ(1u, got.size());
    // The filed task is also the mark that this tree has had its hit: as long as it is there,
    // another entry from the same tree starts nothing.
    EXPECT_EQ(1u, hazard->pendingCount()) << "the finished task stays filed";
    // A second part of the same tree entering is ignored.
    Node* part = Node::create("part", Symbol());
    // The part becomes a child before it has a body, so by the time its fixture enters, its
    // topmost node is the visitor that already has a task.
    node->addChild(part->handle());
    part->setPosition(V2f(-1.0f, 0.0f));
    refreshPaths(part);
    attach<Box2dBody>(part, Box2dBody::Def());
    addBox(part, V2f(0.3f, 0.3f), 1.0f);
    tickFor(1.0);
    EXPECT_EQ(1u, got.size());
}

TEST_F(DamageZoneTest, TwoFixturesOfOneCreatureShareOneTaskOrTakeOneHitEach) {
    struct Row {
        f32 delay;
        size_t hitsAfterEntry;
        size_t tasks;
    };
    // With a delay, the second fixture finds the task of the first and adds none. Without one
    // there is no task to find, so each fixture's entry is a hit of its own.
    const Row rows[] = {{0.3f, 1, 1}, {-1.0f, 2, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delay);
        // The interval of 5 keeps repeated hits out of the 0.6 seconds below, which still cover
        // the 0.3 of delay, so the count shows entries alone.
        DamageZone* hazard = zone(delayed(row.delay, 5.0f));
        // The root and a child, each with a body and a fixture, enter together.
        Node* node = visitor("creature", V2f(1.0f, 0.5f));
        Node* part = Node::create("part", Symbol());
        node->addChild(part->handle());
        part->setPosition(V2f(1.0f, -0.5f));
        refreshPaths(part);
        attach<Box2dBody>(part, Box2dBody::Def());
        addBox(part, V2f(0.3f, 0.3f), 1.0f);
        std::vector<Damage>& got = damages(node);
        std::vector<Damage>& partGot = damages(part);
        tickFor(0.6);
        EXPECT_EQ(row.hitsAfterEntry, got.size());
        EXPECT_TRUE(partGot.empty()) << "the topmost node takes the hits";
        EXPECT_EQ(row.tasks, hazard->pendingCount());
        taps.clear();
        Node::destroyAll();
        endFrame();
    }
}

TEST_F(DamageZoneTest, ThePlayerTakesItsShareOfTheAmount) {
    DamageZone::Def def;
    def.amount = 2.0f;
    def.amountPlayerFactor = 0.5f;
    zone(def);
    Node* bird = visitor("bird", V2f(1.0f, 0.0f));
    // The tag makes this visitor the player, so it takes 2 * 0.5 = 1 while the untagged one takes
    // the full 2.
    bird->addTags(1, false);
    Node* other = visitor("other", V2f(-1.0f, 0.0f));
    std::vector<Damage>& birdGot = damages(bird);
    std::vector<Damage>& otherGot = damages(other);
    tickFor(0.2);
    ASSERT_EQ(1u, birdGot.size());
    ASSERT_EQ(1u, otherGot.size());
    EXPECT_EQ(1.0f, birdGot[0].amount);
    EXPECT_EQ(2.0f, otherGot[0].amount);
}

TEST_F(DamageZoneTest, ThePushFollowsTheContactNormalElseThePivotLine) {
    struct Row {
        const char* what;
        bool solid;
        V2f at;
        V2f velocity;
        V2f push;
    };
    // In the second row the line from the pivot to (1.5, 1.5) has length 2.1213, so each part of
    // its direction is 0.7071 and the push at impulse 3 is 2.1213 both ways. In the last row the
    // line has no length: the push must be zero, and a division by that length would fail the
    // comparison with a NaN.
    const Row rows[] = {
        // Falling onto the solid zone's top: the contact normal points up,
        // although the pivot line would point to the right and up.
        {"the contact normal", true, V2f(1.5f, 3.0f), V2f(0.0f, -10.0f), V2f(0.0f, 1.0f)},
        {"the pivot line", false, V2f(1.5f, 1.5f), V2f(0.0f, 0.0f), V2f(0.70710677f, 0.70710677f)},
        {"at the pivot", false, V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DamageZone::Def def;
        def.linearImpulse = 3.0f;
        zone(def, row.solid);
        Node* node = visitor("visitor", row.at);
        node->getComponent<Box2dBody>()->setVelocity(row.velocity);
        std::vector<Damage>& got = damages(node);
        ASSERT_TRUE(tickUntil([&] { return !got.empty(); }, 1.0));
        EXPECT_NEAR(row.push.x * 3.0f, got[0].direction.x, 1e-4f);
        EXPECT_NEAR(row.push.y * 3.0f, got[0].direction.y, 1e-4f);
        taps.clear();
        Node::destroyAll();
        endFrame();
    }
}

TEST_F(DamageZoneTest, ThePlayerIsCreditedOnTheZoneBeforeTheDamage) {
    struct Row {
        const char* what;
        bool victimThrown;
        bool zoneCarried;
    };
    const Row rows[] = {
        {"the victim is what the player threw", true, false},
        {"the zone moves with what the player carries", false, true},
    };
    logGlobal("playerDealtDamage", "global");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TulvarGames::Grabber* grabber = playerBird();
        Node* victim = visitor("victim", V2f(1.0f, 0.0f));
        DamageZone* hazard = nullptr;
        if (row.zoneCarried) {
            // A dynamic zone that the bird carries (or carried last).
            Box2dBody* body = ball("zone", V2f(0.0f, 0.0f));
            // ball() gives a dynamic body, which the zone needs to count as something that is
            // carried; the static box of zone() would not show this case.
            throwFrom(grabber, body->getNode());
            attach<Trigger>(body->getNode(), Trigger::Def());
            zoneNode = body->getNode();
            hazard = attach<DamageZone>(zoneNode, DamageZone::Def());
            EXPECT_TRUE(hazard->ownBodyDynamic());
        } else {
            throwFrom(grabber, victim);
            hazard = zone();
        }
        // In both rows the bird exists before the zone is attached, and the zone must have found
        // its grabber, or no credit could follow.
        ASSERT_NE(nullptr, hazard->playerGrabber());
        log.clear();
        logEvent(zoneNode, "playerDealtDamage", "on the zone");
        logEvent(victim, "playerDealtDamage", "on the victim");
        logEvent(victim, "damage", "damage");
        ASSERT_TRUE(tickUntil([&] { return !log.empty() && log.back() == "damage"; }, 1.0));
        // The credit goes to the zone's node even when the victim is what was thrown, so "on the
        // victim" must not appear in the log.
        EXPECT_EQ((std::vector<std::string>{"on the zone", "global", "damage"}), log);
        taps.clear();
        Node::destroyAll();
        endFrame();
        TulvarGames::clearRegisteredPlayers();
        TulvarGames::resetPlayers();
    }
}

TEST_F(DamageZoneTest, AnInactiveZoneKeepsReschedulingButSendsNothing) {
    DamageZone* hazard = zone(delayed(0.2f, 0.1f));
    Node* node = visitor("visitor", V2f(1.0f, 0.0f));
    std::vector<Damage>& got = damages(node);
    ASSERT_TRUE(tickUntil([&] { return !got.empty(); }, 1.0));
    hazard->setActive(false);
    const size_t hits = got.size();
    // The handle is taken before the pause. Finding the same one still scheduled afterwards shows
    // that the task goes on rescheduling itself while its hits are withheld.
    const PoolHandle task = hazard->pendingDamageOf(node);
    tickFor(0.5);
    EXPECT_EQ(hits, got.size());
    EXPECT_TRUE(TaskManager::instance().isScheduled(task));
    hazard->setActive(true);
    // One interval of 0.1 fits into this limit with frames to spare, so the hits go on at the next
    // turn.
    EXPECT_TRUE(tickUntil([&] { return got.size() > hits; }, 0.2));
}

TEST_F(DamageZoneTest, AFilterNamedLikeTheZoneKeepsOutWhatItRejects) {
    DamageZone::Def def;
    def.name = Symbol("lava");
    Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
    // The trigger has another name, so only the zone applies the filter.
    Trigger::Def trigger;
    trigger.name = Symbol("area");
    attach<Trigger>(body->getNode(), trigger);
    NodeFilter::Def filterDef;
    filterDef.name = Symbol("lava");
    filterDef.tags = {FixedSymbol("player")};
    // With exclude set, the filter rejects nodes that have the tag and lets the others pass. The
    // zone picks it up because both are named "lava".
    filterDef.exclude = true;
    attach<NodeFilter>(body->getNode(), filterDef);
    attach<DamageZone>(body->getNode(), def);
    Node* bird = visitor("bird", V2f(1.0f, 0.0f));
    bird->addTags(1, false);
    Node* other = visitor("other", V2f(-1.0f, 0.0f));
    std::vector<Damage>& birdGot = damages(bird);
    std::vector<Damage>& otherGot = damages(other);
    tickFor(0.3);
    EXPECT_TRUE(birdGot.empty()) << "the player is kept out";
    EXPECT_EQ(1u, otherGot.size());
}

TEST_F(DamageZoneTest, WithoutATriggerTheZoneStaysInert) {
    Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
    attach<DamageZone>(body->getNode(), DamageZone::Def());
    Node* node = visitor("visitor", V2f(1.0f, 0.0f));
    std::vector<Damage>& got = damages(node);
    tickFor(0.3);
    EXPECT_TRUE(got.empty());
}

// A victim destroyed while its hit is pending, and a new node that takes
// its slot: the pending hit and the recorded normal belong to the dead one.
TEST_F(DamageZoneTest, WhatADeadVictimLeftBehindNeverReachesTheNodeInItsSlot) {
    DamageZone* hazard = zone(delayed(0.3f, 0.1f), true);
    // Falls onto the zone's top: the normal (0, 1) is recorded.
    Node* first = visitor("first", V2f(0.0f, 3.0f));
    first->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, -10.0f));
    // From here on the zone holds both a pending hit and a recorded normal for the first node, the
    // two things that must not pass to its successor.
    ASSERT_TRUE(tickUntil([&] { return hazard->pendingCount() == 1; }, 1.0));
    const PoolHandle old = first->handle();
    Node::destroy(first, true);
    // The next node made takes the freed slot; it lands on the zone's right.
    Node* second = visitor("second", V2f(2.6f, 0.0f));
    ASSERT_EQ(old.index(), second->handle().index()) << "the slot is reused";
    // The index is the same but the handles differ, so only a record kept by the full handle can
    // tell the two nodes apart.
    ASSERT_NE(old, second->handle());
    second->getComponent<Box2dBody>()->setVelocity(V2f(-10.0f, 0.0f));
    std::vector<Damage>& got = damages(second);
    std::vector<f32>& at = hitTimes(second);
    f32 entered = -1.0f;
    onEvent(zoneNode, "onEnter", [&](void* payload) {
        // The payload is the node that entered, so the time is taken for the second node alone.
        if (payload == second) entered = engine.currentTime();
    });
    ASSERT_TRUE(tickUntil([&] { return !got.empty(); }, 1.0));
    ASSERT_GE(entered, 0.0f);
    EXPECT_NEAR(0.3f, at[0] - entered, 1.0f / 60.0f + 1e-4f) << "no hit left over from the dead node";
    // The second node meets the right side, where the normal is (1, 0); the dead node's normal
    // would have given (0, 1).
    EXPECT_NEAR(1.0f, got[0].direction.x, 1e-4f) << "its own normal, not the dead node's";
    EXPECT_NEAR(0.0f, got[0].direction.y, 1e-4f);
    // One task, that of the second node: the dead node's entry no longer counts.
    EXPECT_EQ(1u, hazard->pendingCount());
}

} // namespace
