/*
 * Sets up, configures and controls a particle emitter, and works out how many particle slots it
 * needs. Settings come in through readDef or the properties. The init stages then clear the state,
 * bind the path and force grid, and size the slot array. Rate, lifetime, lifetime range and
 * duration feed updateQuota, so they change through setters, while settings that only shape new
 * particles are plain fields. resetEmission is the common restart point, reached from init,
 * release, switching on, the start event and growth of the slot array.
 */
#include "components/particlesystems/ParticleSystem.h"

#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/motion/Path.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ParticleSystem, UpdatePhase::FixedPostPhysics | UpdatePhase::FrameParticles)

void ParticleSystem::registerProperties() {
    using S = ParticleSystem;
    const PropertyRegistrar<Def> defs{"ParticleSystem::Def"};
    // The defaults given here repeat the initialisers of Def in the header, and again those of the
    // component's own list below. A default that changes has to change in all of these places.
    defs.field<bool>(ValueType::Bool, "enabled", "", &Def::enabled, true);
    defs.field<f32>(ValueType::F32, "emissionRate", "min=0 max=100000 step=10", &Def::emissionRate, 30.0f);
    defs.field<Geometry::Shape>(ValueType::Shape, "shape", "", &Def::shape, Geometry::Point);
    defs.field<f32>(ValueType::F32, "angle", "min=0 max=360 step=1", &Def::angle, 0.0f);
    defs.field<f32>(ValueType::F32, "angleRange", "min=0 max=360 step=1", &Def::angleRange, 0.0f);
    defs.field<f32>(ValueType::F32, "speed", "step=0.1", &Def::speed, 1.0f);
    defs.field<f32>(ValueType::F32, "speedRange", "step=0.1", &Def::speedRange, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "scale", "min=0", &Def::scale, V2f(1.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "scaleRange", "min=1 step=0.1", &Def::scaleRange, 1.0f);
    defs.field<f32>(ValueType::F32, "mass", "step=0.01", &Def::mass, 1.0f);
    defs.field<f32>(ValueType::F32, "massRange", "step=0.01", &Def::massRange, 0.0f);
    defs.field<f32>(ValueType::F32, "lifetime", "", &Def::lifetime, 1.0f);
    defs.field<f32>(ValueType::F32, "lifetimeRange", "step=0.1", &Def::lifetimeRange, 0.0f);
    defs.field<f32>(ValueType::F32, "duration", "min=0", &Def::duration, 0.0f);
    defs.field<color4f>(ValueType::Color4f, "color", "", &Def::color, color4f(1.0f, 1.0f, 1.0f, 0.7f));
    defs.field<bool>(ValueType::Bool, "centrifugal", "", &Def::centrifugal, false);
    defs.field<f32>(ValueType::F32, "angularVelocity", "", &Def::angularVelocity, 0.0f);
    defs.field<f32>(ValueType::F32, "angularVelocityRange", "", &Def::angularVelocityRange, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "force", "", &Def::force, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "needsCamera", "", &Def::needsCamera, true);
    defs.field<bool>(ValueType::Bool, "useNodeWorldPosition", "", &Def::useNodeWorldPosition, true);
    defs.field<Symbol>(ValueType::SymbolName, "startEventName", "", &Def::startEventName, Symbol());
    defs.field<bool>(ValueType::Bool, "activeIsEnable", "", &Def::activeIsEnable, false);
    defs.field<bool>(ValueType::Bool, "keepOrder", "", &Def::keepOrder, false);
    defs.field<bool>(ValueType::Bool, "burst", "", &Def::burst, false);
    defs.field<ForceType>(ValueType::ForceType, "forceType", "", &Def::forceType, ForceType::combinedForce);
    defs.field<f32>(ValueType::F32, "forceSpawnThreshold", "step=0.3 min=0", &Def::forceSpawnThreshold, 1.0f);
    defs.field<f32>(ValueType::F32, "forceFactor", "step=0.3 min=0", &Def::forceFactor, 4.0f);

    const PropertyRegistrar<S> own{"ParticleSystem"};
    own.ro<i32, &S::particleCount>(ValueType::I32, "particleCount", "visible=false readonly=true ");
    own.ro<i32, &S::quota>(ValueType::I32, "quota", "visible=false readonly=true ");
    own.rw<bool, &S::enabled, &S::setEnabled>(ValueType::Bool, "enabled", "", true);
    // Reading gives the rate in force, which updateQuota may have lowered; writing sets both the
    // saved rate and the rate in force.
    own.rw<f32, &S::emissionRate, &S::setSavedEmissionRate>(ValueType::F32, "emissionRate",
                                                              "min=0 max=100000 step=10", 30.0f);
    own.field<Geometry::Shape>(ValueType::Shape, "shape", "", &S::shape, Geometry::Point);
    own.field<f32>(ValueType::F32, "angle", "min=0 max=360 step=1", &S::angle, 0.0f);
    own.field<f32>(ValueType::F32, "angleRange", "min=0 max=360 step=1", &S::angleRange, 0.0f);
    own.field<f32>(ValueType::F32, "speed", "step=0.1", &S::speed, 1.0f);
    own.field<f32>(ValueType::F32, "speedRange", "step=0.1", &S::speedRange, 0.0f);
    own.field<V2f>(ValueType::Vec2f, "scale", "min=0", &S::scale, V2f(1.0f, 1.0f));
    own.field<f32>(ValueType::F32, "scaleRange", "min=1 step=0.1", &S::scaleRange, 1.0f);
    own.field<f32>(ValueType::F32, "mass", "step=0.01", &S::mass, 1.0f);
    own.field<f32>(ValueType::F32, "massRange", "step=0.01", &S::massRange, 0.0f);
    // Lifetime, its range and the duration go through setters because each one changes how many
    // particles can be alive at once, and so the quota.
    own.rw<f32, &S::lifetime, &S::setLifetime>(ValueType::F32, "lifetime", "", 1.0f);
    own.rw<f32, &S::lifetimeRange, &S::setLifetimeRange>(ValueType::F32, "lifetimeRange", "step=0.1", 0.0f);
    own.rw<f32, &S::duration, &S::setDuration>(ValueType::F32, "duration", "min=0", 0.0f);
    own.field<color4f>(ValueType::Color4f, "color", "", &S::color, color4f(1.0f, 1.0f, 1.0f, 0.7f));
    own.field<bool>(ValueType::Bool, "centrifugal", "", &S::centrifugal, false);
    own.field<f32>(ValueType::F32, "angularVelocity", "", &S::angularVelocity, 0.0f);
    own.field<f32>(ValueType::F32, "angularVelocityRange", "", &S::angularVelocityRange, 0.0f);
    own.field<V2f>(ValueType::Vec2f, "force", "", &S::force, V2f(0.0f, 0.0f));
    own.field<bool>(ValueType::Bool, "needsCamera", "", &S::needsCamera, true);
    own.field<bool>(ValueType::Bool, "useNodeWorldPosition", "", &S::useNodeWorldPosition, true);
    own.rw<Symbol, &S::startEventName, &S::setStartEventName>(ValueType::SymbolName, "startEventName", "", Symbol());
    own.field<bool>(ValueType::Bool, "activeIsEnable", "", &S::activeIsEnable, false);
    own.field<bool>(ValueType::Bool, "keepOrder", "", &S::keepOrder, false);
    own.field<bool>(ValueType::Bool, "burst", "", &S::burst, false);
    own.field<ForceType>(ValueType::ForceType, "forceType", "", &S::forceType, ForceType::combinedForce);
    own.field<f32>(ValueType::F32, "forceSpawnThreshold", "step=0.3 min=0 ", &S::forceSpawnThreshold, 1.0f);
    own.field<f32>(ValueType::F32, "forceFactor", "step=0.3 min=0 ", &S::forceFactor, 4.0f);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<S, &S::reset>("ParticleSystem", "reset", ""));
    pm.registerProperty(new CallbackProperty<S, &S::enable>("ParticleSystem", "enable", ""));
    pm.registerProperty(new CallbackProperty<S, &S::disable>("ParticleSystem", "disable", ""));
}

