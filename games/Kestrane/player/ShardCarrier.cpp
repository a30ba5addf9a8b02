/*
 * Puts a bird into a carrying state when its grabber reports a shard, and takes it out again on
 * release. Nothing runs per step: stage 3 subscribes to two events of the node and the two
 * handlers do the work. Each handler first checks that the event concerns a shard, then switches
 * the side effects and finally changes or restores the flight values through helpers that are
 * given the node.
 */
#include "Kestrane/player/ShardCarrier.h"

#include "Kestrane/bird/BirdAnimator.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/levels/CirrelanLevel.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ShardCarrier, UpdatePhase::None)

void ShardCarrier::registerProperties() {
    const PropertyRegistrar<Def> defs{"ShardCarrier::Def"};
    defs.field<f32>(ValueType::F32, "dropFactor", "step=0.1 min=0 max=10", &Def::dropFactor, 1.1f);
    defs.field<f32>(ValueType::F32, "impulseFactor", "step=0.1 min=0 max=50", &Def::impulseFactor, 1.5f);
    defs.field<f32>(ValueType::F32, "maxGlideVelocityFactor", "step=0.1 min=0 max=10", &Def::maxGlideVelocityFactor,
                    1.2f);
    defs.field<f32>(ValueType::F32, "maxVelocityFactor", "step=0.1 min=0 max=10", &Def::maxVelocityFactor, 1.2f);
    defs.field<bool>(ValueType::Bool, "invincible", "", &Def::invincible, false);

    using Self = ShardCarrier;
    const PropertyRegistrar<Self> own{"ShardCarrier"};
    own.field<f32>(ValueType::F32, "dropFactor", "step=0.1 min=0 max=10", &Self::dropFactor, 1.1f);
    own.field<f32>(ValueType::F32, "impulseFactor", "step=0.1 min=0 max=50", &Self::impulseFactor, 1.5f);
    own.field<f32>(ValueType::F32, "maxGlideVelocityFactor", "step=0.1 min=0 max=10", &Self::maxGlideVelocityFactor,
                   1.2f);
    own.field<f32>(ValueType::F32, "maxVelocityFactor", "step=0.1 min=0 max=10", &Self::maxVelocityFactor, 1.2f);
    own.field<bool>(ValueType::Bool, "invincible", "", &Self::invincible, false);
}

void ShardCarrier::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    EventManager& events = EventManager::instance();
    Event* grabbed = events.getNodeEvent(m_node, "targetGrabbed");
    // Stage 3 may run more than once on the same component. Without the isConnected test a second
    // run would connect again, and one grab would then call the handler twice. An event that can't
    // be had is skipped, and the other is still tried.
    if (grabbed && !grabbed->isConnected(this)) {
        // The lambda captures nothing, so it can serve as a plain callback; the component comes
        // back through the first argument, which is why it is cast.
        grabbed->connect(this, [](void* self, void* payload) { static_cast<ShardCarrier*>(self)->onTargetGrabbed(payload); });
        events.addListener(this, grabbed);
    }
    Event* released = events.getNodeEvent(m_node, "targetReleased");
    if (released && !released->isConnected(this)) {
        released->connect(this,
                          [](void* self, void* payload) { static_cast<ShardCarrier*>(self)->onTargetReleased(payload); });
        events.addListener(this, released);
    }
}

void ShardCarrier::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Copying the factors does not touch a flight in progress: they are handed to the movements
    // only in onTargetGrabbed, so new values count from the next grab.
    dropFactor = own->dropFactor;
    impulseFactor = own->impulseFactor;
    maxGlideVelocityFactor = own->maxGlideVelocityFactor;
    maxVelocityFactor = own->maxVelocityFactor;
    invincible = own->invincible;
    if (reinit) onInitStage(nullptr, 1);
}

void ShardCarrier::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->dropFactor = dropFactor;
    own->impulseFactor = impulseFactor;
    own->maxGlideVelocityFactor = maxGlideVelocityFactor;
    own->maxVelocityFactor = maxVelocityFactor;
    own->invincible = invincible;
}

Component::Def* ShardCarrier::createDef() const {
    // The caller receives a fresh heap object filled with the current settings and has to dispose
    // of it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShardCarrier::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ShardCarrier::switchEffects(bool on) {
    // The node is used without a test here, so callers must have checked it first, as both
    // handlers do.
    if (auto* animator = m_node->getComponent<BirdAnimator>()) animator->setDynamicEffectActive("huntedEffect", on, true, true);
    // Without the setting the health is left alone in both directions, so a release does not
    // cancel an invincibility that came from elsewhere.
    if (!invincible) return;
    if (auto* health = m_node->getComponent<Health>()) health->setInvincible(on);
}

void ShardCarrier::onTargetGrabbed(void* payload) {
    const auto* grabber = static_cast<const Grabber*>(payload);
    // Grabbing anything but a shard ends here, with effects and flight unchanged. The cast above
    // relies on the sender passing a Grabber.
    if (!isActive() || !m_node || !grabber || !grabber->isHoldingShard()) return;
    switchEffects(true);
    // All four factors are plain floats, so a swapped pair would compile unnoticed; the order here
    // differs from that of the fields. With the default impulse factor of 1.5, a saved impulse of
    // 10 becomes 15, and a repeated grab gives 15 again, not 22.5.
    applyShardCarrierFactors(m_node, maxVelocityFactor, maxGlideVelocityFactor, impulseFactor, dropFactor);
}

void ShardCarrier::onTargetReleased(void* payload) {
    const auto* grabber = static_cast<const Grabber*>(payload);
    // The grabber has left its holding state by now; its target is still set.
    if (!isActive() || !m_node || !grabber || !grabber->targetIsShard()) return;
    switchEffects(false);
    // The reset is passed no factors to divide out again, only the node.
    resetShardCarrierFactors(m_node);
}

} // namespace TulvarGames
