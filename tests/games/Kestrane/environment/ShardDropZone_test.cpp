// The shard pedestal on a real world: bodies that enter its trigger are
// pulled in, handed a slot of the progress circle and stored, with the
// unique-object records, the events and the lit elements that follow.
#include "games/Kestrane/environment/ShardPedestalTestSupport.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace KestraneTest {

// The time of day the level's components keep: here only the fade the
// pedestal hands it.
class Daytime : public TUL::Component {
    TUL_COMPONENT(Daytime, TUL::Component)
public:
    Daytime() : TUL::Component(&s_componentType) {}
    TUL::Component::Def* createDef() const override { return new TUL::Component::Def(); }
    TUL::f32 fadeDuration = 0.0f;
};
TUL_REGISTER_COMPONENT(Daytime, TUL::UpdatePhase::None)

void Daytime::registerProperties() {
    const TUL::PropertyRegistrar<Daytime> live{"Daytime"};
    // The last test relies on this registration: the zone is handed no pointer to the component,
    // yet its setter has to reach this field.
    live.field<TUL::f32>(TUL::ValueType::F32, "fadeDuration", "", &Daytime::fadeDuration, 0.0f);
}

namespace {

using TUL::Box2dBody;
using TUL::Node;
using TUL::V2f;
using TulvarGames::ShardDropZone;

class ShardDropZoneTest : public ShardPedestalFixture {
protected:
    static Node* ringNodeOf(ShardDropZone* zone) {
        // The search goes below the direct children, because the circle hangs under the attraction
        // point and not under the pedestal itself.
        return zone->getNode()->findChild(TUL::Symbol("progressCircle"), true);
    }
    // Storing switches the shard's node off without destroying it, so the body pointer stays
    // usable after the shard is stored.
    static bool stored(Box2dBody* body) { return !body->getNode()->isActive(); }
    static TUL::f32 damping(Box2dBody* body) { return body->b2body()->GetLinearDamping(); }
};

TEST_F(ShardDropZoneTest, ADisabledZoneTakesTheEntryAndAnnouncesItButPullsNothing) {
    ShardDropZone* zone = pedestal(false);
    PedestalEventLog events;
    events.listen({"pedestalActive", "shardReturned"});
    Box2dBody* body = shard("shard", V2f(8.0f, 0.0f));
    run(0.5);
    ASSERT_EQ(1u, zone->attracted().size());
    EXPECT_EQ(std::vector<std::string>{"pedestalActive"}, events.lines);
    EXPECT_EQ(zone, events.payloads.front());
    EXPECT_FALSE(zone->isActive());
    run(1.0);
    EXPECT_NEAR(8.0f, body->position().x, 1e-4f);
    // Exactly zero, not nearly: with no gravity, any force applied even once would leave some
    // speed.
    EXPECT_EQ(0.0f, body->velocityLength());
    EXPECT_EQ(0u, storedIn(zone->getNode()));
}

TEST_F(ShardDropZoneTest, AShardIsPulledInStoredFiledAndLitAndItsLeavingRestoresItsDamping) {
    ShardDropZone* zone = pedestal(true);
    Box2dBody* body = shard("shard", V2f(8.0f, 0.0f));
    // The pull overwrites the body's damping while it lasts. A saved value of 0.5, below the
    // pull's lowest of 1, makes it plain at the end that the body's own damping is back.
    body->setSavedLinearDamping(0.5f);
    body->resetLinearDamping();
    PedestalEventLog events;
    events.listen({"shardReturned", "pedestalActive"});
    events.listenOn(body->getNode(), "shardReturned", "shardReturned on the shard");
    ASSERT_TRUE(runUntil([&] { return stored(body); }, 10.0));
    // The order matters: the entry is announced first, then the return globally, then the return
    // on the shard's own node. The payload checks below depend on these positions.
    EXPECT_EQ((std::vector<std::string>{"pedestalActive", "shardReturned", "shardReturned on the shard"}),
              events.lines);
    EXPECT_EQ(zone, events.payloads.at(1));
    EXPECT_EQ(zone, events.payloads.at(2));
    EXPECT_EQ(1u, storedIn(zone->getNode()));
    EXPECT_TRUE(TUL::UniqueObjectManager::instance().isStored(identityOf(body->getNode())));
    EXPECT_EQ(1u, zone->numShardsStored());
    Node* ring = ringNodeOf(zone);
    ASSERT_EQ(3u, ring->children().size());
    EXPECT_EQ("full", requestedStateOf(ring, 0));
    EXPECT_EQ("", requestedStateOf(ring, 1));
    // The switched-off body leaves the trigger: its own damping is back and
    // the zone rests.
    ASSERT_TRUE(runUntil([&] { return zone->attracted().empty(); }, 1.0));
    EXPECT_FLOAT_EQ(0.5f, damping(body));
    EXPECT_FALSE(zone->isActive());
}

// Only shards are taken: a crate that comes into the pull beside a shard
// is neither pulled nor stored, lights no slot and sets off no event, and
// the shard takes the first slot.
TEST_F(ShardDropZoneTest, ABodyThatIsNoShardIsNeitherPulledNorStoredAndLightsNoSlot) {
    ShardDropZone* zone = pedestal(true);
    PedestalEventLog events;
    events.listen({"pedestalActive", "shardReturned"});
    // The crate is as small as a shard and as far from the point, but has no grabable, unique
    // object or shard component.
    Box2dBody* crate = box("crate", V2f(-8.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody);
    run(1.0);
    EXPECT_TRUE(zone->attracted().empty());
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(0.0f, crate->velocityLength()) << "the crate was pulled";

    Box2dBody* body = shard("shard", V2f(8.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return stored(body); }, 10.0));
    // The zone runs on after the shard is stored, so that a crate taken up late would show as
    // well.
    run(2.0);
    EXPECT_TRUE(crate->getNode()->isActive()) << "the crate was stored";
    EXPECT_NEAR(-8.0f, crate->position().x, 1e-3f);
    EXPECT_EQ(1u, zone->numShardsStored());
    EXPECT_EQ(1u, storedIn(zone->getNode()));
    EXPECT_EQ((std::vector<std::string>{"pedestalActive", "shardReturned"}), events.lines);
    Node* ring = ringNodeOf(zone);
    EXPECT_EQ("full", requestedStateOf(ring, 0));
    EXPECT_EQ("", requestedStateOf(ring, 1));
    EXPECT_EQ("", requestedStateOf(ring, 2));
}

TEST_F(ShardDropZoneTest, TheDampingRisesFromXBeyondFifteenUnitsToYWithinThree) {
    ShardDropZone* zone = pedestal(true);
    // At (30, 30) the shard lies outside the sensor's half size of 20, so the zone does not pull
    // it by itself and the damping comes from the direct calls below.
    Box2dBody* body = shard("shard", V2f(30.0f, 30.0f));
    // Between 15 and 3 units the damping runs linearly from 1 to 5. At 9 units the way is half
    // done, (15 - 9) / (15 - 3) = 0.5, which gives 1 + 0.5 * 4 = 3. Beyond either end it stays at
    // that end's value.
    struct Row {
        TUL::f32 distance;
        TUL::f32 damping;
    };
    for (const Row& row : {Row{40.0f, 1.0f}, Row{15.0f, 1.0f}, Row{9.0f, 3.0f}, Row{3.0f, 5.0f}, Row{0.5f, 5.0f}}) {
        SCOPED_TRACE(row.distance);
        // The target is set from where the body is now and no frame runs in between, so the
        // distance is the row's own; attract() returns it.
        const V2f target(body->getNode()->position().x + row.distance, body->getNode()->position().y);
        EXPECT_NEAR(row.distance, zone->attract(body, target, 10.0f), 1e-4f);
        EXPECT_NEAR(row.damping, damping(body), 1e-5f);
    }
}

// Each shard in the pull at once gets a slot of its own, so each one
// stored lights one more.
TEST_F(ShardDropZoneTest, TwoShardsSwitchingBeforeEitherIsStoredTakeSlotsOfTheirOwn) {
    ShardDropZone* zone = pedestal(true);
    shard("first", V2f(1.0f, 0.0f));
    shard("second", V2f(-1.0f, 0.0f));
    // The next wait would succeed at once on an empty list, so both shards have to be in the list
    // first.
    ASSERT_TRUE(runUntil([&] { return zone->attracted().size() == 2; }, 1.0));
    ASSERT_TRUE(runUntil(
        [&] {
            for (const auto& entry : zone->attracted())
                if (entry.mode != ShardDropZone::Mode::ToSlot) return false;
            return true;
        },
        1.0));
    EXPECT_NE(zone->attracted()[0].slot, zone->attracted()[1].slot);
    // Two different slots whose larger one is 1 can only be 0 and 1, whichever shard came first.
    EXPECT_EQ(1u, std::max(zone->attracted()[0].slot, zone->attracted()[1].slot));
    ASSERT_TRUE(runUntil([&] { return storedIn(zone->getNode()) == 2; }, 10.0));
    Node* ring = ringNodeOf(zone);
    EXPECT_EQ("full", requestedStateOf(ring, 0));
    EXPECT_EQ("full", requestedStateOf(ring, 1));
}

TEST_F(ShardDropZoneTest, AHeldShardIsNeverStoredAndLeavingWhileHeldAnnouncesTheInactivePedestal) {
    ShardDropZone* zone = pedestal(true);
    Box2dBody* body = shard("shard", V2f(1.0f, 0.0f));
    // The bird sits at y = 40, outside the sensor, so the held shard is the one body in the pull.
    Node* bird = child("bird", nullptr, V2f(0.0f, 40.0f));
    attach<TulvarGames::Grabber>(bird, TulvarGames::Grabber::Def());
    body->getNode()->getComponent<TulvarGames::Grabable>()->attach(bird);
    ASSERT_TRUE(body->getNode()->getComponent<TulvarGames::Grabable>()->isGrabbed());
    PedestalEventLog events;
    events.listen({"pedestalInactive", "shardReturned"});
    run(3.0);
    ASSERT_EQ(1u, zone->attracted().size());
    // One unit from the point a free shard would go on to its slot and be stored; the hold keeps
    // this one in the first mode even after three seconds.
    EXPECT_EQ(ShardDropZone::Mode::ToAttractPoint, zone->attracted()[0].mode);
    EXPECT_TRUE(body->getNode()->isActive());
    EXPECT_EQ(0u, storedIn(zone->getNode()));
    // x = 60 is far beyond the sensor's edge at 20, so the shard leaves while still held.
    body->teleport(V2f(60.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return zone->attracted().empty(); }, 1.0));
    EXPECT_EQ(std::vector<std::string>{"pedestalInactive"}, events.lines);
    EXPECT_FALSE(zone->isActive());
}

