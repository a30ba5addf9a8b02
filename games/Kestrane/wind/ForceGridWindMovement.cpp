/*
 * Carries a node along the grid's wind for a random lifetime, fades its particles and sprites in
 * and out, then moves it to a new spot where the wind suits. The fixed phase advances the age,
 * moves the node or pushes its body, and raises m_respawnPending when the life is over. The frame
 * phase turns that age into an alpha and, while the flag is up, searches for a position until one
 * is found and jump() starts the next life. The search area comes from a named node or else from a
 * camera, and without either the update does nothing. Stage 0 clears this state, so settings have
 * to be read after it.
 */
#include "Kestrane/wind/ForceGridWindMovement.h"

#include <algorithm>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/fluid/ForceGrid.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ForceGridWindMovement, UpdatePhase::FixedMotion | UpdatePhase::FrameAnimation)

namespace {
// The time one fixed step stands for. Age grows by this amount, so a jumpTime of 3 lasts 540
// steps.
constexpr f32 stepLength = 1.0f / 180.0f;

// The camera's world frame as (left, bottom, right, top).
V4f frameOf(const Camera2D& camera) {
    // The camera's frame holds a corner and a size, while the spawn code works with two corners:
    // (10, 20, 100, 50) becomes (10, 20, 110, 70).
    const V4f& frame = camera.getWorldFrame();
    return V4f(frame.x, frame.y, frame.x + frame.z, frame.y + frame.w);
}
} // namespace

