/*
 * Spawns effects when nodes cross a trigger: a one-off on entering or leaving, and a stay effect
 * that follows an intruder while it is inside. Stage 3 joins the trigger's events to
 * onIntruderEnter and onIntruderLeave. These only note a one-off in a single pending slot, which
 * update empties, but a stay node is spawned at once and recorded in m_intruders under the
 * intruder's handle. update then moves the stay nodes and fits their emission to the speed.
 * releaseStayEffect ends a record and removes its node after a delay.
 */
#include "Kestrane/environment/IntrusionSpawner.h"

#include <cstdio>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "components/logic/Spawner.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "ui/tulved/GUIManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(IntrusionSpawner, UpdatePhase::FrameRender)

namespace {

// The event passes untyped pointers, so the casts rely on self being the spawner that joined and
// on the payload being a node.
void intrusionSpawnerEnterThunk(void* self, void* payload) {
    static_cast<IntrusionSpawner*>(self)->onIntruderEnter(static_cast<Node*>(payload));
}
void leaveThunk(void* self, void* payload) {
    static_cast<IntrusionSpawner*>(self)->onIntruderLeave(static_cast<Node*>(payload));
}

// The removal of a stay node runs after its spawner may be gone: it needs
// nothing but the node's handle.
struct StayNodeRemover {
    void remove(PoolHandle node) {
        // The node may have ended during the delay, in which case the lookup finds nothing to
        // destroy.
        if (Node* stay = Node::get(node)) Node::destroy(stay, false);
    }
};
// Scheduled tasks point at this object, so it has file scope to outlive the spawners that start
// them.
StayNodeRemover stayNodeRemover;

} // namespace

void IntrusionSpawner::registerProperties() {
    const PropertyRegistrar<Def> defs{"IntrusionSpawner::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "enterSpawnerName", "", &Def::enterSpawnerName, Symbol());
    defs.field<Symbol>(ValueType::ObjectName, "staySpawnerName", "", &Def::staySpawnerName, Symbol());
    defs.field<Symbol>(ValueType::ObjectName, "leaveSpawnerName", "", &Def::leaveSpawnerName, Symbol());
    defs.field<f32>(ValueType::F32, "velocityThresholdEnter", "step=0.1 min=0", &Def::velocityThresholdEnter, 0.0f);
    defs.field<f32>(ValueType::F32, "velocityThresholdLeave", "step=0.1 min=0", &Def::velocityThresholdLeave, 0.0f);
    defs.field<bool>(ValueType::Bool, "useVelocityDependence", "", &Def::useVelocityDependence, true);
    defs.field<f32>(ValueType::F32, "minVelocity", "", &Def::minVelocity, 5.0f);
    defs.field<f32>(ValueType::F32, "maxVelocity", "", &Def::maxVelocity, 100.0f);
    defs.field<bool>(ValueType::Bool, "gpuParticles", "", &Def::gpuParticles, false);
    using S = IntrusionSpawner;
    const PropertyRegistrar<S> live{"IntrusionSpawner"};
    live.field<Symbol>(ValueType::ObjectName, "enterSpawnerName", "", &S::enterSpawnerName, Symbol());
    live.field<Symbol>(ValueType::ObjectName, "staySpawnerName", "", &S::staySpawnerName, Symbol());
    live.field<Symbol>(ValueType::ObjectName, "leaveSpawnerName", "", &S::leaveSpawnerName, Symbol());
    live.field<f32>(ValueType::F32, "velocityThresholdEnter", "step=0.1 min=0", &S::velocityThresholdEnter, 0.0f);
    live.field<f32>(ValueType::F32, "velocityThresholdLeave", "step=0.1 min=0", &S::velocityThresholdLeave, 0.0f);
    live.field<bool>(ValueType::Bool, "useVelocityDependence", "", &S::useVelocityDependence, true);
    live.field<f32>(ValueType::F32, "minVelocity", "", &S::minVelocity, 5.0f);
    live.field<f32>(ValueType::F32, "maxVelocity", "", &S::maxVelocity, 100.0f);
    live.field<bool>(ValueType::Bool, "gpuParticles", "", &S::gpuParticles, false);
    live.ro<f32, &S::intruderSpeed>(ValueType::F32, "intruderSpeed");
}

// ---- Lifecycle -------------------------------------------------------------------

void IntrusionSpawner::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // The pending name and position need no reset, as they are read only while this flag is
        // set.
        m_pendingSpawn = false;
        m_intruderSpeed = 0.0f;
        m_intruders.clear();
    } else if (stage == 3) {
        if (!m_node) return;
        // The trigger is searched for under this component's own name; without one the spawner
        // gets no enter or leave calls.
        auto* trigger = static_cast<Trigger*>(
            m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false, name(), true, false));
        if (!trigger) return;
        // The joins below need the events, so they are resolved here if the trigger has not done
        // it yet.
        if (!trigger->enterEvent()) trigger->resolveEvents();
        joinOnce(this, trigger->enterEvent(), &intrusionSpawnerEnterThunk);
        joinOnce(this, trigger->leaveEvent(), &leaveThunk);
    }
}

