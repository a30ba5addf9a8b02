/*
 * Catches one body that enters the node, whirls it around for a random time and throws it out.
 * onEnter takes the body and schedules spitOut, and whirl pushes the body in each fixed step until
 * then. A deactivation, or a release outside a scene unload, throws it early through the same
 * spitOut. m_holding and m_body carry the catch between these methods and change together; while a
 * body is held, further ones are ignored. The body is kept by handle, so one that dies in the
 * whirl is let go without a throw.
 */
#include "Kestrane/wind/Twister.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <box2d/box2d.h>
#include "Kestrane/bird/BirdStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Twister, UpdatePhase::FixedLogic)

namespace {
using SpitOutTask = Task0<void, Twister>;

// The event passes untyped pointers: self is the twister given to connect, and the payload must be
// the entering node.
void twisterEnterThunk(void* self, void* payload) { static_cast<Twister*>(self)->onEnter(static_cast<Node*>(payload)); }

// A push the caught body would refuse (no number, or past the limit bodies
// keep for forces and impulses) is not given: the body's guard would
// refuse it again every fixed step. Said once a level, naming the value.
bool twisterPushPasses(const Twister* twister, const char* property, const std::string& value, V2f push) {
    // The limit is in physics units, so the push is converted before the comparison. Each axis is
    // tested by itself.
    const b2Vec2 physics = Box2dManager::toPhysics(push);
    if (std::isfinite(physics.x) && std::isfinite(physics.y) && std::fabs(physics.x) <= Box2dBody::forceLimit &&
        std::fabs(physics.y) <= Box2dBody::forceLimit)
        return true;
    DataChecks::reportOnce(twister, property, value, "gives a push past what the physics takes",
                           "the twister does not push the body");
    return false;
}

std::string twisterPairText(V2f v) { return DataChecks::text(v.x) + " " + DataChecks::text(v.y); }

} // namespace

// The defaults here repeat those of the Def and the live fields; keep the two lists alike.
void Twister::registerProperties() {
    const PropertyRegistrar<Def> defs{"Twister::Def"};
    defs.field<V2f>(ValueType::Vec2f, "twistDurationRange", "", &Def::twistDurationRange, V2f(1.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "distanceRange", "", &Def::distanceRange, V2f(0.5f, 7.0f));
    defs.field<V2f>(ValueType::Vec2f, "twistAngleRange", "", &Def::twistAngleRange, V2f(20.0f, 70.0f));
    defs.field<V2f>(ValueType::Vec2f, "twistForceRange", "", &Def::twistForceRange, V2f(100.0f, 300.0f));
    defs.field<f32>(ValueType::F32, "damping", "step=0.2 min=0", &Def::damping, 2.0f);
    defs.field<f32>(ValueType::F32, "spitOutForce", "step=0.5 min=0", &Def::spitOutForce, 20.0f);
    using T = Twister;
    const PropertyRegistrar<T> live{"Twister"};
    live.field<V2f>(ValueType::Vec2f, "twistDurationRange", "", &T::twistDurationRange, V2f(1.0f, 1.0f));
    live.field<V2f>(ValueType::Vec2f, "distanceRange", "", &T::distanceRange, V2f(0.5f, 7.0f));
    live.field<V2f>(ValueType::Vec2f, "twistAngleRange", "", &T::twistAngleRange, V2f(20.0f, 70.0f));
    live.field<V2f>(ValueType::Vec2f, "twistForceRange", "", &T::twistForceRange, V2f(100.0f, 300.0f));
    live.field<f32>(ValueType::F32, "damping", "step=0.2 min=0", &T::damping, 2.0f);
    live.field<f32>(ValueType::F32, "spitOutForce", "step=0.5 min=0", &T::spitOutForce, 20.0f);
}

// The pools die at program exit, after the task manager may have gone:
// release is where the task is dropped.
Twister::~Twister() = default;

void Twister::dropTask() {
    // True destroys the task as well as cancelling it; the other cancels in this file keep it for
    // the next catch.
    if (!m_spitOutTask.isNull()) TaskManager::instance().cancel(m_spitOutTask, true);
    m_spitOutTask = PoolHandle();
}

void Twister::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A reused slot keeps nothing of its former life.
        dropTask();
        m_holding = false;
        m_body = PoolHandle();
        m_particleSystems.clear();
        m_spitOutTask = (new SpitOutTask(this, &Twister::spitOut))->handle();
    } else if (stage == 3) {
        if (Event* enter = m_node ? EventManager::instance().getNodeEvent(m_node, "onEnter") : nullptr) {
            // Stage 3 can meet an existing connection; a second one would call onEnter twice for
            // one entry.
            if (!enter->isConnected(this)) {
                enter->connect(this, &twisterEnterThunk);
                EventManager::instance().addListener(this, enter);
            }
        }
        m_particleSystems.clear();
        if (m_node) {
            std::vector<Component*> systems;
            m_node->getComponents(systems, static_cast<u16>(ParticleSystem::s_componentType.id), false, true, true);
            for (Component* system : systems) m_particleSystems.push_back(system->handle());
        }
        // A twister rests until it catches something. Nothing is held after stage 0, so this
        // throws no body.
        applyActive(false);
    }
}

