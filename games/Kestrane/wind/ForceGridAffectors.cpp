/*
 * Steers, sizes, launches and removes particles by the wind force read from a ForceGrid. The
 * shared base looks the grid up during initialisation, keeps a handle to it and decides which part
 * of a cell's force counts. The three concrete affectors fetch the system and the grid anew in
 * each update and then write straight into the particle array. Settings travel between a Def and
 * the live component through readDef and writeDef, where each class lets its base go first. Until
 * stage 3 has bound a grid, the mover and the scaler do nothing and the pusher just fades.
 */
#include "Kestrane/wind/ForceGridAffectors.h"

#include <cmath>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// The abstract base names no update phase; the three concrete types share FrameAffectors. In the
// registration chain below the base comes first, and && ends the chain at the first call that
// returns false.
TUL_DEFINE_LEADING_ABSTRACT_AFFECTOR(ForceGridAffector)
TUL_DEFINE_LEADING_AFFECTOR(ForceGridMover, UpdatePhase::FrameAffectors)
TUL_DEFINE_LEADING_AFFECTOR(ForceGridScaler, UpdatePhase::FrameAffectors)
TUL_DEFINE_LEADING_AFFECTOR(ForceGridPusher, UpdatePhase::FrameAffectors)

namespace {
// These types run ahead of the engine's affectors within a phase: they are
// handed to the family's list, which makes them first whichever library
// starts first.
[[maybe_unused]] const bool s_forceGridAffectorsQueued = ForceGridAffector::registerComponentTypeOnce() &&
                                                         ForceGridMover::registerComponentTypeOnce() &&
                                                         ForceGridScaler::registerComponentTypeOnce() &&
                                                         ForceGridPusher::registerComponentTypeOnce();

f32 forceGridAffectorsLengthOf(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// What the scaler and the pusher do to a particle they drop: invisible, and
// at the end of its life, so the system removes it at its next fixed step.
void removeParticle(Particle& p) {
    p.color.a = 0.0f;
    // The fades divide age by lifetime, which now gives 1, so another pass before the removal
    // still leaves alpha at 0: the pusher's falling side is 0, and the scaler computes 0.95 * 0 +
    // 0.
    p.age = p.lifetime;
}
} // namespace

// ---- ForceGridAffector -------------------------------------------------------------------

void ForceGridAffector::registerProperties() {
    // Called ahead of the fields, which are registered with ValueType::ForceType.
    ForceGrid::registerForceType();
    // Each setting is registered twice, for the Def and for the live component, and each default
    // also stands in the header's two member initialisers. A changed default has to change in all
    // four places to stay consistent; the same holds for the affectors below.
    const PropertyRegistrar<Def> defs{"ForceGridAffector::Def"};
    defs.field<ForceType>(ValueType::ForceType, "forceType", "", &Def::forceType, ForceType::combinedForce);
    const PropertyRegistrar<ForceGridAffector> own{"ForceGridAffector"};
    own.field<ForceType>(ValueType::ForceType, "forceType", "", &ForceGridAffector::forceType,
                         ForceType::combinedForce);
}

// Stage 0 drops the handle and stage 3 fills it again; at other stages this class leaves it alone.
// With no grid in the scene the handle stays null, and forceGrid() is what the updates test.
void ForceGridAffector::onInitStage(const Component::Def* def, u32 stage) {
    ParticleAffector::onInitStage(def, stage);
    if (stage == 0) {
        m_forceGrid = PoolHandle();
    } else if (stage == 3) {
        std::vector<Component*> grids;
        ComponentManager::getComponents(grids, ForceGrid::s_componentType.id);
        m_forceGrid = grids.empty() ? PoolHandle() : grids.front()->handle();
    }
}

// The base is called with reinit false so that stage 1 runs after the most derived class has
// copied its fields, not once per level of the hierarchy. Stage 1 does not touch the handle here,
// so reading new settings keeps the bound grid.
void ForceGridAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    forceType = static_cast<const Def*>(def)->forceType;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ForceGridAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    // The cast is unchecked: def must really be this class's Def or one derived from it. A null
    // def was turned away above.
    static_cast<Def*>(def)->forceType = forceType;
}

ForceGrid* ForceGridAffector::forceGrid() const { return Actions::liveComponent<ForceGrid>(m_forceGrid); }

// With a static force of (3, 0) and a dynamic one of (0, 4), combinedForce gives (3, 4), of length
// 5, while staticForce gives length 3. The thresholds in the updates therefore depend on forceType
// as well.
V2f ForceGridAffector::cellForce(const ForceGrid::Cell& cell) const {
    switch (forceType) {
    case ForceType::combinedForce:
        return cell.staticForce + cell.dynamicForce;
    case ForceType::staticForce:
        return cell.staticForce;
    case ForceType::dynamicForce:
        return cell.dynamicForce;
    }
    return V2f(0.0f, 0.0f);
}

