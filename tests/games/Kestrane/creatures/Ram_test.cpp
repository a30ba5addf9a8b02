// The ram on a real world: its notice area and hit area are real triggers
// on the ram's node, visitors are bodies moved in and out, and the pilot is
// the ram's ground pilot.
#include <cmath>
#include <string>
#include <vector>
#include "Kestrane/creatures/Ram.h"
#include "components/ai/PilotGround.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;
using TulvarGames::Ram;

namespace {

// The tests put visitor bodies into a ram's notice or hit area and check which node becomes the
// target and which nodes get stunned. A case builds the ram, creates its visitors, sets the
// pilot's course and then moves bodies, because a stun depends on the target and the pilot at the
// moment of entry. Each "stunByEnvironment" a visitor receives is appended to a shared list as a
// record of receiver and push, so the order of records is the order of stuns.
struct RamTestStun {
    std::string node;
    V2f push;
};

class RamTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Visitors are dynamic bodies, so with gravity they would drift from where a test put them
        // while the world runs.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A static ram at (0, 0): a hit area of half size 2 around it and,
    // apart from it so that a visitor enters one or the other, a notice
    // area from x = 20 to 40; each a fixture of its own with its named
    // trigger. The notice area's leave goes to its child node's "onLeave",
    // as level data names it.
    Ram* ram() {
        Box2dBody* body = box("ram", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), b2_staticBody);
        ramNode = body->getNode();
        Node* notice = Node::create("noticeAreaTrigger", Symbol());
        ramNode->addChild(notice->handle());
        Box2dFixture* noticeArea = addPolygon(
            ramNode, {V2f(20.0f, -10.0f), V2f(40.0f, -10.0f), V2f(40.0f, 10.0f), V2f(20.0f, 10.0f)}, 1.0f);
        // The trigger definitions below pick their fixture by this name, so the two must match.
        noticeArea->setName(Symbol("noticeArea"));
        Box2dFixture* hitArea = addBox(ramNode, V2f(2.0f, 2.0f), 1.0f);
        hitArea->setName(Symbol("hitArea"));
        Trigger::Def noticeDef;
        noticeDef.name = Symbol("noticeAreaTrigger");
        noticeDef.fixture = Symbol("noticeArea");
        noticeDef.leaveEventName = Symbol("noticeAreaTrigger.onLeave");
        attach<Trigger>(ramNode, noticeDef);
        Trigger::Def hitDef;
        hitDef.name = Symbol("hitAreaTrigger");
        hitDef.fixture = Symbol("hitArea");
        attach<Trigger>(ramNode, hitDef);
        pilot = attach<PilotGround>(ramNode, PilotGround::Def());
        return attach<Ram>(ramNode, Ram::Def());
    }
    // A small body far away that records the stuns it gets.
    Node* visitor(const char* name) {
        // x = 100 lies outside both areas, the notice area ending at 40, so creating a visitor
        // triggers nothing until a test moves it.
        Node* node = box(name, V2f(100.0f, 0.0f), V2f(0.2f, 0.2f), b2_dynamicBody)->getNode();
        const std::string who = name;
        // The push arrives as an untyped pointer to a V2f and is copied out at once; the name is
        // captured as a string of its own.
        onEvent(node, "stunByEnvironment",
                [this, who](void* push) { stuns.push_back({who, *static_cast<const V2f*>(push)}); });
        return node;
    }
    void moveTo(Node* node, V2f at) {
        node->getComponent<Box2dBody>()->teleport(at);
        // A teleport alone announces nothing; the triggers need the world to run before they
        // report the entry or leave.
        run(0.05);
    }
    // Sets only the pilot's state. The ram's body is static, so it stays at the origin and the
    // expected pushes can be worked out from there.
    void charge(V2f direction) {
        pilot->setEnabled(true);
        pilot->setDirection(direction);
    }

    Node* ramNode = nullptr;
    PilotGround* pilot = nullptr;
    std::vector<RamTestStun> stuns;
};

TEST_F(RamTest, ItsSettingsAreStoredOnDefAndComponentAndTheTargetIsReadOnly) {
    PropertyManager& properties = PropertyManager::instance();
    for (const char* owner : {"Ram::Def", "Ram"})
        for (const char* name : {"warningDuration", "rammingDuration"}) {
            const PropertyBase* found = properties.findProperty(owner, name);
            ASSERT_NE(found, nullptr) << owner << "." << name;
            EXPECT_TRUE(found->serialisable);
        }
    const PropertyBase* target = properties.findProperty("Ram", "currentTarget");
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->serialisable);

    Ram* made = ram();
    EXPECT_FLOAT_EQ(made->warningDuration, 2.0f);
    EXPECT_FLOAT_EQ(made->rammingDuration, 3.0f);
    Ram::Def def;
    def.warningDuration = 0.5f;
    def.rammingDuration = 7.0f;
    // Values go in through one definition and come back out through a newly created one, which the
    // test owns and deletes.
    made->readDef(&def, false);
    auto* written = static_cast<Ram::Def*>(made->createDef());
    EXPECT_FLOAT_EQ(written->warningDuration, 0.5f);
    EXPECT_FLOAT_EQ(written->rammingDuration, 7.0f);
    delete written;
    EXPECT_EQ(made->currentTargetName(), Symbol());
}

