/*
 * Places the node on a line between two fixed end points according to the real time elapsed, not
 * by adding up steps. The origin is captured once, by the first run or snap, and the later ones
 * share it. startMove records the start time and direction, update turns them into a position, and
 * finish ends both runs and snaps. A run can be turned round midway by shifting its start time.
 */
#include "components/motion/MoveBy.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MoveBy, UpdatePhase::FrameLogic)

void MoveBy::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, "MoveBy::Def", "moveBy", "", true, &Def::moveBy, V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "MoveBy::Def", "duration", "step=0.1 min=0", true, &Def::duration, 1.0f));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, "MoveBy::Def", "stopEvent", "", true, &Def::stopEvent, Symbol()));
    pm.registerProperty(
        new Property<MoveBy, V2f>(ValueType::Vec2f, "MoveBy", "moveBy", "", true, &MoveBy::moveBy, V2f(0.0f, 0.0f)));
    pm.registerProperty(new Property<MoveBy, f32>(ValueType::F32, "MoveBy", "duration", "step=0.1 min=0", true,
                                                  &MoveBy::duration, 1.0f));
    pm.registerProperty(new Property<MoveBy, Symbol>(ValueType::SymbolName, "MoveBy", "stopEvent", "", true,
                                                     &MoveBy::stopEvent, Symbol()));
    pm.registerProperty(new CallbackProperty<MoveBy, &MoveBy::move>("MoveBy", "move", ""));
    pm.registerProperty(new CallbackProperty<MoveBy, &MoveBy::moveBack>("MoveBy", "moveBack", ""));
    pm.registerProperty(new CallbackProperty<MoveBy, &MoveBy::snap>("MoveBy", "snap", ""));
    pm.registerProperty(new CallbackProperty<MoveBy, &MoveBy::snapBack>("MoveBy", "snapBack", ""));
}

void MoveBy::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    // Either stage forgets the captured origin, so the next run or snap takes the node's position
    // at that moment.
    if (stage == 0 || stage == 1) {
        m_moving = false;
        m_backwards = false;
        m_originCaptured = false;
        if (stage == 0)
            m_origin = V2f(0.0f, 0.0f);
    } else if (stage == 2) {
        if (m_node)
            m_node->makeDynamic(true);
    } else if (stage == 4) {
        setStopEvent(stopEvent);
    }
}

u32 MoveBy::applyActive(bool active) {
    // Unlike in Move, activation leaves the node where it is.
    if (!active)
        reset();
    return OnEvent::applyActive(active);
}

void MoveBy::onEvent(void* /*sender*/) {
    if (isActive())
        startMove(false);
}

void MoveBy::captureOrigin() {
    // Capturing again for each run would let the offsets add up: with moveBy (10, 0) from (0, 0),
    // a second run forth would end at (20, 0) instead of (10, 0).
    if (m_originCaptured || !m_node)
        return;
    m_origin = m_node->position();
    m_originCaptured = true;
}

void MoveBy::startMove(bool backwards) {
    captureOrigin();
    const f32 now = static_cast<f32>(MotionClock::realTime());
    // Compares with the direction of the old run, so m_backwards may only be overwritten
    // afterwards. With a duration of 4 s, a run started at 100 and reversed at 101 gets the start
    // time 97 + 1 = 98. Its progress is then 0.75, which backwards is the fraction 0.25, where the
    // node already was.
    if (m_moving && backwards != m_backwards)
        // The reversed run has left what the old one had done: the node
        // goes on from where it is.
        m_startTime = (now - duration) + (now - m_startTime);
    else
        m_startTime = now;
    m_backwards = backwards;
    m_moving = true;
}

void MoveBy::update(u32 /*phase*/) {
    if (!m_moving || !m_node)
        return;
    const f32 p = MotionClock::runProgress(m_startTime, duration);
    // Ending on the stored point avoids overshoot when a frame passes the end. A duration of 0
    // arrives here on the first update.
    if (p >= 1.0f) {
        finish(m_backwards ? m_origin : m_origin + moveBy);
        return;
    }
    const f32 f = m_backwards ? 1.0f - p : p;
    placeNode(m_node, V2f(m_origin.x + moveBy.x * f, m_origin.y + moveBy.y * f));
}

// The flag and the position are settled before the event is sent, so a run started by a listener
// is not cancelled on return.
void MoveBy::finish(const V2f& end) {
    m_moving = false;
    placeNode(m_node, end);
    EventManager::instance().send(m_node, "moveDone", this);
}

void MoveBy::snap() {
    m_moving = false;
    captureOrigin();
    finish(m_origin + moveBy);
}

void MoveBy::snapBack() {
    // Without a captured origin there is nowhere to go back to, so no event is sent either.
    if (!m_originCaptured)
        return;
    finish(m_origin);
}

void MoveBy::reset() {
    // The captured origin is kept, so later runs use the same end points even if the defined
    // position differs from it.
    m_moving = false;
    if (m_node && m_node->def())
        m_node->setPosition(m_node->def()->position);
}

} // namespace TUL
