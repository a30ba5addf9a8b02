/*
 * Drives a cycle of waiting and lighting with a single timer task. start() sets the first wait,
 * igniteNow() lights the Burnable, and the "onExtinction" that follows sets the next wait. The
 * cycle therefore leans on the fire going out: a Burnable with an endless burning time holds it
 * until something else puts the fire out.
 */
#include "Kestrane/fire/IntervalIgnite.h"


#include "Kestrane/fire/Burnable.h"
#include "Kestrane/fire/FireSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(IntervalIgnite, UpdatePhase::None)

void IntervalIgnite::registerProperties() {
    const PropertyRegistrar<Def> defs{"IntervalIgnite::Def"};
    defs.field<V2f>(ValueType::Vec2f, "timeTillIgnitionRange", "", &Def::timeTillIgnitionRange, V2f(10.0f, 60.0f));
    defs.field<V2f>(ValueType::Vec2f, "timeTillReignitionRange", "", &Def::timeTillReignitionRange,
                    V2f(40.0f, 80.0f));
    defs.field<bool>(ValueType::Bool, "igniteAtStartup", "", &Def::igniteAtStartup, true);
    const PropertyRegistrar<IntervalIgnite> own{"IntervalIgnite"};
    own.field<V2f>(ValueType::Vec2f, "timeTillIgnitionRange", "", &IntervalIgnite::timeTillIgnitionRange,
                   V2f(10.0f, 60.0f));
    own.field<V2f>(ValueType::Vec2f, "timeTillReignitionRange", "", &IntervalIgnite::timeTillReignitionRange,
                   V2f(40.0f, 80.0f));
    own.field<bool>(ValueType::Bool, "igniteAtStartup", "", &IntervalIgnite::igniteAtStartup, true);
}

void IntervalIgnite::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled component may still hold the task of its earlier use; it is cancelled before
        // the handle is overwritten.
        TaskManager::instance().cancel(m_ignitionTask, true);
        m_ignitionTask = (new Task0<void, IntervalIgnite>(this, &IntervalIgnite::igniteNow))->handle();
    } else if (stage == 2) {
        joinNodeEvent(this, m_node, "onExtinction",
                      [](void* self, void*) { static_cast<IntervalIgnite*>(self)->onExtinction(); });
    } else if (stage == 4) {
        // start() may light the fire at once, while BurnEffect joins the node's events at stage 3;
        // an earlier start would send "onIgnition" before that listener exists.
        start();
    }
}

void IntervalIgnite::release() {
    TaskManager::instance().cancel(m_ignitionTask, true);
    m_ignitionTask = PoolHandle();
    Component::release();
}

u32 IntervalIgnite::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    if (active) return state;
    // Cancelled before the send, so no wait set earlier can light the fire afterwards. This
    // component's own onExtinction() hears the event too and sets a new wait only while m_state is
    // 1, which is why the base class handles the change first.
    TaskManager::instance().cancel(m_ignitionTask, false);
    if (m_node) EventManager::instance().send(m_node, "onExtinction", this);
    return state;
}

void IntervalIgnite::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    timeTillIgnitionRange = def->timeTillIgnitionRange;
    timeTillReignitionRange = def->timeTillReignitionRange;
    igniteAtStartup = def->igniteAtStartup;
    if (reinit) onInitStage(nullptr, 1);
}

void IntervalIgnite::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->timeTillIgnitionRange = timeTillIgnitionRange;
    def->timeTillReignitionRange = timeTillReignitionRange;
    def->igniteAtStartup = igniteAtStartup;
}

Component::Def* IntervalIgnite::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* IntervalIgnite::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Interpolates in double precision: the range 10 to 60 with a fraction of 0.25 gives 10 + 0.25 *
// 50 = 22.5 s. Equal bounds give a fixed delay.
f32 IntervalIgnite::randomDelay(V2f range) {
    const f64 r = randomFraction();
    const f64 from = range.x;
    const f64 to = range.y;
    return static_cast<f32>(from + r * (to - from));
}

void IntervalIgnite::igniteNow() {
    if (m_state != 1 || !m_node) return;
    // On a fire that already burns this counts as feeding and restarts its burning time. Without a
    // Burnable nothing is lit, so no extinction follows to set the next wait.
    if (auto* fire = m_node->getComponent<Burnable>()) fire->setBurning(true);
}

void IntervalIgnite::start() {
    if (!igniteAtStartup || m_state != 1) return;
    // Both bounds have to be below 1e-6; a range of 0 to 5 still draws a random delay.
    if (timeTillIgnitionRange.x < 1e-6f && timeTillIgnitionRange.y < 1e-6f) {
        igniteNow();
        return;
    }
    TaskManager::instance().schedule(m_ignitionTask, false, false, randomDelay(timeTillIgnitionRange));
}

// Doesn't look at igniteAtStartup: with that off, a fire lit by something else starts the cycle
// when it goes out.
void IntervalIgnite::onExtinction() {
    if (m_state != 1) return;
    TaskManager::instance().schedule(m_ignitionTask, false, false, randomDelay(timeTillReignitionRange));
}

} // namespace TulvarGames