// What pulls a held shard pulls its holder too: a held shard is pulled no
// harder than its own weight asks for, whatever the pull's force; without
// gravity it is not pushed at all. Let go, it takes the pull's whole force.
TEST_F(ShardDropZoneTest, AHeldShardIsPulledNoHarderThanItsWeight) {
    struct Row {
        const char* what;
        bool held;
        TUL::f32 gravity;
        TUL::f32 pull; // the acceleration expected towards the point
    };
    for (const Row& row : {Row{"let go", false, 10.0f, 100.0f}, Row{"held", true, 10.0f, 10.0f},
                           Row{"held without gravity", true, 0.0f, 0.0f}}) {
        SCOPED_TRACE(row.what);
        // Gravity acts along y and the pull along x, so the speed gained in x comes from the pull
        // alone.
        TUL::Box2dManager::setGravity(V2f(0.0f, -row.gravity));
        ShardDropZone* zone = pedestal(true);
        ASSERT_EQ(100.0f, zone->forceFactors.x);
        Box2dBody* body = shard("shard", V2f(8.0f, 0.0f));
        if (row.held) {
            Node* bird = child("bird", nullptr, V2f(8.0f, 40.0f));
            attach<TulvarGames::Grabber>(bird, TulvarGames::Grabber::Def());
            body->getNode()->getComponent<TulvarGames::Grabable>()->attach(bird);
        }
        ASSERT_TRUE(runUntil([&] { return zone->isActive(); }, 1.0));
        // The time is read from the fake clock on both sides of the run, so the limits below fit
        // the frames that really ran.
        const TUL::f64 from = now;
        const TUL::f32 startX = body->velocity().x;
        run(0.1);
        // Towards the point (west); the damping takes a little of it.
        const TUL::f32 gained = startX - body->velocity().x;
        const TUL::f32 t = static_cast<TUL::f32>(now - from);
        // Over 0.1 s a free shard may gain 7 to 10 units per second and a held one 0.7 to 1. The
        // lower limit leaves 30 percent for the damping. Without gravity both limits come to zero,
        // but for the small tolerance.
        EXPECT_LE(gained, row.pull * t + 1e-3f);
        EXPECT_GE(gained, row.pull * t * 0.7f);
        // Each row builds a pedestal at the origin, so the last one has to go before the next is
        // made.
        TUL::Node::destroyAll();
    }
}