void Twister::release() {
    // The throw's task must never reach a released or reused slot: a body
    // still held is thrown now, as a deactivation does. While the scene
    // unloads the body goes with it: dropping the task is enough.
    if (m_holding && SceneState::loadState() != SceneState::Unloading) applyActive(false);
    dropTask();
    m_holding = false;
    m_body = PoolHandle();
    m_particleSystems.clear();
    Component::release();
}

Box2dBody* Twister::caughtBody() const { return Actions::liveComponent<Box2dBody>(m_body); }

// Activation is granted only while a body is held or at least one particle system still lives;
// otherwise the twister stays inactive. Deactivation with a held body becomes a throw.
u32 Twister::applyActive(bool active) {
    if (active) {
        bool anySystem = false;
        for (PoolHandle system : m_particleSystems)
            if (Actions::liveComponent<ParticleSystem>(system)) anySystem = true;
        return Component::applyActive(m_holding || anySystem);
    }
    if (m_holding) {
        // The throw comes now, not again from the task.
        TaskManager::instance().cancel(m_spitOutTask, false);
        spitOut();
        // spitOut has already deactivated the base component, so the state is returned without a
        // second call.
        return m_state;
    }
    return Component::applyActive(false);
}

void Twister::onEnter(Node* entering) {
    if (m_holding || !entering) return;
    Box2dBody* body = entering->getComponent<Box2dBody>();
    if (auto* bird = entering->getComponent<BirdStateMachine>()) {
        // A stunned bird passes through and gets no "whirl" event.
        if (bird->currentStateName() == Symbol("stunned")) return;
    }
    // Tested before the event is sent, so a node without a physics body is not told that it is
    // whirled.
    if (!body || !body->b2body()) return;
    EventManager::instance().send(entering, "whirl", this);
    b2Body* physics = body->b2body();
    // Damping and the weak gravity let the whirl force rule the motion. spitOut takes all three
    // back.
    physics->SetLinearDamping(damping);
    physics->SetAngularDamping(damping);
    physics->SetGravityScale(0.2f);
    const f64 x = twistDurationRange.x;
    const f64 y = twistDurationRange.y;
    // A linear draw between the two ends. With both ends equal the second term is zero, so the
    // default (1, 1) gives exactly 1 second.
    const f32 duration = static_cast<f32>(x + (y - x) * static_cast<f64>(std::rand()) / 2147483647.0);
    TaskManager& tasks = TaskManager::instance();
    // A level unload takes every task: a twister that outlives it makes its
    // task anew.
    const TaskBase* live = tasks.getTask(m_spitOutTask);
    if (!live || live->pendingDelete()) m_spitOutTask = (new SpitOutTask(this, &Twister::spitOut))->handle();
    tasks.schedule(m_spitOutTask, false, false, duration);
    m_body = body->handle();
    // Must be set before applyActive, which would otherwise refuse to activate a twister without
    // live particle systems.
    m_holding = true;
    applyActive(true);
}

// Takes the vector from the body to the twister, turns it by an angle and scales it. An angle of 0
// pulls straight to the centre and 90 pushes purely sideways. Angle and strength both follow the
// distance: with the default ranges, a distance of 3.75 gives t = 3.25 / 6.5 = 0.5, hence 45
// degrees and a strength of 200.
V2f Twister::whirlForce(V2f d) const {
    const f32 r = glm::length(d);
    // A body on the centre has no direction; the x axis stands in and avoids a division by almost
    // zero.
    const V2f u = r > 1e-6f ? d / r : V2f(1.0f, 0.0f);
    // With equal distances there is nothing to interpolate over, so the far values apply. Outside
    // the range the clamp holds the values at its ends.
    f32 t = 1.0f;
    if (distanceRange.x != distanceRange.y)
        t = std::clamp((r - distanceRange.x) / (distanceRange.y - distanceRange.x), 0.0f, 1.0f);
    const f32 angle = twistAngleRange.x + (twistAngleRange.y - twistAngleRange.x) * t;
    const f32 strength = twistForceRange.x + (twistForceRange.y - twistForceRange.x) * t;
    // Degrees to radians.
    const f32 a = angle * 0.017453292f;
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    return V2f(u.x * c - u.y * s, u.x * s + u.y * c) * strength;
}

