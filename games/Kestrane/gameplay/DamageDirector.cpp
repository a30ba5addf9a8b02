/*
 * Reacts to damage that a node has taken: it stops the body, tells other components through node
 * events, schedules the recovery and starts the hit or death sequence. Control enters through the
 * "damaged" event, whose payload is a Damage record, and onDamaged branches first on its type and
 * then on whether the victim is still alive. Playable characters get action sequences, while other
 * victims get plain "endDamageSequence" or "die" events. Handles to Health, body and emitter are
 * collected in stage 2 and resolved at each use. Running sequences and pending recoveries are
 * listed, because release has to end or replace them before the director goes.
 */
#include "Kestrane/gameplay/DamageDirector.h"

#include <cmath>
#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/CameraActions.h"
#include "core/actions/Composites.h"
#include "core/actions/InstantActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/SoundManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

// There is no per-frame phase: all the work is done in event handlers, actions and delayed sends.
TUL_REGISTER_COMPONENT(DamageDirector, UpdatePhase::None)

namespace {

Component* damageDirectorComponentOfExactType(const Node* node, const char* typeName) {
    // The type is found by its name at run time, so its header isn't needed here. A null node or a
    // name without a registered type gives null.
    const u32 typeId = ComponentManager::typeIdOrNone(Symbol::find(typeName));
    if (!node || typeId == ComponentType::noId) return nullptr;
    return node->findComponent(static_cast<u16>(typeId), false, Symbol(), false, false);
}

// 180 divided by pi, for the emitter angle in burstCrashFeathers.
constexpr f32 damageDirectorDegreesPerRadian = 57.29577951308232f;

} // namespace

// Defined in DeathSequence.cpp.
Actions::ActionBase* buildDeathSequence(DamageDirector& director);

void DamageDirector::registerProperties() {
    const char* const hint = "step=0.1 min=0 max=10";
    const PropertyRegistrar<Def> defs{"DamageDirector::Def"};
    defs.field<f32>(ValueType::F32, "flashDuration", hint, &Def::flashDuration, 0.1f);
    defs.field<V2f>(ValueType::Vec2f, "timeScaleFadeDuration", hint, &Def::timeScaleFadeDuration, V2f(0.05f, 0.4f));
    defs.field<f32>(ValueType::F32, "dyingTimeScale", "step=0.1 min=0 max=0.3", &Def::dyingTimeScale, 0.3f);
    defs.field<f32>(ValueType::F32, "totalHitDuration", hint, &Def::totalHitDuration, 0.18f);
    defs.field<f32>(ValueType::F32, "totalDyingDuration", hint, &Def::totalDyingDuration, 5.0f);
    defs.field<f32>(ValueType::F32, "damageFramedrops", "step=1 min=0 max=10", &Def::damageFramedrops, 8.0f);
    defs.field<f32>(ValueType::F32, "healFramedrops", "step=1 min=0 max=10", &Def::healFramedrops, 8.0f);

    const PropertyRegistrar<DamageDirector> own{"DamageDirector"};
    own.field<f32>(ValueType::F32, "flashDuration", hint, &DamageDirector::flashDuration, 0.1f);
    own.field<V2f>(ValueType::Vec2f, "timeScaleFadeDuration", hint, &DamageDirector::timeScaleFadeDuration,
                   V2f(0.05f, 0.4f));
    own.field<f32>(ValueType::F32, "dyingTimeScale", "step=0.1 min=0 max=0.3", &DamageDirector::dyingTimeScale, 0.3f);
    own.field<f32>(ValueType::F32, "totalHitDuration", hint, &DamageDirector::totalHitDuration, 0.18f);
    own.field<f32>(ValueType::F32, "totalDyingDuration", hint, &DamageDirector::totalDyingDuration, 5.0f);
    own.field<f32>(ValueType::F32, "damageFramedrops", "step=1 min=0 max=10", &DamageDirector::damageFramedrops,
                   8.0f);
    own.field<f32>(ValueType::F32, "healFramedrops", "step=1 min=0 max=10", &DamageDirector::healFramedrops, 8.0f);
    // Read-only as a property; the value comes from recordDeathPosition and is zeroed in stage 0.
    own.ro<V2f, &DamageDirector::deathPosition>(ValueType::Vec2f, "deathPosition");
    // Offers damage() as a callback property, so that a sample hit can be set off by name.
    PropertyManager::instance().registerProperty(
        new CallbackProperty<DamageDirector, &DamageDirector::damage>("DamageDirector", "damage", ""));
}

