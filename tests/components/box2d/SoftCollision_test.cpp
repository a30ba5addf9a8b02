// Soft and one-way colliders on a real world stepped by the engine's fixed
// step.
#include <cmath>
#include "CollisionTestSupport.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/NodeFilter.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// These tests drop, throw or push bodies against colliders that carry the soft collision component
// and check who is blocked and who passes. The outcome is read from the enabled flag of contacts
// at pre-solve, from the begin and end events, from the component's records of encounters and from
// where the bodies end up. Listeners that watch the component's decision must be connected before
// it. Tests that loop over rows in the same world either clear nodes and taps for each row or
// place the rows far apart.
class SoftCollisionTest : public CollisionWorldFixture {
protected:
    // A thin static platform whose top lies at y = 1.
    Box2dBody* platform(const char* name = "platform", V2f at = V2f(0.0f, 0.9f)) {
        // The top is at 0.9 + 0.1 = 1, so a box of half height 0.5 resting on it has its centre at
        // 1.5. Many positions below are worked out from this.
        return box(name, at, V2f(3.0f, 0.1f), b2_staticBody);
    }
    SoftCollision* soft(Node* node, SoftCollision::Def def = SoftCollision::Def()) {
        return attach<SoftCollision>(node, def);
    }
    // Whether the node's contacts are enabled after every pre-solve (the tap
    // is connected before the soft collider, so it hears the decision).
    std::vector<bool>& watchPreSolve(Node* node) {
        // Each log has its own allocation, because the listener keeps a raw pointer and the caller
        // a reference. Both stay valid when enabledLog grows for a further watcher.
        enabledLog.emplace_back(new std::vector<bool>());
        std::vector<bool>* log = enabledLog.back().get();
        onEvent(node, "onPreSolveCollision", [log](void* payload) {
            // The flag is copied during the event. Box2D enables a contact anew on each update, so
            // a value read after the step wouldn't tell what was decided here.
            log->push_back(static_cast<const ContactInfo*>(payload)->contact->IsEnabled());
        });
        return *log;
    }
    std::vector<std::unique_ptr<std::vector<bool>>> enabledLog;
};

TEST_F(SoftCollisionTest, ABodyWithTwoFixturesIsOneEncounter) {
    Box2dBody* plate = platform();
    SoftCollision::Def def;
    def.numHardCollisions = 0;
    SoftCollision* component = soft(plate->getNode(), def);
    std::vector<void*>& begins = listen(plate->getNode(), "beginContact");
    std::vector<void*>& ends = listen(plate->getNode(), "endContact");
    Box2dBody* falling = box("twin", V2f(0.0f, 2.0f), V2f(0.0f, 0.0f), b2_dynamicBody);
    // The two halves share the edge at x = 0 and the same height, so both touch the plate during
    // one fall. The record then counts 2 contacts, while the events must report one body.
    addPolygon(falling->getNode(), {V2f(-0.5f, -0.25f), V2f(0.0f, -0.25f), V2f(0.0f, 0.25f), V2f(-0.5f, 0.25f)}, 1.0f);
    addPolygon(falling->getNode(), {V2f(0.0f, -0.25f), V2f(0.5f, -0.25f), V2f(0.5f, 0.25f), V2f(0.0f, 0.25f)}, 1.0f);

    i32 most = 0;
    // The limit of 360 steps keeps a blocked body from looping for ever, and the position check
    // after the loop tells the two exits apart. The record is looked up anew in each step, as it
    // is null outside an encounter.
    for (int i = 0; i < 360 && falling->position().y > -1.0f; ++i) {
        step();
        if (const SoftCollision::Record* record = component->record(falling)) most = std::max(most, record->contacts);
    }
    EXPECT_LT(falling->position().y, -1.0f);
    EXPECT_EQ(most, 2);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins.front(), falling->getNode());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends.front(), falling->getNode());
    // The record must go when the last of the two fixtures has left, not linger after the end
    // event.
    EXPECT_EQ(component->recordCount(), 0u);
}