// ---- ForceGridMover ----------------------------------------------------------------------

void ForceGridMover::registerProperties() {
    using S = ForceGridMover;
    const PropertyRegistrar<Def> defs{"ForceGridMover::Def"};
    defs.field<f32>(ValueType::F32, "forceFactor", "step=0.3 min=0", &Def::forceFactor, 4.0f);
    defs.field<bool>(ValueType::Bool, "influenceAlpha", "", &Def::influenceAlpha, false);
    defs.field<f32>(ValueType::F32, "killThreshold", "step=0.05 min=0 max=1", &Def::killThreshold, 0.1f);
    defs.field<f32>(ValueType::F32, "velocityInterpolationFactor", "step=0.1 min=0 max=1",
                    &Def::velocityInterpolationFactor, 0.8f);
    const PropertyRegistrar<S> own{"ForceGridMover"};
    own.field<f32>(ValueType::F32, "forceFactor", "step=0.3 min=0 ", &S::forceFactor, 4.0f);
    own.field<bool>(ValueType::Bool, "influenceAlpha", "", &S::influenceAlpha, false);
    own.field<f32>(ValueType::F32, "killThreshold", "step=0.05 min=0 max=1", &S::killThreshold, 0.1f);
    own.field<f32>(ValueType::F32, "velocityInterpolationFactor", "step=0.1 min=0 max=1 ",
                   &S::velocityInterpolationFactor, 0.8f);
}

void ForceGridMover::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ForceGridAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    forceFactor = d.forceFactor;
    influenceAlpha = d.influenceAlpha;
    killThreshold = d.killThreshold;
    velocityInterpolationFactor = d.velocityInterpolationFactor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ForceGridMover::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ForceGridAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.forceFactor = forceFactor;
    d.influenceAlpha = influenceAlpha;
    d.killThreshold = killThreshold;
    d.velocityInterpolationFactor = velocityInterpolationFactor;
}

Component::Def* ForceGridMover::createDef() const { return newDefOf<Def>(this); }

// Built on the first call from the header's initialisers and then shared: each caller gets the
// same pointer, which is not deleted here and must not be deleted by the caller.
const Component::Def* ForceGridMover::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ForceGridMover::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    ForceGrid* grid = forceGrid();
    if (!system || !grid || !system->visibleToCamera || system->liveCount() == 0)
        return;
    // The new velocity is a blend: a is the share of the wind, keep the share of the old motion.
    // At 1 the old velocity is forgotten at once, at 0 the wind has no effect.
    const f32 a = velocityInterpolationFactor;
    const f32 keep = 1.0f - a;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        ForceGrid::Cell* cell = nullptr;
        if (!grid->findCell(p.position, &cell))
            break;
        const V2f f = cellForce(*cell);
        // The grid keeps the largest float as every cell's reference, so
        // the strength is practically 0: the threshold and the alpha factor
        // act on every particle reached. Levels are tuned against that.
        const f32 strength = forceGridAffectorsLengthOf(f) / cell->referenceMagnitude;
        // Leaves a weakly blown particle at most one more unit of life instead of ending it
        // abruptly. With lifetime 5 and age 2, age becomes 4; at 4.2 the second test fails and it
        // ages on normally. A threshold of 0 turns the cut off, since strength is not negative.
        if (killThreshold > strength && p.lifetime - 1.0f > p.age)
            p.age = p.lifetime - 1.0f;
        if (influenceAlpha) {
            f32 factor = 1.0f;
            // Maps strength from killThreshold..1 onto 0..1. With threshold 0.1, strength 0.55
            // gives 0.5 and strength 0 gives -0.11, clamped to 0. At a threshold of 1 the divisor
            // would be 0, so factor stays 1.
            if (killThreshold != 1.0f) {
                factor = (strength - killThreshold) / (1.0f - killThreshold);
                factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
            }
            p.color.a *= factor;
        }
        // With a = 0.8, forceFactor 4, mass 1, old velocity 5 and force 10, the result is 0.2 * 5
        // + 10 * 0.8 * 4 = 33. The blend is applied once per call, with no time step in it.
        p.velocity.x = keep * p.velocity.x + f.x * a * forceFactor / p.mass;
        p.velocity.y = keep * p.velocity.y + f.y * a * forceFactor / p.mass;
        // Radians to degrees plus a quarter turn: motion along +x gives 90, along +y 180, and
        // along -y 0, so an unrotated particle is one moving towards -y.
        p.rotation = std::atan2(p.velocity.y, p.velocity.x) * 57.295776f + 90.0f;
    }
}

// ---- ForceGridScaler ---------------------------------------------------------------------

