/*
 * Brings a dead bird back into play through the phases Idle, Pending, Indicating and Positioning.
 * A death hides the bird, switches its bodies off and schedules m_task, which calls
 * beginIndicating; from then on update does the work in the fixed step. The usual route seeks a
 * free spot above the flail or its carrier, with ReportFixture as the ray's callback, while the
 * start position route waits and releases the bird where it is. Both end in completeRespawn, which
 * shows the bird and sends "revive", an event this component also listens to.
 */
#include "Kestrane/gameplay/Respawn.h"

#include <cmath>
#include <cstring>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/levels/CirrelanLevel.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/InstantActions.h"
#include "core/actions/SpriteActions.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Respawn, UpdatePhase::FixedLogic)

namespace {

// The two clocks must not be mixed: m_lastRespawnTime is in game time, while
// m_positioningStartTime and the phase timing are in real time.
f32 gameNow() { return MotionClock::engine().currentTime(); }
f32 realNow() { return static_cast<f32>(MotionClock::realTime()); }

bool levelIsChase() {
    const Symbol kind = GameStateManager::instance().getCurrentLevelKind();
    return !kind.empty() && std::strcmp(kind.c_str(), "Chase") == 0;
}

} // namespace

void Respawn::registerProperties() {
    const PropertyRegistrar<Def> defs{"Respawn::Def"};
    defs.field<f32>(ValueType::F32, "indicatingDuration", "step=0.1 min=0 max=10", &Def::indicatingDuration, 0.5f);
    defs.field<f32>(ValueType::F32, "maxPositioningDuration", "step=0.1 min=0 max=10", &Def::maxPositioningDuration,
                    0.5f);
    defs.field<f32>(ValueType::F32, "distance", "step=1 min=0 max=30", &Def::distance, 10.0f);
    defs.field<f32>(ValueType::F32, "invincibleDuration", "", &Def::invincibleDuration, 2.0f);
    defs.field<f32>(ValueType::F32, "respawnGlowDuration", "step=0.3 min=0 max=30", &Def::respawnGlowDuration, 0.5f);
    defs.field<f32>(ValueType::F32, "respawnGlowMaxSize", "step=1 min=0 max=500", &Def::respawnGlowMaxSize, 50.0f);

    const PropertyRegistrar<Respawn> own{"Respawn"};
    own.field<f32>(ValueType::F32, "indicatingDuration", "step=0.1 min=0 max=10", &Respawn::indicatingDuration, 0.5f);
    own.field<f32>(ValueType::F32, "maxPositioningDuration", "step=0.1 min=0 max=10",
                   &Respawn::maxPositioningDuration, 0.5f);
    own.field<f32>(ValueType::F32, "distance", "step=1 min=0 max=30", &Respawn::distance, 10.0f);
    own.field<f32>(ValueType::F32, "invincibleDuration", "", &Respawn::invincibleDuration, 2.0f);
    own.field<f32>(ValueType::F32, "respawnGlowDuration", "step=0.3 min=0 max=30", &Respawn::respawnGlowDuration,
                   0.5f);
    own.field<f32>(ValueType::F32, "respawnGlowMaxSize", "step=1 min=0 max=500", &Respawn::respawnGlowMaxSize, 50.0f);
}

