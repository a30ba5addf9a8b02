/*
 * Turns birds to stone and back, and plays the petrifier that does it to them, chosen by
 * isPetrifier. A petrifier touching a free bird sends it "petrifyKill"; a death event on the
 * bird's own node then leads to freeze, which makes the body static, pauses the animation and
 * grows crystals. Another bird's touch, a shard or a character swap leads to unfreeze, which
 * undoes this. m_petrified and m_lockTime gate both directions. A petrifier uses m_petrified for
 * its own stun and burn instead, and during a burn its capacitor's uncharge speed is pulsed.
 */
#include "Kestrane/gameplay/Petrify.h"

#include <cmath>
#include <cstring>
#include "Kestrane/bird/BirdAnimator.h"
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/CameraTriggered.h"
#include "components/logic/Capacitor.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "utils/Random.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/NodeActions.h"
#include "core/actions/PropertyActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"

namespace TulvarGames {

using namespace TUL;

// The update runs after the physics step, which is where a thaw caused by a shard is carried out.
TUL_REGISTER_COMPONENT(Petrify, UpdatePhase::FixedPostPhysics)

namespace {

// m_lockTime holds times of this clock, so every comparison with it has to use the same one.
f32 petrifyNow() { return MotionClock::engine().currentTime(); }

// Accepts null, so results of a child search can be passed in directly. The new scale is followed
// by both the invalidation and the change mark, so that the transform does not stay at the old
// one.
void setNodeScale(Node* node, V2f scale) {
    if (!node) return;
    node->setScale(scale);
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

} // namespace

void Petrify::registerProperties() {
    const PropertyRegistrar<Def> defs{"Petrify::Def"};
    defs.field<bool>(ValueType::Bool, "isPetrifier", "", &Def::isPetrifier, false);
    defs.field<V2f>(ValueType::Vec2f, "stateFreezeDurations", "", &Def::stateFreezeDurations, V2f(0.5f, 1.0f));
    defs.field<f32>(ValueType::F32, "stunDuration", "", &Def::stunDuration, 5.0f);
    defs.field<f32>(ValueType::F32, "petrifyMashDuration", "step=0.1 min=0 max=10", &Def::petrifyMashDuration, 1.5f);
    defs.field<f32>(ValueType::F32, "petrifyMashFactor", "step=0.25 min=0 max=20", &Def::petrifyMashFactor, 2.0f);

    const PropertyRegistrar<Petrify> own{"Petrify"};
    own.field<bool>(ValueType::Bool, "isPetrifier", "", &Petrify::isPetrifier, false);
    own.field<V2f>(ValueType::Vec2f, "stateFreezeDurations", "", &Petrify::stateFreezeDurations, V2f(0.5f, 1.0f));
    own.field<f32>(ValueType::F32, "stunDuration", "", &Petrify::stunDuration, 5.0f);
    own.field<f32>(ValueType::F32, "petrifyMashDuration", "step=0.1 min=0 max=10", &Petrify::petrifyMashDuration,
                   1.5f);
    own.field<f32>(ValueType::F32, "petrifyMashFactor", "step=0.25 min=0 max=20", &Petrify::petrifyMashFactor, 2.0f);
    own.ro<bool, &Petrify::petrified>(ValueType::Bool, "petrified");
    own.ro<bool, &Petrify::isPetrifyable>(ValueType::Bool, "isPetrifyable");
    own.ro<bool, &Petrify::canHasFlail>(ValueType::Bool, "canHasFlail");
    // These two let data and other components call freeze and revive by name, like a property.
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Petrify, &Petrify::freezeCallback>("Petrify", "freeze", ""));
    pm.registerProperty(new CallbackProperty<Petrify, &Petrify::revive>("Petrify", "revive", ""));
}

// Stage 0 clears what a pooled component may still hold from its last life, stage 2 looks up the
// body, and stage 4 connects the events.
void Petrify::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_petrified = false;
        m_lockTime = 0.0f;
        m_shardRelease = false;
        m_crystalGrowthDuration = crystalGrowth;
        m_body = PoolHandle();
        m_unchargeAction = PoolHandle();
        m_unchargeBase = 0.0f;
        return;
    }
    if (!m_node) return;
    if (stage == 2) {
        // Kept as a handle, not a pointer, because the body can go before this component does;
        // body() resolves it at each use.
        const Box2dBody* b = m_node->getComponent<Box2dBody>();
        m_body = b ? b->handle() : PoolHandle();
        return;
    }
    if (stage != 4) return;
    subscribe();
    if (isPetrifier) {
        // A petrifier's thaw is no bird's relief: its sound stays silent.
        const Symbol none;
        m_node->setNamedComponentProperty("SoundEvent", "depetrify", "playEvent", &none);
    }
}

