// The rabbit on the demo meadow and the daw in the air west of the pond, as
// data/ makes them, without a window: the meadow, both creatures and their
// watch areas built from the level's own objects file and stepped by the
// engine's fixed step, with a stand-in for the hoopoe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "Kestrane/creatures/BirdBrains.h"
#include "Kestrane/creatures/MammalBrains.h"
#include "components/ai/Brain.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "data/DemoMeadowFixture.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;

// Where the demo data puts them (data/Kestrane/levels/demo.objects.xml):
// the top of the meadow's ground, the rabbit's and the daw's places.
constexpr float animalMeadowTop = -240.0f;
constexpr float animalRabbitX = -900.0f;
constexpr float animalDawX = -1500.0f, animalDawY = 150.0f;
// Far east of both watch areas.
const V2f animalFarAway(2000.0f, 300.0f);

std::string animalJoined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// One creature of the level: its node, brain and two pictures.
struct AnimalInLevel {
    Node* node = nullptr;
    TUL::Brain* brain = nullptr;
    TUL::SpriteRenderer* calm = nullptr;
    TUL::SpriteRenderer* alarmed = nullptr;
    std::string state() const { return brain ? brain->currentStateName().c_str() : "no brain"; }
    std::string describe() const {
        std::ostringstream text;
        text << state() << " at " << node->position().x << "," << node->position().y << ", calm picture "
             << (calm && calm->active()) << ", alarm picture " << (alarmed && alarmed->active());
        return text.str();
    }
};

class DemoAnimalTest : public DemoMeadowFixture {
protected:
    void SetUp() override {
        DemoMeadowFixture::SetUp();
        if (HasFatalFailure()) return;
        build({"meadowTop", "rabbitWatch", "rabbit", "dawWatch", "daw"});
        rabbit = creature("rabbit", "rabbit.calm", "rabbit.panicked");
        daw = creature("daw", "daw.calm", "daw.alarmed");
        hoopoe = visitor(animalFarAway);
        ASSERT_NE(hoopoe, nullptr);
        // The rabbit comes down onto the meadow and stands.
        fishRun(2.0);
    }

    static AnimalInLevel creature(const char* name, const char* calm, const char* alarmed) {
        AnimalInLevel c;
        c.node = Node::findNode(Symbol(name));
        if (!c.node) return c;
        c.brain = static_cast<TUL::Brain*>(
            c.node->findComponent(static_cast<TUL::u16>(TUL::Brain::s_componentType.id), true, Symbol(), true, false));
        if (Node* n = Node::findNode(Symbol(calm))) c.calm = n->getComponent<TUL::SpriteRenderer>();
        if (Node* n = Node::findNode(Symbol(alarmed))) c.alarmed = n->getComponent<TUL::SpriteRenderer>();
        return c;
    }

    // The stand-in held in place over frames; whether `done` held within
    // that many seconds.
    bool runUntil(const std::function<bool()>& done, float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame) {
            if (done()) return true;
            fishRun(1.0 / 60.0);
        }
        return done();
    }

    AnimalInLevel rabbit, daw;
    Node* hoopoe = nullptr;
};

TEST_F(DemoAnimalTest, BothAreBuiltFromTheDataWithoutAComplaint) {
    EXPECT_TRUE(complaints.empty()) << animalJoined(complaints);
    for (const AnimalInLevel* c : {&rabbit, &daw}) {
        ASSERT_NE(c->node, nullptr);
        ASSERT_NE(c->brain, nullptr);
        ASSERT_NE(c->calm, nullptr);
        ASSERT_NE(c->alarmed, nullptr);
    }
    EXPECT_EQ(rabbit.brain->getType(), &TulvarGames::RabbitBrain::s_componentType);
    EXPECT_EQ(daw.brain->getType(), &TulvarGames::DawBrain::s_componentType);
}

// The names the rabbit's joints and fixtures save ("bodyA" of both wheels,
// the flee trigger's path) all find their nodes: a save of the demo lists
// no dangling reference. The joints bound without a "bodyB" name none.
TEST_F(DemoAnimalTest, TheNamesTheCreaturesSaveAllFindTheirNodes) {
    // The level's root list, as a level load leaves it.
    Node::rebuildRootList();
    int wheels = 0;
    for (const TUL::NodeUtils::NodeReference& reference : TUL::NodeUtils::nodeReferences()) {
        EXPECT_TRUE(reference.found) << reference.holder << " " << reference.property << " '" << reference.name
                                     << "'";
        if (reference.property == "Box2dRevoluteJoint.bodyA" && reference.name == "rabbit") ++wheels;
    }
    EXPECT_EQ(wheels, 2);
}