void IntrusionSpawner::release() {
    // During an unload no delayed removals are scheduled and the records are simply cleared.
    // Otherwise each call erases its entry and returns the next, so the loop has no increment.
    if (SceneState::loadState() != SceneState::Unloading)
        for (auto it = m_intruders.begin(); it != m_intruders.end();) it = releaseStayEffect(it);
    m_intruders.clear();
    m_pendingSpawn = false;
    Component::release();
}

void IntrusionSpawner::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    enterSpawnerName = def->enterSpawnerName;
    staySpawnerName = def->staySpawnerName;
    leaveSpawnerName = def->leaveSpawnerName;
    velocityThresholdEnter = def->velocityThresholdEnter;
    velocityThresholdLeave = def->velocityThresholdLeave;
    useVelocityDependence = def->useVelocityDependence;
    minVelocity = def->minVelocity;
    maxVelocity = def->maxVelocity;
    gpuParticles = def->gpuParticles;
    if (reinit) onInitStage(nullptr, 1);
}

void IntrusionSpawner::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->enterSpawnerName = enterSpawnerName;
    def->staySpawnerName = staySpawnerName;
    def->leaveSpawnerName = leaveSpawnerName;
    def->velocityThresholdEnter = velocityThresholdEnter;
    def->velocityThresholdLeave = velocityThresholdLeave;
    def->useVelocityDependence = useVelocityDependence;
    def->minVelocity = minVelocity;
    def->maxVelocity = maxVelocity;
    def->gpuParticles = gpuParticles;
}

Component::Def* IntrusionSpawner::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* IntrusionSpawner::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Helpers -------------------------------------------------------------------------

f32 IntrusionSpawner::speedOf(Node* node) {
    // A node without a body counts as standing still, so with the default range of 5 to 100 its
    // stay effect emits nothing.
    Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
    return body ? body->velocityLength() : 0.0f;
}