// ---- Lifecycle -------------------------------------------------------------------------

void ParticleSystem::onInitStage(const Component::Def* def, u32 stage) {
    Spatial2d::onInitStage(def, stage);
    switch (stage) {
    case 0:
        // Zeroed so that a reused component starts without the last user's settings; readDef or
        // the properties fill them in before stage 2 sizes the quota. The slot array itself is
        // kept, as updateQuota only ever grows it.
        m_emissionRate = 0.0f;
        m_lifetime = 0.0f;
        m_lifetimeRange = 0.0f;
        visibleToCamera = false;
        m_head = -1;
        m_tail = -1;
        m_quota = 0;
        m_particleCount = 0;
        m_forceGrid = PoolHandle();
        m_path = PoolHandle();
        break;
    case 1:
        // Arms the burst from the current `burst` flag, which stage 2 then looks at.
        resetEmission();
        break;
    case 2: {
        // The path is optional: without a node, or without a path on it, the handle stays empty.
        Component* found = m_node ? ComponentManager::findComponent(Path::s_componentType.id, m_node->components())
                                  : nullptr;
        m_path = found ? found->handle() : PoolHandle();
        setEmissionRate(m_emissionRate);
        // Called outright because setEmissionRate leaves the quota alone until m_initStage is past
        // 2. The rate may come out lower than it was set.
        updateQuota();
        // Has to follow updateQuota, which makes the slots that a burst fills and which, when it
        // grows the array, resets the system.
        if (m_burstPending)
            emit();
        break;
    }
    case 3: {
        // Emptied first, so that running this stage again without a usable grid does not keep the
        // old one.
        m_forceGrid = PoolHandle();
        ComponentPoolBase* grids = ComponentManager::getPool(ForceGrid::s_componentType.id);
        // The pool's first live grid: a level has one, and after a reload it
        // need not sit in the pool's first slot.
        if (grids && grids->idPool().usedCount() > 0) {
            Component* first = grids->at(static_cast<u16>(grids->idPool().idAt(0)));
            // A grid in another state is not bound, and nothing here looks for a second one; the
            // handle then stays empty.
            if (first && first->state() == 1)
                m_forceGrid = first->handle();
        }
        break;
    }
    default:
        break;
    }
}