TEST_F(DemoAnimalTest, WithThePlayerFarBothKeepTheirPlaceInTheirCalmPictures) {
    ASSERT_NE(rabbit.node, nullptr);
    ASSERT_NE(daw.node, nullptr);
    const V2f rabbitAt = rabbit.node->position();
    EXPECT_NEAR(rabbitAt.x, animalRabbitX, 8.0f) << rabbit.describe();
    EXPECT_NEAR(rabbitAt.y, animalMeadowTop + 17.0f, 8.0f) << rabbit.describe() << ": standing on the meadow";
    std::vector<std::string> lines = errorLinesOf([&] {
        for (int frame = 0; frame < 8 * 60; ++frame) {
            fishRun(1.0 / 60.0);
            for (const AnimalInLevel* c : {&rabbit, &daw})
                ASSERT_TRUE(c->state() != "alarm" && c->state() != "panic") << c->describe();
            ASSERT_LT(glm::length(rabbit.node->position() - rabbitAt), 6.0f) << rabbit.describe();
            ASSERT_LT(glm::length(daw.node->position() - V2f(animalDawX, animalDawY)), 6.0f) << daw.describe();
        }
    });
    EXPECT_TRUE(lines.empty()) << animalJoined(lines);
    for (const AnimalInLevel* c : {&rabbit, &daw}) {
        EXPECT_TRUE(c->calm->active()) << c->describe();
        EXPECT_FALSE(c->alarmed->active()) << c->describe();
    }
}

TEST_F(DemoAnimalTest, ThePlayerInsideItsTriggersMakesTheRabbitPanicAndRunAwayAlongTheMeadow) {
    ASSERT_NE(rabbit.node, nullptr);
    const V2f start = rabbit.node->position();
    // East of it and a little above, inside the flee area.
    const V2f near(start.x + 120.0f, start.y + 40.0f);
    moveTo(hoopoe, near);
    ASSERT_TRUE(runUntil([&] { return rabbit.state() == "panic"; }, 2.0f)) << rabbit.describe();
    EXPECT_TRUE(rabbit.alarmed->active()) << rabbit.describe();
    EXPECT_FALSE(rabbit.calm->active()) << rabbit.describe();
    // Away from the hoopoe: west, on the ground.
    float lowest = start.y, highest = start.y;
    const bool ran = runUntil([&] {
        moveTo(hoopoe, near);
        lowest = std::min(lowest, rabbit.node->position().y);
        highest = std::max(highest, rabbit.node->position().y);
        return rabbit.node->position().x < start.x - 100.0f;
    }, 6.0f);
    EXPECT_TRUE(ran) << "from " << start.x << ": " << rabbit.describe();
    EXPECT_GT(lowest, animalMeadowTop) << "below the meadow";
    EXPECT_LT(highest, start.y + 40.0f) << "it leapt rather than ran";
}

TEST_F(DemoAnimalTest, ThePlayerInsideItsWatchAreaAlarmsTheDawAndItComesNearer) {
    ASSERT_NE(daw.node, nullptr);
    const V2f near(animalDawX + 250.0f, animalDawY - 200.0f);
    moveTo(hoopoe, near);
    ASSERT_TRUE(runUntil([&] { return daw.state() == "alarm"; }, 2.0f)) << daw.describe();
    EXPECT_TRUE(daw.alarmed->active()) << daw.describe();
    EXPECT_FALSE(daw.calm->active()) << daw.describe();
    const float first = glm::length(daw.node->position() - near);
    const bool nearer = runUntil([&] {
        moveTo(hoopoe, near);
        return glm::length(daw.node->position() - near) < first - 80.0f;
    }, 4.0f);
    EXPECT_TRUE(nearer) << "from " << first << ": " << daw.describe();
    EXPECT_EQ(daw.state(), "alarm");
}

} // namespace
} // namespace KestraneTest
