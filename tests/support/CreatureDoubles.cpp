/*
 * Registers FlyToPosition with no update phase, resets its turning flag and distances when it is
 * initialised, and exposes them as properties.
 */
#include "CreatureDoubles.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace KestraneTest {

using namespace TUL;

TUL_REGISTER_COMPONENT(FlyToPosition, UpdatePhase::None)

void FlyToPosition::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Later stages must not wipe values set after the first.
    if (stage == 0) {
        turningHard = false;
        waitingDistance = savedWaitingDistance = 0.0f;
    }
}

void FlyToPosition::registerProperties() {
    const PropertyRegistrar<FlyToPosition> own{"FlyToPosition"};
    own.ro<bool, &FlyToPosition::isTurningHard>(ValueType::Bool, "isTurningHard");
    // Reads and writes use differently named accessors, so check both when changing this.
    own.rw<f32, &FlyToPosition::getWaitingDistance, &FlyToPosition::setSavedWaitingDistance>(
        ValueType::F32, "waitingDistance", "", 0.0f);
}

} // namespace KestraneTest