void ParticleSystem::release() {
    // Sets the live count to zero before the base class lets go of its part, so no particle of
    // this use is left when the component is set up again.
    resetEmission();
    m_forceGrid = PoolHandle();
    m_path = PoolHandle();
    Spatial2d::release();
}

u32 ParticleSystem::applyActive(bool active) {
    // Without the flag, activation is the base class's affair and emission keeps its own switch.
    if (!activeIsEnable)
        return Spatial2d::applyActive(active);
    if (!active) {
        // The component stays active, so its particles go on ageing.
        applyEnabled(false);
        // Reports the unchanged state, since only emission was switched off.
        return state();
    }
    // The base goes first and its result is what the caller gets. Switching emission on afterwards
    // restarts the system, so particles still alive from before the deactivation are dropped here.
    const u32 now = Spatial2d::applyActive(true);
    applyEnabled(true);
    return now;
}

void ParticleSystem::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    // Passes false so that the base is not asked to reinitialise while the fields below still hold
    // old values; stage 1 runs at the end instead.
    Component::readDef(def, false);
    setSize(d.size);
    applyEnabled(d.enabled);
    // The rate, the lifetimes and the duration size the particle quota; the
    // rest go into each particle's motion. None may be other than a number.
    const Def defaults;
    const f32 rate = DataChecks::atLeast(this, "emissionRate", d.emissionRate, 0.0f, defaults.emissionRate);
    // The checked rate is kept here because updateQuota may lower m_emissionRate; the saved one is
    // not touched by the cap.
    m_savedEmissionRate = rate;
    setEmissionRate(rate);
    shape = d.shape;
    angle = d.angle;
    angleRange = d.angleRange;
    speed = DataChecks::finite(this, "speed", d.speed, defaults.speed);
    speedRange = DataChecks::finite(this, "speedRange", d.speedRange, defaults.speedRange);
    scale = d.scale;
    scaleRange = d.scaleRange;
    mass = DataChecks::finite(this, "mass", d.mass, defaults.mass);
    massRange = DataChecks::finite(this, "massRange", d.massRange, defaults.massRange);
    setLifetime(DataChecks::atLeast(this, "lifetime", d.lifetime, 0.0f, defaults.lifetime));
    setLifetimeRange(DataChecks::atLeast(this, "lifetimeRange", d.lifetimeRange, 0.0f, defaults.lifetimeRange));
    setDuration(DataChecks::finite(this, "duration", d.duration, defaults.duration));
    color = d.color;
    centrifugal = d.centrifugal;
    angularVelocity = d.angularVelocity;
    angularVelocityRange = d.angularVelocityRange;
    force = d.force;
    needsCamera = d.needsCamera;
    useNodeWorldPosition = d.useNodeWorldPosition;
    // A start event leaves the system off, whatever "enabled" said.
    setStartEventName(d.startEventName);
    activeIsEnable = d.activeIsEnable;
    keepOrder = d.keepOrder;
    // Set after applyEnabled has already run, so the new value takes effect at the next
    // resetEmission, which with reinit is the one in stage 1 below.
    burst = d.burst;
    forceType = d.forceType;
    forceSpawnThreshold = d.forceSpawnThreshold;
    forceFactor = d.forceFactor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ParticleSystem::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Spatial2d::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.enabled = m_enabled;
    // The rate in force: after a cap or an affector's change, not the saved one.
    d.emissionRate = m_emissionRate;
    d.shape = shape;
    d.angle = angle;
    d.angleRange = angleRange;
    d.speed = speed;
    d.speedRange = speedRange;
    d.scale = scale;
    d.scaleRange = scaleRange;
    d.mass = mass;
    d.massRange = massRange;
    d.lifetime = m_lifetime;
    d.lifetimeRange = m_lifetimeRange;
    d.duration = m_duration;
    d.color = color;
    d.centrifugal = centrifugal;
    d.angularVelocity = angularVelocity;
    d.angularVelocityRange = angularVelocityRange;
    d.force = force;
    d.needsCamera = needsCamera;
    d.useNodeWorldPosition = useNodeWorldPosition;
    d.startEventName = m_startEventName;
    d.activeIsEnable = activeIsEnable;
    d.keepOrder = keepOrder;
    d.burst = burst;
    d.forceType = forceType;
    d.forceSpawnThreshold = forceSpawnThreshold;
    d.forceFactor = forceFactor;
}