void Respawn::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_phase = Idle;
        // Stage 0 creates a new task, so one left from an earlier run is cancelled before its
        // handle is overwritten.
        TaskManager::instance().cancel(m_task, true);
        m_task = (new Task0<void, Respawn>(this, &Respawn::beginIndicating))->handle();
        m_characterRespawnEvent = EventManager::instance().getEvent(FixedSymbol("onCharacterRespawn"));
        m_target = V2f(0.0f, 0.0f);
        m_effect = PoolHandle();
        m_glow = PoolHandle();
        m_glowAction = PoolHandle();
        // So far in the past that a first death cannot pass for one shortly after a respawn in
        // onOffscreenDeath.
        m_lastRespawnTime = -1.0e9f;
        m_quickRespawn = false;
        m_startPositionMode = false;
        m_startPositionRequested = false;
        m_targetFree = false;
        m_reportedNoFlail = false;
        return;
    }
    if (stage != 3 || !m_node) return;
    m_effect = PoolHandle();
    m_glow = PoolHandle();
    // The effect and the glow are optional: without the child node both handles stay empty and the
    // later steps skip them.
    if (Node* effectNode = m_node->findChild(Symbol("respawnEffect"), false)) {
        if (auto* effect = effectNode->getComponent<ParticleSystem>()) {
            m_effect = effect->handle();
            // Off until beginIndicating turns it on.
            effect->applyEnabled(false);
        }
        if (Component* glow = effectNode->findComponent(static_cast<u16>(SpriteRenderer::s_componentType.id), false,
                                                        Symbol("respawnGlow"), false, false))
            m_glow = glow->handle();
    }
    EventManager& events = EventManager::instance();
    auto join = [&](Event* event, EventHandler handler) {
        // Ignoring an event that is already connected lets stage 3 run again without doubling the
        // handlers.
        if (!event || event->isConnected(this)) return;
        event->connect(this, handler);
        events.addListener(this, event);
    };
    // Other kinds of level join "revive" alone, so neither death event starts a respawn there.
    if (levelIsChase()) {
        join(events.getNodeEvent(m_node, "onOffscreenDeath"),
             [](void* self, void*) { static_cast<Respawn*>(self)->onOffscreenDeath(); });
        join(events.getEvent(FixedSymbol("onSuddenDeath")),
             [](void* self, void*) { static_cast<Respawn*>(self)->onSuddenDeath(); });
    }
    join(events.getNodeEvent(m_node, "revive"), [](void* self, void*) { static_cast<Respawn*>(self)->onRevive(); });
    applyActive(true);
}

void Respawn::release() {
    TaskManager::instance().cancel(m_task, true);
    m_task = PoolHandle();
    // The glow's last steps call back into this component.
    ActionManager::instance().removeAction(m_glowAction);
    m_glowAction = PoolHandle();
    Component::release();
}

Box2dBody* Respawn::body() const { return m_node ? m_node->getComponent<Box2dBody>() : nullptr; }

ParticleSystem* Respawn::respawnEffect() const { return Actions::liveComponent<ParticleSystem>(m_effect); }

SpriteRenderer* Respawn::respawnGlow() const { return Actions::liveComponent<SpriteRenderer>(m_glow); }

void Respawn::setBodiesActive(bool active) {
    if (Box2dBody* b = body()) b->setActiveRecursive(active);
}

void Respawn::showBird(bool shown) {
    if (m_node) m_node->setComponentProperty("BirdAnimator", "show", &shown);
}

u32 Respawn::characterID() {
    u32 id = 0;
    if (m_node) m_node->getComponentProperty("PlayableCharacter", "characterID", &id);
    return id;
}

color4f Respawn::characterColor() {
    color4f color(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_node) m_node->getComponentProperty("PlayableCharacter", "color", &color);
    return color;
}

void Respawn::startRespawn() {
    // A further death report during a respawn is ignored. The phase also stays Pending when the
    // level refuses below, so later reports are ignored then too.
    if (m_phase != Idle) return;
    m_phase = Pending;
    // After a sudden death the timing belongs to respawnAtStartPosition. Scheduling here would
    // replace its delay, so just the event goes out.
    if (!m_startPositionRequested) {
        TaskManager& tasks = TaskManager::instance();
        if (tasks.isScheduled(m_task)) tasks.cancel(m_task, false);
        const u32 id = characterID();
        f32 delay = quickDelay;
        // A quick respawn does not ask the level, so the level cannot lengthen or refuse it. A
        // level of another class gets quickDelay as well.
        if (!m_quickRespawn) {
            auto* level = dynamic_cast<CirrelanLevel*>(GameStateManager::instance().currentLevelState());
            delay = level ? level->respawnDelay(id, quickDelay) : quickDelay;
        }
        // The level refuses the respawn: the bird stays away until "revive".
        if (delay < 0.0f) return;
        tasks.schedule(m_task, false, false, delay);
    }
    if (m_node) EventManager::instance().send(m_node, "respawnStarted", this);
}

