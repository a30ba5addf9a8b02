/*
 * Turns the pilot's direction into forces on a bird in the "landed" state. Each step splits the
 * direction along the ground's normal and its tangent: the tangent part becomes a walk toward a
 * target speed, the normal part a push off the ground, and a constant downward force is added
 * last. Nothing is carried from one step to the next, so a missing sibling or another state simply
 * means no force in that step.
 */
#include "Kestrane/bird/BirdGroundMovement.h"

#include <algorithm>
#include <cmath>
#include "Kestrane/bird/BirdCollision.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdGroundMovement, UpdatePhase::FixedLogic)

void BirdGroundMovement::registerProperties() {
    const PropertyRegistrar<Def> defs{"BirdGroundMovement::Def"};
    defs.field<f32>(ValueType::F32, "walkSpeed", "min=0", &Def::walkSpeed, 40.0f);
    defs.field<f32>(ValueType::F32, "walkAcceleration", "min=0 step=0.01", &Def::walkAcceleration, 2.0f);
    defs.field<f32>(ValueType::F32, "downwardForce", "step=0.1", &Def::downwardForce, 15.0f);
    defs.field<f32>(ValueType::F32, "takeOffForce", "min=0 step=0.1", &Def::takeOffForce, 25.0f);
    defs.field<f32>(ValueType::F32, "postureFactor", "step=1", &Def::postureFactor, 400.0f);
    defs.field<f32>(ValueType::F32, "postureVelocityFactor", "step=0.1", &Def::postureVelocityFactor, 0.1f);
    defs.field<f32>(ValueType::F32, "airPostureTime", "step=0.1", &Def::airPostureTime, 0.4f);

    const PropertyRegistrar<BirdGroundMovement> own{"BirdGroundMovement"};
    own.field<f32>(ValueType::F32, "walkSpeed", " min=0 ", &BirdGroundMovement::walkSpeed, 40.0f);
    own.field<f32>(ValueType::F32, "walkAcceleration", "min=0 step=0.01 ", &BirdGroundMovement::walkAcceleration,
                   2.0f);
    own.field<f32>(ValueType::F32, "downwardForce", " step=0.1 ", &BirdGroundMovement::downwardForce, 15.0f);
    own.field<f32>(ValueType::F32, "takeOffForce", " min=0 step=0.1 ", &BirdGroundMovement::takeOffForce, 25.0f);
    own.field<f32>(ValueType::F32, "postureFactor", " step=1", &BirdGroundMovement::postureFactor, 400.0f);
    own.field<f32>(ValueType::F32, "postureVelocityFactor", " step=0.1", &BirdGroundMovement::postureVelocityFactor,
                   0.1f);
    own.field<f32>(ValueType::F32, "airPostureTime", " step=0.1", &BirdGroundMovement::airPostureTime, 0.4f);
}

void BirdGroundMovement::update(u32 /*phase*/) {
    if (!m_node) return;
    const std::vector<Component*>& siblings = m_node->components();
    auto* machine =
        static_cast<BirdStateMachine*>(ComponentManager::findComponent(BirdStateMachine::s_componentType.id, siblings));
    auto* body = static_cast<Box2dBody*>(ComponentManager::findComponent(Box2dBody::s_componentType.id, siblings));
    auto* collision =
        static_cast<BirdCollision*>(ComponentManager::findComponent(BirdCollision::s_componentType.id, siblings));
    if (!machine || !body || !collision) return;
    if (machine->currentState() != Symbol("landed")) return;

    V2f d(0.0f, 0.0f);
    // A node without the property counts as a pilot who asks for nothing, which leaves the
    // downward force alone.
    if (!m_node->getComponentProperty("PilotBase", "direction", &d)) d = V2f(0.0f, 0.0f);
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
    const V2f u = length > 0.0f ? V2f(d.x / length, d.y / length) : V2f(0.0f, 0.0f);
    // The strength of the wish is capped at 1: a direction of length 0.5 walks at half speed, one
    // of length 3 no faster than one of length 1.
    const f32 t = std::min(length, 1.0f);

    const V2f v = body->velocity();
    const V2f n = collision->nearestHitNormal();
    // The tangent is the normal turned by 90 degrees, and its sign does not matter because s
    // carries the same sign. On flat ground n = (0, 1) gives (-1, 0); steering right gives s = -1,
    // so walk is (40, 0) at the default speed.
    const V2f tangent(-n.y, n.x);
    if (length > 0.0f) {
        const f32 s = u.x * tangent.x + u.y * tangent.y;
        const V2f walk(tangent.x * walkSpeed * s * t, tangent.y * walkSpeed * s * t);
        // Just the speed along the ground is corrected, so a bounce along the normal is left
        // alone. From rest, a walk of 40 with an acceleration of 2 gives a force of 80; at 40 it
        // gives none, and above that it brakes.
        const f32 along = (walk.x - v.x) * tangent.x + (walk.y - v.y) * tangent.y;
        body->applyForceAtCenter(V2f(tangent.x * walkAcceleration * along, tangent.y * walkAcceleration * along),
                                 true);
        // Pointing into the ground gives a negative product, which max turns into no push. On flat
        // ground the defaults give 25 upward at full strength, against the 15 downward below; at
        // strength 0.6 the two cancel out.
        const f32 away = std::max(0.0f, u.x * n.x + u.y * n.y) * t * takeOffForce;
        body->applyForceAtCenter(V2f(n.x * away, n.y * away), true);
    }
    body->applyForceAtCenter(V2f(0.0f, -downwardForce), true);
}

void BirdGroundMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    walkSpeed = own->walkSpeed;
    walkAcceleration = own->walkAcceleration;
    downwardForce = own->downwardForce;
    takeOffForce = own->takeOffForce;
    postureFactor = own->postureFactor;
    postureVelocityFactor = own->postureVelocityFactor;
    airPostureTime = own->airPostureTime;
    // Stage 1 runs once, after all fields are in; the base call above was told not to run it.
    if (reinit) onInitStage(nullptr, 1);
}

void BirdGroundMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->walkSpeed = walkSpeed;
    own->walkAcceleration = walkAcceleration;
    own->downwardForce = downwardForce;
    own->takeOffForce = takeOffForce;
    own->postureFactor = postureFactor;
    own->postureVelocityFactor = postureVelocityFactor;
    own->airPostureTime = airPostureTime;
}

Component::Def* BirdGroundMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdGroundMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