void DamageDirector::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_deathPosition = V2f(0.0f, 0.0f);
        m_isPlayableCharacter = false;
        // Cleared here, so a director reports an empty payload once per initialisation.
        m_reportedEmptyPayload = false;
        m_health = m_body = m_crashFeathers = PoolHandle();
        m_hitSequence = m_deathSequence = PoolHandle();
        m_sequences.clear();
        m_recovers.clear();
        return;
    }
    if (!m_node) return;
    if (stage == 2) {
        m_hitSequence = m_deathSequence = PoolHandle();
        // Looked up once and kept: the flag decides between sequences and plain events in
        // onDamaged, and whether unblockSaveProgress does anything.
        m_isPlayableCharacter = damageDirectorComponentOfExactType(m_node, "PlayableCharacter") != nullptr;
        const Health* health = m_node->getComponent<Health>();
        m_health = health ? health->handle() : PoolHandle();
        const Box2dBody* body = m_node->getComponent<Box2dBody>();
        m_body = body ? body->handle() : PoolHandle();
        // A missing Health or body is logged but not fatal, since every use of these handles
        // checks for null.
        if (!health)
            TUL_LOG_ERROR("DamageDirector on %s: no Health; the victim counts as alive", m_node->name().c_str());
        if (!body)
            TUL_LOG_ERROR("DamageDirector on %s: no Box2dBody; hits don't stop it", m_node->name().c_str());

        m_crashFeathers = PoolHandle();
        if (const Node* child = m_node->findChild(Symbol::find("crashFeather"), false)) {
            if (auto* emitter = child->getComponent<ParticleSystem>()) {
                // The feathers take the character's colour; if that property can't be read, all
                // four channels stay 0. The emitter is switched off until burstCrashFeathers needs
                // it.
                color4f color(0.0f, 0.0f, 0.0f, 0.0f);
                if (!m_node->getComponentProperty("PlayableCharacter", "color", &color))
                    color = color4f(0.0f, 0.0f, 0.0f, 0.0f);
                emitter->color = color;
                emitter->applyEnabled(false);
                m_crashFeathers = emitter->handle();
            }
        }
    } else if (stage == 3) {
        // Subscribed after stage 2, so the handlers find the component handles already set.
        subscribe();
    }
}

void DamageDirector::subscribe() {
    EventManager& events = EventManager::instance();
    auto join = [&](Event* event, EventHandler handler) {
        // The isConnected test lets stage 3 run again without handlers being called twice for one
        // event.
        if (!event || event->isConnected(this)) return;
        event->connect(this, handler);
        events.addListener(this, event);
    };
    join(events.getNodeEvent(m_node, "damaged"), [](void* self, void* payload) {
        static_cast<DamageDirector*>(self)->onDamagedEvent(payload);
    });
    // Healing changes nothing here.
    join(events.getNodeEvent(m_node, "healed"), [](void*, void*) {});
    // Only the handle is forgotten, no action is stopped. A null handle is what lets
    // startDeathSequence build a new sequence at the next death.
    join(events.getNodeEvent(m_node, "revive"),
         [](void* self, void*) { static_cast<DamageDirector*>(self)->m_deathSequence = PoolHandle(); });
    // This event comes from the end of the hit sequence, or from onDamaged for other victims.
    // Until it arrives, playHitSequence ignores further hits.
    join(events.getNodeEvent(m_node, "endDamageSequence"),
         [](void* self, void*) { static_cast<DamageDirector*>(self)->m_hitSequence = PoolHandle(); });
    join(events.getNodeEvent(m_node, "endDeathSequence"),
         [](void* self, void*) { static_cast<DamageDirector*>(self)->unblockSaveProgress(); });
    // A global event, not one of this node, so it arrives whichever node sent it.
    join(events.getEvent(FixedSymbol("playerRevived")),
         [](void* self, void*) { static_cast<DamageDirector*>(self)->unblockSaveProgress(); });
}

