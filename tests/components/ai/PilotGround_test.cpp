// The pilot base and the ground pilot: raw direction hidden while off,
// grab events on a change only, the horizontal judgements, and what a Def
// saves.
#include <gtest/gtest.h>
#include <cmath>
#include "AiTestSupport.h"
#include "components/ai/PilotGround.h"
#include "core/properties/PropertyManager.h"
#include "support/XmlText.h"

namespace KestraneTest {

class PilotGroundTest : public MotionFixture {};

// Switching off changes what is read, not what is stored: the getter and the saved Def show zero,
// while the stored vector waits for the switch to come back on.
TEST_F(PilotGroundTest, DirectionIsStoredRawAndHiddenWhileOff) {
    Node* node = make("walker");
    PilotGround::Def def;
    auto* pilot = load<PilotGround>(node, def);
    ASSERT_NE(pilot, nullptr);
    EXPECT_TRUE(pilot->enabled()) << "the Def switches the pilot on";
    const PropertyBase* direction = PropertyManager::instance().findProperty("PilotBase", "direction");
    ASSERT_NE(direction, nullptr);
    // A vertical vector of length 5 shows that the setter neither shortens the direction to unit
    // length nor drops its y part, even though a ground pilot judges by x alone.
    const V2f raw(0.0f, 5.0f);
    direction->set(pilot, &raw);
    // Starts from a value that is neither expected result, so a getter that wrote nothing would
    // fail the check.
    V2f read(9.0f, 9.0f);
    direction->get(pilot, &read);
    EXPECT_TRUE(near2(read, raw));

    pilot->setEnabled(false);
    direction->get(pilot, &read);
    EXPECT_TRUE(near2(read, V2f(0.0f, 0.0f)));
    PilotGround::Def saved;
    pilot->writeDef(&saved);
    EXPECT_TRUE(near2(saved.direction, V2f(0.0f, 0.0f))) << "an off pilot saves no direction";
    EXPECT_FALSE(saved.enabled);

    pilot->setEnabled(true);
    EXPECT_TRUE(near2(pilot->direction(), raw)) << "switching on shows the stored direction unchanged";
}

TEST_F(PilotGroundTest, GrabEventsOnlyOnAChange) {
    Node* node = make("walker");
    auto* pilot = load<PilotGround>(node, PilotGround::Def());
    AiEventTrace trace;
    trace.listen(node, "grabStarted");
    trace.listen(node, "grabStopped");
    const PropertyBase* grabbing = PropertyManager::instance().findProperty("PilotBase", "isGrabbing");
    ASSERT_NE(grabbing, nullptr);
    // A new pilot is not grabbing, so this first call is no change and sends no event. Of the five
    // writes, only the second and the fourth change the flag, which gives the two lines expected
    // at the end.
    pilot->setGrabbing(false);
    pilot->setGrabbing(true);
    pilot->setGrabbing(true);
    const bool off = false;
    // Writing through the property must keep the same rule as setGrabbing. The property takes the
    // address of its value, hence the named constant.
    grabbing->set(pilot, &off);
    grabbing->set(pilot, &off);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"grabStarted", "grabStopped"}));
}

TEST_F(PilotGroundTest, JudgementsFollowTheHorizontalDirectionOnly) {
    struct Case {
        V2f direction;
        bool on;
        bool moving, left, right;
    };
    // Only the sign of x counts, and only while the pilot is on. Negative zero compares equal to
    // zero, so it is no movement. NaN fails every ordered comparison and must also count as
    // standing still; a test such as x != 0 would call it moving.
    const Case cases[] = {
        {{0.5f, 3.0f}, true, true, false, true},   {{0.5f, 3.0f}, false, false, false, false},
        {{0.0f, 1.0f}, true, false, false, false}, {{-0.0f, 0.0f}, true, false, false, false},
        {{-2.0f, 0.0f}, true, true, true, false},  {{std::nanf(""), 0.0f}, true, false, false, false},
    };
    Node* node = make("walker");
    auto* pilot = load<PilotGround>(node, PilotGround::Def());
    const PropertyManager& pm = PropertyManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction.x) + (c.on ? " on" : " off"));
        // One pilot serves all the cases, so both the direction and the switch are set each time;
        // otherwise the "off" of the second case would carry over into the third.
        pilot->setDirection(c.direction);
        pilot->setEnabled(c.on);
        // Each answer starts as the opposite of what is expected, so a getter that leaves it
        // untouched is caught.
        bool moving = !c.moving, left = !c.left, right = !c.right;
        pm.findProperty("PilotGround", "isMoving")->get(pilot, &moving);
        pm.findProperty("PilotGround", "isMovingLeft")->get(pilot, &left);
        pm.findProperty("PilotGround", "isMovingRight")->get(pilot, &right);
        EXPECT_EQ(moving, c.moving);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// A Def can switch the three wishes on when it is loaded, but a Def made from the pilot does not
// write them out, even while they are true.
TEST_F(PilotGroundTest, SavesDirectionAndSwitchButNoWish) {
    Node* node = make("walker");
    PilotGround::Def def;
    def.direction = V2f(0.3f, 0.0f);
    def.isJumping = true;
    def.isWalking = true;
    def.isGrabbing = true;
    auto* pilot = load<PilotGround>(node, def);
    EXPECT_TRUE(pilot->isJumping);
    EXPECT_TRUE(pilot->isWalking);
    EXPECT_TRUE(pilot->isGrabbing());
    // The caller owns the Def that createDef returns, so it is deleted below once its XML has been
    // written.
    Component::Def* saved = pilot->createDef();
    saved->typeName = Symbol("PilotGround");
    TiXmlElement parent("node");
    saved->writeXml(&parent, nullptr, false);
    delete saved;
    const std::string text = xmlText(parent, false);
    EXPECT_NE(text.find("direction="), std::string::npos) << text;
    // The wishes are searched for without an equals sign, so their names may not appear anywhere
    // in the text.
    EXPECT_EQ(text.find("isJumping"), std::string::npos) << text;
    EXPECT_EQ(text.find("isWalking"), std::string::npos) << text;
    EXPECT_EQ(text.find("isGrabbing"), std::string::npos) << text;
}

} // namespace KestraneTest