void Respawn::onOffscreenDeath() {
    setBodiesActive(false);
    showBird(false);
    if (m_node) m_node->callComponentCallback("IndicatePosition", "stopIndicating");
    f32 survival = 0.0f;
    if (m_node) m_node->getComponentProperty("PlayableCharacter", "outsideSurvivalTime", &survival);
    // True when the bird dies soon after coming back, not counting the time it may survive
    // outside. With invincibleDuration 2, a respawn at 100 and a survival time of 3, a death at
    // 104 gives 104 - 103 = 1 and is quick; one at 106 gives 3 and is not. It must be set before
    // startRespawn, which reads it.
    m_quickRespawn = invincibleDuration > gameNow() - (m_lastRespawnTime + survival);
    startRespawn();
}

void Respawn::onSuddenDeath() {
    // The event is global, so the components of other birds receive it too; those whose slot has a
    // player index other than 0 ignore it.
    if (slotPlayerIndex(characterID()) != 0) return;
    m_startPositionRequested = true;
    if (m_node) m_node->callComponentCallback("PlayableCharacter", "acquireStartPosition");
    // The sudden death may interrupt a respawn that is already indicating, with its effect
    // running.
    if (ParticleSystem* effect = respawnEffect()) effect->applyEnabled(false);
    respawnAtStartPosition(startPositionDelay);
}

void Respawn::respawnAtStartPosition(f32 delay) {
    // The flag steers the later steps: beginIndicating sends no "onIndicatingRespawn", update
    // calls releaseAtStartPosition, and completeRespawn leaves the heading and the pilot alone.
    m_startPositionMode = true;
    setBodiesActive(false);
    showBird(false);
    TaskManager& tasks = TaskManager::instance();
    // Unlike startRespawn this takes over from any phase, so a run already scheduled is replaced
    // by one with the new delay.
    if (tasks.isScheduled(m_task)) tasks.cancel(m_task, false);
    tasks.schedule(m_task, false, false, delay);
    m_phase = Pending;
    if (m_node) m_node->callComponentCallback("IndicatePosition", "stopIndicating");
}

void Respawn::beginIndicating() {
    m_phase = Indicating;
    m_targetFree = false;
    if (!m_node) return;
    bool inGame = true;
    m_node->setComponentProperty("BirdStateMachine", "isInGame", &inGame);
    if (!m_startPositionMode) EventManager::instance().send(m_node, "onIndicatingRespawn", this);
    if (Component* sound = m_node->findComponent(static_cast<u16>(SoundEvent::s_componentType.id), false,
                                                 Symbol("respawn"), false, false))
        static_cast<SoundEvent*>(sound)->play(1.0f);
    // This is the end of the indicating phase, fixed now; a later change of indicatingDuration
    // does not move it.
    m_positioningStartTime = realNow() + indicatingDuration;
    const color4f c = characterColor();
    if (ParticleSystem* effect = respawnEffect()) {
        effect->color = color4f(c.r, c.g, c.b, 0.0f);
        effect->applyEnabled(true);
    }
}

void Respawn::update(u32) {
    if (m_phase == Idle || m_phase == Pending) return;
    // The switch takes effect in the same step. During Indicating updatePositioning already runs,
    // so the hidden bird follows the reference point, but it cannot be released yet.
    if (m_phase == Indicating && m_positioningStartTime <= realNow()) m_phase = Positioning;
    if (m_startPositionMode)
        releaseAtStartPosition();
    else
        updatePositioning();
}

void Respawn::referencePoint(V2f& position, V2f& velocity) {
    Node* flail = Node::lookup(Symbol("flail"));
    auto* grabable = flail ? flail->getComponent<Grabable>() : nullptr;
    if (grabable) {
        // The first holder stands for the flail. If it has no body, the flail itself is used
        // below.
        const std::vector<Node*> holders = grabable->liveGrabbers();
        if (!holders.empty())
            if (Box2dBody* carrier = holders.front()->getComponent<Box2dBody>()) {
                position = carrier->position();
                velocity = carrier->velocity();
                return;
            }
    }
    Box2dBody* flailBody = flail ? flail->getComponent<Box2dBody>() : nullptr;
    if (flail && grabable && flailBody) {
        // The centre of the bounds is taken, not the node's position, which may lie elsewhere in
        // the shape.
        const Rect2f& bounds = flail->getWorldBounds();
        position = V2f((bounds.minX + bounds.maxX) / 2.0f, (bounds.minY + bounds.maxY) / 2.0f);
        velocity = flailBody->velocity();
        return;
    }
    // A chase level without its flail: the bird comes back where it is.
    if (!m_reportedNoFlail) {
        // Positioning asks for this point in every step, so without the flag the message would
        // fill the log.
        m_reportedNoFlail = true;
        TUL_LOG_ERROR("Respawn on %s: the level has no \"flail\" with a Grabable and a body; the bird comes back at "
                      "its own place",
                      m_node ? m_node->name().c_str() : "?");
    }
    Box2dBody* own = body();
    position = own ? own->position() : (m_node ? m_node->worldPosition() : V2f(0.0f, 0.0f));
    // Without a speed to copy, completeRespawn falls back to its default heading.
    velocity = V2f(0.0f, 0.0f);
}