void DamageDirector::release() {
    // The sequences call back into this director and its node: they end
    // with it, also when it goes in the middle of one (the editor).
    ActionManager& actions = ActionManager::instance();
    for (PoolHandle sequence : m_sequences) actions.removeAction(sequence);
    m_sequences.clear();
    m_hitSequence = m_deathSequence = PoolHandle();
    // A "recover" still to come reaches the node all the same, only without
    // a payload that would name a director that is gone.
    TaskManager& tasks = TaskManager::instance();
    for (PoolHandle pending : m_recovers) {
        if (!tasks.isScheduled(pending)) continue;
        // The remaining time has to be read before the task is cancelled. A recovery due in 0.5
        // seconds whose director goes after 0.2 is sent again with a null payload and a delay of
        // 0.3.
        const f32 left = tasks.timeLeft(pending);
        EventManager::instance().cancelDelayedSend(pending);
        if (m_node) EventManager::instance().sendNodeEventDelayed(m_node, "recover", nullptr, left);
    }
    m_recovers.clear();
    // Kept in a local, because the base's release comes before the tag test and m_node can't be
    // relied on after it.
    Node* node = m_node;
    Component::release();
    // Only a node with the player tag touches the sound: both groups go to full volume, whatever
    // level they had at that moment.
    if (node && node->hasAllTags(playerTag)) {
        SoundManager& sound = SoundManager::instance();
        sound.setGroupVolume(Symbol("environment"), 1.0f);
        sound.setGroupVolume(Symbol("music"), 1.0f);
    }
}

Health* DamageDirector::health() const { return Actions::liveComponent<Health>(m_health); }

Box2dBody* DamageDirector::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

ParticleSystem* DamageDirector::crashFeathers() const { return Actions::liveComponent<ParticleSystem>(m_crashFeathers); }

// Asks Health each time and keeps no flag, so the answer can change between two calls when a
// listener of an event alters the health.
bool DamageDirector::victimAlive() const { return isHealthAlive(health()); }

void DamageDirector::sendNow(const char* event, void* payload) {
    // The payload may be a local of the caller, as in damage() and onDamaged, so listeners must
    // not keep the pointer.
    if (m_node) EventManager::instance().send(m_node, event, payload);
}

void DamageDirector::sendLater(const char* event, void* payload, f32 delay) {
    // The payload is used after the delay, when a local of the caller would be gone; the calls in
    // this class pass null.
    if (m_node) EventManager::instance().sendNodeEventDelayed(m_node, event, payload, delay);
}

void DamageDirector::recoverLater(f32 delay) {
    if (!m_node) return;
    TaskManager& tasks = TaskManager::instance();
    // Recoveries already sent are dropped from the list first, so it doesn't grow with each hit
    // and release sees only pending ones.
    std::erase_if(m_recovers, [&](PoolHandle h) { return !tasks.isScheduled(h); });
    // The payload is this director, which is why the handle is stored: release must be able to
    // withdraw the event before the pointer goes stale.
    const PoolHandle pending = EventManager::instance().sendNodeEventDelayed(m_node, "recover", this, delay);
    if (!pending.isNull()) m_recovers.push_back(pending);
}

void DamageDirector::damage() {
    Damage scratch;
    scratch.amount = 10.0f;
    scratch.type = Damage::Scratch;
    scratch.recoverDuration = 0.5f;
    scratch.invincibleDuration = 0.5f;
    // Sent as "damage", whereas this class listens to "damaged"; onDamaged is not called directly,
    // so the sample hit takes the same way as a real one.
    sendNow("damage", &scratch);
}

void DamageDirector::onDamagedEvent(void* payload) {
    if (!payload) {
        if (!m_reportedEmptyPayload) {
            m_reportedEmptyPayload = true;
            TUL_LOG_ERROR("DamageDirector on %s: \"damaged\" arrived without a damage record and is ignored",
                          m_node ? m_node->name().c_str() : "?");
        }
        return;
    }
    onDamaged(*static_cast<const Damage*>(payload));
}

void DamageDirector::stopBody() {
    if (Box2dBody* b = body()) {
        // Both the linear and the angular motion are cleared; without a live body the call does
        // nothing.
        b->setVelocity(V2f(0.0f, 0.0f));
        b->setAngularVelocity(0.0f);
    }
}