void ForceGridWindMovement::registerProperties() {
    const PropertyRegistrar<Def> defs{"ForceGridWindMovement::Def"};
    defs.field<f32>(ValueType::F32, "jumpTime", "", &Def::jumpTime, 3.0f);
    defs.field<f32>(ValueType::F32, "jumpTimeRange", "", &Def::jumpTimeRange, 5.0f);
    defs.field<f32>(ValueType::F32, "fadeInDuration", "step=0.1 min=0", &Def::fadeInDuration, 0.2f);
    defs.field<f32>(ValueType::F32, "fadeOutDuration", "step=0.1 min=0", &Def::fadeOutDuration, 0.2f);
    defs.field<f32>(ValueType::F32, "speed", "", &Def::speed, 50.0f);
    defs.field<f32>(ValueType::F32, "speedRange", "", &Def::speedRange, 0.0f);
    defs.field<f32>(ValueType::F32, "accelerationFactor", "", &Def::accelerationFactor, 1000.0f);
    defs.field<f32>(ValueType::F32, "accelerationFactorRange", "", &Def::accelerationFactorRange, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "requiredForce", "", &Def::requiredForce, V2f(1.0f, 30.0f));
    defs.field<bool>(ValueType::Bool, "dontJumpInCamera", "", &Def::dontJumpInCamera, false);
    defs.field<Symbol>(ValueType::ObjectName, "spawnInsideNodeName", "", &Def::spawnInsideNodeName, Symbol());
    defs.field<ForceType>(ValueType::ForceType, "forceType", "", &Def::forceType, ForceType::combinedForce);
    defs.field<V2f>(ValueType::Vec2f, "forceLimits", "", &Def::forceLimits, V2f(0.0f, 13.0f));
    defs.field<bool>(ValueType::Bool, "onlySpawnOutside", "", &Def::onlySpawnOutside, false);
    defs.field<V2f>(ValueType::Vec2f, "spawnBoxBuffer", "", &Def::spawnBoxBuffer, V2f(0.0f, 10.0f));
    defs.field<V2f>(ValueType::Vec2f, "innerBufferRange", "", &Def::innerBufferRange, V2f(0.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "outerBuffer", "step=1 min=-1000 max=1000", &Def::outerBuffer, 50.0f);
    defs.field<f32>(ValueType::F32, "sideBuffer", "step=1 min=0 max=1000", &Def::sideBuffer, 30.0f);
    defs.field<bool>(ValueType::Bool, "mapForceToAlpha", "", &Def::mapForceToAlpha, false);
    defs.field<bool>(ValueType::Bool, "forceIndependentSpeed", "", &Def::forceIndependentSpeed, false);
    defs.field<Symbol>(ValueType::SymbolName, "spawnInCamera", "", &Def::spawnInCamera, Symbol("camera1"));
    defs.field<bool>(ValueType::Bool, "evacuate", "", &Def::evacuate, false);
    defs.field<bool>(ValueType::Bool, "debugDraw", "", &Def::debugDraw, false);

    using F = ForceGridWindMovement;
    // Most live settings are plain fields, but three go through setters. For the two names this
    // matters because the setter also refreshes what the name refers to.
    const PropertyRegistrar<F> live{"ForceGridWindMovement"};
    live.field<f32>(ValueType::F32, "jumpTime", "", &F::jumpTime, 3.0f);
    live.field<f32>(ValueType::F32, "jumpTimeRange", "", &F::jumpTimeRange, 5.0f);
    live.field<f32>(ValueType::F32, "fadeInDuration", "step=0.1 min=0", &F::fadeInDuration, 0.2f);
    live.field<f32>(ValueType::F32, "fadeOutDuration", "step=0.1 min=0", &F::fadeOutDuration, 0.2f);
    live.field<f32>(ValueType::F32, "speed", "", &F::speed, 50.0f);
    live.field<f32>(ValueType::F32, "speedRange", "", &F::speedRange, 0.0f);
    live.field<f32>(ValueType::F32, "accelerationFactor", "", &F::accelerationFactor, 1000.0f);
    live.field<f32>(ValueType::F32, "accelerationFactorRange", "", &F::accelerationFactorRange, 0.0f);
    live.rw<V2f, &F::requiredForce, &F::setRequiredForce>(ValueType::Vec2f, "requiredForce", "", V2f(1.0f, 30.0f));
    live.field<bool>(ValueType::Bool, "dontJumpInCamera", "", &F::dontJumpInCamera, false);
    // Writing the name alone would leave the old node handle in use; the setter replaces both
    // together.
    live.rw<Symbol, &F::spawnInsideNodeName, &F::setSpawnInsideNodeName>(ValueType::ObjectName,
                                                                          "spawnInsideNodeName", "", Symbol());
    live.field<ForceType>(ValueType::ForceType, "forceType", "", &F::forceType, ForceType::combinedForce);
    live.field<V2f>(ValueType::Vec2f, "forceLimits", "", &F::forceLimits, V2f(0.0f, 13.0f));
    live.field<bool>(ValueType::Bool, "onlySpawnOutside", "", &F::onlySpawnOutside, false);
    live.field<V2f>(ValueType::Vec2f, "spawnBoxBuffer", "", &F::spawnBoxBuffer, V2f(0.0f, 10.0f));
    live.field<V2f>(ValueType::Vec2f, "innerBufferRange", "", &F::innerBufferRange, V2f(0.0f, 1.0f));
    live.field<f32>(ValueType::F32, "outerBuffer", "step=1 min=-1000 max=1000", &F::outerBuffer, 50.0f);
    live.field<f32>(ValueType::F32, "sideBuffer", "step=1 min=0 max=1000", &F::sideBuffer, 30.0f);
    live.field<bool>(ValueType::Bool, "mapForceToAlpha", "", &F::mapForceToAlpha, false);
    live.field<bool>(ValueType::Bool, "forceIndependentSpeed", "", &F::forceIndependentSpeed, false);
    live.rw<Symbol, &F::spawnInCamera, &F::setSpawnInCamera>(ValueType::SymbolName, "spawnInCamera", "",
                                                              Symbol("camera1"));
    live.field<bool>(ValueType::Bool, "evacuate", "", &F::evacuate, false);
    live.field<bool>(ValueType::Bool, "debugDraw", "", &F::debugDraw, false);
}

ForceGridWindMovement::~ForceGridWindMovement() = default;

const char* ForceGridWindMovement::nodeName() const { return m_node ? m_node->fullName().c_str() : ""; }

// An empty path or an unknown node gives a null handle, and the area then falls back to the
// camera. The name is kept in either case, so stage 3 can repeat the lookup when the node did not
// exist yet.
void ForceGridWindMovement::setSpawnInsideNodeName(Symbol path) {
    m_spawnInsideNodeName = path;
    Node* node = path.empty() ? nullptr : Node::find(path);
    m_spawnInsideNode = node ? node->handle() : PoolHandle();
}

// Records whether the camera exists at this moment. If it does not, camera() returns null without
// searching until this setter runs again. Stage 0 clears the flag and no later stage restores it,
// so the name must be set after stage 0.
void ForceGridWindMovement::setSpawnInCamera(Symbol name) {
    m_spawnInCamera = name;
    m_cameraBound = RenderManager::instance().camera(name) != nullptr;
}

Camera2D* ForceGridWindMovement::camera() const {
    // Cameras are not pooled: a camera that went with its level is simply
    // no longer found under its name.
    return m_cameraBound ? RenderManager::instance().camera(m_spawnInCamera) : nullptr;
}

Node* ForceGridWindMovement::spawnInsideNode() const {
    return m_spawnInsideNode.isNull() ? nullptr : Node::get(m_spawnInsideNode);
}

ForceGrid* ForceGridWindMovement::forceGrid() const { return m_forceGrid.grid(); }

Box2dBody* ForceGridWindMovement::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

// With jumpTime 3 and jumpTimeRange 5 a life lasts between 3 and 8. A lifetime of 3 with a
// fade-out of 0.2 starts fading at 2.8; a fade-out longer than the life starts at 0, not at a
// negative age.
void ForceGridWindMovement::drawLifetime() {
    m_lifetime = randomRange(jumpTime, jumpTime + jumpTimeRange);
    m_fadeOutStart = std::max(0.0f, m_lifetime - fadeOutDuration);
}

void ForceGridWindMovement::onInitStage(const Component::Def*, u32 stage) {
    // The base's stage steps are not run: a follower on an inactive node
    // keeps its own activation.
    if (stage == 0) {
        Component::onInitStage(nullptr, 0);
        dontJumpInCamera = false;
        // Uses the jump times held right now. readDef does not draw again, so times read later
        // take effect from the next jump.
        drawLifetime();
        m_age = 0.0f;
        m_currentSpeed = 0.0f;
        m_currentAcceleration = 0.0f;
        m_velocity = V2f(0.0f, 0.0f);
        m_appliedAlpha = 0.0f;
        m_forceAlpha = 1.0f;
        m_evacuating = false;
        m_respawnPending = false;
        m_deactivateAfterJump = false;
        m_forceGrid.clear();
        m_body = PoolHandle();
        m_cameraBound = false;
        // Lets wind() report a missing grid once more after a reset.
        m_toldNoGrid = false;
        m_areaRect = m_bufferRect = m_chosenBoxRect = V4f(0.0f, 0.0f, 1.0f, 1.0f);
        m_particleSystems.clear();
        m_spriteRenderers.clear();
        m_baseAlphas.clear();
        m_searchedBoxes.clear();
        return;
    }
    m_initStage = stage;
    if (stage == 3) {
        m_forceGrid.bindLevelGrid();
        Box2dBody* own = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
        m_body = own ? own->handle() : PoolHandle();
        // The second lookup, for a node that was not there when the name was set.
        if (!m_spawnInsideNodeName.empty()) setSpawnInsideNodeName(m_spawnInsideNodeName);
        m_forceAlpha = 1.0f;
        // Emptied before filling, so that running stage 3 again does not list a component twice.
        m_particleSystems.clear();
        m_spriteRenderers.clear();
        m_baseAlphas.clear();
        if (m_node) {
            std::vector<Component*> found;
            m_node->getComponents(found, static_cast<u16>(ParticleSystem::s_componentType.id), false, true, true);
            for (Component* system : found) m_particleSystems.push_back(system->handle());
            found.clear();
            m_node->getComponents(found, static_cast<u16>(SpriteRenderer::s_componentType.id), false, true, true);
            for (Component* sprite : found) {
                m_spriteRenderers.push_back(sprite->handle());
                // Kept index for index with m_spriteRenderers; the two lists must grow together.
                // Fades multiply this stored alpha, not the sprite's current one, so repeated
                // fades do not compound.
                m_baseAlphas.push_back(static_cast<SpriteRenderer*>(sprite)->alpha());
            }
        }
    }
}

void ForceGridWindMovement::release() { Component::release(); }

// The first request to deactivate is just noted, and the unchanged state is returned, so the
// follower can finish its life and fade out. jump() then calls again with the flag set, which
// passes the test and deactivates for real. A second request before the jump also goes through at
// once, and activating cancels a noted one.
u32 ForceGridWindMovement::applyActive(bool active) {
    if (!active && !m_deactivateAfterJump) {
        m_deactivateAfterJump = true;
        return m_state;
    }
    m_deactivateAfterJump = false;
    for (PoolHandle handle : m_particleSystems)
        if (auto* system = Actions::liveComponent<ParticleSystem>(handle)) system->applyActive(active);
    for (PoolHandle handle : m_spriteRenderers)
        if (auto* sprite = Actions::liveComponent<SpriteRenderer>(handle)) sprite->applyActive(active);
    return Component::applyActive(active);
}

// Without a grid the strength is 0. Under the default requiredForce of (1, 30) no spawn point is
// then accepted, so a follower that has ended its life stays pending. The flag limits the message
// to one, although this runs in each update and for each point tried.
V2f ForceGridWindMovement::wind(V2f at) {
    ForceGrid* grid = forceGrid();
    if (!grid) {
        if (!m_toldNoGrid)
            TUL_LOG_ERROR("ForceGridWindMovement on '%s': the level has no node 'forceGrid' with a ForceGrid; it "
                          "feels no wind",
                          nodeName());
        m_toldNoGrid = true;
        return V2f(0.0f, 0.0f);
    }
    return grid->force(at, forceType);
}

void ForceGridWindMovement::update(u32 phase) {
    if (!m_node) return;
    Camera2D* view = camera();
    // With no camera and no node there is no area to respawn in, so ageing and motion stop as
    // well.
    if (!view && !spawnInsideNode()) return;
    // Sampled once, before the step moves the node, and used for the motion, the evacuation test
    // and the alpha alike.
    const V2f w = wind(m_node->position());
    const f32 s = glm::length(w);
    if (phase == UpdatePhase::FixedMotion) {
        fixedStep(view, w, s);
    } else if (phase == UpdatePhase::FrameAnimation) {
        frameStep(s);
    }
}

// Jumps the age to the point of the fade-out whose alpha matches the one now shown, so brightness
// does not leap. With the fade starting at 2.8, lasting 0.2, m_forceAlpha 1 and an applied alpha
// of 0.25, k is 0.75 and the age 2.95, where frameStep again gets 0.25. When m_forceAlpha is 0
// nothing is visible and k = 1 goes straight to the end.
void ForceGridWindMovement::startEvacuation() {
    f32 k = 1.0f;
    if (m_forceAlpha != 0.0f) k = std::clamp(1.0f - m_appliedAlpha / m_forceAlpha, 0.0f, 1.0f);
    m_age = m_fadeOutStart + k * fadeOutDuration;
    m_evacuating = true;
}

void ForceGridWindMovement::fixedStep(Camera2D* view, V2f w, f32 s) {
    // Between the end of a life and the jump the follower neither ages nor moves.
    if (m_respawnPending) return;
    // Tested once per life: after startEvacuation the flag sends later steps to the plain ageing
    // branch, even if the wind recovers or the node is in view, until jump() clears it.
    if (evacuate && !m_evacuating && (s < m_requiredForce.x || s > m_requiredForce.y)) {
        startEvacuation();
    } else if (view && dontJumpInCamera && !m_evacuating && m_node->isVisibleInGrown(view, V2f(0.0f, 0.0f), true)) {
        // While the node is in view its age cannot pass fadeInDuration, so the life does not end
        // on screen. An older follower that comes into view is set back: age 5 with a fade-in of
        // 0.2 becomes 0.2, which is full brightness.
        m_age = std::min(m_age + stepLength, fadeInDuration);
    } else {
        m_age += stepLength;
    }
    // Only flags the end; the search and the jump belong to the frame phase.
    if (m_age > m_lifetime) {
        m_respawnPending = true;
        return;
    }
    if (Box2dBody* own = body()) {
        // For a wind of (0, 20) and a speed of 50 the force is (0, 1000), or (0, 50) when
        // forceIndependentSpeed reduces the wind to its direction. The s > 0 test avoids dividing
        // by zero in still air. On a body the speed setting scales the force and does not cap the
        // velocity.
        const V2f d = forceIndependentSpeed && s > 0.0f ? w / s : w;
        own->applyForceAtCenter(d * m_currentSpeed, true);
    } else {
        // The gain is per step and has no time factor. From rest, a wind of (1, 0) and a factor of
        // 1000 give 1000 at once, which the next lines cut to a speed of 50, so the node moves 50
        // / 180, about 0.28. forceIndependentSpeed also raises slower motion to that speed;
        // otherwise it is just an upper limit.
        m_velocity += w * m_currentAcceleration;
        const f32 v = glm::length(m_velocity);
        if (v > 0.0f && (forceIndependentSpeed || v > m_currentSpeed)) m_velocity = m_velocity / v * m_currentSpeed;
        m_node->setPosition(m_node->position() + m_velocity * stepLength);
        m_node->invalidateTransform();
        m_node->markTransformChanged(true, true);
    }
    if (debugDraw) drawDebug();
}

// Particles take the system's colour alpha times the fade, which replaces whatever alpha each of
// them had. Sprites scale their stored base: 0.5 at a fade of 0.5 shows 0.25. Components that are
// gone are skipped but keep their list entry, so the indices stay matched.
void ForceGridWindMovement::applyAlpha(f32 alpha) {
    for (PoolHandle handle : m_particleSystems) {
        auto* system = Actions::liveComponent<ParticleSystem>(handle);
        if (!system) continue;
        Particle* particles = system->particles();
        // Bounded by the slots as well as by the count, so the loop stays inside the array.
        const i32 count = std::min<i32>(system->particleCount(), static_cast<i32>(system->slotCount()));
        for (i32 i = 0; i < count; ++i) particles[i].color.a = system->color.a * alpha;
    }
    for (std::size_t i = 0; i < m_spriteRenderers.size(); ++i) {
        auto* sprite = Actions::liveComponent<SpriteRenderer>(m_spriteRenderers[i]);
        if (sprite) sprite->setAlpha(m_baseAlphas[i] * alpha);
    }
    // frameStep compares against this to avoid rewriting equal alphas, and startEvacuation works
    // back from it to an age.
    m_appliedAlpha = alpha;
}

void ForceGridWindMovement::frameStep(f32 s) {
    if (!m_particleSystems.empty() || !m_spriteRenderers.empty()) {
        if (mapForceToAlpha) {
            f32 target = 1.0f;
            if (forceLimits.x != forceLimits.y) {
                // Maps the strength within forceLimits to 0.2..1, so weak wind dims without
                // hiding. With limits (0, 13) a strength of 6.5 gives a target of 0.6, and
                // m_forceAlpha goes from 1 to 0.75 + 0.15 = 0.9 in one frame. Equal limits would
                // divide by zero and leave the target at 1.
                const f32 t = (s - forceLimits.x) / (forceLimits.y - forceLimits.x);
                target = 0.2f + 0.8f * std::clamp(t, 0.0f, 1.0f);
            }
            m_forceAlpha = 0.75f * m_forceAlpha + 0.25f * target;
        }
        f32 fade = 1.0f;
        // The fade-out is tested first, so it wins when a short life makes the two fades overlap.
        // With a start of 2.8 and a duration of 0.2, age 2.9 gives 0.5. A duration of 0 switches
        // to invisible at once.
        if (m_age >= m_fadeOutStart) {
            fade = fadeOutDuration > 0.0f ? 1.0f - (m_age - m_fadeOutStart) / fadeOutDuration : 0.0f;
        } else if (fadeInDuration > 0.0f && m_age <= fadeInDuration) {
            fade = m_age / fadeInDuration;
        }
        const f32 alpha = fade * std::clamp(m_forceAlpha, 0.0f, 1.0f);
        if (alpha != m_appliedAlpha) applyAlpha(alpha);
    }
    if (!m_respawnPending) return;
    V2f p(0.0f, 0.0f);
    // Tries a few random points per frame; on failure the flag stays up and the next frame tries
    // again, which spreads a hard search over time.
    const bool ok = findSpawnPosition(p);
    m_respawnPending = !ok;
    for (PoolHandle handle : m_particleSystems) {
        auto* system = Actions::liveComponent<ParticleSystem>(handle);
        if (!system) continue;
        // Emission is reset on each attempt and the system stays disabled until a place is found,
        // so nothing is emitted at the old position meanwhile.
        system->resetEmission();
        system->applyEnabled(ok);
    }
    if (ok) jump(p);
    if (debugDraw) drawDebug();
}

// Starts a new life at p: draws lifetime, speed and acceleration afresh, brings the motion to rest
// and puts the node there.
void ForceGridWindMovement::jump(V2f p) {
    drawLifetime();
    m_age = 0.0f;
    m_currentAcceleration = randomRange(accelerationFactor, accelerationFactor + accelerationFactorRange);
    m_currentSpeed = randomRange(speed, speed + speedRange);
    if (Box2dBody* own = body()) {
        // The body is stopped as well as moved; otherwise it would carry the speed of its previous
        // life into the new place.
        own->setVelocity(V2f(0.0f, 0.0f));
        own->setAngularVelocity(0.0f);
        own->setPosition(p);
        ForceGrid::Cell* cell = nullptr;
        ForceGrid* grid = forceGrid();
        // Turns the body by the static wind whatever forceType says. Outside the grid, or where
        // the static magnitude is 0, there is no direction to divide out and the body keeps its
        // old angle.
        if (grid && grid->findCell(p, &cell) && cell && cell->staticMagnitude > 0.0f) {
            const V2f u = cell->staticForce / cell->staticMagnitude;
            // The turn from straight up, in degrees and back as before.
            const f32 angle = signedAngle(V2f(0.0f, 1.0f), u) * 57.295776f;
            own->setAngle(angle * 0.017453292f);
        }
    } else {
        m_velocity = V2f(0.0f, 0.0f);
    }
    m_node->setPosition(p);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
    m_evacuating = false;
    // Matches the fade at age 0. frameStep writes alphas again as soon as the fade-in yields
    // another value.
    m_appliedAlpha = 0.0f;
    m_forceAlpha = 1.0f;
    // Carries out a deactivation noted earlier. It comes last, so the follower is already reset
    // and in its new place when it is activated again.
    if (m_deactivateAfterJump) applyActive(false);
}

// Writes a candidate to p and tells whether it qualifies. p can be overwritten on failure too, so
// callers must go by the result. The node's bounds take precedence over the camera's frame.
bool ForceGridWindMovement::findSpawnPosition(V2f& p) {
    V4f area(0.0f, 0.0f, 0.0f, 0.0f);
    if (Node* inside = spawnInsideNode()) {
        const Rect2f& bounds = inside->getWorldBounds();
        area = V4f(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY);
    } else if (Camera2D* view = camera()) {
        area = frameOf(*view);
    } else {
        return false;
    }
    m_areaRect = area;
    // b is the gap between the area and the spawn boxes, c the thickness of the boxes.
    const f32 b = spawnBoxBuffer.x;
    const f32 c = spawnBoxBuffer.y;
    m_bufferRect = V4f(area.x - b, area.y - b, area.z + b, area.w + b);
    if (!onlySpawnOutside) {
        m_bufferRect = area;
        // Inside the area the strength alone decides, with both ends of requiredForce included;
        // the wind's direction is not looked at.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const f32 y = randomRange(area.y, area.w);
            const f32 x = randomRange(area.x, area.z);
            p = V2f(x, y);
            const f32 s = glm::length(wind(p));
            if (m_requiredForce.x <= s && s <= m_requiredForce.y) return true;
        }
        // A last point that is not tested, hence the false.
        const f32 y = randomRange(area.y, area.w);
        const f32 x = randomRange(area.x, area.z);
        p = V2f(x, y);
        return false;
    }
    const V2f centre((area.x + area.z) * 0.5f, (area.y + area.w) * 0.5f);
    // Right, top, left and bottom, overlapping at the corners. For an area of (0, 0, 100, 50) with
    // b = 0 and c = 10 the right box is (100, -10, 110, 60) and the top one (-10, 50, 110, 60).
    // They are searched in this order and the first success ends the search, so earlier sides are
    // preferred.
    const V4f boxes[4] = {
        V4f(area.z + b, area.y - b - c, area.z + b + c, area.w + b + c),
        V4f(area.x - b - c, area.w + b, area.z + b + c, area.w + b + c),
        V4f(area.x - b - c, area.y - b - c, area.x - b, area.w + b + c),
        V4f(area.x - b - c, area.y - b - c, area.z + b + c, area.y - b),
    };
    m_searchedBoxes.clear();
    for (const V4f& box : boxes) {
        m_searchedBoxes.push_back(box);
        if (trySpawnBox(box, centre, p)) {
            m_chosenBoxRect = box;
            return true;
        }
    }
    return false;
}

