// The fox and its fox holes on a real world: holes are real triggers that
// bodies enter and leave, and the fox's body switches type on its state
// events, also when they come from a contact handler inside a step.
#include <string>
#include <vector>
#include "Kestrane/creatures/Fox.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentPool.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;
using TulvarGames::Fox;
using TulvarGames::FoxHole;

namespace {

// Places bushes, shards and a fox as Box2D bodies and checks which bush the fox aims at, how many
// shards it counts and when its body turns static or dynamic. Holes have to be made before the
// fox, which does not pick up later ones. Shards are teleported in and out of the holes, and the
// world is run briefly after each move so that the triggers notice. State events are sent straight
// to the fox's node, as no brain is attached here.
class FoxTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity the bodies stay where a test puts them, so distances and hole contents
        // change by moves alone.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A bush: a static sensor box of half size 1 with its trigger and hole.
    static FoxHole* hole(const char* name, V2f at) {
        Node* node = box(name, at, V2f(1.0f, 1.0f), b2_staticBody)->getNode();
        attach<Trigger>(node, Trigger::Def());
        return attach<FoxHole>(node, FoxHole::Def());
    }
    static Fox* fox(V2f at = V2f(0.0f, 0.0f)) {
        Node* node = box("fox", at, V2f(0.5f, 0.3f), b2_dynamicBody)->getNode();
        return attach<Fox>(node, Fox::Def());
    }
    // A shard lying somewhere.
    static Box2dBody* shard(const char* name, V2f at) { return box(name, at, V2f(0.2f, 0.2f), b2_dynamicBody); }
    // A teleport alone reports no contact; the short run gives the world the steps in which the
    // trigger sees the body enter or leave.
    void moveTo(Box2dBody* body, V2f at) {
        body->teleport(at);
        run(0.05);
    }
    static b2BodyType typeOf(const Fox* made) { return made->getNode()->getComponent<Box2dBody>()->bodyType(); }
};

TEST_F(FoxTest, SixStoredSettingsAndFourReadOnlyValues) {
    PropertyManager& properties = PropertyManager::instance();
    // A stored setting must be found under both owners, the definition and the component; the
    // read-only values below are looked up on the component alone.
    for (const char* owner : {"Fox::Def", "Fox"})
        for (const char* name : {"respawnDelay", "hiddenInBushDistance", "minShardOutsideBushDistance",
                                 "foxSitDistance", "jumpAngleRestriction", "jumpDistance"}) {
            const PropertyBase* found = properties.findProperty(owner, name);
            ASSERT_NE(found, nullptr) << owner << "." << name;
            EXPECT_TRUE(found->serialisable) << owner << "." << name;
        }
    for (const char* name : {"aimedBush", "aimedShard", "numberOfShards", "playerIsNear"}) {
        const PropertyBase* found = properties.findProperty("Fox", name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_FALSE(found->serialisable) << name;
    }
    Fox::Def def;
    def.respawnDelay = 1.0f;
    def.jumpAngleRestriction = V2f(10.0f, 60.0f);
    def.jumpDistance = 4.0f;
    Node* node = box("fox", V2f(0.0f, 0.0f), V2f(0.5f, 0.3f), b2_dynamicBody)->getNode();
    Fox* made = attach<Fox>(node, def);
    // createDef hands over a new object, which the test deletes below. The three settings not
    // changed above must come back with their defaults of 5, 10 and 7.
    auto* written = static_cast<Fox::Def*>(made->createDef());
    EXPECT_FLOAT_EQ(written->respawnDelay, 1.0f);
    EXPECT_FLOAT_EQ(written->hiddenInBushDistance, 5.0f);
    EXPECT_FLOAT_EQ(written->minShardOutsideBushDistance, 10.0f);
    EXPECT_FLOAT_EQ(written->foxSitDistance, 7.0f);
    EXPECT_EQ(written->jumpAngleRestriction, V2f(10.0f, 60.0f));
    EXPECT_FLOAT_EQ(written->jumpDistance, 4.0f);
    delete written;
    EXPECT_TRUE(made->isActive());
    EXPECT_EQ(made->aimedShardName(), Symbol());
    EXPECT_EQ(made->numberOfShards(), 0) << "no holes, no shards";
}

TEST_F(FoxTest, TheNearestHoleUnderAThousandIsAimedAtAndATieKeepsThePoolsOrder) {
    struct Case {
        const char* what;
        std::vector<V2f> holes;
        // The index of the hole aimed at in the pool's order; -1 for none.
        bool tie;
        // Null for a tie, where the expected name is taken from the pool instead.
        const char* expected;
    };
    // The holes are named by index, bush0 and bush1. In the first case the distances are 30 and
    // 20, so bush1 wins. The limit is exclusive: at exactly 1000 no bush is aimed at and the name
    // is empty, while 999.5 still counts.
    for (const Case& c : {Case{"the nearer one", {V2f(30.0f, 0.0f), V2f(0.0f, -20.0f)}, false, "bush1"},
                          Case{"a tie", {V2f(10.0f, 0.0f), V2f(-10.0f, 0.0f)}, true, nullptr},
                          Case{"exactly 1000 away", {V2f(1000.0f, 0.0f)}, false, ""},
                          Case{"just under 1000", {V2f(1000.0f, 0.0f), V2f(0.0f, 999.5f)}, false, "bush1"}}) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < c.holes.size(); ++i) hole(("bush" + std::to_string(i)).c_str(), c.holes[i]);
        Fox* made = fox();
        std::vector<PoolHandle> inPool;
        for (Component* listed : FoxHole::pool()->getAll()) inPool.push_back(listed->handle());
        // The fox keeps handles, not pointers, and in the pool's order; that order is what settles
        // a tie.
        EXPECT_EQ(made->foxHoles(), inPool);
        if (c.tie)
            EXPECT_EQ(made->aimedBushName(), FoxHole::pool()->getAll().front()->getNode()->name());
        else
            EXPECT_EQ(made->aimedBushName(), Symbol(c.expected));
        // The pool is shared by the cases, so holes left over here would be listed by the next
        // fox.
        Node::destroyAll();
        run(0.05);
    }
}

