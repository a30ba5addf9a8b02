/*
 * Runs two motions that an event starts and the frame update carries on. In both, onEvent only
 * raises a flag, update does nothing until it is set, and reset clears it and restores the value
 * from the node's definition. Move steps by distance and ends by itself, measuring from the
 * position it noted at the start. Rotate has no end of its own and corrects the node's position
 * after each turn so that the pivot stays put. The stop event is set up at init stage 3, after the
 * flags have been cleared.
 */
#include "components/motion/Move.h"

#include <algorithm>
#include <cmath>

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Move, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(Rotate, UpdatePhase::FrameAnimation)

// ---- Move --------------------------------------------------------------------

void Move::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // The defaults given here repeat the member initialisers of the component and its Def, so a
    // change to one belongs in the other too.
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, "Move::Def", "moveBy", "", true, &Def::moveBy, V2f(0.0f)));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, "Move::Def", "speed", "step=0.1 min=0", true, &Def::speed, 10.0f));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, "Move::Def", "stopEvent", "", true, &Def::stopEvent, Symbol()));
    pm.registerProperty(new Property<Move, V2f>(ValueType::Vec2f, "Move", "moveBy", "", true, &Move::moveBy, V2f(0.0f)));
    pm.registerProperty(new Property<Move, f32>(ValueType::F32, "Move", "speed", "step=0.1 min=0", true, &Move::speed, 10.0f));
    pm.registerProperty(
        new Property<Move, Symbol>(ValueType::SymbolName, "Move", "stopEvent", "", true, &Move::stopEvent, Symbol()));
    pm.registerProperty(new CallbackProperty<Move, &Move::debugMove>("Move", "move", ""));
}

void Move::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0) {
        m_moving = false;
        m_start = V2f(0.0f, 0.0f);
    } else if (stage == 1) {
        if (m_node)
            m_node->makeDynamic(true);
    } else if (stage == 3) {
        m_moving = false;
        setStopEvent(stopEvent);
    }
}

u32 Move::applyActive(bool active) {
    reset();
    return OnEvent::applyActive(active);
}

void Move::onEvent(void* /*sender*/) {
    // An event during a run is ignored. Taking m_start again halfway would measure the distance
    // from there and carry the node past the intended end.
    if (!isActive() || m_moving || !m_node)
        return;
    m_moving = true;
    m_start = m_node->position();
}

void Move::update(u32 /*phase*/) {
    if (!m_moving || !m_node)
        return;
    const f32 dt = static_cast<f32>(MotionClock::deltaTime());
    const f32 lengthSquared = moveBy.x * moveBy.x + moveBy.y * moveBy.y;
    V2f direction = moveBy;
    // A zero moveBy has no direction; dividing by its length would give NaN and spread it into the
    // node's position.
    if (lengthSquared != 0.0f)
        direction = moveBy / std::sqrt(lengthSquared);
    // With moveBy (3, 4), speed 10 and a frame of 0.1 s, the direction is (0.6, 0.8) and the node
    // advances 1 unit, by (0.6, 0.8).
    const V2f step(direction.x * dt * speed, direction.y * dt * speed);
    placeNode(m_node, m_node->position() + step);

    // The position is read back from the node, so a shift made by other code since the start
    // counts towards the distance. Squares are compared to save a root: for moveBy (3, 4) the run
    // ends once the squared distance exceeds 25, so a step landing exactly on 25 needs one more.
    const V2f d = m_node->position() - m_start;
    if (d.x * d.x + d.y * d.y > lengthSquared) {
        // The arrival is exact; a physical node arrives with its bodies
        // (set on the node alone, the awake body would pull it back to
        // where the last step left it).
        placeNode(m_node, m_start + moveBy);
        // Cleared before the event goes out, so that a listener starting the next move is not
        // turned away by onEvent. That run then begins at the arrival point.
        m_moving = false;
        EventManager::instance().send(m_node, "moveDone", this);
    }
}

