/*
 * Loads, saves and registers what a walking pilot adds to PilotBase: the jump and walk wishes and
 * the read-only judgements of movement. The switch, direction and grab wish go through the base's
 * readPilotDef and writePilotDef.
 */
#include "components/ai/PilotGround.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PilotGround, UpdatePhase::None)

void PilotGround::registerProperties() {
    const PropertyRegistrar<Def> defs{"PilotGround::Def"};
    defs.field<bool>(ValueType::Bool, "isJumping", "", &Def::isJumping, false, false);
    defs.field<bool>(ValueType::Bool, "isWalking", "", &Def::isWalking, false, false);

    const PropertyRegistrar<PilotGround> own{"PilotGround"};
    own.field<bool>(ValueType::Bool, "isJumping", "", &PilotGround::isJumping, false, false);
    own.field<bool>(ValueType::Bool, "isWalking", "", &PilotGround::isWalking, false, false);
    // Worked out from the switch and the direction's x on each read, hence no setter: (-0.5, 3)
    // while on reads as moving and moving left.
    own.ro<bool, &PilotGround::isMoving>(ValueType::Bool, "isMoving");
    own.ro<bool, &PilotGround::isMovingLeft>(ValueType::Bool, "isMovingLeft");
    own.ro<bool, &PilotGround::isMovingRight>(ValueType::Bool, "isMovingRight");
}

void PilotGround::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // This may send a grab event, whose listeners still find the old jump and walk wishes.
    readPilotDef(*own);
    isJumping = own->isJumping;
    isWalking = own->isWalking;
    // Last, so that stage 1 finds all fields of the new def in place.
    if (reinit) onInitStage(nullptr, 1);
}

void PilotGround::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writePilotDef(*own);
    // requestedJump has no field in the def, so a launch velocity is not saved.
    own->isJumping = isJumping;
    own->isWalking = isWalking;
}

Component::Def* PilotGround::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PilotGround::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