void IntrusionSpawner::place(Node* node, V2f at) {
    node->setPosition(at);
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

GpuParticleSystem* IntrusionSpawner::gpuOf(const IntruderEffect& effect) const {
    Component* c = effect.gpuSystem.isNull() ? nullptr : ComponentManager::getComponent(effect.gpuSystem);
    // The cast holds because onIntruderEnter fills this handle only from a search for that
    // component type. A system that has lost its node is treated as gone.
    return c && c->getNode() ? static_cast<GpuParticleSystem*>(c) : nullptr;
}

ParticleSystem* IntrusionSpawner::cpuOf(const IntruderEffect& effect) const {
    return static_cast<ParticleSystem*>(
        ComponentManager::getComponentIfValid(ParticleSystem::s_componentType.id, effect.cpuSystem));
}

Node* IntrusionSpawner::spawnOne(Symbol spawnerName) {
    // An empty name means that this effect is not configured.
    if (!m_node || spawnerName.empty()) return nullptr;
    auto* spawner = static_cast<Spawner*>(
        m_node->findComponent(static_cast<u16>(Spawner::s_componentType.id), false, spawnerName, false, false));
    if (!spawner) return nullptr;
    // A fresh list each time: the spawner's poolSize limits one spawn only.
    std::vector<PoolHandle> list;
    spawner->spawnAtNode(1, &list);
    // The list holds handles, so a node that ended during its own spawn comes back as null.
    return list.empty() ? nullptr : Node::get(list.front());
}

// ---- Intruders -----------------------------------------------------------------------

void IntrusionSpawner::onIntruderEnter(Node* intruder) {
    if (!intruder) return;
    // Measured before any spawn, since listeners run by the spawn may end the intruder.
    const f32 speed = speedOf(intruder);
    if (!enterSpawnerName.empty() && passes(speed, velocityThresholdEnter)) {
        // There is one slot for entering and leaving together: a second crossing before the next
        // update replaces the first.
        m_pendingSpawn = true;
        m_pendingSpawnerName = enterSpawnerName;
        // The position is stored rather than the node, so the effect appears at the crossing point
        // even if the intruder has moved on or ended by then.
        m_pendingPosition = intruder->pivotWorldPosition();
    }
    if (staySpawnerName.empty()) return;
    Node* stay = spawnOne(staySpawnerName);
    // The spawn may have run listeners that ended the intruder.
    if (!stay || !Node::get(intruder->handle())) return;
    IntruderEffect effect;
    if (Box2dBody* body = intruder->getComponent<Box2dBody>()) effect.body = body->handle();
    if (Component* gpu = stay->findComponent(static_cast<u16>(GpuParticleSystem::s_componentType.id), true, Symbol(),
                                             false, false))
        effect.gpuSystem = gpu->handle();
    if (ParticleSystem* cpu = stay->getComponent<ParticleSystem>()) effect.cpuSystem = cpu->handle();
    effect.stayNode = stay->handle();
    // A second entry keeps the first effect; the new node is left to itself.
    m_intruders.emplace(intruder->handle(), effect);
    // Applied at once so that the effect does not run at its unadapted rate until the next update.
    adaptEmission(effect, speed);
    place(stay, intruder->pivotWorldPosition());
}

void IntrusionSpawner::onIntruderLeave(Node* intruder) {
    // A node deleted before its leave was announced: update drops its record.
    if (!intruder) return;
    if (!leaveSpawnerName.empty() && passes(speedOf(intruder), velocityThresholdLeave)) {
        m_pendingSpawn = true;
        m_pendingSpawnerName = leaveSpawnerName;
        m_pendingPosition = intruder->pivotWorldPosition();
    }
    // There may be no record: no stay spawner is set, its spawn failed, or update dropped the
    // entry earlier.
    auto it = m_intruders.find(intruder->handle());
    if (it != m_intruders.end()) releaseStayEffect(it);
}

void IntrusionSpawner::update(u32) {
    f32 fastest = 0.0f;
    for (auto it = m_intruders.begin(); it != m_intruders.end();) {
        Node* intruder = Node::get(it->first);
        // A destroyed intruder ends its stay effect like a leave, but without the leave spawn.
        if (!intruder) {
            it = releaseStayEffect(it);
            continue;
        }
        Node* stay = Node::get(it->second.stayNode);
        if (!stay) {
            // Its spawner's life time ended it: nothing left to follow or remove.
            it = m_intruders.erase(it);
            continue;
        }
        place(stay, intruder->pivotWorldPosition());
        const f32 speed = speedOf(intruder);
        if (speed > fastest) fastest = speed;
        adaptEmission(it->second, speed);
        ++it;
    }
    // The highest speed among intruders with a living stay effect, or 0 if there are none. Without
    // a staySpawnerName nothing is recorded, so the property then reads 0.
    m_intruderSpeed = fastest;
    // Done after the loop, because listeners run by a spawn could change m_intruders while it is
    // being walked.
    if (m_pendingSpawn) spawnEffect(m_pendingSpawnerName, m_pendingPosition);
}

void IntrusionSpawner::spawnEffect(Symbol spawnerName, V2f position) {
    if (Node* effect = spawnOne(spawnerName)) {
        // A one-off takes over the layer of the spawner's own node; stay nodes keep the layer they
        // were spawned with.
        if (m_node) effect->setLayer(m_node->layer());
        place(effect, position);
    }
    // Cleared even if nothing was spawned, so a missing spawner is not tried again every frame.
    m_pendingSpawn = false;
}

void IntrusionSpawner::adaptEmission(const IntruderEffect& effect, f32 speed) {
    if (!useVelocityDependence) return;
    // The GPU system is tested first, so a stay node that has both kinds gets the notice and its
    // CPU system keeps its rate.
    if (gpuOf(effect)) {
        char text[2048];
        // The size limit cuts an overlong node name instead of writing past the buffer.
        std::snprintf(text, sizeof text, "cannot adapt emissionrate of gpu particle system dynamically! %s",
                      m_node ? m_node->fullName().c_str() : "");
        GUIManager::instance().notifyComponent(1, text, this);
        return;
    }
    ParticleSystem* cpu = cpuOf(effect);
    if (!cpu) return;
    f32 factor = 1.0f;
    // Equal limits would divide by zero, so the factor then stays at 1 and the full rate applies.
    if (maxVelocity != minVelocity) {
        // With limits 5 and 100, a speed of 52.5 gives 47.5 / 95 = 0.5; 5 or less gives 0, and 100
        // or more gives 1. Swapped limits reverse the effect, so that slow intruders emit most.
        factor = (speed - minVelocity) / (maxVelocity - minVelocity);
        if (factor < 0.0f) factor = 0.0f;
        if (factor > 1.0f) factor = 1.0f;
    }
    // Scaled from the saved rate, not the current one; otherwise the factors of successive frames
    // would multiply and the emission would fade away.
    cpu->setEmissionRate(cpu->savedEmissionRate() * factor);
}

IntrusionSpawner::Intruders::iterator IntrusionSpawner::releaseStayEffect(Intruders::iterator entry) {
    // This refers into the map entry, so the erase has to stay the last step.
    const IntruderEffect& effect = entry->second;
    // If the stay node is already gone, only the record is erased.
    if (Node::get(effect.stayNode)) {
        // Stays 0 for a node without a particle system, which has nothing to wait for.
        f32 delay = 0.0f;
        if (GpuParticleSystem* gpu = gpuOf(effect)) {
            delay = gpu->lifetimeRange.x;
        } else if (ParticleSystem* cpu = cpuOf(effect)) {
            // The wait covers the lifetime plus its range: 2 and 0.5 give a delay of 2.5. The
            // system is switched off first, while its node stays for the particles already out.
            delay = cpu->lifetime() + cpu->lifetimeRange();
            cpu->applyEnabled(false);
        }
        TaskManager& tasks = TaskManager::instance();
        auto* task = new Task1<void, StayNodeRemover, PoolHandle>(&stayNodeRemover, &StayNodeRemover::remove,
                                                                  effect.stayNode);
        tasks.schedule(task->handle(), true, false, delay);
    }
    // Returns the following entry, which lets update and release erase while they iterate.
    return m_intruders.erase(entry);
}

} // namespace TulvarGames
