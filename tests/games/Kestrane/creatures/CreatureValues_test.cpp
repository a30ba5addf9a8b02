// Values of a creature's components that are no number, refused where the
// component reads its level's values: the movements', the behaviours' and
// the fleeing's, each with one line naming node, component and property,
// and the property's default taken in its place.
#include <cmath>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/behaviours/FleeToWayPointBehaviour.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "components/ai/FleeIntruderBehaviour.h"
#include "core/EventManager.h"
#include "core/Node.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

class CreatureValuesTest : public CollisionWorldFixture {};

// The component of the class on a node of its own, its Def read as a level
// gives it; what was said comes back in `said`.
template <class C> C* creatureValuesRead(const typename C::Def& def, std::string& said) {
    Node* node = Node::create("critter", Symbol());
    auto* component = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
    testing::internal::CaptureStderr();
    component->readDef(&def, false);
    said = testing::internal::GetCapturedStderr();
    return component;
}

TEST_F(CreatureValuesTest, ANumberThatIsNoNumberIsRefusedWhereItIsReadWithOneLine) {
    const f32 nan = std::nanf("");
    const f32 inf = INFINITY;
    struct Case {
        const char* what;
        std::function<bool(std::string&)> read;  // whether the default was taken
        const char* line;
    };
    const Case cases[] = {
        {"a walk speed of inf",
         [&](std::string& said) {
             MammalMovement::Def def;
             def.walkSpeed = inf;
             return creatureValuesRead<MammalMovement>(def, said)->walkSpeed() == MammalMovement::Def().walkSpeed;
         },
         "MammalMovement on node 'critter': walkSpeed inf is not a finite number; it takes 10"},
        {"a flight's target distance of nan",
         [&](std::string& said) {
             FleeToWayPointBehaviour::Def def;
             def.targetDistance = nan;
             return creatureValuesRead<FleeToWayPointBehaviour>(def, said)->targetDistance == 10.0f;
         },
         "FleeToWayPointBehaviour on node 'critter': targetDistance nan is not a finite number; it takes 10"},
        {"a flee distance of -inf",
         [&](std::string& said) {
             FleeIntruderBehaviour::Def def;
             def.fleeDistance = -inf;
             return creatureValuesRead<FleeIntruderBehaviour>(def, said)->fleeDistance == 40.0f;
         },
         "FleeIntruderBehaviour on node 'critter': fleeDistance -inf is not a finite number; it takes 40"},
        {"a deviation pause of nan",
         [&](std::string& said) {
             FleeIntruderBehaviour::Def def;
             def.deviationPauseRange = V2f(nan, 3.0f);
             return creatureValuesRead<FleeIntruderBehaviour>(def, said)->deviationPauseRange == V2f(5.0f, 20.0f);
         },
         "FleeIntruderBehaviour on node 'critter': deviationPauseRange nan 3 is not a finite range; it takes 5 20"},
        {"an evacuation time of nan",
         [&](std::string& said) {
             FleeIntruderBehaviour::Def def;
             def.minimumEvacuateTime = nan;
             return creatureValuesRead<FleeIntruderBehaviour>(def, said)->minimumEvacuateTime == 1.0f;
         },
         "FleeIntruderBehaviour on node 'critter': minimumEvacuateTime nan is not a finite number; it takes 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventManager::instance().clear();
        std::string said;
        EXPECT_TRUE(c.read(said));
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        Node::destroyAll();
    }
}

// Finite values are the component's, however large; the check refuses what
// is no number whenever it runs.
TEST_F(CreatureValuesTest, FiniteValuesAreTakenWithoutALine) {
    MammalMovement::Def def;
    def.walkSpeed = 1e30f;
    std::string said;
    MammalMovement* movement = creatureValuesRead<MammalMovement>(def, said);
    EXPECT_EQ(said, "");
    EXPECT_EQ(movement->walkSpeed(), 1e30f);
    EXPECT_FALSE(CreatureValues::refuseNonFinite(movement));
    movement->setWalkSpeed(std::nanf(""));
    EXPECT_TRUE(CreatureValues::refuseNonFinite(movement));
    EXPECT_EQ(movement->walkSpeed(), 10.0f);
}

} // namespace
} // namespace KestraneTest