TEST_F(ShardDropZoneTest, TheNeededStoreSchedulesPedestalFullAfterTheDelayAndAFourthSchedulesItAgain) {
    // The setting is written before the pedestal is built, since the zone has to answer 3 directly
    // afterwards.
    needShards("3");
    ShardDropZone* zone = pedestal(true, 2.0f);
    ASSERT_EQ(3u, zone->shardsInArea());
    // Shards filed from an earlier level count towards the three needed, so a single new one fills
    // the pedestal.
    fileFormerShard(zone->getNode(), "one");
    fileFormerShard(zone->getNode(), "two");
    PedestalEventLog events;
    events.listen({"pedestalFull", "shardReturned"});
    Box2dBody* third = shard("third", V2f(1.0f, 0.0f));
    // Two stored and one entry: the third slot.
    ASSERT_TRUE(runUntil(
        [&] { return !zone->attracted().empty() && zone->attracted()[0].mode == ShardDropZone::Mode::ToSlot; }, 5.0));
    // Slots count from zero: two stored shards hold 0 and 1, and the newcomer gets 2.
    EXPECT_EQ(2u, zone->attracted()[0].slot);
    ASSERT_TRUE(runUntil([&] { return stored(third); }, 10.0));
    const TUL::f64 storedAt = now;
    EXPECT_EQ(0, events.count("pedestalFull"));
    // The event comes from a scheduled task, so this wait also updates the task manager; its clock
    // is the one the frames advance.
    ASSERT_TRUE(runTasksUntil([&] { return events.count("pedestalFull") == 1; }, 5.0));
    EXPECT_NEAR(2.0, now - storedAt, 0.05);
    EXPECT_EQ(zone, events.payloads.back());

    // The fourth shard goes beyond the needed three, yet it is stored too and sets off the full
    // event once more.
    Box2dBody* fourth = shard("fourth", V2f(-1.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return stored(fourth); }, 10.0));
    ASSERT_TRUE(runTasksUntil([&] { return events.count("pedestalFull") == 2; }, 5.0));
}

