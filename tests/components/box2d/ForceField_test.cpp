// The force field on a real world without gravity: its trigger reports the
// bodies staying inside after each step, and the push shows as the change
// of velocity over the following step (mass-independent: force = change x 180).
#include <cmath>
#include <string>
#include <vector>
#include "components/box2d/ForceField.h"
#include "components/box2d/ForceTestSupport.h"
#include "core/EventManager.h"

using namespace TUL;
using KestraneTest::ForceWorldFixture;

namespace {

// Places a field on the node of a sensor zone, lets a dynamic body come to rest inside, and reads
// the resulting push back from the body's velocity. fieldOf() stores the zone's trigger in area,
// and pushOn() waits on that same trigger, so a field has to be built before a push is measured.
// The remaining tests check which trigger a field binds to, what an inactive field does, and how a
// field with unusable numbers reports itself.
class ForceFieldTest : public ForceWorldFixture {
protected:
    // A field at the origin over a trigger zone of half size 10.
    ForceField* fieldOf(const ForceField::Def& def) {
        area = zone("field", V2f(0.0f, 0.0f), 10.0f);
        return attach<ForceField>(area->getNode(), def);
    }
    // Leaves the mode at the definition's default, which is radial; directionalDef() has to switch
    // it off.
    static ForceField::Def radialDef(f32 force, f32 minDistance) {
        ForceField::Def def;
        def.force = force;
        def.minDistance = minDistance;
        return def;
    }
    static ForceField::Def directionalDef(f32 force, f32 angle, f32 minVelocity = 0.0f) {
        ForceField::Def def;
        def.radial = false;
        def.force = force;
        def.angle = angle;
        def.minVelocity = minVelocity;
        return def;
    }
    // The push the body gets once it stays inside, moving at that velocity.
    V2f pushOn(Box2dBody* body, V2f velocity) {
        // A body that never gets inside yields a push no test expects, so the caller's comparison
        // fails instead of passing on a zero that was never measured.
        if (!stepUntilInside(area, 1)) return V2f(-999.0f, -999.0f);
        body->setVelocity(velocity);
        // The first stay report pushes; the world applies it in the next step.
        step();
        // Read one step after the velocity was set, so the difference holds one step's push and
        // not the velocity given by the test. A change of 10/180 over the step reads as 10.
        const V2f before = body->velocity();
        step();
        return (body->velocity() - before) * 180.0f;
    }
    Trigger* area = nullptr;
};

TEST_F(ForceFieldTest, PushesFollowTheModeTheFalloffsAndTheSign) {
    struct Case {
        const char* what;
        ForceField::Def def;
        V2f at;
        V2f velocity;
        V2f expected;
    };
    // Inside minDistance the radial push grows with the distance: force 10 at distance 1 of 2
    // gives 10 x 1/2 = 5, and from 2 outwards the full 10. With minVelocity 4, a body moving at 2
    // along the push gets 10 x (1 - 2/4) = 5, and none from 4 up. Moving against or across the
    // push counts as no speed along it, so the push stays at 10 and does not exceed it.
    const Case cases[] = {
        {"radial inside minDistance", radialDef(10.0f, 2.0f), V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), V2f(5.0f, 0.0f)},
        {"radial beyond minDistance", radialDef(10.0f, 2.0f), V2f(0.0f, 3.0f), V2f(0.0f, 0.0f), V2f(0.0f, 10.0f)},
        {"radial inward", radialDef(-10.0f, 2.0f), V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), V2f(-5.0f, 0.0f)},
        {"radial inward, far", radialDef(-10.0f, 2.0f), V2f(0.0f, 3.0f), V2f(0.0f, 0.0f), V2f(0.0f, -10.0f)},
        {"radial, no minDistance", radialDef(8.0f, 0.0f), V2f(-0.5f, 0.0f), V2f(0.0f, 0.0f), V2f(-8.0f, 0.0f)},
        {"radial on the pivot", radialDef(10.0f, 2.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)},
        {"radial, force 0", radialDef(0.0f, 0.0f), V2f(3.0f, 0.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)},
        {"directional up", directionalDef(10.0f, 90.0f), V2f(3.0f, 0.0f), V2f(0.0f, 0.0f), V2f(0.0f, 10.0f)},
        {"directional, sign ignored", directionalDef(-10.0f, 90.0f), V2f(3.0f, 0.0f), V2f(0.0f, 0.0f),
         V2f(0.0f, 10.0f)},
        {"directional, force 0", directionalDef(0.0f, 90.0f), V2f(3.0f, 0.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)},
        {"half speed along", directionalDef(10.0f, 0.0f, 4.0f), V2f(0.0f, 3.0f), V2f(2.0f, 0.0f),
         V2f(5.0f, 0.0f)},
        {"at minVelocity", directionalDef(10.0f, 0.0f, 4.0f), V2f(0.0f, 3.0f), V2f(4.0f, 0.0f), V2f(0.0f, 0.0f)},
        {"beyond minVelocity", directionalDef(10.0f, 0.0f, 4.0f), V2f(0.0f, 3.0f), V2f(6.0f, 0.0f),
         V2f(0.0f, 0.0f)},
        {"against the push", directionalDef(10.0f, 0.0f, 4.0f), V2f(0.0f, 3.0f), V2f(-2.0f, 0.0f),
         V2f(10.0f, 0.0f)},
        {"across the push", directionalDef(10.0f, 0.0f, 4.0f), V2f(0.0f, 3.0f), V2f(0.0f, 3.0f),
         V2f(10.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        fieldOf(c.def);
        // Density 3 gives this 1 x 1 box a mass of 3. The expected values hold only if the field
        // scales its force by the mass; unscaled, a push of 10 would read as 3.33.
        Box2dBody* body = ball("pushed", c.at, 3.0f);
        const V2f push = pushOn(body, c.velocity);
        EXPECT_NEAR(push.x, c.expected.x, 2e-3f) << c.what;
        EXPECT_NEAR(push.y, c.expected.y, 2e-3f) << c.what;
        // Both nodes go before the next case, which reuses their names; a leftover field at the
        // origin would add its push to the next one.
        Node::destroy(body->getNode(), false);
        Node::destroy(area->getNode(), false);
    }
}

// A field whose force or angle is no number pushes nothing: said once for
// the field, naming the value, and the body inside is not handed a force
// it would refuse on every step.
TEST_F(ForceFieldTest, AFieldOfNoNumberPushesNothingAndSaysSoOnce) {
    const f32 nan = std::nanf("");
    const struct {
        ForceField::Def def;
        const char* said;
    } cases[] = {
        {radialDef(nan, 0.0f), "ForceField on node 'field': force nan is not a finite number; the field pushes nothing"},
        {directionalDef(10.0f, INFINITY), "ForceField on node 'field': angle inf is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EventManager::instance().clear();
        fieldOf(c.def);
        Box2dBody* one = ball("one", V2f(2.0f, 0.0f), 3.0f);
        // The capture starts after the field is attached, so the message has to come while the
        // world steps, when the push would be due.
        testing::internal::CaptureStderr();
        const V2f push = pushOn(one, V2f(0.0f, 0.0f));
        // Thirty more steps with the body inside give a message repeated per step the chance to
        // show.
        for (int i = 0; i < 30; ++i) step();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(push, V2f(0.0f, 0.0f));
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The first line break being the last character means exactly one line was written. Empty
        // output would pass this check too, which is why the search for the text comes before it.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_EQ(said.find("FATAL"), std::string::npos) << said;
        Node::destroy(one->getNode(), false);
        Node::destroy(area->getNode(), false);
    }
}

// The box has mass 4 (1 x 1 at density 4), so a force of 12 that is not scaled by mass changes the
// velocity at a rate of 12 / 4 = 3.
TEST_F(ForceFieldTest, WithoutMassIndependenceTheForceIsShared) {
    ForceField::Def def = directionalDef(12.0f, 0.0f);
    def.massIndependent = false;
    fieldOf(def);
    Box2dBody* body = ball("heavy", V2f(0.0f, 3.0f), 4.0f);
    const V2f push = pushOn(body, V2f(0.0f, 0.0f));
    EXPECT_NEAR(push.x, 3.0f, 1e-3f);
}

TEST_F(ForceFieldTest, AnInactiveFieldPushesNothingWhileItsTriggerReports) {
    ForceField* field = fieldOf(directionalDef(10.0f, 0.0f));
    Box2dBody* body = ball("pushed", V2f(0.0f, 3.0f));
    std::vector<void*>& stays = listen(area->getNode(), "onStay");
    field->setActive(false);
    EXPECT_EQ(pushOn(body, V2f(0.0f, 0.0f)), V2f(0.0f, 0.0f));
    // Being inactive silences the field alone: the trigger goes on reporting the node, so the zero
    // push is not due to missing reports.
    EXPECT_GE(stays.size(), 2u);
    EXPECT_EQ(stays.back(), body->getNode());
    field->setActive(true);
    // One step for a stay report to reach the active field again; its push shows in the step
    // after, between the two velocity readings.
    step();
    const V2f before = body->velocity();
    step();
    EXPECT_NEAR((body->velocity() - before).x * 180.0f, 10.0f, 2e-3f);
}

TEST_F(ForceFieldTest, BindingSwitchesTheStayReportOnAndJoinsItOnce) {
    ForceField* field = fieldOf(directionalDef(10.0f, 0.0f));
    EXPECT_TRUE(area->sendStayEvent);
    EXPECT_EQ(field->boundTrigger(), area);
    // Binding again adds no second push.
    field->setInitStage(3);
    Box2dBody* body = ball("pushed", V2f(0.0f, 3.0f));
    // A second connection to the stay report would double the push to 20.
    EXPECT_NEAR(pushOn(body, V2f(0.0f, 0.0f)).x, 10.0f, 2e-3f);

    // No trigger on the node: nothing to bind, nothing pushed.
    Node* bare = Node::create("bare", Symbol());
    ForceField* idle = attach<ForceField>(bare, directionalDef(10.0f, 0.0f));
    EXPECT_EQ(idle->boundTrigger(), nullptr);
    // Passes by returning: a field without a trigger has to accept a null argument.
    idle->applyTo(nullptr);
}

TEST_F(ForceFieldTest, TheTriggerNameChoosesWhichTriggerReports) {
    Trigger* first = zone("field", V2f(0.0f, 0.0f), 10.0f);
    Node* node = first->getNode();
    // Shares the node with the first trigger but senses nothing, so the test is about binding
    // alone.
    Trigger* second = namedTrigger(node, "second");
    ForceField::Def def = directionalDef(10.0f, 0.0f);
    def.trigger = Symbol("second");
    ForceField* named = attach<ForceField>(node, def);
    EXPECT_EQ(named->boundTrigger(), second);
    EXPECT_TRUE(second->sendStayEvent);
    // Only the chosen trigger has its stay report switched on. This has to be checked before the
    // last field below binds to the first trigger.
    EXPECT_FALSE(first->sendStayEvent);
    def.trigger = Symbol("missing");
    // A name that no trigger on the node bears does not leave the field unbound: it is expected to
    // get the second trigger, whereas a definition without a name gets the first.
    EXPECT_EQ(attach<ForceField>(node, def)->boundTrigger(), second);
    def.trigger = Symbol();
    EXPECT_EQ(attach<ForceField>(node, def)->boundTrigger(), first);
}

} // namespace