TEST_F(RamTest, ALaterEntryReplacesTheTargetAndAnyLeaveClearsIt) {
    Ram* made = ram();
    Node* first = visitor("first");
    Node* second = visitor("second");
    moveTo(first, V2f(30.0f, 0.0f));
    EXPECT_EQ(made->currentTargetName(), Symbol("first"));
    // Inside the notice area but clear of the first visitor, so both are in it at once and the
    // later entry wins.
    moveTo(second, V2f(25.0f, 5.0f));
    EXPECT_EQ(made->currentTargetName(), Symbol("second"));
    moveTo(first, V2f(100.0f, 0.0f));
    EXPECT_EQ(made->currentTargetName(), Symbol()) << "the first one left; the second is still inside";
    // Coming back counts as a new entry, so the first visitor is the target again although the
    // second never left.
    moveTo(first, V2f(30.0f, 0.0f));
    EXPECT_EQ(made->currentTarget(), first);
}

TEST_F(RamTest, ATargetNodeThatDiesReadsAsNone) {
    Ram* made = ram();
    Node* goat = visitor("goat");
    moveTo(goat, V2f(30.0f, 0.0f));
    ASSERT_EQ(made->currentTarget(), goat);
    // Read before the trigger's next update announces the leave.
    Node::destroy(goat, false);
    EXPECT_EQ(made->currentTarget(), nullptr);
    EXPECT_EQ(made->currentTargetName(), Symbol());
    // Running on lets the trigger deal with the vanished visitor; the target must stay empty
    // afterwards too.
    run(0.05);
    EXPECT_EQ(made->currentTarget(), nullptr);
}

TEST_F(RamTest, ChargingWithATargetStunsEveryNodeThatRunsIntoTheHitArea) {
    ram();
    Node* target = visitor("target");
    Node* bystander = visitor("bystander");
    Node* other = visitor("other");
    // Inside the notice area only, so the target is never stunned itself and the two expected
    // records belong to the others.
    moveTo(target, V2f(30.0f, 6.0f));
    charge(V2f(-1.0f, 0.0f));
    moveTo(bystander, V2f(1.0f, 1.0f));
    moveTo(other, V2f(-1.5f, 0.0f));
    ASSERT_EQ(stuns.size(), 2u);
    EXPECT_EQ(stuns[0].node, "bystander") << "not only the target";
    EXPECT_EQ(stuns[1].node, "other");
    // The push points from the ram to the node with length 3, whatever the charge's direction: at
    // (1, 1) it is about (2.12, 2.12) although the ram charges left.
    const V2f diagonal = V2f(1.0f, 1.0f) * (3.0f / std::sqrt(2.0f));
    EXPECT_NEAR(stuns[0].push.x, diagonal.x, 1e-3f);
    EXPECT_NEAR(stuns[0].push.y, diagonal.y, 1e-3f);
    EXPECT_NEAR(stuns[1].push.x, -3.0f, 1e-3f);
    EXPECT_NEAR(stuns[1].push.y, 0.0f, 1e-3f);
    for (const RamTestStun& stun : stuns) EXPECT_NEAR(std::hypot(stun.push.x, stun.push.y), 3.0f, 1e-4f);
}

TEST_F(RamTest, WithoutTargetOrSidewaysChargeNothingIsStunned) {
    struct Case {
        const char* what;
        bool target;
        bool enabled;
        V2f direction;
    };
    // Each case lacks one condition for a stun: a target, an enabled pilot or a horizontal part in
    // its direction.
    for (const Case& c : {Case{"no target", false, true, V2f(1.0f, 0.0f)},
                          Case{"standing (pilot off)", true, false, V2f(1.0f, 0.0f)},
                          Case{"moving only vertically", true, true, V2f(0.0f, 1.0f)},
                          Case{"not moving", true, true, V2f(0.0f, 0.0f)}}) {
        SCOPED_TRACE(c.what);
        ram();
        Node* target = visitor("target");
        Node* runner = visitor("runner");
        if (c.target) moveTo(target, V2f(30.0f, 0.0f));
        pilot->setDirection(c.direction);
        pilot->setEnabled(c.enabled);
        // Well inside the hit area, where a charging ram with a target would stun it.
        moveTo(runner, V2f(1.0f, 0.0f));
        EXPECT_TRUE(stuns.empty());
        taps.clear();
        stuns.clear();
        // The cases share one fixture object, so records and nodes are cleared before the next ram
        // is built; ramNode and pilot must not be used until ram() sets them again.
        Node::destroyAll();
        run(0.05);
    }
}

TEST_F(RamTest, ANodeOnTheRamItselfIsPushedAlongTheCharge) {
    for (f32 sideways : {1.0f, -0.5f}) {
        SCOPED_TRACE(sideways);
        Ram* made = ram();
        Node* target = visitor("target");
        moveTo(target, V2f(30.0f, 0.0f));
        charge(V2f(sideways, 0.0f));
        Node* onTop = visitor("onTop");
        // Called directly with the node still at x = 100, so this first stun shows that the test
        // itself does not check the distance.
        made->stunTest(onTop);
        onTop->setPosition(V2f(0.0f, 0.0f));
        // Both nodes are now at the origin and give no direction between them. The world has not
        // run since the move, so no trigger adds a third record.
        made->stunTest(onTop);
        ASSERT_EQ(stuns.size(), 2u);
        // Only the sign of the charge counts: -0.5 still gives a full push of -3, not -1.5.
        EXPECT_NEAR(stuns[1].push.x, sideways > 0.0f ? 3.0f : -3.0f, 1e-6f);
        EXPECT_EQ(stuns[1].push.y, 0.0f);
        taps.clear();
        stuns.clear();
        Node::destroyAll();
        run(0.05);
    }
}

} // namespace