Component::Def* ParticleSystem::createDef() const {
    // The caller gets a new object through a plain pointer and has to delete it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ParticleSystem::defaultDef() const {
    // Built once on the first call and shared by all systems from then on, which is why it is
    // handed out as const.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Control ---------------------------------------------------------------------------

void ParticleSystem::resetEmission() {
    // Setting the count to zero is enough to drop the particles: live ones are the slots below the
    // count, so old records may stay in the array until they are overwritten.
    m_particleCount = 0;
    m_emissionAccumulator = 0.0f;
    m_elapsed = 0.0f;
    // The spawn-order chain must go with the count, or it would still lead into slots that are no
    // longer live.
    m_head = -1;
    m_tail = -1;
    m_burstPending = burst;
}

void ParticleSystem::applyEnabled(bool on) {
    // Switching off leaves the count, clock and accumulator as they are. Switching on restarts
    // even a system that was on already.
    m_enabled = on;
    if (on)
        resetEmission();
}

bool ParticleSystem::isEmitting() const {
    if (!m_enabled || !isActive())
        return false;
    // With a duration the clock alone decides here, even when the quota is full; without one the
    // system emits as long as there is room.
    if (m_duration > 0.0f)
        return m_duration > m_elapsed;
    // Compared as signed numbers because the quota can be negative: 0 live against a quota of -39
    // must give false, while an unsigned comparison would turn -39 into a huge number.
    return static_cast<i32>(m_particleCount) < m_quota;
}

void ParticleSystem::setEmissionRate(f32 rate) {
    m_emissionRate = rate;
    // Before that point the other settings may not be in yet, and stage 2 works out the quota once
    // from all of them. The other setters below wait for the same reason.
    if (m_initStage > 2)
        updateQuota();
}

void ParticleSystem::setSavedEmissionRate(f32 rate) {
    m_savedEmissionRate = rate;
    setEmissionRate(rate);
}

void ParticleSystem::setLifetime(f32 seconds) {
    m_lifetime = seconds;
    if (m_initStage > 2)
        updateQuota();
}

void ParticleSystem::setLifetimeRange(f32 seconds) {
    m_lifetimeRange = seconds;
    if (m_initStage > 2)
        updateQuota();
}

void ParticleSystem::setDuration(f32 seconds) {
    m_duration = seconds;
    if (m_initStage > 2)
        updateQuota();
}

void ParticleSystem::setStartEventName(Symbol name) {
    m_startEventName = name;
    // An empty name leaves the emission switch as it was.
    if (name.empty())
        return;
    EventManager& events = EventManager::instance();
    Event* event = events.getEvent(name);
    if (!event)
        return;
    // The name is set again whenever settings are read, so an existing connection is kept rather
    // than made twice.
    if (!event->isConnected(this)) {
        event->connect<ParticleSystem, &ParticleSystem::onStartEvent>(this);
        events.addListener(this, event);
    }
    // Reached only when the event was found; from here the system waits for onStartEvent.
    applyEnabled(false);
}

void ParticleSystem::onStartEvent(void* /*payload*/) {
    // An event that comes while the system is emitting starts it over: live particles go and the
    // clock returns to 0.
    resetEmission();
    applyEnabled(true);
}

Path* ParticleSystem::path() const { return Actions::liveComponent<Path>(m_path); }

ForceGrid* ParticleSystem::forceGrid() const {
    ForceGrid* grid = Actions::liveComponent<ForceGrid>(m_forceGrid);
    // An inactive grid counts as none. The handle is kept, so the grid is found again once it is
    // active.
    return grid && grid->isActive() ? grid : nullptr;
}

// ---- Quota -----------------------------------------------------------------------------

void ParticleSystem::updateQuota() {
    // The longest life a particle can have. Rate times this span is about the number alive at
    // once: lifetime 2, range 0.5 and rate 30 give 75, and a quota of 76.
    const f32 longest = m_lifetime + m_lifetimeRange;
    f32 span = 1.0f;
    // With both at zero the span stays 1, so the quota is one second's worth and the cap below
    // does not divide by zero.
    if (m_lifetime > 0.0f || m_lifetimeRange > 0.0f)
        span = longest;
    // A system that stops sooner than its particles die never needs more than it emits in that
    // time: with duration 1 in the example above the quota is 31.
    if (m_duration > 0.0f && m_duration < longest)
        span = m_duration;
    // Worked out before the cast, which is undefined for values an int
    // can't hold (a huge rate, or a rate that is not a number).
    const f32 wanted = m_emissionRate * span;
    i32 n = 1;
    // The cap trades rate for slots: rate 200 over a span of 2 asks for 400, so the rate in force
    // becomes 150 and the quota maxQuota, 301. The 300 here and maxQuota belong together, one slot
    // being the spare that the next branch adds too.
    if (wanted >= 300.0f) {
        m_emissionRate = 300.0f / span;
        n = maxQuota;
    } else if (wanted > -1.0e9f) {
        // A negative rate gives a quota of zero or less, as -40 over 1 second gives -39. A product
        // that is not a number fails each of these comparisons and leaves n at 1.
        n = static_cast<i32>(wanted) + 1;
    } else if (wanted <= -1.0e9f) {
        n = -1000000000;
    }
    // The test for n > 0 comes first because a negative n would become an enormous size in the
    // cast.
    if (n > 0 && m_particles.size() < static_cast<std::size_t>(n)) {
        // Growing may move the array, so pointers from particles() do not outlive this call. The
        // array is not shrunk for a smaller quota.
        m_particles.resize(static_cast<std::size_t>(n), Particle());
        resetEmission();
    }
    // Can fall below the live count; the surplus particles stay, and without a duration isEmitting
    // is false until enough have died.
    m_quota = n;
}

} // namespace TUL