void DamageDirector::onDamaged(const Damage& d) {
    if (!m_node) return;
    // Listeners of "stun" get this copy; the sender's record stays as it was.
    Damage copy = d;
    // Health is looked up when the lambda runs, not before the switch, since the listeners called
    // in between may have removed it.
    auto invincibleFor = [&](f32 seconds) {
        if (Health* h = health()) h->setInvincibleFor(seconds);
    };
    auto recoverIfAlive = [&]() {
        if (victimAlive()) recoverLater(copy.recoverDuration);
    };

    switch (copy.type) {
    case Damage::Ballistic:
        // The body is stopped before "stun" goes out, so whatever motion the listeners give it
        // starts from rest. The victim is asked for life only after both events, as listeners can
        // change that.
        stopBody();
        sendNow("stun", &copy);
        sendNow("ballisticDamage", this);
        invincibleFor(copy.invincibleDuration);
        recoverIfAlive();
        burstCrashFeathers();
        break;
    case Damage::Electric:
        stopBody();
        sendNow("stun", &copy);
        sendNow("electricDamage", this);
        invincibleFor(copy.invincibleDuration);
        recoverIfAlive();
        break;
    case Damage::Kinetic:
        // The knock-back is reversed and weakened for a survivor; the stun
        // leaves the body's damping alone.
        if (victimAlive()) copy.direction = V2f(copy.direction.x * -0.15f, copy.direction.y * -0.15f);
        // Set for survivors and dead alike. For a survivor the line above has turned a direction
        // of (10, 4) into (-1.5, -0.6); a dead victim keeps the full direction.
        copy.angularImpulse = 0.1f;
        copy.linearDampingFactor = -1.0f;
        copy.angularDampingFactor = -1.0f;
        sendNow("stun", &copy);
        sendNow("kineticDamage", this);
        invincibleFor(copy.invincibleDuration);
        recoverIfAlive();
        burstCrashFeathers();
        break;
    // Scratch and Suffocation send the same event, but only Scratch bursts feathers. Neither
    // stuns, grants invincibility or schedules a recovery.
    case Damage::Scratch:
        burstCrashFeathers();
        sendNow("scratchDamage", this);
        break;
    case Damage::Suffocation:
        sendNow("scratchDamage", this);
        break;
    case Damage::Stun:
        sendNow("stun", &copy);
        sendNow("stunDamage", this);
        // A duration of practically zero schedules no recovery here, unlike the types above, which
        // send one for any duration.
        if (victimAlive() && copy.recoverDuration > 1e-6f) recoverLater(copy.recoverDuration);
        break;
    // Unknown types send no event of their own, yet still go through the check for life and death
    // below.
    default:
        break;
    }
    // A listener may have removed this director meanwhile.
    if (state() == 0 || !m_node) return;

    // Decided after the listeners have run, so their changes to the health count for this hit.
    if (victimAlive()) {
        if (m_isPlayableCharacter)
            playHitSequence();
        else
            sendLater("endDamageSequence", nullptr, 0.0f);
        return;
    }
    // A death always knocks the body back once.
    bool stunned = true;
    // Several types have sent "stun" already; the property tells whether it took effect, so it
    // isn't sent twice. If the property can't be read, nothing is sent.
    if (m_node->getComponentProperty("Stunnable", "stunned", &stunned) && !stunned) sendNow("stun", &copy);
    // Tested again, because the "stun" listeners may have removed the director just as the earlier
    // ones.
    if (state() == 0 || !m_node) return;
    if (m_isPlayableCharacter)
        startDeathSequence();
    else
        sendLater("die", nullptr, 0.0f);
}

void DamageDirector::burstCrashFeathers() {
    ParticleSystem* emitter = crashFeathers();
    // A burst still running is left to finish, so quick hits in a row don't restart it.
    if (!emitter || emitter->isEmitting()) return;
    // The node's rotation is turned from radians into degrees with the opposite sign: about 1.571
    // becomes -90.
    emitter->angle = m_node ? -m_node->rotation() * damageDirectorDegreesPerRadian : 0.0f;
    emitter->applyEnabled(true);
    emitter->resetEmission();
}

