/*
 * Spawns wind followers from its node's spawners and steers their movement components from then
 * on. The init stages build on each other: stage 0 empties the lists, stage 2 fills the follower
 * list, and stage 3 collects the cameras and hands the settings to those followers. Each frame
 * then tests visibility first and writes the interpolated jump time only while the node counts as
 * in view. Followers are reached through movementOf(), which resolves the handle anew each time,
 * so no pointer to one is kept between calls.
 */
#include "Kestrane/wind/WindFollowerManager.h"

#include <algorithm>
#include "Kestrane/wind/ForceGridWindMovement.h"
#include "components/logic/Spawner.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(WindFollowerManager, UpdatePhase::FrameRender)

namespace {
f32 windFollowerManagerCurrentTime() { return MotionClock::engine().currentTime(); }
} // namespace

void WindFollowerManager::registerProperties() {
    const PropertyRegistrar<Def> defs{"WindFollowerManager::Def"};
    // The defaults stand here, in the live list below, in Def and in the class's own initialisers;
    // a change to one has to be made in all.
    defs.field<bool>(ValueType::Bool, "onlySpawnInside", "", &Def::onlySpawnInside, false);
    defs.field<V2f>(ValueType::Vec2f, "requiredForce", "", &Def::requiredForce, V2f(-1.0f, -1.0f));
    defs.field<bool>(ValueType::Bool, "needsCameras", "", &Def::needsCameras, false);
    defs.field<f32>(ValueType::F32, "insideCameraFactor", "step=0.1 min=0 max=100", &Def::insideCameraFactor, 1.0f);
    defs.field<V2f>(ValueType::Vec2f, "jumpTimeRange", "", &Def::jumpTimeRange, V2f(-1.0f, -1.0f));
    defs.field<f32>(ValueType::F32, "jumpTimeInterpolationDuration", "step=0.1 min=0",
                    &Def::jumpTimeInterpolationDuration, 0.0f);
    using M = WindFollowerManager;
    const PropertyRegistrar<M> live{"WindFollowerManager"};
    live.field<bool>(ValueType::Bool, "onlySpawnInside", "", &M::onlySpawnInside, false);
    live.field<V2f>(ValueType::Vec2f, "requiredForce", "", &M::requiredForce, V2f(-1.0f, -1.0f));
    live.field<bool>(ValueType::Bool, "needsCameras", "", &M::needsCameras, false);
    live.field<f32>(ValueType::F32, "insideCameraFactor", "step=0.1 min=0 max=100", &M::insideCameraFactor, 1.0f);
    live.field<V2f>(ValueType::Vec2f, "jumpTimeRange", "", &M::jumpTimeRange, V2f(-1.0f, -1.0f));
    live.field<f32>(ValueType::F32, "jumpTimeInterpolationDuration", "step=0.1 min=0",
                    &M::jumpTimeInterpolationDuration, 0.0f);
}

WindFollowerManager::~WindFollowerManager() = default;

// Null for a null handle, for a node that can't be found and for a node without the component, so
// callers need just one test.
ForceGridWindMovement* WindFollowerManager::movementOf(PoolHandle follower) {
    Node* node = follower.isNull() ? nullptr : Node::get(follower);
    if (!node) return nullptr;
    return static_cast<ForceGridWindMovement*>(
        ComponentManager::findComponent(ForceGridWindMovement::s_componentType.id, node->components()));
}

void WindFollowerManager::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_cameras.clear();
        m_followers.clear();
        m_activationTime = 0.0f;
        m_insideCamera = true;
    } else if (stage == 2) {
        if (!m_node) return;
        // A copy: a spawned node's components may join the node's list.
        const std::vector<Component*> own = m_node->components();
        for (Component* component : own) {
            // Compares the type object itself, so a component of a type derived from Spawner isn't
            // taken.
            if (!component || component->getType() != &Spawner::s_componentType) continue;
            static_cast<Spawner*>(component)->spawnAtNode(0, &m_followers);
        }
    } else if (stage == 3) {
        m_cameras.clear();
        // The UI camera is left out, so being in its view alone doesn't make the node count as
        // visible.
        for (Camera2D* camera : RenderManager::instance().cameraList())
            if (camera && camera->name != Symbol("cameraUI")) m_cameras.push_back(camera);
        for (PoolHandle follower : m_followers) {
            ForceGridWindMovement* movement = movementOf(follower);
            if (!movement) continue;
            if (onlySpawnInside && m_node) movement->setSpawnInsideNodeName(m_node->fullName());
            // An x of -1 or below means unset and leaves the followers their own accepted force; y
            // isn't looked at for this.
            if (requiredForce.x > -1.0f) movement->setRequiredForce(requiredForce);
            // The component is at hand: its live properties are these fields.
            if (jumpTimeRange.x > -1.0f) {
                // A start value only: update() writes jumpTime again while the interpolation runs.
                movement->jumpTime = jumpTimeRange.x;
                movement->jumpTimeRange = 0.0f;
            }
        }
    }
}

