// The per-step work of the particle system: how many particles a step
// spawns, where the spawn shape puts each and how it starts, how the live
// particles age and die, and the per-frame camera test.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "components/motion/Path.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/UpdatePhase.h"
#include "core/Node.h"
#include "utils/Random.h"

namespace TUL {

namespace {
constexpr f32 particleEmissionDegreesPerRadian = 57.295776f;
constexpr f32 radiansPerDegree = 0.017453292f;
constexpr f32 particleEmissionFullTurn = 6.2831855f;
} // namespace

void ParticleSystem::update(u32 phase) {
    if (phase == UpdatePhase::FrameParticles) {
        // Grown by 1.3 so that effects start a little before they come into
        // view and their particles are there when they do.
        visibleToCamera = !needsCamera || (m_node && m_node->isVisibleInCamerasOfLayer(m_node->layer(), true, 1.3f));
        return;
    }
    step();
}

void ParticleSystem::step() {
    const f32 dt = static_cast<f32>(1.0 / 180.0);
    const bool dies = m_lifetime > 0.0f;
    for (u32 i = 0; i < m_particleCount;) {
        Particle& p = m_particles[i];
        p.age += dt;
        if (dies && p.age >= p.lifetime) {
            // The last live particle takes the slot and is looked at (and
            // aged) next, so every particle ages exactly once a step.
            removeAt(i);
            continue;
        }
        ++i;
    }
    if (m_enabled && visibleToCamera) {
        m_emissionAccumulator += dt;
        m_elapsed += dt;
        emit();
    }
}

void ParticleSystem::removeAt(u32 index) {
    const i32 slot = static_cast<i32>(index);
    const i32 count = static_cast<i32>(m_particleCount);
    // Links outside the live slots (a particle spawned while keepOrder was
    // off) are left alone.
    auto live = [count](i32 s) { return s >= 0 && s < count; };
    if (keepOrder) {
        const Particle& gone = m_particles[index];
        if (live(gone.prev) && m_particles[static_cast<u32>(gone.prev)].next == slot)
            m_particles[static_cast<u32>(gone.prev)].next = gone.next;
        if (live(gone.next) && m_particles[static_cast<u32>(gone.next)].prev == slot)
            m_particles[static_cast<u32>(gone.next)].prev = gone.prev;
        if (m_head == slot)
            m_head = gone.next;
        if (m_tail == slot)
            m_tail = gone.prev;
    }
    const u32 last = m_particleCount - 1;
    m_particleCount = last;
    if (index == last)
        return;
    m_particles[index] = m_particles[last];
    if (keepOrder) {
        const i32 from = static_cast<i32>(last);
        Particle& moved = m_particles[index];
        if (live(moved.prev) && m_particles[static_cast<u32>(moved.prev)].next == from)
            m_particles[static_cast<u32>(moved.prev)].next = slot;
        if (live(moved.next) && m_particles[static_cast<u32>(moved.next)].prev == from)
            m_particles[static_cast<u32>(moved.next)].prev = slot;
        if (m_head == from)
            m_head = slot;
        if (m_tail == from)
            m_tail = slot;
    }
}

i32 ParticleSystem::emitCount() {
    if (!(m_emissionRate > 0.0f))
        return 0;
    if (m_burstPending) {
        m_burstPending = false;
        return std::max(m_quota - static_cast<i32>(m_particleCount), 0);
    }
    if (m_emissionAccumulator < 0.0f)
        return 0;
    // A full quota leaves the accumulator as it is: it is spent at once when
    // room is free again.
    const i32 room = m_quota - static_cast<i32>(m_particleCount);
    if (room <= 0)
        return 0;
    const f32 interval = 1.0f / m_emissionRate;
    i32 count = 0;
    do {
        m_emissionAccumulator -= interval;
        ++count;
    } while (m_emissionAccumulator >= 0.0f && count < room);
    return count;
}

void ParticleSystem::emit() {
    if (m_duration > 0.0f && m_elapsed >= m_duration)
        return;
    const i32 attempts = emitCount();
    const V2f origin = useNodeWorldPosition && m_node ? m_node->worldPosition() : V2f(0.0f, 0.0f);
    for (i32 attempt = 0; attempt < attempts; ++attempt) {
        // The quota never passes the array; a lowered quota leaves
        // particles above it, which the count above already took in.
        if (m_particleCount >= m_particles.size())
            return;
        const u32 index = m_particleCount;
        Particle& p = m_particles[index];
        if (!placeParticle(p))
            continue;
        ++m_particleCount;
        const i32 slot = static_cast<i32>(index);
        if (keepOrder) {
            p.prev = m_tail;
            p.next = -1;
            if (m_tail != -1)
                m_particles[static_cast<u32>(m_tail)].next = slot;
            m_tail = slot;
            if (m_head == -1)
                m_head = slot;
        } else {
            // Not in the chain: a chain made later must not take this slot's
            // old links for its own.
            p.prev = -1;
            p.next = -1;
        }
        const V2f offset = p.position;
        p.position = offset + origin;

        if (shape != Geometry::Forcegrid) {
            const f32 length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            if (centrifugal && length > 0.0f) {
                p.velocity = offset / length;
                const f32 theta = std::acos(std::clamp(p.velocity.x, -1.0f, 1.0f)) * particleEmissionDegreesPerRadian;
                const f32 s = std::sin(theta * radiansPerDegree);
                const f32 c = std::cos(theta * radiansPerDegree);
                const f32 rx = c * p.velocity.x - s * p.velocity.y;
                const f32 ry = s * p.velocity.x + c * p.velocity.y;
                p.rotation = std::fabs(1.0f - rx) < 0.01f && std::fabs(ry) < 0.01f ? theta : -theta;
            } else {
                const f32 degrees = randomRange(angle - angleRange, angle + angleRange);
                p.rotation = degrees;
                p.velocity = V2f(std::cos(degrees * radiansPerDegree), std::sin(degrees * radiansPerDegree));
            }
            p.mass = std::max(0.1f, randomRange(mass - massRange, mass + massRange));
            p.velocity *= randomRange(speed - speedRange, speed + speedRange);
        }
        if (m_lifetime <= 0.0f && m_lifetimeRange <= 0.0f)
            p.lifetime = FLT_MAX;
        else
            p.lifetime = std::max(0.0f, randomRange(m_lifetime - m_lifetimeRange, m_lifetime + m_lifetimeRange));
        p.age = 0.0f;
        p.color = color;
        p.damping = 1.0f;
        p.frame = 0.0f;
        p.angularVelocity = randomRange(angularVelocity - angularVelocityRange, angularVelocityRange + angularVelocity);
        const f32 factor = randomRange(1.0f, scaleRange);
        p.scale = V2f(scale.x * factor, scale.y * factor);
    }
}

V2f ParticleSystem::pointOnPath() const {
    const Path* bound = path();
    if (!bound || bound->points.empty())
        return V2f(0.0f, 0.0f);
    const u32 n = static_cast<u32>(bound->points.size());
    const u32 segments = n + (bound->closed ? 1u : 0u) - 1u;
    const i32 i = static_cast<i32>(randomIndex(0, segments));
    const V2f p0 = bound->pointAt(i);
    const V2f p1 = bound->pointAt(i + 1);
    const f32 t = randomRange(0.0f, 1.0f);
    return p0 + (p1 - p0) * t;
}

bool ParticleSystem::placeParticle(Particle& p) {
    const f32 w = m_size.x;
    const f32 h = m_size.y;
    // One draw per statement: the draws must come in this order, and the
    // arguments of one call are evaluated in no fixed order.
    switch (shape) {
    case Geometry::Line: {
        const f32 x = randomRange(-0.5f * w, 0.5f * w);
        p.position = V2f(x, 0.0f);
        return true;
    }
    case Geometry::Circle: {
        const f32 a = randomRange(0.0f, particleEmissionFullTurn);
        const f32 rx = randomRange(0.0f, 0.5f * w);
        const f32 ry = randomRange(0.0f, 0.5f * h);
        p.position = V2f(rx * std::cos(a), ry * std::sin(a));
        return true;
    }
    case Geometry::CircleSquare: {
        const f32 a = randomRange(0.0f, particleEmissionFullTurn);
        const f32 r = randomRange(0.0f, 1.0f);
        p.position = V2f(0.5f * w * r * r * std::cos(a), 0.5f * h * r * r * std::sin(a));
        return true;
    }
    case Geometry::Square: {
        const f32 x = randomRange(0.0f, w) - 0.5f * w;
        const f32 y = randomRange(0.0f, h) - 0.5f * h;
        p.position = V2f(x, y);
        return true;
    }
    case Geometry::CircleRim: {
        const f32 d = randomRange(0.0f, 360.0f) * radiansPerDegree;
        p.position = V2f(0.5f * w * std::cos(d), 0.5f * w * std::sin(d));
        return true;
    }
    case Geometry::Path:
        p.position = pointOnPath();
        return true;
    case Geometry::PathShape: {
        const V2f q = pointOnPath();
        const f32 u = randomRange(0.0f, 1.0f);
        const V2f pivot = m_node ? m_node->pivot() : V2f(0.0f, 0.0f);
        p.position = q + (pivot - q) * u;
        return true;
    }
    case Geometry::Forcegrid: {
        const f32 x = randomRange(0.0f, w) - 0.5f * w;
        const f32 y = randomRange(0.0f, h) - 0.5f * h;
        ForceGrid* grid = forceGrid();
        if (!grid)
            return false;
        const V2f offset(x, y);
        const V2f f = grid->force(offset, forceType);
        if (!(std::sqrt(f.x * f.x + f.y * f.y) >= forceSpawnThreshold))
            return false;
        p.position = offset;
        p.mass = std::max(0.1f, randomRange(mass - massRange, mass + massRange));
        p.velocity = f * forceFactor / p.mass;
        p.rotation = 0.0f;
        return true;
    }
    default:
        p.position = V2f(0.0f, 0.0f);
        return true;
    }
}

} // namespace TUL