void DamageDirector::playHitSequence() {
    // A non-null handle means that a hit sequence hasn't reported its end yet, so overlapping hits
    // don't stack time scale changes and camera shakes.
    if (!m_hitSequence.isNull() || !m_node) return;
    Camera2D* camera = RenderManager::instance().gameCamera();
    using namespace Actions;
    // With damageFramedrops at 8 the time scale change gets 8 / 60 = 0.133 and the shake 8 / 30 =
    // 0.267. The shake with zeros follows both, and the closing event clears m_hitSequence. Each
    // argument list must end with nullptr.
    m_hitSequence = runSequence(new Sequence(
        new Delay(0.08f),
        new Parallel(new ChangeTimeScale(damageFramedrops / 60.0f, dyingTimeScale, dyingTimeScale),
                     new ShakeCamera(camera, damageFramedrops / 30.0f, 3.0f, 0.0f), nullptr),
        new ShakeCamera(camera, 0.0f, 0.0f, 0.0f), new SendEvent(m_node, "endDamageSequence", this), nullptr));
}

PoolHandle DamageDirector::runSequence(Actions::ActionBase* sequence) {
    ActionManager& actions = ActionManager::instance();
    // Handles of finished actions are removed before the new one is added, so release gets only
    // actions that may still run.
    std::erase_if(m_sequences, [&](PoolHandle h) { return actions.getAction(h) == nullptr; });
    // Run unscaled, as the hit sequence itself changes the time scale.
    const PoolHandle handle = actions.runActionUnscaled(sequence);
    if (!handle.isNull()) m_sequences.push_back(handle);
    return handle;
}

void DamageDirector::unblockSaveProgress() {
    // Only a playable character switches saving off in startDeathSequence, so for other victims
    // the "endDeathSequence" and "playerRevived" events leave the setting alone.
    if (m_isPlayableCharacter) SavegameManager::instance().saveEnabled = true;
}

void DamageDirector::recordDeathPosition() {
    if (m_node) m_deathPosition = m_node->worldPosition();
}

void DamageDirector::startDeathSequence() {
    if (!m_node) return;
    // Saving is blocked before the first event, so no listener of the death events can run with it
    // still on. It comes back with "endDeathSequence" or "playerRevived".
    SavegameManager::instance().saveEnabled = false;
    EventManager& events = EventManager::instance();
    sendNow("die", nullptr);
    // Null as the node makes these two events global. Which one goes out depends on the lives left
    // after the listeners of "die" have run.
    events.send(nullptr, hasLivesLeft() ? "reloadHealth" : "lifeOver", nullptr);
    events.send(nullptr, "playerDied", nullptr);
    // The listeners may have removed the director. A handle still set means that a sequence was
    // started and no "revive" came since: the events above are sent again, but no second sequence
    // starts.
    if (state() == 0 || !m_node || !m_deathSequence.isNull()) return;
    m_deathSequence = runSequence(buildDeathSequence(*this));
}

void DamageDirector::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false, so that the stage 1 run at the end sees the director's own fields as
    // well.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    flashDuration = own->flashDuration;
    timeScaleFadeDuration = own->timeScaleFadeDuration;
    dyingTimeScale = own->dyingTimeScale;
    totalHitDuration = own->totalHitDuration;
    totalDyingDuration = own->totalDyingDuration;
    damageFramedrops = own->damageFramedrops;
    healFramedrops = own->healFramedrops;
    if (reinit) onInitStage(nullptr, 1);
}

void DamageDirector::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    // The def must be a DamageDirector::Def or derived from it, as the cast isn't checked;
    // createDef passes one.
    auto* own = static_cast<Def*>(def);
    own->flashDuration = flashDuration;
    own->timeScaleFadeDuration = timeScaleFadeDuration;
    own->dyingTimeScale = dyingTimeScale;
    own->totalHitDuration = totalHitDuration;
    own->totalDyingDuration = totalDyingDuration;
    own->damageFramedrops = damageFramedrops;
    own->healFramedrops = healFramedrops;
}

Component::Def* DamageDirector::createDef() const {
    // Nothing here keeps the new Def, so it belongs to the caller.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DamageDirector::defaultDef() const {
    // Built at the first call, then shared by all directors and never deleted; callers must not
    // free it.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