// isPetrifier is read here to choose the events, so it has to be set before stage 4. The trigger,
// death and shard events are joined by both kinds, and their handlers sort out the role
// themselves.
void Petrify::subscribe() {
    EventManager& events = EventManager::instance();
    auto join = [&](Event* event, EventHandler handler) {
        // A second run of stage 4 must not connect a handler twice.
        if (!event || event->isConnected(this)) return;
        event->connect(this, handler);
        events.addListener(this, event);
    };
    join(events.getNodeEvent(m_node, "petrifyTrigger_onEnter"), [](void* self, void* payload) {
        static_cast<Petrify*>(self)->onPetrifyTriggerEnter(static_cast<Node*>(payload));
    });
    for (const char* name : {"onOffscreenDeath", "onPetrifyDeath"})
        join(events.getNodeEvent(m_node, name), [](void* self, void*) { static_cast<Petrify*>(self)->freeze(); });
    join(events.getNodeEvent(m_node, "shardCollision"),
         [](void* self, void*) { static_cast<Petrify*>(self)->onShardCollision(); });
    if (isPetrifier) {
        join(events.getNodeEvent(m_node, "enterStunned"),
             [](void* self, void*) { static_cast<Petrify*>(self)->onPetrifierStunned(); });
        join(events.getNodeEvent(m_node, "exitStunned"),
             [](void* self, void* payload) { static_cast<Petrify*>(self)->onPetrifierStunEnded(payload); });
        join(events.getNodeEvent(m_node, "enterBurn"),
             [](void* self, void*) { static_cast<Petrify*>(self)->onPetrifierBurning(); });
        join(events.getNodeEvent(m_node, "exitBurn"),
             [](void* self, void*) { static_cast<Petrify*>(self)->unfreeze(nullptr); });
    } else {
        // A global event, not one of this node: every bird that is no petrifier hears each swap
        // and compares the character id itself.
        join(events.getEvent(FixedSymbol("drcSwapStarted")),
             [](void* self, void* payload) { static_cast<Petrify*>(self)->onSwapStarted(payload); });
    }
}

// The pulse works on the node's Capacitor from the ActionManager and would run on after this
// component has gone.
void Petrify::release() {
    Component::release();
    ActionManager::instance().removeAction(m_unchargeAction);
    m_unchargeAction = PoolHandle();
}

// Null for a body that was never found, has left its pool or is in state 0, so callers test the
// result each time.
Box2dBody* Petrify::body() const {
    if (m_body.isNull() || !Box2dBody::pool()) return nullptr;
    Box2dBody* b = Box2dBody::pool()->get(m_body);
    return b && b->state() != 0 ? b : nullptr;
}

void Petrify::stopBody() {
    if (Box2dBody* b = body()) b->setVelocity(V2f(0.0f, 0.0f));
}

// The lock end itself already counts: a bird thawed at 12.0 with a second duration of 1.0 can be
// petrified again from 13.0 on.
bool Petrify::isPetrifyable() const { return !m_petrified && !isPetrifier && petrifyNow() >= m_lockTime; }

// canFly starts as false, so a node without a BirdStateMachine cannot flail.
bool Petrify::canHasFlail() const {
    if (m_petrified || isPetrifier || !m_node) return false;
    bool canFly = false;
    m_node->getComponentProperty("BirdStateMachine", "canFly", &canFly);
    return canFly;
}