// Sends no "moveDone". A node without a definition stays where it is and only the run ends.
void Move::reset() {
    m_moving = false;
    if (m_node && m_node->def())
        m_node->setPosition(m_node->def()->position);
}

// ---- Rotate ------------------------------------------------------------------

void Rotate::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, "Rotate::Def", "speed", "step=0.1", true, &Def::speed, 10.0f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "Rotate::Def", "acceleration", "step=0.1", true, &Def::acceleration, 0.0f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "Rotate::Def", "maxSpeed", "step=0.1", true, &Def::maxSpeed, 0.0f));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, "Rotate::Def", "stopEvent", "", true, &Def::stopEvent, Symbol()));
    pm.registerProperty(new Property<Rotate, f32>(ValueType::F32, "Rotate", "speed", "step=0.1", true, &Rotate::speed, 10.0f));
    pm.registerProperty(
        new Property<Rotate, f32>(ValueType::F32, "Rotate", "acceleration", "step=0.1", true, &Rotate::acceleration, 0.0f));
    pm.registerProperty(
        new Property<Rotate, f32>(ValueType::F32, "Rotate", "maxSpeed", "step=0.1", true, &Rotate::maxSpeed, 0.0f));
    pm.registerProperty(
        new Property<Rotate, Symbol>(ValueType::SymbolName, "Rotate", "stopEvent", "", true, &Rotate::stopEvent, Symbol()));
    pm.registerProperty(new CallbackProperty<Rotate, &Rotate::debugMove>("Rotate", "rotate", ""));
    pm.registerProperty(new CallbackProperty<Rotate, &Rotate::stop>("Rotate", "stop", ""));
}

void Rotate::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0) {
        m_rotating = false;
    } else if (stage == 1) {
        if (m_node)
            m_node->makeDynamic(true);
    } else if (stage == 3) {
        m_rotating = false;
        setStopEvent(stopEvent);
    }
}

u32 Rotate::applyActive(bool active) {
    reset();
    return OnEvent::applyActive(active);
}

void Rotate::onEvent(void* /*sender*/) {
    if (isActive())
        m_rotating = true;
}

void Rotate::update(u32 /*phase*/) {
    if (!m_rotating || !m_node)
        return;
    const f32 dt = static_cast<f32>(MotionClock::deltaTime());
    // Accelerates only while the limit is larger in magnitude, so the default maxSpeed of 0 means
    // a constant speed. With speed 10, acceleration 50, maxSpeed 20 and frames of 0.1 s, speed
    // becomes 15, then 20, and stays there. The result is kept in speed itself, and reset does not
    // take it back.
    if (std::fabs(maxSpeed) > std::fabs(speed))
        // Lower bound first: with a negative maxSpeed the speed lands on it.
        speed = std::min(maxSpeed, std::max(-maxSpeed, speed + acceleration * dt));

    Node* node = m_node;
    // The pivot's place has to be noted before the rotation changes, as the correction below is
    // the difference between the two.
    const V2f before = node->pivotWorldPosition();
    // The factor converts degrees to radians: speed 90 over 0.5 s adds 45 degrees, about 0.785.
    node->setRotation(node->rotation() + dt * (0.017453292f * speed));
    const V2f after = node->localToWorld(node->pivot());
    const V2f origin = node->localToWorld(V2f(0.0f, 0.0f));
    // Moves the origin by as much as the pivot drifted. If the pivot went from (5, 0) to (4, 1)
    // and the origin is at (2, 2), the origin goes to (3, 1) and the pivot is back at (5, 0).
    const V2f world(origin.x + before.x - after.x, origin.y + before.y - after.y);
    Node* parent = node->parent();
    // The position is relative to the parent when the node uses the parent's transform, so the
    // world point is converted first in that case.
    node->setPosition(parent && node->useParentTransform() ? parent->worldToLocal(world) : world);
}

void Rotate::reset() {
    m_rotating = false;
    if (m_node && m_node->def())
        m_node->setRotation(m_node->def()->rotation);
}

} // namespace TUL