// Accepts a point if the wind there has the required strength and blows towards the area's centre,
// so that a follower spawned outside drifts in. Gives up after three points, which makes at most
// twelve for the four boxes.
bool ForceGridWindMovement::trySpawnBox(const V4f& box, V2f centre, V2f& p) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const f32 y = randomRange(box.y, box.w);
        const f32 x = randomRange(box.x, box.z);
        p = V2f(x, y);
        const V2f w = wind(p);
        const f32 s = glm::length(w);
        if (s < m_requiredForce.x || s > m_requiredForce.y) continue;
        // Reached with no wind when requiredForce starts at 0 or below. Still air has no direction
        // to test, and w / s would divide by zero.
        if (s == 0.0f) return true;
        const V2f away = p - centre;
        const f32 distance = glm::length(away);
        // A point on the centre itself has no way in: every wind leads there.
        if (distance == 0.0f) return true;
        // Both vectors have length 1, so the product is the cosine of the angle between them; -0.8
        // allows about 37 degrees off the direct line to the centre. With the centre at (50, 25)
        // and p at (105, 25), a wind of (-5, 0) gives -1 and passes, while (0, 5) gives 0 and
        // fails.
        if (glm::dot(w / s, away / distance) <= -0.8f) return true;
    }
    return false;
}