// The scale is absolute, not a factor on the current one; that is why unfreeze gets back to normal
// with 1.0.
void Petrify::scaleRadiusPath(f32 scale) {
    if (m_node) setNodeScale(m_node->findChild(Symbol("petrifyRadiusPath"), false), V2f(scale, scale));
}

// Both callers run this right after scaleRadiusPath. Keep that order, so that fixtures are not
// rebuilt while the path still has its old scale.
void Petrify::rebuildFixtures() {
    if (!m_node) return;
    if (Component* fixture = m_node->findComponent(static_cast<u16>(Box2dFixture::s_componentType.id), true, Symbol(),
                                                   true, false))
        static_cast<Box2dFixture*>(fixture)->createFixtures(true);
}

// Does nothing when inactive, already frozen or a petrifier, so several death events in a row
// freeze a bird once. "freeze" is sent last: its listeners already see petrified() true and the
// body static.
void Petrify::freeze(void*) {
    if (!isActive() || m_petrified || isPetrifier || !m_node) return;
    scaleRadiusPath(frozenRadiusScale);
    rebuildFixtures();
    if (Box2dBody* b = body()) b->setBodyTypeRecursive(b2_staticBody);
    if (auto* animation = m_node->getComponent<AnimationController>()) animation->setPaused(true);
    m_petrified = true;
    // The shortest time in stone: with the default 0.5, a bird frozen at 10.0 ignores every
    // unfreeze before 10.5.
    m_lockTime = petrifyNow() + stateFreezeDurations.x;
    if (auto* animator = m_node->getComponent<BirdAnimator>())
        animator->setDynamicEffectActive("freezeEffect", true, true, true);
    growCrystals();
    EventManager::instance().send(m_node, "freeze", this);
}

// Looks below the effect that freeze has just switched on, so it has to be called after that.
// Existing parts start at scale zero and grow to one common random size.
void Petrify::growCrystals() {
    Node* crystal = m_node->findDescendant("dynamicEffects.freezeEffect.freezeCrystal");
    m_crystalGrowthDuration = crystalGrowth;
    if (!crystal) return;
    Node* parts[4] = {nullptr, nullptr, nullptr, nullptr};
    const char* names[4] = {"crystalPart01", "crystalPart02", "crystalPart03", "crystalPart04"};
    for (int i = 0; i < 4; ++i) {
        parts[i] = crystal->findChild(Symbol(names[i]), false);
        setNodeScale(parts[i], V2f(0.0f, 0.0f));
    }
    // Drawn in this order whatever parts exist, so the random sequence
    // stays the same for every level.
    const f32 size = randomRange(0.85f, 1.0f);
    const f32 delays[3] = {randomRange(0.1f, 0.3f), randomRange(0.1f, 0.5f), randomRange(0.1f, 0.6f)};
    auto* all = new Actions::Parallel(nullptr);
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        if (!parts[i]) continue;
        any = true;
        auto* grow = new Actions::ScaleNodeTo(parts[i], V2f(size, size), m_crystalGrowthDuration);
        // The first part grows at once, the others after their own delay: part 2 waits delays[1],
        // between 0.1 and 0.5.
        if (i == 0)
            all->add(grow);
        else
            all->add(new Actions::Sequence(new Actions::Delay(delays[i - 1]), grow, nullptr));
    }
    // An action that is not handed to the ActionManager still belongs to this method and has to be
    // deleted here.
    if (!any) {
        delete all;
        return;
    }
    ActionManager::instance().runAction(all);
}

