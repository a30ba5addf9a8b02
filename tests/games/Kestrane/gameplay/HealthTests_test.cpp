// The health stand-in answers the engine's three health tests, which the
// brains read as the properties "critical", "low" and "alive".
#include <gtest/gtest.h>
#include "../../../components/ai/AiTestSupport.h"
#include "Kestrane/gameplay/Health.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

using TulvarGames::Health;

// Writes health values straight into a Health component and checks each against a table of
// expected answers, read two ways: through the properties registered under "Health", and through a
// pointer to HealthBase. Both ways must agree, because callers may know the component only by
// property name or only as the base type.
class HealthTestsTest : public MotionFixture {};

TEST_F(HealthTestsTest, DerivedHealthAnswersTheBaseTests) {
    EXPECT_TRUE(ComponentManager::isAbstract(HealthBase::s_componentType.id)) << "the base has no pool";
    EXPECT_TRUE(ComponentManager::isSubtypeOf(Health::s_componentType.id, HealthBase::s_componentType.id, false));
    struct Case {
        f32 health;
        bool alive, critical, low;
    };
    const Case cases[] = {
        {100.0f, true, false, false}, {50.0f, true, false, false}, {49.0f, true, false, true},
        {20.0f, true, true, true},    {0.0f, false, true, true},
    };
    Node* node = make("creature");
    auto* health = load<Health>(node, Health::Def());
    const HealthBase* base = health;
    const PropertyManager& pm = PropertyManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        health->health = c.health;
        health->alive = c.health > 0.0f;
        // The locals start as the opposite of what is expected, so a get that writes nothing fails
        // the comparison: for 49, low starts false and has to come back true.
        bool critical = !c.critical, low = !c.low, alive = !c.alive;
        pm.findProperty("Health", "critical")->get(health, &critical);
        pm.findProperty("Health", "low")->get(health, &low);
        pm.findProperty("Health", "alive")->get(health, &alive);
        EXPECT_EQ(critical, c.critical);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(alive, c.alive);
        EXPECT_EQ(base->isCritical(), c.critical);
        EXPECT_EQ(base->isLow(), c.low);
        EXPECT_EQ(base->isAlive(), c.alive);
    }
}

} // namespace KestraneTest