void ForceGridWindMovement::drawDebug() {
    V2f scratch(0.0f, 0.0f);
    // Runs a full search just to refresh the rectangles and drops the point. The box drawn can
    // therefore differ from the one the last jump used. The rectangles are already in world
    // coordinates, hence the identity matrix.
    findSpawnPosition(scratch);
    const M23f identity(1.0f);
    drawRect(m_areaRect, identity, color4f(1.0f, 0.0f, 0.0f, 0.6f));
    drawRect(m_bufferRect, identity, color4f(0.0f, 1.0f, 0.0f, 1.0f));
    drawRect(m_chosenBoxRect, identity, color4f(0.0f, 0.0f, 1.0f, 1.0f));
}

void ForceGridWindMovement::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    jumpTime = def->jumpTime;
    jumpTimeRange = def->jumpTimeRange;
    fadeInDuration = def->fadeInDuration;
    fadeOutDuration = def->fadeOutDuration;
    speed = def->speed;
    speedRange = def->speedRange;
    accelerationFactor = def->accelerationFactor;
    accelerationFactorRange = def->accelerationFactorRange;
    m_requiredForce = def->requiredForce;
    dontJumpInCamera = def->dontJumpInCamera;
    // Goes through the setter so the node is looked up along with the name; spawnInCamera below
    // does the same for its camera.
    setSpawnInsideNodeName(def->spawnInsideNodeName);
    forceType = def->forceType;
    forceLimits = def->forceLimits;
    onlySpawnOutside = def->onlySpawnOutside;
    spawnBoxBuffer = def->spawnBoxBuffer;
    innerBufferRange = def->innerBufferRange;
    outerBuffer = def->outerBuffer;
    sideBuffer = def->sideBuffer;
    mapForceToAlpha = def->mapForceToAlpha;
    forceIndependentSpeed = def->forceIndependentSpeed;
    setSpawnInCamera(def->spawnInCamera);
    evacuate = def->evacuate;
    debugDraw = def->debugDraw;
    // Stage 1 merely records the stage here, so the grid, the body and the component lists bound
    // at stage 3 remain in use.
    if (reinit) onInitStage(nullptr, 1);
}