TEST_F(SoftCollisionTest, TheFirstHardStepsOfAnEncounterBlockAndTheRestPass) {
    Box2dBody* plate = platform();
    std::vector<bool>& enabled = watchPreSolve(plate->getNode());
    SoftCollision::Def def;
    def.numHardCollisions = 3;
    SoftCollision* component = soft(plate->getNode(), def);
    EXPECT_FALSE(plate->getNode()->hasAnyTag(SoftCollision::singleSoftCollisionTag));
    Box2dBody* falling = box("crate", V2f(0.0f, 2.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    // The wait may end with more than six entries, so only the first six are compared and the
    // count is tested as at least 6. The assertion also guards the range taken from the log below.
    ASSERT_TRUE(runUntil([&] { return enabled.size() >= 6; }, 2.0));
    EXPECT_EQ(std::vector<bool>(enabled.begin(), enabled.begin() + 6),
              (std::vector<bool>{true, true, true, false, false, false}));
    ASSERT_NE(component->record(falling), nullptr);
    EXPECT_GE(component->record(falling)->count, 6u);
}

TEST_F(SoftCollisionTest, OneHardStepGivesTheBodyBackItsVelocityUnlessItsXWasZero) {
    // Without gravity the velocity before the hit is exactly the one set, so it can be compared
    // closely after the hit.
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    struct Case {
        f32 vx;
        bool restored;
    } cases[] = {{2.0f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        Node::destroyAll();
        // The taps go with the nodes of the previous row, so the listeners of this row start
        // empty.
        taps.clear();
        Box2dBody* plate = platform();
        SoftCollision* component = soft(plate->getNode());
        EXPECT_TRUE(plate->getNode()->hasAnyTag(SoftCollision::singleSoftCollisionTag));
        std::vector<void*>& begins = listen(plate->getNode(), "beginContact");
        // The crate's lower edge is at 1.25, 0.25 above the plate. At speed 5 it arrives after
        // 0.05 seconds, and a sideways speed of 2 moves it only 0.1 by then, so it still meets the
        // plate.
        Box2dBody* falling = box("crate", V2f(0.0f, 1.75f), V2f(0.5f, 0.5f), b2_dynamicBody);
        const V2f start(c.vx, -5.0f);
        falling->setVelocity(start);
        for (int i = 0; i < 180 && begins.empty(); ++i) step();
        ASSERT_EQ(begins.size(), 1u) << c.vx;
        // The step of the first touch was hard: the hit happened.
        const V2f after = falling->velocity();
        if (c.restored) {
            EXPECT_NEAR(after.x, start.x, 1e-5f);
            EXPECT_NEAR(after.y, start.y, 1e-5f);
        } else {
            EXPECT_GT(after.y, -1.0f) << "the hard step stopped it";
        }
        // Through and away afterwards, with the velocity it came with.
        run(1.0);
        if (c.restored) {
            EXPECT_LT(falling->position().y, 0.0f);
        }
        // Changing the count at run time must also update the tag, which stands for exactly one
        // hard step: 2 removes it.
        component->setNumHardCollisions(2);
        EXPECT_FALSE(plate->getNode()->hasAnyTag(SoftCollision::singleSoftCollisionTag));
    }
}

// Here the moving crate carries the component and the floor is plain. The floor's top is at 0.5 +
// 0.5 = 1, so a crate at 1.5 is still held after many steps, although the default definition lets
// a crate through a plate in the test above. The one record stays because they still touch.
TEST_F(SoftCollisionTest, AStaticBodyIsNeverMadeSoftButIsRecorded) {
    box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody);
    Box2dBody* crate = box("crate", V2f(0.0f, 2.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    SoftCollision* component = soft(crate->getNode());
    std::vector<void*>& begins = listen(crate->getNode(), "beginContact");
    run(1.5);
    EXPECT_NEAR(crate->position().y, 1.5f, 0.05f);
    EXPECT_EQ(begins.size(), 1u);
    EXPECT_EQ(component->recordCount(), 1u);
}

TEST_F(SoftCollisionTest, ThePassFilterWinsOverTheBlockFilter) {
    struct Case {
        bool pass;
        bool block;
        bool fallsThrough;
    } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        Node::destroyAll();
        taps.clear();
        Box2dBody* plate = platform();
        Box2dBody* crate = box("crate", V2f(0.0f, 2.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
        for (const char* name : {"pass", "block"}) {
            NodeFilter::Def filterDef;
            filterDef.name = Symbol(name);
            // A list of admitted nodes that names only a node that isn't there.
            filterDef.exclude = false;
            filterDef.nodes = {Symbol("nobody")};
            NodeFilter* filter = attach<NodeFilter>(plate->getNode(), filterDef);
            // The crate is admitted by its full name, and the first letter picks the filter this
            // row switches on. The other filter still admits only a node that doesn't exist.
            if ((name[0] == 'p' && c.pass) || (name[0] == 'b' && c.block)) filter->nodes.push_back(crate->getNode()->fullName());
        }
        SoftCollision::Def def;
        def.passFilterName = Symbol("pass");
        def.blockFilterName = Symbol("block");
        // Soft from the first step for anybody the filters leave alone.
        def.numHardCollisions = 0;
        soft(plate->getNode(), def);
        std::vector<void*>& begins = listen(plate->getNode(), "beginContact");
        run(1.5);
        // With no hard steps an unfiltered crate would fall through, so resting in the second row
        // is the block filter's work. In the third row both filters admit the crate and it passes.
        // No begin event is raised in any row, so filtered bodies don't count as encounters.
        EXPECT_EQ(crate->position().y < 0.0f, c.fallsThrough) << c.pass << c.block;
        EXPECT_TRUE(begins.empty()) << c.pass << c.block;
    }
}

TEST_F(SoftCollisionTest, AOneWayPlatformCarriesFromAboveAndLetsPassFromBelow) {
    Box2dBody* plate = platform();
    soft(plate->getNode());
    EXPECT_TRUE(plate->getNode()->hasAllTags(SoftCollision::softCollisionTag | SoftCollision::semipermeableTag));
    Box2dBody* dropped = box("dropped", V2f(-1.5f, 2.5f), V2f(0.4f, 0.4f), b2_dynamicBody);
    Box2dBody* thrown = box("thrown", V2f(1.5f, -1.0f), V2f(0.4f, 0.4f), b2_dynamicBody);
    // The moving body has to opt in to the one-way rule by this tag. With it the dropped box stays
    // on the plate, though the same default definition lets an untagged crate through after one
    // hard step.
    for (Box2dBody* body : {dropped, thrown}) body->getNode()->addTags(SoftCollision::useSemipermeabilityTag, false);
    thrown->setVelocity(V2f(0.0f, 9.0f));
    f32 highest = thrown->position().y;
    for (int i = 0; i < 90; ++i) {
        frame();
        // The highest point is tracked on the way, as the thrown box may have come down again when
        // the loop ends.
        highest = std::max(highest, thrown->position().y);
    }
    EXPECT_NEAR(dropped->position().y, 1.4f, 0.05f);
    // With a half height of 0.4, a centre above 1.4 means that the box's lower edge has cleared
    // the top at 1. The dropped box rests at that same 1.4.
    EXPECT_GT(highest, 1.4f);
}

// A ball moving along -n onto a thin platform turned so that the face it
// meets has the outward normal n.
TEST_F(SoftCollisionTest, TheSemipermeableTestComparesTheNormalWithTheThreshold) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    struct Case {
        f32 normalY;
        f32 angle;
        bool blocked;
    } cases[] = {{0.8f, -1.0f, true}, {0.3f, -1.0f, false}, {-0.5f, -1.0f, false}, {0.3f, 0.2f, true}};
    std::vector<std::vector<bool>*> logs;
    // 2 marks a normal not seen yet, since no part of a unit vector reaches it. The vector has its
    // full size from the start, one entry for each row, so the pointers the listeners keep stay
    // valid.
    std::vector<f32> normals(4, 2.0f);
    int i = 0;
    for (const Case& c : cases) {
        // The rows share one world, and 20 units between them keep each ball with its own plate.
        const V2f centre(20.0f * static_cast<f32>(i), 0.0f);
        const std::string name = "plate" + std::to_string(i);
        Box2dBody* plate = platform(name.c_str(), centre);
        const f32 x = -std::sqrt(1.0f - c.normalY * c.normalY);
        const V2f n(x, c.normalY);
        // Turning the upward normal (0, 1) by an angle a gives (-sin a, cos a), hence this atan2.
        // For n = (-0.6, 0.8) the plate turns by about 0.64.
        plate->setAngle(std::atan2(-n.x, n.y));
        logs.push_back(&watchPreSolve(plate->getNode()));
        f32* seen = &normals[static_cast<std::size_t>(i)];
        onEvent(plate->getNode(), "onPreSolveCollision", [seen](void* payload) {
            if (*seen == 2.0f) *seen = Box2dManager::contactNormal(*static_cast<const ContactInfo*>(payload)).y;
        });
        soft(plate->getNode());
        const std::string ballName = "ball" + std::to_string(i);
        // The ball starts 1 unit out along the normal, which leaves a gap of 1 - 0.1 - 0.25 =
        // 0.65. At speed 5 it is closed in 0.13 seconds, well within the wait below.
        Box2dBody* ball = box(ballName.c_str(), centre + n * 1.0f, V2f(0.0f, 0.0f), b2_dynamicBody);
        addCircle(ball->getNode(), 0.25f, 1.0f);
        ball->getNode()->addTags(SoftCollision::useSemipermeabilityTag, false);
        ball->semipermeabilityAngle = c.angle;
        ball->setVelocity(n * -5.0f);
        ++i;
    }
    ASSERT_TRUE(runUntil([&] {
        for (auto* log : logs)
            if (log->empty()) return false;
        return true;
    }, 1.0));
    for (std::size_t k = 0; k < logs.size(); ++k) {
        EXPECT_NEAR(normals[k], cases[k].normalY, 1e-3f) << k;
        // Only the first decision counts: a body under the one-way rule is let through at once,
        // without a hard step before it.
        EXPECT_EQ(logs[k]->front(), cases[k].blocked) << k;
    }
}

TEST_F(SoftCollisionTest, ForwardedContactsAreHandledUpTheTree) {
    struct Case {
        int depth;
        // The second row forwards more levels than there are ancestors, 5 against 2, and passes a
        // middle node without a soft collider. The topmost handler must still get the contact.
        u8 forwardCount;
    } cases[] = {{1, 1}, {2, 5}};
    for (const Case& c : cases) {
        Node::destroyAll();
        taps.clear();
        Node* top = Node::create("holder", Symbol());
        SoftCollision* handler = soft(top);
        Node* at = top;
        for (int d = 0; d < c.depth; ++d) {
            Node* child = Node::create(d + 1 == c.depth ? "plate" : "mid", Symbol());
            at->addChild(child->handle());
            at = child;
        }
        at->setPosition(V2f(0.0f, 0.9f));
        refreshPaths(at);
        auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(at, Box2dBody::s_componentType.id));
        body->setBodyType(b2_staticBody);
        addBox(at, V2f(3.0f, 0.1f), 1.0f);
        SoftCollision::Def def;
        def.forwardCount = c.forwardCount;
        soft(at, def);
        std::vector<void*>& onTop = listen(top, "beginContact");
        std::vector<void*>& onPlate = listen(at, "beginContact");
        Box2dBody* crate = box("crate", V2f(0.0f, 2.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
        run(1.0);
        EXPECT_EQ(onTop.size(), 1u) << c.depth;
        EXPECT_TRUE(onPlate.empty()) << c.depth;
        // The record is asked of the top node's component, not the plate's. After a second the
        // crate may have fallen through already and its record be gone, so either outcome is
        // accepted.
        EXPECT_TRUE(handler->record(crate) || crate->position().y < 0.0f) << c.depth;
    }
}

TEST_F(SoftCollisionTest, AnEncounterRenewedWithinAStepKeepsItsCount) {
    Box2dBody* plate = platform();
    SoftCollision::Def def;
    // So many hard steps keep the crate resting on the plate for the whole test, so the encounter
    // doesn't end by itself.
    def.numHardCollisions = 100000;
    SoftCollision* component = soft(plate->getNode(), def);
    Box2dBody* crate = box("crate", V2f(0.0f, 1.5f), V2f(0.5f, 0.5f), b2_dynamicBody);
    // Box2D stops updating the contacts of a sleeping body, so no more pre-solves would come and
    // the count would stand still.
    crate->setAllowSleep(false);
    run(0.5);
    ASSERT_NE(component->record(crate), nullptr);
    const u32 count = component->record(crate)->count;
    EXPECT_GT(count, 30u);
    const ContactInfo info(fixtureOf(plate)->fixtures().front(), fixtureOf(crate)->fixtures().front());

    // The handlers are called by hand with no step in between. The record is hidden at once on the
    // end, yet a begin before the next post-physics update takes up the old count.
    component->onEndContact(info);
    EXPECT_EQ(component->record(crate), nullptr);
    component->onBeginContact(info);
    ASSERT_NE(component->record(crate), nullptr);
    EXPECT_EQ(component->record(crate)->count, count);

    component->onEndContact(info);
    // This update finally drops the ended encounter, so the same begin now starts again at 0.
    component->update(UpdatePhase::FixedPostPhysics);
    component->onBeginContact(info);
    ASSERT_NE(component->record(crate), nullptr);
    EXPECT_EQ(component->record(crate)->count, 0u);
}

TEST_F(SoftCollisionTest, ABodyDestroyedWhileTouchingLeavesNoRecord) {
    Box2dBody* plate = platform();
    SoftCollision::Def def;
    def.numHardCollisions = 100000;
    SoftCollision* component = soft(plate->getNode(), def);
    Box2dBody* crate = box("crate", V2f(0.0f, 1.5f), V2f(0.5f, 0.5f), b2_dynamicBody);
    run(0.5);
    ASSERT_EQ(component->recordCount(), 1u);
    // The crate goes while still in contact, so it never leaves the plate by moving. The count is
    // checked after one more step, by which time the record must be gone.
    Node::destroy(crate->getNode(), false);
    step();
    EXPECT_EQ(component->recordCount(), 0u);
}

} // namespace