void ForceGridScaler::registerProperties() {
    const PropertyRegistrar<Def> defs{"ForceGridScaler::Def"};
    defs.field<f32>(ValueType::F32, "scaleFactor", "step=0.01 min=0", &Def::scaleFactor, 1.0f);
    const PropertyRegistrar<ForceGridScaler> own{"ForceGridScaler"};
    own.field<f32>(ValueType::F32, "scaleFactor", "step=0.01 min=0 ", &ForceGridScaler::scaleFactor, 1.0f);
}

void ForceGridScaler::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ForceGridAffector::readDef(def, false);
    scaleFactor = static_cast<const Def*>(def)->scaleFactor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ForceGridScaler::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ForceGridAffector::writeDef(def);
    static_cast<Def*>(def)->scaleFactor = scaleFactor;
}

Component::Def* ForceGridScaler::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ForceGridScaler::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ForceGridScaler::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    ForceGrid* grid = forceGrid();
    if (!system || !grid || !system->visibleToCamera || system->liveCount() == 0)
        return;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const V2f f = grid->force(p.position, forceType);
        const f32 m = forceGridAffectorsLengthOf(f);
        // Written as a negated comparison so that a length that is not a number also ends the
        // particle.
        if (!(m > 0.4f)) {
            // Weak wind (or none, outside the grid) takes the particle away.
            removeParticle(p);
            continue;
        }
        // In the first half of life alpha follows age directly: t = 0.4 and m = 2 give 0.4 * 1 *
        // 0.3 = 0.12. In the second half it moves 5% per call towards the falling value: from 0.15
        // at t = 0.75 and s = 1 it becomes 0.1425 + 0.00375 = 0.14625.
        const f32 t = p.age / p.lifetime;
        const f32 s = m < 1.0f ? m : 1.0f;
        if (t < 0.5f)
            p.color.a = t * s * 0.3f;
        else
            p.color.a = 0.95f * p.color.a + (1.0f - t) * s * 0.3f * 0.05f;
        // The size uses the unclamped length, so strong wind keeps enlarging particles after s has
        // stopped at 1.
        p.scale.x = m * scaleFactor;
        p.scale.y = m * scaleFactor;
        // Adds a tenth of the force per call on top of the existing velocity, unlike the mover's
        // blend and the pusher's overwrite.
        p.velocity.x += f.x / 10.0f / p.mass;
        p.velocity.y += f.y / 10.0f / p.mass;
    }
}

// ---- ForceGridPusher ---------------------------------------------------------------------

void ForceGridPusher::registerProperties() {
    const PropertyRegistrar<Def> defs{"ForceGridPusher::Def"};
    defs.field<f32>(ValueType::F32, "forceFactor", "step=0.3 min=0", &Def::forceFactor, 4.0f);
    const PropertyRegistrar<ForceGridPusher> own{"ForceGridPusher"};
    own.field<f32>(ValueType::F32, "forceFactor", "step=0.3 min=0 ", &ForceGridPusher::forceFactor, 4.0f);
}

void ForceGridPusher::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ForceGridAffector::readDef(def, false);
    forceFactor = static_cast<const Def*>(def)->forceFactor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ForceGridPusher::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ForceGridAffector::writeDef(def);
    static_cast<Def*>(def)->forceFactor = forceFactor;
}

Component::Def* ForceGridPusher::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ForceGridPusher::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ForceGridPusher::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    ForceGrid* grid = forceGrid();
    // The fade below needs neither the grid nor the camera, so a missing grid or an unseen system
    // merely switches the launch off, without an early return.
    const bool launching = grid && system->visibleToCamera;
    const f32 alpha = system->color.a;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // A particle is launched again in each update until its age reaches 0.1, so it follows the
        // force under it during that time; afterwards this affector leaves its velocity alone.
        if (launching && p.age < 0.1f) {
            ForceGrid::Cell* cell = nullptr;
            if (!grid->findCell(p.position, &cell)) {
                removeParticle(p);
                // Skips the fade, which would otherwise write a new alpha over the 0 just set.
                continue;
            }
            const V2f f = cellForce(*cell);
            if (forceGridAffectorsLengthOf(f) < 0.2f) {
                removeParticle(p);
                continue;
            }
            p.velocity.x = f.x * forceFactor / p.mass;
            p.velocity.y = f.y * forceFactor / p.mass;
        }
        const f32 t = p.age / p.lifetime;
        const f32 rising = t * alpha;
        const f32 falling = (1.0f - t) * alpha;
        // A triangle over the life that peaks at the system's own alpha halfway. With alpha 0.8, t
        // = 0.25 gives 2 * 0.2 = 0.4, t = 0.5 gives 0.8 and t = 1 gives 0.
        p.color.a = 2.0f * (falling < rising ? falling : rising);
    }
}

} // namespace TUL
