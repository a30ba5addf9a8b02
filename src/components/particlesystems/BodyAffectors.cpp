/*
 * Each frame these affectors read the velocity of a followed physics body and turn it into
 * particle system settings or particle velocities. The body is found by node name, at the latest
 * in init stage 3, and kept in m_body as a pool handle; every update resolves that handle afresh
 * and does nothing when the body or the system is missing. Two of the classes map speed linearly
 * onto a value range through speedValue and speedShare, while the third writes straight into the
 * live particles. readDef and writeDef copy the settings between component and Def, and the
 * binding itself is never stored in a Def.
 */
#include "components/particlesystems/BodyAffectors.h"

#include <cfloat>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// Before this file's own registrations: the family's order is fixed there.
[[maybe_unused]] static const bool s_bodyAffectorsAffectorTypesQueued = queueParticleAffectorTypes();

TUL_REGISTER_COMPONENT(EmissionRateAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(LifetimeAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(LinearVelocityAffector, UpdatePhase::FrameAffectors)

namespace {

// Turns the stored handle back into a pointer on every call. The result is meant for immediate use
// within one update; keeping it across frames would lose the check that the slot still holds the
// same body.
Box2dBody* bodyAffectorsLiveBody(PoolHandle handle) {
    Box2dBody* body = Actions::liveComponent<Box2dBody>(handle);
    // Exactly the body type, as it was bound: a slot taken over by another
    // component type since is no body of ours.
    return body && body->getType() == &Box2dBody::s_componentType ? body : nullptr;
}

// The value of a range at the speed's share of the speed range.
f32 speedValue(const Box2dBody& body, V2f speedRange, V2f valueRange) {
    const V2f v = body.velocity();
    const f32 speed = std::sqrt(v.x * v.x + v.y * v.y);
    // A range holds its value for the start of the speed range in x and for the end in y, and x
    // may be the larger. With speeds 0 to 10 and values 20 to 60, a speed of 2.5 gives a share of
    // 0.25 and so (60 - 20) * 0.25 + 20 = 30.
    return (valueRange.y - valueRange.x) * speedShare(speed, speedRange) + valueRange.x;
}
} // namespace

// Linear position of the speed between the two ends, clamped so that speeds outside the range take
// the value of the nearer end. A reversed range needs no case of its own, as both differences
// change sign: for 10 to 0, a speed of 2.5 gives (2.5 - 10) / (0 - 10) = 0.75.
f32 speedShare(f32 speed, V2f speedRange) {
    const f32 s0 = speedRange.x;
    const f32 s1 = speedRange.y;
    // Equal ends would divide by zero below; the range then counts as fully travelled, whatever
    // the speed.
    if (s0 == s1)
        return 1.0f;
    f32 t = (speed - s0) / (s1 - s0);
    if (t < 0.0f)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return t;
}

// Accepts null so that callers can pass a failed node lookup straight in and get an empty handle
// back, which clears their binding.
PoolHandle bodyHandleOf(const Node* node) {
    if (!node)
        return PoolHandle();
    Component* found = ComponentManager::findComponent(Box2dBody::s_componentType.id, node->components());
    return found ? found->handle() : PoolHandle();
}

// ---- EmissionRateAffector ----------------------------------------------------------------

void EmissionRateAffector::registerProperties() {
    using S = EmissionRateAffector;
    // The settings are registered twice, once on the Def and once on the live component, with the
    // same names and defaults. The defaults repeat the initialisers in the class, so a change to
    // one belongs in all of them.
    const PropertyRegistrar<Def> defs{"EmissionRateAffector::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "nodeName", "", &Def::nodeName, Symbol());
    defs.field<V2f>(ValueType::Vec2f, "emissionRateRange", "", &Def::emissionRateRange, V2f(0.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "speedRange", "", &Def::speedRange, V2f(0.0f, 1.0f));
    const PropertyRegistrar<S> own{"EmissionRateAffector"};
    own.field<Symbol>(ValueType::ObjectName, "nodeName", "", &S::nodeName, Symbol());
    own.field<V2f>(ValueType::Vec2f, "emissionRateRange", "", &S::emissionRateRange, V2f(0.0f, 1.0f));
    own.field<V2f>(ValueType::Vec2f, "speedRange", "", &S::speedRange, V2f(0.0f, 1.0f));
}

// The handle is emptied at stage 0 and filled at stage 3. The stage 3 call goes through
// setNodeName, which binds only if m_initStage already reads above 2 at that point.
void EmissionRateAffector::onInitStage(const Component::Def* def, u32 stage) {
    ParticleAffector::onInitStage(def, stage);
    if (stage == 0)
        m_body = PoolHandle();
    else if (stage == 3)
        setNodeName(nodeName);
}

void EmissionRateAffector::setNodeName(Symbol name) {
    nodeName = name;
    // Before stage 3 the name is only remembered; stage 3 calls this method again with the stored
    // name to do the binding.
    if (m_initStage <= 2)
        return;
    // A missing node leaves m_body alone, but a node that exists without a body does replace it,
    // with an empty handle.
    if (Node* node = Node::findRelative(m_node, name))
        m_body = bodyHandleOf(node);
}

// The def must be this class's own Def, since it is cast unchecked. The base is told not to
// reinitialise, so that the stage 1 call at the end runs with the new values in place.
void EmissionRateAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    // Assigned directly rather than through setNodeName, so the current binding stays even if the
    // name differs; it is looked up again at the next stage 3.
    nodeName = d.nodeName;
    emissionRateRange = d.emissionRateRange;
    speedRange = d.speedRange;
    if (reinit)
        onInitStage(nullptr, 1);
}

void EmissionRateAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.nodeName = nodeName;
    d.emissionRateRange = emissionRateRange;
    d.speedRange = speedRange;
}

Component::Def* EmissionRateAffector::createDef() const { return newDefOf<Def>(this); }

// Allocated on first use, shared by all instances and never freed; callers only borrow it.
const Component::Def* EmissionRateAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* EmissionRateAffector::body() const { return bodyAffectorsLiveBody(m_body); }

// Overwrites the system's rate each frame while the body lives. Once the body is gone the last
// rate written stays in force.
void EmissionRateAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    Box2dBody* followed = body();
    if (!system || !followed)
        return;
    system->setEmissionRate(speedValue(*followed, speedRange, emissionRateRange));
}

// ---- LifetimeAffector --------------------------------------------------------------------

void LifetimeAffector::registerProperties() {
    using S = LifetimeAffector;
    const PropertyRegistrar<Def> defs{"LifetimeAffector::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "nodeName", "", &Def::nodeName, Symbol());
    defs.field<V2f>(ValueType::Vec2f, "lifetimeRange", "", &Def::lifetimeRange, V2f(0.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "speedRange", "", &Def::speedRange, V2f(0.0f, 1.0f));
    const PropertyRegistrar<S> own{"LifetimeAffector"};
    own.field<Symbol>(ValueType::ObjectName, "nodeName", "", &S::nodeName, Symbol());
    own.field<V2f>(ValueType::Vec2f, "lifetimeRange", "", &S::lifetimeRange, V2f(0.0f, 1.0f));
    own.field<V2f>(ValueType::Vec2f, "speedRange", "", &S::speedRange, V2f(0.0f, 1.0f));
}

// Unlike the other two affectors, this binds at stage 3 and nowhere else, so a later change of
// nodeName has no effect until that stage runs again. A name that finds nothing passes null on and
// clears the binding.
void LifetimeAffector::onInitStage(const Component::Def* def, u32 stage) {
    ParticleAffector::onInitStage(def, stage);
    if (stage == 0) {
        m_body = PoolHandle();
    } else if (stage == 3) {
        // A full registered path only: "owner" and the like name nothing.
        m_body = bodyHandleOf(Node::lookup(nodeName));
    }
}

void LifetimeAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    nodeName = d.nodeName;
    lifetimeRange = d.lifetimeRange;
    speedRange = d.speedRange;
    if (reinit)
        onInitStage(nullptr, 1);
}

void LifetimeAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.nodeName = nodeName;
    d.lifetimeRange = lifetimeRange;
    d.speedRange = speedRange;
}

Component::Def* LifetimeAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* LifetimeAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* LifetimeAffector::body() const { return bodyAffectorsLiveBody(m_body); }

// Same mapping as the emission rate, with lifetimeRange as the output: speed at or below
// speedRange.x gives lifetimeRange.x when the speed range ascends.
void LifetimeAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    Box2dBody* followed = body();
    if (!system || !followed)
        return;
    system->setLifetime(speedValue(*followed, speedRange, lifetimeRange));
}

