#include "Kestrane/creatures/MammalMovement.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(MammalMovement, UpdatePhase::None)

void MammalMovement::registerProperties() {
    const PropertyRegistrar<MammalMovement> own{"MammalMovement"};
    own.rw<f32, &MammalMovement::walkSpeed, &MammalMovement::setSavedWalkSpeed>(ValueType::F32, "walkSpeed",
                                                                                "step=0.1", 10.0f);
    own.ro<bool, &MammalMovement::canMove>(ValueType::Bool, "canMove");
    own.field<bool>(ValueType::Bool, "isBraking", "", &MammalMovement::isBraking, false, false);
    own.field<bool>(ValueType::Bool, "nearGround", "", &MammalMovement::nearGround, false, false);
    own.field<bool>(ValueType::Bool, "nearGroundFront", "", &MammalMovement::nearGroundFront, false, false);
    own.field<bool>(ValueType::Bool, "nearGroundRear", "", &MammalMovement::nearGroundRear, false, false);
    own.field<bool>(ValueType::Bool, "groundAhead", "", &MammalMovement::groundAhead, false, false);
    own.field<bool>(ValueType::Bool, "needsToJump", "", &MammalMovement::needsToJump, false, false);
}

void MammalMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_canMove = true;
        m_walkSpeed = m_savedWalkSpeed = 10.0f;
        isBraking = nearGround = nearGroundFront = nearGroundRear = groundAhead = needsToJump = false;
    }
}

Component::Def* MammalMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MammalMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
