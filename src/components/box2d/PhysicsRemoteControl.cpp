/*
 * Drives the posture angle of the PhysicsAnimator on the same node, either from a set world angle
 * or from the direction in which the root node's body moves. Init stage 2 binds both partners as
 * pool handles; later uses resolve them through animator() and rootBody() and skip a partner that
 * comes back null. setPostureWorldAngle hands its angle on at once, while update blends a new
 * angle each time it runs and writes it to the animator alone. The stored angle therefore stays
 * the fixed reference of the blend.
 */
#include "components/box2d/PhysicsRemoteControl.h"

#include <cmath>
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/AngleUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PhysicsRemoteControl, UpdatePhase::FixedMotion)

void PhysicsRemoteControl::registerProperties() {
    const PropertyRegistrar<Def> defs{"PhysicsRemoteControl::Def"};
    defs.field<f32>(ValueType::F32, "postureWorldAngle", "", &Def::postureWorldAngle, 0.0f);
    defs.field<bool>(ValueType::Bool, "faceRootVelocity", "", &Def::faceRootVelocity, false);
    defs.field<f32>(ValueType::F32, "rootVelocityMixFactor", "", &Def::rootVelocityMixFactor, 1.0f);

    using C = PhysicsRemoteControl;
    const PropertyRegistrar<C> live{"PhysicsRemoteControl"};
    live.rw<f32, &C::postureWorldAngle, &C::setPostureWorldAngle>(ValueType::F32, "postureWorldAngle", "", 0.0f);
    live.rw<bool, &C::faceRootVelocity, &C::setFaceRootVelocity>(ValueType::Bool, "faceRootVelocity", "", false);
    live.field<f32>(ValueType::F32, "rootVelocityMixFactor", "", &C::rootVelocityMixFactor, 1.0f);
}

void PhysicsRemoteControl::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_animator = PoolHandle();
        m_rootBody = PoolHandle();
    } else if (stage == 2 && m_node) {
        PhysicsAnimator* own = m_node->getComponent<PhysicsAnimator>();
        m_animator = own ? own->handle() : PoolHandle();
        // The definition may have been read before there was a node to search from, so the setter
        // runs again with the value it already holds, just to bind the root's body.
        setFaceRootVelocity(m_faceRootVelocity);
        applyActive(isActive());
    }
}

u32 PhysicsRemoteControl::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // Until stage 2 has bound an animator this reaches nobody, which is why stage 2 calls
    // applyActive once more.
    if (PhysicsAnimator* bound = animator()) bound->keepPosture(active);
    return state;
}

void PhysicsRemoteControl::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    setPostureWorldAngle(def->postureWorldAngle);
    setFaceRootVelocity(def->faceRootVelocity);
    rootVelocityMixFactor = def->rootVelocityMixFactor;
    if (reinit) onInitStage(nullptr, 1);
}

void PhysicsRemoteControl::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->postureWorldAngle = m_postureWorldAngle;
    def->faceRootVelocity = m_faceRootVelocity;
    def->rootVelocityMixFactor = rootVelocityMixFactor;
}

Component::Def* PhysicsRemoteControl::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PhysicsRemoteControl::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

PhysicsAnimator* PhysicsRemoteControl::animator() const { return Actions::liveComponent<PhysicsAnimator>(m_animator); }
Box2dBody* PhysicsRemoteControl::rootBody() const { return Actions::liveComponent<Box2dBody>(m_rootBody); }

void PhysicsRemoteControl::setPostureWorldAngle(f32 angle) {
    m_postureWorldAngle = angle;
    if (PhysicsAnimator* bound = animator()) {
        bound->keepPosture(true);
        bound->postureWorldAngle = angle;
    }
}

void PhysicsRemoteControl::setFaceRootVelocity(bool on) {
    m_faceRootVelocity = on;
    m_rootBody = PoolHandle();
    if (!m_node) return;
    if (Box2dBody* body = m_node->root()->getComponent<Box2dBody>()) m_rootBody = body->handle();
}

void PhysicsRemoteControl::update(u32 /*phase*/) {
    if (!m_faceRootVelocity) return;
    Box2dBody* root = rootBody();
    PhysicsAnimator* bound = animator();
    if (!root || !bound) return;
    const V2f v = root->velocity();
    const f32 s = std::sqrt(v.x * v.x + v.y * v.y);
    // At almost no speed there is no direction to face and the division below would fail, so the
    // last target stays. The negated test also turns away NaN.
    if (!(s > 1.1920929e-7f)) return;
    const f32 a = std::atan2(v.y / s, v.x / s);
    // Wrapping the difference before scaling it takes the shorter way round: posture 3.0 and
    // direction -3.0 differ by -6.0, which wraps to about 0.28, so a factor of 0.25 gives about
    // 3.07 instead of 1.5.
    const f32 d = wrapAngle(a - m_postureWorldAngle);
    const f32 target = wrapAngle(d * rootVelocityMixFactor + m_postureWorldAngle);
    bound->keepPosture(true);
    bound->postureWorldAngle = target;
}

} // namespace TUL