// A call before m_lockTime is dropped, not kept for later. The sender travels on as the payload of
// "unfreeze" and may be null. For a petrifier only the ice effect is switched on here, since
// freeze never touched its body, animation or radius path.
void Petrify::unfreeze(void* sender) {
    if (!m_petrified || petrifyNow() < m_lockTime || !m_node) return;
    m_petrified = false;
    // The second duration now protects the bird from being petrified again at once, as
    // isPetrifyable tests the same m_lockTime.
    m_lockTime = petrifyNow() + stateFreezeDurations.y;
    auto* animator = m_node->getComponent<BirdAnimator>();
    if (!isPetrifier) {
        if (auto* animation = m_node->getComponent<AnimationController>()) animation->setPaused(false);
        scaleRadiusPath(1.0f);
        rebuildFixtures();
        if (Box2dBody* b = body()) b->setBodyTypeRecursive(b2_dynamicBody);
        EventManager::instance().send(m_node, "unfreeze", sender);
        if (animator) animator->setDynamicEffectActive("freezeEffect", false, true, true);
    } else if (animator) {
        animator->setDynamicEffectActive("iceEffect", true, true, true);
    }
    // From here both kinds go the same way. "revive" goes out last, so its listeners find the node
    // counted as inside the camera and in the game.
    if (auto* watcher = m_node->getComponent<CameraTriggered>()) watcher->setInsideCamera(true);
    bool inGame = true;
    m_node->setComponentProperty("BirdStateMachine", "isInGame", &inGame);
    EventManager::instance().send(m_node, "revive", m_node);
}

// The other bird is reached through the entering node's fixture; something without a fixture or a
// Petrify is ignored, and so is this component itself.
void Petrify::onPetrifyTriggerEnter(Node* entering) {
    if (!isActive() || !entering || !m_node) return;
    auto* fixture = entering->getComponent<Box2dFixture>();
    Node* otherNode = fixture ? fixture->getNode() : nullptr;
    Petrify* other = otherNode ? otherNode->getComponent<Petrify>() : nullptr;
    if (!other || other == this) return;
    // A petrifier that is stunned or burning has m_petrified set and harms nobody; other
    // petrifiers and birds still under their lock are spared as well.
    if (isPetrifier) {
        if (m_petrified || other->isPetrifier || !other->isPetrifyable()) return;
        Symbol state;
        otherNode->getComponentProperty("BirdStateMachine", "currentState", &state);
        // Burning and stunned birds are left alone. An empty state, as on a node without a
        // BirdStateMachine, gives no such protection.
        if (!state.empty() && (std::strcmp(state.c_str(), "burn") == 0 || std::strcmp(state.c_str(), "stunned") == 0))
            return;
        // The other bird is not frozen here: its own freeze runs when a death event such as
        // "onPetrifyDeath" reaches its node.
        EventManager::instance().send(otherNode, "petrifyKill", this);
        stopBody();
        return;
    }
    if (!other->isPetrifier && other->m_petrified) {
        other->unfreeze(m_node);
        stopBody();
    }
}

// Only notes the hit. A thaw changes the body type and rebuilds fixtures, which Box2D does not
// allow while its world is stepping, so update does it after the physics.
void Petrify::onShardCollision() {
    if (!isPetrifier && m_petrified) m_shardRelease = true;
}

void Petrify::update(u32) {
    if (!m_shardRelease) return;
    // Cleared before the attempt, so a shard that hits within the lock time is used up and a later
    // thaw needs a new hit.
    m_shardRelease = false;
    unfreeze(nullptr);
}

// For a petrifier the flag means out of action. No lock time is set, so the end of the stun or
// burn is not held up by it.
void Petrify::onPetrifierStunned() {
    m_petrified = true;
    if (auto* capacitor = m_node ? m_node->getComponent<Capacitor>() : nullptr) capacitor->applyActive(false);
}

void Petrify::onPetrifierStunEnded(void* enteredState) {
    const auto* state = static_cast<const State*>(enteredState);
    // When the stun passes into "burn" the flag has to stay set: the later "exitBurn" calls
    // unfreeze, which does nothing without it. Any other next state just clears the flag, with no
    // "revive".
    if (state && std::strcmp(state->name.c_str(), "burn") == 0) return;
    m_petrified = false;
}

