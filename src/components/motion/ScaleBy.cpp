/*
 * Each start stamps a time, and update turns the time elapsed since then into a scale computed
 * from the stored origin, never from the previous frame's value. Starts come from the event, the
 * two callbacks or a direct call, and all of them pass through startScale. The origin is captured
 * once and kept across runs, so a run forth and a run back share the same end points.
 */
#include "components/motion/ScaleBy.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ScaleBy, UpdatePhase::FrameLogic)

void ScaleBy::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* def = "ScaleBy::Def";
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, def, "scaleBy", "", true, &Def::scaleBy, V2f(0.0f)));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, def, "duration", "step=0.1 min=0", true, &Def::duration, 1.0f));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, def, "stopEvent", "", true, &Def::stopEvent, Symbol()));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "lockX", "", true, &Def::lockX, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "lockY", "", true, &Def::lockY, false));
    const char* live = "ScaleBy";
    pm.registerProperty(
        new Property<ScaleBy, V2f>(ValueType::Vec2f, live, "scaleBy", "", true, &ScaleBy::scaleBy, V2f(0.0f)));
    pm.registerProperty(
        new Property<ScaleBy, f32>(ValueType::F32, live, "duration", "step=0.1 min=0", true, &ScaleBy::duration, 1.0f));
    pm.registerProperty(
        new Property<ScaleBy, Symbol>(ValueType::SymbolName, live, "stopEvent", "", true, &ScaleBy::stopEvent, Symbol()));
    pm.registerProperty(new Property<ScaleBy, bool>(ValueType::Bool, live, "lockX", "", true, &ScaleBy::lockX, false));
    pm.registerProperty(new Property<ScaleBy, bool>(ValueType::Bool, live, "lockY", "", true, &ScaleBy::lockY, false));
    pm.registerProperty(new CallbackProperty<ScaleBy, &ScaleBy::scale>(live, "scale", ""));
    pm.registerProperty(new CallbackProperty<ScaleBy, &ScaleBy::scaleBack>(live, "scaleBack", ""));
}

void ScaleBy::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    // Clearing m_originCaptured makes the next start take the node's scale at that time as the new
    // origin.
    if (stage == 0 || stage == 1) {
        m_scaling = false;
        m_backwards = false;
        m_originCaptured = false;
        if (stage == 1 && m_node)
            m_node->makeDynamic(true);
    } else if (stage == 4) {
        setStopEvent(stopEvent);
    }
}

u32 ScaleBy::applyActive(bool active) {
    if (!active)
        reset();
    return OnEvent::applyActive(active);
}

void ScaleBy::onEvent(void* /*sender*/) {
    if (isActive())
        startScale(false);
}

void ScaleBy::startScale(bool backwards) {
    m_backwards = backwards;
    // The direction is stored before this test, so a start in mid-run changes only the direction:
    // at progress 0.25 a run forth that is turned back goes on from fraction 0.75.
    if (m_scaling)
        return;
    if (!m_originCaptured && m_node) {
        m_origin = m_node->scale();
        m_originCaptured = true;
    }
    m_startTime = static_cast<f32>(MotionClock::realTime());
    m_scaling = true;
}

void ScaleBy::write(const V2f& value) {
    V2f scale = m_node->scale();
    if (!lockX)
        scale.x = value.x;
    if (!lockY)
        scale.y = value.y;
    // Locked axes keep what the node has; the transform is refreshed anyway,
    // as a run with both axes locked still runs its course.
    m_node->setScale(scale);
}

void ScaleBy::update(u32 /*phase*/) {
    if (!m_scaling || !m_node)
        return;
    const f32 p = MotionClock::runProgress(m_startTime, duration);
    // With origin 1, scaleBy 0.5 and p = 0.4, a run forth writes 1.2 and a run back, with f = 0.6,
    // writes 1.3.
    if (p < 1.0f) {
        const f32 f = m_backwards ? 1.0f - p : p;
        write(V2f(scaleBy.x * f + m_origin.x, scaleBy.y * f + m_origin.y));
        return;
    }
    write(m_backwards ? m_origin : m_origin + scaleBy);
    // Cleared before the event goes out, so that a startScale called during send begins a new run;
    // with the flag still set it would only change the direction.
    m_scaling = false;
    EventManager::instance().send(m_node, "scaleDone", this);
}

// Ends a run without sending "scaleDone" and keeps the captured origin for later runs. A node
// without a definition stays at the scale it has reached.
void ScaleBy::reset() {
    m_scaling = false;
    if (m_node && m_node->def())
        m_node->setScale(m_node->def()->scale);
}

} // namespace TUL
