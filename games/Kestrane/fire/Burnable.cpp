/*
 * Keeps a burning flag and a one-shot timer in step and reports each change through cached event
 * keys. ignite() starts or restarts the timer, and the timer's run is extinguish(), the same call
 * that others use to put the fire out early. Property writes and Def reads both go through
 * setBurning(), so they send the same events as a direct call.
 */
#include "Kestrane/fire/Burnable.h"

#include "Kestrane/fire/FireSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Burnable, UpdatePhase::None)

void Burnable::registerProperties() {
    const PropertyRegistrar<Def> defs{"Burnable::Def"};
    defs.field<f32>(ValueType::F32, "burningDuration", "step=1 min=0", &Def::burningDuration, 5.0f);
    defs.field<bool>(ValueType::Bool, "extinguishOutOfFire", "", &Def::extinguishOutOfFire, false);
    defs.field<bool>(ValueType::Bool, "isBurning", "", &Def::isBurning, false, false);
    const PropertyRegistrar<Burnable> own{"Burnable"};
    own.field<f32>(ValueType::F32, "burningDuration", "step=1 min=0", &Burnable::burningDuration, 5.0f);
    own.field<bool>(ValueType::Bool, "extinguishOutOfFire", "", &Burnable::extinguishOutOfFire, false);
    // Bound to getter and setter instead of the field: writing the property lights or puts out the
    // fire with its timer and events.
    own.rw<bool, &Burnable::isBurning, &Burnable::setBurning>(ValueType::Bool, "isBurning", "", false, false);
}

void Burnable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Resets the flag directly, without extinguish(), so no event goes out. The keys are
        // cleared too, because they belong to the node the component served before.
        m_isBurning = false;
        m_ignitionKey = m_extinctionKey = m_reignitionKey = Symbol();
        // A component taken again from its pool starts with a timer of its own.
        TaskManager::instance().cancel(m_extinctionTask, true);
        m_extinctionTask = (new Task0<void, Burnable>(this, &Burnable::extinguish))->handle();
    } else if (stage == 2) {
        bindEvents();
    }
}

void Burnable::bindEvents() {
    m_ignitionKey = Fire::nodeEventKey(m_node, "onIgnition");
    m_extinctionKey = Fire::nodeEventKey(m_node, "onExtinction");
    m_reignitionKey = Fire::nodeEventKey(m_node, "onReignition");
}

void Burnable::release() {
    // The task holds a plain pointer to this component, so it must not run after the release.
    TaskManager::instance().cancel(m_extinctionTask, true);
    m_extinctionTask = PoolHandle();
    Component::release();
}

void Burnable::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // A time below 0, no number or no end left the fire lit without a
    // word; it is taken for what it did, a fire that burns until it is put
    // out (0, as every time up to 1e-6 means), and said.
    burningDuration = DataChecks::atLeast(this, "burningDuration", def->burningDuration, 0.0f, 0.0f);
    extinguishOutOfFire = def->extinguishOutOfFire;
    // Has to follow the copy of burningDuration, because ignite() reads that time when it sets the
    // timer.
    setBurning(def->isBurning);
    if (reinit) onInitStage(nullptr, 1);
}

void Burnable::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->burningDuration = burningDuration;
    def->extinguishOutOfFire = extinguishOutOfFire;
    def->isBurning = m_isBurning;
}

Component::Def* Burnable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Burnable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Burnable::ignite(void* igniter) {
    if (m_state != 1) return;
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_extinctionTask, false);
    // Runs before the test for a burning fire, so lighting and feeding both get the full time:
    // with 5 s, a fire fed after 3 s goes out at 8 s.
    if (burningDuration > endlessDuration) tasks.schedule(m_extinctionTask, false, false, burningDuration);
    // Testing one key is enough, since bindEvents() fills all three together.
    if (m_ignitionKey.empty() && m_node) bindEvents();
    if (m_isBurning) {
        Fire::sendKey(m_reignitionKey, igniter);
        return;
    }
    // The listeners of the ignition still see the node unlit.
    Fire::sendKey(m_ignitionKey, igniter);
    m_isBurning = true;
}

void Burnable::extinguish() {
    if (!m_isBurning) return;
    TaskManager::instance().cancel(m_extinctionTask, false);
    // Cleared before the send, so a listener that calls extinguish() again returns at the first
    // test and no second event goes out.
    m_isBurning = false;
    if (m_extinctionKey.empty() && m_node) bindEvents();
    Fire::sendKey(m_extinctionKey, this);
}

void Burnable::setBurning(bool burning) {
    if (burning)
        ignite(this);
    else
        extinguish();
}

} // namespace TulvarGames