void Respawn::updatePositioning() {
    V2f p(0.0f, 0.0f);
    V2f v(0.0f, 0.0f);
    referencePoint(p, v);
    // The height tested is larger than the height used: headroom is added for the ray and taken
    // off again when the bird is placed.
    f32 h = distance + headroom;
    const f32 m = maxPositioningDuration;
    if (m_phase == Positioning && m != 0.0f) {
        // This equals 1 - elapsed / m, so the height shrinks while no spot is free. With m = 0.5
        // and 0.125 s elapsed, (0.125 - 0.5) / -0.5 = 0.75 of the height is left. From 0.5 s on it
        // is 0, which ends the wait. With m = 0 the division is skipped and the bird waits until
        // the full height is free.
        f32 f = ((realNow() - m_positioningStartTime) - m) / (0.0f - m);
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        h *= f;
    }
    // Assumed free before the ray, because ReportFixture can only clear the flag.
    m_targetFree = true;
    m_target = V2f(p.x, p.y + h);
    // Box2D does not accept a ray of no length. At height 0 nothing is tested, so the bird is
    // released at the reference point even if that is blocked.
    if (h > 0.0f)
        if (b2World* world = Box2dManager::world())
            world->RayCast(this, Box2dManager::toPhysics(p), Box2dManager::toPhysics(m_target));
    if (m_phase == Positioning && m_targetFree) {
        // At full height with distance 10 the bird appears 10 above the reference point. Once the
        // height has shrunk below headroom, the result is held at the reference point instead of
        // dropping beneath it.
        m_target.y = p.y + std::max(h - headroom, 0.0f);
        setBodiesActive(true);
        if (Box2dBody* b = body()) b->teleport(m_target);
        completeRespawn(v);
        return;
    }
    // Still waiting: the bodies have not been switched on here, so the node is moved directly and
    // its transform marked as changed.
    if (!m_node) return;
    m_node->setPosition(m_target);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

float Respawn::ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) {
    // Sensors and fixtures with no category do not block. To Box2D, -1 means skip this fixture and
    // go on.
    if (!fixture || fixture->GetFilterData().categoryBits == 0 || fixture->IsSensor()) return -1.0f;
    // Crossing the ray is not enough: a fixture blocks if it contains the target point itself, so
    // a wall between the flail and the target does not matter. Returning 0 ends the ray, since one
    // such fixture settles the answer.
    if (fixture->TestPoint(Box2dManager::toPhysics(m_target))) {
        m_targetFree = false;
        return 0.0f;
    }
    return -1.0f;
}

void Respawn::releaseAtStartPosition() {
    // Waits out the indicating phase; the comparison relies on Positioning being ordered after the
    // other phases.
    if (m_phase < Positioning) return;
    setBodiesActive(true);
    if (Box2dBody* b = body()) b->setVelocity(V2f(0.0f, 0.0f));
    completeRespawn(V2f(0.0f, 0.0f));
    // Cleared after completeRespawn, which still reads it to leave the heading alone.
    m_startPositionMode = false;
    // Back at the start, the bird is in play again: a later death off screen
    // must bring it back as any other, not leave it hidden for good.
    m_startPositionRequested = false;
}