// Throws the body at a right angle to the line towards the centre, harder the more the throw
// points along +y. With a spitOutForce of 20, d = (1, 0) gives a throw along +y with the full 20,
// while d = (-1, 0) gives one along -y with 0.2 * 20 = 4. A body exactly on the centre gets no
// impulse.
V2f Twister::spitOutImpulse(V2f d) const {
    const f32 r = glm::length(d);
    const V2f u = r != 0.0f ? d / r : V2f(0.0f, 0.0f);
    // The single-precision cosine of 90 degrees, as the throw always used.
    const f32 c = -4.371139e-8f;
    // The sine of 90 degrees is 1 and therefore does not appear as a factor.
    const V2f e(u.x * c - u.y, u.x + u.y * c);
    const f32 g = std::clamp((e.y + 1.0f) / 2.0f, 0.0f, 1.0f);
    const f32 scale = (0.2f + 0.8f * g) * spitOutForce;
    return e * scale;
}

void Twister::update(u32 phase) {
    if (phase != UpdatePhase::FixedLogic) return;
    whirl();
}

void Twister::whirl() {
    if (!m_holding || !m_node) return;
    Box2dBody* body = caughtBody();
    // The body died while it was held: end the catch now rather than wait for the task.
    if (!body) {
        letGo();
        return;
    }
    const V2f force = whirlForce(m_node->position() - body->position());
    // The range that is no number, else the strength that grew too big.
    const auto finitePair = [](V2f v) { return std::isfinite(v.x) && std::isfinite(v.y); };
    // This pair only chooses what the report names; whether the push is given depends on the force
    // alone.
    std::pair<const char*, V2f> named{"twistForceRange", twistForceRange};
    if (!finitePair(twistAngleRange))
        named = {"twistAngleRange", twistAngleRange};
    else if (!finitePair(distanceRange))
        named = {"distanceRange", distanceRange};
    if (twisterPushPasses(this, named.first, twisterPairText(named.second), force))
        body->applyForceAtCenter(force, true);
}

// Ends a catch without a throw. The pending task is cancelled, since it could otherwise fire into
// a later catch.
void Twister::letGo() {
    TaskManager::instance().cancel(m_spitOutTask, false);
    m_holding = false;
    m_body = PoolHandle();
    Component::applyActive(false);
}

// Runs from the task when the time is up, or from applyActive after that has cancelled the task;
// either way no throw is left pending.
void Twister::spitOut() {
    Box2dBody* body = caughtBody();
    if (!body || !m_node) {
        letGo();
        return;
    }
    const V2f d = m_node->position() - body->position();
    if (b2Body* physics = body->b2body()) {
        body->resetLinearDamping();
        body->resetAngularDamping();
        physics->SetGravityScale(1.0f);
    }
    // The spin is given even if the impulse below is refused, and the body is set free in both
    // cases.
    body->setAngularVelocity(10.0f);
    const V2f impulse = spitOutImpulse(d);
    if (twisterPushPasses(this, "spitOutForce", DataChecks::text(spitOutForce), impulse))
        body->applyImpulseAtCenter(impulse, true);
    // The event is delayed by 1.0, so the caught node hears "recover" after the throw and not
    // during it.
    if (Node* caught = body->getNode()) EventManager::instance().sendNodeEventDelayed(caught, "recover", nullptr, 1.0f);
    m_holding = false;
    m_body = PoolHandle();
    // The base is called directly because the catch has already been cleared here.
    Component::applyActive(false);
}

void Twister::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    twistDurationRange = def->twistDurationRange;
    distanceRange = def->distanceRange;
    twistAngleRange = def->twistAngleRange;
    twistForceRange = def->twistForceRange;
    damping = def->damping;
    spitOutForce = def->spitOutForce;
    // Stage 1 has no branch of its own here, so a held body stays held. New ranges act from the
    // next fixed step, a new damping from the next catch.
    if (reinit) onInitStage(nullptr, 1);
}

void Twister::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->twistDurationRange = twistDurationRange;
    def->distanceRange = distanceRange;
    def->twistAngleRange = twistAngleRange;
    def->twistForceRange = twistForceRange;
    def->damping = damping;
    def->spitOutForce = spitOutForce;
}

Component::Def* Twister::createDef() const {
    // Nothing here keeps the new Def; it belongs to the caller, unlike the shared one from
    // defaultDef.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Twister::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