void WindFollowerManager::release() {
    // The followers live on; they are nodes of their own.
    m_followers.clear();
    m_cameras.clear();
    Component::release();
}

u32 WindFollowerManager::applyActive(bool active) {
    // Activating an already active component restarts the interpolation too, as there is no test
    // for a change.
    if (active) m_activationTime = windFollowerManagerCurrentTime();
    return Component::applyActive(active);
}

void WindFollowerManager::setFollowersActive(bool active) {
    for (PoolHandle follower : m_followers)
        if (ForceGridWindMovement* movement = movementOf(follower)) movement->applyActive(active);
}

void WindFollowerManager::update(u32 phase) {
    if (phase != UpdatePhase::FrameRender || !m_node) return;
    if (needsCameras) {
        bool visible = false;
        // The list was taken at stage 3; a camera dropped since is skipped.
        std::vector<Camera2D*>& live = RenderManager::instance().cameraList();
        for (Camera2D* camera : m_cameras) {
            if (!camera || std::find(live.begin(), live.end(), camera) == live.end()) continue;
            if (m_node->isVisibleInScaled(camera, true, insideCameraFactor)) {
                visible = true;
                break;
            }
        }
        // Only a change is passed on. m_insideCamera starts out true, so a node out of view on the
        // first frame switches its followers off then.
        if (visible != m_insideCamera) setFollowersActive(visible);
        m_insideCamera = visible;
    }
    if (!m_insideCamera || jumpTimeRange.x < 0.0f) return;
    const f32 now = windFollowerManagerCurrentTime();
    const f32 end = m_activationTime + jumpTimeInterpolationDuration;
    // After the end nothing more is written and the followers keep what they had. Time spent out
    // of view counts towards the span as well.
    if (end < now) return;
    f32 t = 1.0f;
    // With a range of (2, 6) and a duration of 10, at 2.5 after activation t is 0.25 and the value
    // 3. A zero duration skips the division and leaves t at 1, which gives 6.
    if (end != m_activationTime) t = std::clamp((now - m_activationTime) / (end - m_activationTime), 0.0f, 1.0f);
    const f32 value = jumpTimeRange.x + (jumpTimeRange.y - jumpTimeRange.x) * t;
    for (PoolHandle follower : m_followers)
        if (ForceGridWindMovement* movement = movementOf(follower)) movement->jumpTime = value;
}

void WindFollowerManager::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    onlySpawnInside = def->onlySpawnInside;
    requiredForce = def->requiredForce;
    needsCameras = def->needsCameras;
    insideCameraFactor = def->insideCameraFactor;
    jumpTimeRange = def->jumpTimeRange;
    jumpTimeInterpolationDuration = def->jumpTimeInterpolationDuration;
    // Stage 1 has no branch of its own in onInitStage() above, so a reinit doesn't spawn again.
    // The fields that update() reads take effect from the next frame; spawn area and required
    // force are handed over in stage 3 only.
    if (reinit) onInitStage(nullptr, 1);
}

void WindFollowerManager::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->onlySpawnInside = onlySpawnInside;
    def->requiredForce = requiredForce;
    def->needsCameras = needsCameras;
    def->insideCameraFactor = insideCameraFactor;
    def->jumpTimeRange = jumpTimeRange;
    def->jumpTimeInterpolationDuration = jumpTimeInterpolationDuration;
}

Component::Def* WindFollowerManager::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WindFollowerManager::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