void Respawn::completeRespawn(V2f v) {
    // onOffscreenDeath measures from here whether the next death counts as quick.
    m_lastRespawnTime = gameNow();
    showBird(true);
    if (!m_node) return;
    f32 pulse = invincibleDuration;
    m_node->setComponentProperty("Pulser", "pulse", &pulse);
    if (ParticleSystem* effect = respawnEffect()) effect->applyEnabled(false);
    if (m_characterRespawnEvent) m_characterRespawnEvent->send(m_node);
    if (!m_startPositionMode) {
        const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
        // A speed of (3,4) has length 5 and gives the direction (0.6,0.8). Near 0 the division
        // would fail or give noise, so the bird faces along positive x.
        const V2f d = length > 1e-6f ? V2f(v.x / length, v.y / length) : V2f(1.0f, 0.0f);
        const f32 toDegrees = 180.0f / 3.14159265358979f;
        const f32 a = signedAngle(d) * toDegrees;
        if (Box2dBody* b = body()) {
            // The body takes radians, so the conversion to degrees is undone.
            b->setAngle(a / toDegrees);
            b->setVelocity(v);
            b->setAngularVelocity(0.0f);
        }
        V2f direction = d;
        // The pilot gets the same direction as the body, so the two agree when control resumes.
        m_node->setComponentProperty("PilotBase", "direction", &direction);
    }
    m_node->callComponentCallback("IndicatePosition", "indicate");
    if (respawnGlow()) startGlow();
    EventManager::instance().send(m_node, "revive", m_node);
    // Read again because the listeners of "revive" have run in between. A bird that still holds
    // something lets go of it, so it does not come back with its old grab.
    if (m_node)
        if (auto* grabber = m_node->getComponent<Grabber>())
            if (grabber->isGrabbing()) grabber->letGo(true);
}

void Respawn::startGlow() {
    SpriteRenderer* glow = respawnGlow();
    if (!glow) return;
    const color4f c = characterColor();
    // The last glow ended hidden and at size 0, so visibility, size and colour are set before the
    // new one starts.
    glow->setVisible(true);
    glow->setSize(V2f(0.0f, 0.0f));
    glow->setBlendColor(c);
    ActionManager& actions = ActionManager::instance();
    // An older glow still running would change the same sprite's size and colour, and its final
    // steps would hide the new one early.
    actions.removeAction(m_glowAction);
    // The steps carry a handle, not the pointer, because the sprite may be gone by the time they
    // run.
    const PoolHandle handle = glow->handle();
    // Growing from 0 to respawnGlowMaxSize and fading to alpha 0 take the same time, so the glow
    // is largest just as it vanishes. The closing nullptr ends the argument list.
    auto* grow = new Actions::Parallel(
        new Actions::Fade(handle, respawnGlowDuration, color4f(c.r, c.g, c.b, 0.0f), false),
        new Actions::EaseOut(new Actions::Scale(handle, respawnGlowDuration, V2f(respawnGlowMaxSize, respawnGlowMaxSize)),
                             1.0f),
        nullptr);
    auto* sequence = new Actions::Sequence(
        grow, new Actions::Task(new Task1<void, Respawn, PoolHandle>(this, &Respawn::shrinkGlow, handle), true),
        new Actions::Task(new Task1<void, Respawn, PoolHandle>(this, &Respawn::hideGlow, handle), true), nullptr);
    m_glowAction = actions.runAction(sequence);
}

void Respawn::shrinkGlow(PoolHandle glow) {
    if (auto* sprite = Actions::liveComponent<SpriteRenderer>(glow)) sprite->setSize(V2f(0.0f, 0.0f));
}

void Respawn::hideGlow(PoolHandle glow) {
    if (auto* sprite = Actions::liveComponent<SpriteRenderer>(glow)) sprite->setVisible(false);
}

void Respawn::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    indicatingDuration = own->indicatingDuration;
    maxPositioningDuration = own->maxPositioningDuration;
    distance = own->distance;
    invincibleDuration = own->invincibleDuration;
    respawnGlowDuration = own->respawnGlowDuration;
    respawnGlowMaxSize = own->respawnGlowMaxSize;
    // Stage 1 does not touch the phase, so a respawn under way goes on. maxPositioningDuration and
    // distance are read in every step and take effect at once.
    if (reinit) onInitStage(nullptr, 1);
}

void Respawn::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->indicatingDuration = indicatingDuration;
    own->maxPositioningDuration = maxPositioningDuration;
    own->distance = distance;
    own->invincibleDuration = invincibleDuration;
    own->respawnGlowDuration = respawnGlowDuration;
    own->respawnGlowMaxSize = respawnGlowMaxSize;
}

Component::Def* Respawn::createDef() const {
    // A new object on each call, filled with the current values; it passes to the caller.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Respawn::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