TEST_F(FoxTest, TheShardsInAllHolesAreCountedAtEachRead) {
    hole("bushA", V2f(10.0f, 0.0f));
    hole("bushB", V2f(-10.0f, 0.0f));
    Fox* made = fox();
    Box2dBody* a = shard("a", V2f(50.0f, 0.0f));
    Box2dBody* b = shard("b", V2f(50.0f, 5.0f));
    Box2dBody* c = shard("c", V2f(50.0f, 10.0f));
    EXPECT_EQ(made->numberOfShards(), 0);
    // With half size 1, bushA covers x from 9 to 11 and y from -1 to 1. So a and b both lie in
    // bushA and c lies in bushB, which makes 3.
    moveTo(a, V2f(10.0f, 0.5f));
    moveTo(b, V2f(9.5f, -0.5f));
    moveTo(c, V2f(-10.0f, 0.0f));
    EXPECT_EQ(made->numberOfShards(), 3);
    i32 read = 0;
    // Reading through the property must give the same live count as the direct call.
    PropertyManager::instance().findProperty("Fox", "numberOfShards")->getValue<i32>(made, read);
    EXPECT_EQ(read, 3);
    moveTo(b, V2f(50.0f, 5.0f));
    EXPECT_EQ(made->numberOfShards(), 2);
}

TEST_F(FoxTest, AHoleOrBushThatGoesIsSkippedEvenWhenItsSlotIsUsedAgain) {
    FoxHole* gone = hole("bushA", V2f(10.0f, 0.0f));
    hole("bushB", V2f(-30.0f, 0.0f));
    Fox* made = fox();
    ASSERT_EQ(made->aimedBushName(), Symbol("bushA"));
    Box2dBody* a = shard("a", V2f(10.0f, 0.0f));
    Box2dBody* b = shard("b", V2f(-30.0f, 0.0f));
    run(0.05);
    ASSERT_EQ(made->numberOfShards(), 2);

    // The fox still holds the handle of this hole, and the handle must stop resolving once the
    // node is gone.
    Node::destroy(gone->getNode(), false);
    run(0.05);
    // A new bush takes the freed slots; the fox never listed it.
    hole("newcomer", V2f(10.0f, 0.0f));
    // Shard a now lies in the newcomer, at the place of the old bush. It must not be counted,
    // though the new hole may sit in the very slot the old handle names.
    moveTo(a, V2f(10.0f, 0.5f));
    EXPECT_EQ(made->aimedBushName(), Symbol()) << "the aimed bush is gone";
    EXPECT_EQ(made->numberOfShards(), 1) << "only bushB's shard";
    // With b out of bushB the count drops to 0, which shows that the 1 before came from bushB.
    moveTo(b, V2f(50.0f, 0.0f));
    EXPECT_EQ(made->numberOfShards(), 0);
}

