#include "Kestrane/creatures/FlyToPosition.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FlyToPosition, UpdatePhase::None)

void FlyToPosition::registerProperties() {
    const PropertyRegistrar<FlyToPosition> own{"FlyToPosition"};
    own.ro<bool, &FlyToPosition::isTurningHard>(ValueType::Bool, "isTurningHard");
    own.rw<f32, &FlyToPosition::getWaitingDistance, &FlyToPosition::setSavedWaitingDistance>(
        ValueType::F32, "waitingDistance", "", 0.0f);
}

void FlyToPosition::onInitStage(const Component::Def* def, u32 stage) {
    Navigate::onInitStage(def, stage);
    if (stage == 0) {
        turningHard = false;
        waitingDistance = savedWaitingDistance = 0.0f;
    }
}

Component::Def* FlyToPosition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FlyToPosition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