TEST_F(ShardDropZoneTest, DisabledWhileActiveTheZonePullsOnUntilTheLastBodyLeaves) {
    ShardDropZone* zone = pedestal(true);
    Box2dBody* first = shard("first", V2f(12.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return zone->isActive(); }, 1.0));
    // Switching the zone off here does not end a pull in progress; the entry of a second body
    // further down does.
    zone->setEnabled(false);
    const TUL::f32 before = first->position().x;
    run(0.2);
    EXPECT_TRUE(zone->isActive());
    // The shard starts at x = 12 and the point is at the origin, so being pulled means a falling
    // x.
    EXPECT_LT(first->position().x, before - 0.01f);
    // A new entry while disabled switches the zone off at once.
    shard("second", V2f(-12.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return zone->attracted().size() == 2; }, 1.0));
    EXPECT_FALSE(zone->isActive());
}

TEST_F(ShardDropZoneTest, AShardDestroyedWhilePulledIsDroppedAndTheZoneRests) {
    ShardDropZone* zone = pedestal(true);
    Box2dBody* body = shard("shard", V2f(10.0f, 0.0f));
    Box2dBody* other = shard("other", V2f(-10.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return zone->attracted().size() == 2; }, 1.0));
    // The second shard stays in the pull, so dropping the destroyed one must leave the other's
    // entry intact. The zone comes to rest only when that one is gone too.
    Node::destroy(body->getNode(), true);
    run(0.2);
    ASSERT_EQ(1u, zone->attracted().size());
    // Entries keep the body as a handle, not a pointer, so the comparison is between handles.
    EXPECT_EQ(other->handle(), zone->attracted()[0].body);
    Node::destroy(other->getNode(), true);
    run(0.2);
    EXPECT_TRUE(zone->attracted().empty());
    EXPECT_FALSE(zone->isActive());
}

TEST_F(ShardDropZoneTest, TheOverlayShowsWhileEnabledAndTheFadeDurationReachesNoDaytimeWithoutOne) {
    Box2dBody* body = box("pedestal", V2f(0.0f, 0.0f), V2f(20.0f, 20.0f), b2_staticBody);
    // The overlay is in place before the zone is attached, which is why this pedestal is put
    // together by hand.
    Node* overlayNode = child("overlay", body->getNode());
    auto* sprite = attach<TUL::SpriteRenderer>(overlayNode, TUL::SpriteRenderer::Def());
    auto* zone = attach<ShardDropZone>(body->getNode(), ShardDropZone::Def());
    struct Row {
        bool enabled;
        V2f size;
        TUL::f32 alpha;
    };
    for (const Row& row : {Row{true, V2f(80.0f, 80.0f), 0.2f}, Row{false, V2f(1.0f, 1.0f), 0.0f}}) {
        SCOPED_TRACE(row.enabled);
        // No frame runs before the checks: the setter itself switches the node and sets the
        // sprite's size and alpha.
        zone->setEnabled(row.enabled);
        EXPECT_EQ(row.enabled, overlayNode->isActive());
        EXPECT_EQ(row.size.x, sprite->size().x);
        EXPECT_EQ(row.size.y, sprite->size().y);
        EXPECT_FLOAT_EQ(row.alpha, sprite->alpha());
    }
    zone->setDaytimeFadeDuration(7.5f);
    // With no such component in the world, the zone keeps the value itself and gives it back.
    EXPECT_EQ(7.5f, zone->daytimeFadeDuration());

    Node* daytime = child("daytime", nullptr);
    // The component appears long after the zone was attached, so the zone cannot rely on having
    // found it at its start; the next call has to reach it.
    auto* clock = attach<Daytime>(daytime, TUL::Component::Def());
    zone->setDaytimeFadeDuration(3.5f);
    EXPECT_EQ(3.5f, clock->fadeDuration);
    EXPECT_EQ(3.5f, zone->daytimeFadeDuration());
}

} // namespace
} // namespace KestraneTest