TEST_F(FoxTest, PlayerIsNearStaysFalseWhateverArrives) {
    Fox* made = fox();
    Node* player = Node::create("player", Symbol());
    EventManager& events = EventManager::instance();
    for (const char* name : {"noticeborderTrigger_onEnter", "noticebordertrigger.onLeave", "targetGrabbed",
                             "targetReleased", "enterSitup", "exitSitdown"}) {
        events.send(made->getNode(), name, player);
        EXPECT_FALSE(made->isPlayerNear()) << name;
    }
    for (const char* global : {"shardInFoxArea", "shardOutFoxArea"}) {
        // A global event that nobody has created gives null and is skipped; the flag is checked
        // either way.
        if (Event* event = events.getEvent(FixedSymbol(global))) event->send(player);
        EXPECT_FALSE(made->isPlayerNear()) << global;
    }
}

TEST_F(FoxTest, SittingPinsTheBodyAndStandingUpFreesIt) {
    Fox* made = fox();
    EventManager& events = EventManager::instance();
    events.send(made->getNode(), "enterSitdown", nullptr);
    run(0.05);
    EXPECT_EQ(typeOf(made), b2_staticBody);
    events.send(made->getNode(), "exitSitdown", nullptr);
    // Sitting down ends and getting up begins, yet the body stays static through both; exitSitup
    // is the event that makes it dynamic again.
    events.send(made->getNode(), "enterSitup", nullptr);
    run(0.05);
    EXPECT_EQ(typeOf(made), b2_staticBody) << "only leaving situp frees it";
    events.send(made->getNode(), "exitSitup", nullptr);
    run(0.05);
    EXPECT_EQ(typeOf(made), b2_dynamicBody);
}

// The state events can come from a contact handler, while the world steps
// and refuses every change: the switch waits for the step's end.
TEST_F(FoxTest, TheSwitchWaitsForTheStepWhenItsEventComesFromAContact) {
    box("floor", V2f(0.0f, -2.0f), V2f(10.0f, 0.5f), b2_staticBody);
    Fox* made = fox();
    Box2dBody* own = made->getNode()->getComponent<Box2dBody>();
    // The contact handler below depends on this: post-solve events have to be switched on for the
    // body.
    own->setUsePostSolveEvent(true);
    own->setVelocity(V2f(0.0f, -10.0f));
    const char* next = "enterSitdown";
    int sent = 0;
    onEvent(made->getNode(), "onPostSolveCollision", [&](void*) {
        ASSERT_TRUE(world().IsLocked());
        // A contact that lasts is solved in step after step, so the handler sends one event and
        // then disarms itself by setting next to null. The test arms it again by giving next a new
        // name.
        if (!next) return;
        EventManager::instance().send(made->getNode(), next, nullptr);
        ++sent;
        next = nullptr;
    });
    // The fox's underside starts at -0.3 and the floor's top is at -1.5, so at speed 10 they meet
    // after about 0.12 seconds, well within the limit of 2.
    ASSERT_TRUE(runUntil([&] { return sent == 1; }, 2.0));
    run(0.05);
    EXPECT_EQ(typeOf(made), b2_staticBody);

    // Standing up from the contact of a ball that hits the sitting fox.
    next = "exitSitup";
    // The ball is needed because the fox is static now, and Box2D makes no contacts between two
    // static bodies: the floor can no longer set off the handler. A dynamic ball can.
    Box2dBody* ball = box("ball", V2f(0.0f, 3.0f), V2f(0.2f, 0.2f), b2_dynamicBody);
    ball->setVelocity(V2f(0.0f, -10.0f));
    ASSERT_TRUE(runUntil([&] { return sent == 2; }, 2.0));
    run(0.05);
    EXPECT_EQ(typeOf(made), b2_dynamicBody);
}

} // namespace