// Raises the capacitor's uncharge speed and brings it back, each over half of petrifyMashDuration.
// With a speed of 4 and the defaults 1.5 and 2.0 it climbs to 8 in 0.75 and returns to 4 in
// another 0.75.
void Petrify::onPetrifierBurning() {
    if (!m_node) return;
    auto* capacitor = m_node->getComponent<Capacitor>();
    if (!capacitor) return;
    capacitor->applyActive(true);
    ActionManager& actions = ActionManager::instance();
    f32 u = 0.0f;
    if (!m_unchargeAction.isNull() && actions.getAction(m_unchargeAction)) {
        // A burn while the pulse runs starts it again from the speed it
        // began with; read now, the raised speed would stay for good.
        actions.removeAction(m_unchargeAction);
        u = m_unchargeBase;
        capacitor->unchargeSpeed = u;
    } else {
        m_node->getComponentProperty("Capacitor", "unchargeSpeed", &u);
    }
    // Remembered so that a burn during this pulse can start from the same speed.
    m_unchargeBase = u;
    const f32 half = 0.5f * petrifyMashDuration;
    const f32 peak = u * petrifyMashFactor;
    m_unchargeAction = actions.runAction(
        new Actions::Sequence(new Actions::PropertyLerp<float>(m_node, "Capacitor", "unchargeSpeed", half, u, peak),
                              new Actions::PropertyLerp<float>(m_node, "Capacitor", "unchargeSpeed", half, peak, u),
                              nullptr));
}

// The payload begins with the swapped character's id as a u32; it is copied out bytewise, so the
// pointer needs no particular alignment. A node without a characterID ignores the swap.
void Petrify::onSwapStarted(void* payload) {
    if (!payload || !m_node) return;
    u32 swapped = 0;
    std::memcpy(&swapped, payload, sizeof swapped);
    u32 id = 0;
    if (!m_node->getComponentProperty("PlayableCharacter", "characterID", &id)) return;
    if (swapped != id) return;
    unfreeze(nullptr);
    // Once inactive, freeze and onPetrifyTriggerEnter return at once, so the swapped character is
    // neither frozen nor thaws others until it is switched on again.
    applyActive(false);
}

void Petrify::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    isPetrifier = own->isPetrifier;
    // A lock time that is no number never passes nor comes: a frozen bird
    // could be freed at once and never frozen again.
    const V2f durations = own->stateFreezeDurations;
    // The pair is taken whole or not at all: if the first is no number and the second is 2.0, both
    // fall back to 0.5 and 1.0, and the report shows the rejected values.
    if (std::isfinite(durations.x) && std::isfinite(durations.y)) {
        stateFreezeDurations = durations;
    } else {
        stateFreezeDurations = Def().stateFreezeDurations;
        DataChecks::report(this, "stateFreezeDurations",
                           DataChecks::text(durations.x) + " " + DataChecks::text(durations.y),
                           "is not a finite number",
                           "it takes " + DataChecks::text(stateFreezeDurations.x) + " " +
                               DataChecks::text(stateFreezeDurations.y));
    }
    stunDuration = own->stunDuration;
    // The pulse within the ranges its rows offer: a time or a factor that is
    // no number leaves the capacitor's uncharge speed no number when it
    // ends, a factor below 0 turns the uncharging into charging, and one far
    // past the range overflows the speed on a strong capacitor.
    petrifyMashDuration = DataChecks::within(this, "petrifyMashDuration", own->petrifyMashDuration, 0.0f,
                                             maxMashDuration, Def().petrifyMashDuration);
    petrifyMashFactor = DataChecks::within(this, "petrifyMashFactor", own->petrifyMashFactor, 0.0f, maxMashFactor,
                                           Def().petrifyMashFactor);
    if (reinit) onInitStage(nullptr, 1);
}

// Writes the values as readDef has corrected them, so a Def read and written again carries the
// replacements, not the rejected numbers.
void Petrify::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->isPetrifier = isPetrifier;
    own->stateFreezeDurations = stateFreezeDurations;
    own->stunDuration = stunDuration;
    own->petrifyMashDuration = petrifyMashDuration;
    own->petrifyMashFactor = petrifyMashFactor;
}

// The new Def is not kept here; it belongs to the caller.
Component::Def* Petrify::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Petrify::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