// ---- LinearVelocityAffector --------------------------------------------------------------

void LinearVelocityAffector::registerProperties() {
    using S = LinearVelocityAffector;
    const PropertyRegistrar<Def> defs{"LinearVelocityAffector::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "followNodeName", "", &Def::followNodeName, Symbol());
    defs.field<f32>(ValueType::F32, "rotateVelocityBy", "step=1 min=0 max=360", &Def::rotateVelocityBy, 0.0f);
    defs.field<f32>(ValueType::F32, "influenceAgeThreshold", "step=0.1 min=0 max=100", &Def::influenceAgeThreshold,
                    0.1f);
    defs.field<f32>(ValueType::F32, "forceFactor", "step=0.1 min=0 max=100", &Def::forceFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "speedThreshold", "", &Def::speedThreshold, 0.1f);
    const PropertyRegistrar<S> own{"LinearVelocityAffector"};
    // Registered through its setter, so writing the property after stage 2 also binds the new
    // body; the plain fields next to it take effect at the next update.
    own.rw<Symbol, &S::followNodeName, &S::setFollowNodeName>(ValueType::ObjectName, "followNodeName", "", Symbol());
    own.field<f32>(ValueType::F32, "rotateVelocityBy", "step=1 min=0 max=360", &S::rotateVelocityBy, 0.0f);
    own.field<f32>(ValueType::F32, "influenceAgeThreshold", "step=0.1 min=0 max=100", &S::influenceAgeThreshold,
                   0.1f);
    own.field<f32>(ValueType::F32, "forceFactor", "step=0.1 min=0 max=100", &S::forceFactor, 1.0f);
    own.field<f32>(ValueType::F32, "speedThreshold", "", &S::speedThreshold, 0.1f);
}

void LinearVelocityAffector::onInitStage(const Component::Def* def, u32 stage) {
    ParticleAffector::onInitStage(def, stage);
    if (stage == 0)
        m_body = PoolHandle();
    else if (stage == 3)
        setFollowNodeName(m_followNodeName);
}

void LinearVelocityAffector::setFollowNodeName(Symbol name) {
    m_followNodeName = name;
    if (m_initStage <= 2)
        return;
    if (Node* node = Node::findRelative(m_node, name))
        m_body = bodyHandleOf(node);
}

// Goes through the setter for the name, so applying a Def after initialisation changes the
// followed body at once, without waiting for stage 3.
void LinearVelocityAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    setFollowNodeName(d.followNodeName);
    rotateVelocityBy = d.rotateVelocityBy;
    influenceAgeThreshold = d.influenceAgeThreshold;
    forceFactor = d.forceFactor;
    speedThreshold = d.speedThreshold;
    if (reinit)
        onInitStage(nullptr, 1);
}

void LinearVelocityAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.followNodeName = m_followNodeName;
    d.rotateVelocityBy = rotateVelocityBy;
    d.influenceAgeThreshold = influenceAgeThreshold;
    d.forceFactor = forceFactor;
    d.speedThreshold = speedThreshold;
}

Component::Def* LinearVelocityAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* LinearVelocityAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* LinearVelocityAffector::body() const { return bodyAffectorsLiveBody(m_body); }

void LinearVelocityAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    Box2dBody* followed = body();
    // The particles of a system out of view are left as they are; the velocity write resumes when
    // it is visible again.
    if (!system || !followed || !system->visibleToCamera)
        return;
    const V2f v = followed->velocity();
    const f32 speed = std::sqrt(v.x * v.x + v.y * v.y);
    // Below the threshold the body counts as standing: straight down.
    V2f d = speed < speedThreshold ? V2f(0.0f, -1.0f) : v;
    // Only positive angles turn the vector; zero and negative ones skip the trigonometry and leave
    // it as it is.
    if (rotateVelocityBy > FLT_EPSILON) {
        // Degrees to radians. The turn is counter-clockwise with y up: the standing direction (0,
        // -1) turned by 90 becomes (1, 0).
        const f32 a = rotateVelocityBy * 0.017453292f;
        const f32 c = std::cos(a);
        const f32 s = std::sin(a);
        d = V2f(c * d.x - s * d.y, s * d.x + c * d.y);
    }
    const V2f written = d * forceFactor;
    // The angle is taken before forceFactor is applied, so a factor of 0 stops the particles but
    // still gives them the direction's angle, in degrees.
    const f32 rotation = std::atan2(d.y, d.x) * 57.295776f;
    const f32 threshold = influenceAgeThreshold;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // The comparison is strict, so a threshold of 0 touches no particle of age 0 or more. A
        // young particle has its velocity replaced each frame, not added to, and keeps the last
        // one written when it passes the threshold.
        if (threshold > p.age) {
            p.velocity = written;
            p.rotation = rotation;
        }
    }
}

} // namespace TUL