// Saves settings, not progress: age, velocity and pending flags are left out. The node and the
// camera are stored by name, and readDef resolves them again.
void ForceGridWindMovement::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->jumpTime = jumpTime;
    def->jumpTimeRange = jumpTimeRange;
    def->fadeInDuration = fadeInDuration;
    def->fadeOutDuration = fadeOutDuration;
    def->speed = speed;
    def->speedRange = speedRange;
    def->accelerationFactor = accelerationFactor;
    def->accelerationFactorRange = accelerationFactorRange;
    def->requiredForce = m_requiredForce;
    def->dontJumpInCamera = dontJumpInCamera;
    def->spawnInsideNodeName = m_spawnInsideNodeName;
    def->forceType = forceType;
    def->forceLimits = forceLimits;
    def->onlySpawnOutside = onlySpawnOutside;
    def->spawnBoxBuffer = spawnBoxBuffer;
    def->innerBufferRange = innerBufferRange;
    def->outerBuffer = outerBuffer;
    def->sideBuffer = sideBuffer;
    def->mapForceToAlpha = mapForceToAlpha;
    def->forceIndependentSpeed = forceIndependentSpeed;
    def->spawnInCamera = m_spawnInCamera;
    def->evacuate = evacuate;
    def->debugDraw = debugDraw;
}

// A new object on each call, filled with the current settings and not kept here, in contrast to
// the one shared object that defaultDef returns.
Component::Def* ForceGridWindMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ForceGridWindMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
