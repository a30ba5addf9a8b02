/*
 * Runs the rescue of a fallen bird: orbs are roped to it, circle it and lift it, then a flash
 * sequence puts it back and revives it. startRecover records the orbs and turns the timing
 * settings into clock times; from then on update drives ropes, forces and colours each step, and
 * starts the closing action sequence once sequenceStart has passed. That sequence calls back into
 * the director through small tasks that stop the bird, swap the orbs for the returned bird,
 * protect it and finally reset the state. m_startTime is the running flag: zero means idle, and
 * update does nothing. Bodies, ropes, renders and orbs are kept as handles and looked up at each
 * use, since they may go away midway.
 */
#include "Kestrane/gameplay/RevivalDirector.h"

#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>

#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/logic/Trigger.h"
#include "components/motion/MotionSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/CameraActions.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/PropertyActions.h"
#include "core/actions/SoundActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskBase.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/Sound.h"

namespace TulvarGames {

using namespace TUL;
using namespace TUL::Actions;

TUL_REGISTER_COMPONENT(RevivalDirector, UpdatePhase::FixedLogic)

namespace {

// Each start and change pair gives the colour start + change * g for g from 0 to 1. The glow thus
// ends at about (1.0, 0.098, 0.31, 0.188) and the triangle at about (0.961, 0.322, 0.447, 1.0).
// The fourth component of each change is 0, so alpha stays constant.
const V4f glowStart(0.0f, 1.0f, 0.9294f, 0.1882f);
const V4f glowChange(1.0f, -0.902f, -0.6196f, 0.0f);
const V4f triangleStart(0.3333f, 1.0f, 0.9333f, 1.0f);
const V4f triangleChange(0.6275f, -0.6784f, -0.4862f, 0.0f);

// A render component of any kind, by handle.
RenderBase2D* liveRender(PoolHandle handle) {
    // The cast below does not check the type, so pass only handles that came from renderOfChild. A
    // component in state 0 counts as gone, and callers skip a null result.
    if (handle.isNull()) return nullptr;
    Component* component = ComponentManager::getComponent(handle);
    return component && component->state() != 0 ? static_cast<RenderBase2D*>(component) : nullptr;
}

f32 revivalDirectorNow() { return MotionClock::engine().currentTime(); }

// A step of the revival sequence on the director, found by handle when it
// runs: a director that went meanwhile is not touched.
class RevivalStep : public TaskBase {
public:
    enum Kind { StopBird, ReturnBird, Invincible, Reset };
    RevivalStep(PoolHandle director, Kind kind) : m_director(director), m_kind(kind) {}

    void run() override {
        RevivalDirector* director = Actions::liveComponent<RevivalDirector>(m_director);
        if (!director) return;
        switch (m_kind) {
        case StopBird: director->stopBird(); break;
        case ReturnBird:
            // The orbs are tied to the bird by rope joints, so they are removed before the bird is
            // teleported.
            director->destroyOrbs();
            director->returnBird();
            break;
        case Invincible: director->makeInvincible(); break;
        case Reset: director->reset(); break;
        }
    }

private:
    PoolHandle m_director;
    Kind m_kind;
};

// Gives null both when the named child is absent and when it has no render component; the orb's
// handle then stays null and update skips that part.
Component* renderOfChild(Node* node, const char* name) {
    Node* child = node->findChild(Symbol(name), false);
    if (!child) return nullptr;
    return child->findComponent(static_cast<u16>(RenderBase2D::s_componentType.id), true, Symbol(), false, false);
}

} // namespace

void RevivalDirector::registerProperties() {
    // Every setting is listed twice, here for the Def and below for the live component, with the
    // same name, hint and default. A new setting has to go into both lists and into readDef and
    // writeDef, or it is lost between them. In each timing pair x is the delay after startRecover
    // and y the length of the phase, in seconds.
    const PropertyRegistrar<Def> defs{"RevivalDirector::Def"};
    defs.field<f32>(ValueType::F32, "duration", "step=0.5 min=0 max=100", &Def::duration, 20.0f);
    defs.field<V2f>(ValueType::Vec2f, "rotationTiming", "", &Def::rotationTiming, V2f(1.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "maxRotationSpeed", "step=0.1 min=0 max=100", &Def::maxRotationSpeed, 1.0f);
    defs.field<V2f>(ValueType::Vec2f, "liftTiming", "", &Def::liftTiming, V2f(1.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "maxLiftSpeed", "step=0.5 min=0 max=1000", &Def::maxLiftSpeed, 10.0f);
    defs.field<f32>(ValueType::F32, "liftForce", "step=1 min=0 max=10000", &Def::liftForce, 10.0f);
    defs.field<V2f>(ValueType::Vec2f, "firstRopeShrinkTiming", "", &Def::firstRopeShrinkTiming, V2f(10.0f, 10.0f));
    defs.field<f32>(ValueType::F32, "ropeLengthStart", "step=0.333 min=0 max=100", &Def::ropeLengthStart, 3.0f);
    defs.field<V2f>(ValueType::Vec2f, "finalRopeShrinkTiming", "", &Def::finalRopeShrinkTiming, V2f(1.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "ropeLengthMiddle", "step=0.333 min=0 max=100", &Def::ropeLengthMiddle, 7.0f);
    defs.field<V2f>(ValueType::Vec2f, "fadeToRedTiming", "", &Def::fadeToRedTiming, V2f(5.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "sequenceStart", "step=0.33 min=0 max=100", &Def::sequenceStart, 10.0f);

    using R = RevivalDirector;
    const PropertyRegistrar<R> own{"RevivalDirector"};
    own.field<f32>(ValueType::F32, "duration", "step=0.5 min=0 max=100", &R::duration, 20.0f);
    own.field<V2f>(ValueType::Vec2f, "rotationTiming", "", &R::rotationTiming, V2f(1.0f, 1.0f));
    own.field<f32>(ValueType::F32, "maxRotationSpeed", "step=0.1 min=0 max=100", &R::maxRotationSpeed, 1.0f);
    own.field<V2f>(ValueType::Vec2f, "liftTiming", "", &R::liftTiming, V2f(1.0f, 1.0f));
    own.field<f32>(ValueType::F32, "maxLiftSpeed", "step=0.5 min=0 max=1000", &R::maxLiftSpeed, 10.0f);
    own.field<f32>(ValueType::F32, "liftForce", "step=1 min=0 max=10000", &R::liftForce, 10.0f);
    own.field<V2f>(ValueType::Vec2f, "firstRopeShrinkTiming", "", &R::firstRopeShrinkTiming, V2f(10.0f, 10.0f));
    own.field<f32>(ValueType::F32, "ropeLengthStart", "step=0.333 min=0 max=100", &R::ropeLengthStart, 3.0f);
    own.field<V2f>(ValueType::Vec2f, "finalRopeShrinkTiming", "", &R::finalRopeShrinkTiming, V2f(1.0f, 1.0f));
    own.field<f32>(ValueType::F32, "ropeLengthMiddle", "step=0.333 min=0 max=100", &R::ropeLengthMiddle, 7.0f);
    own.field<V2f>(ValueType::Vec2f, "fadeToRedTiming", "", &R::fadeToRedTiming, V2f(5.0f, 5.0f));
    own.field<f32>(ValueType::F32, "sequenceStart", "step=0.33 min=0 max=100", &R::sequenceStart, 10.0f);
}

// Stage 0 empties the state and stage 3 sets the starting colours and looks up the root's body. If
// the root has no Box2dBody the handle stays null, and the lift, stopBird and the teleport in
// returnBird are skipped.
void RevivalDirector::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_orbs.clear();
        m_rootBody = m_revivalSequence = PoolHandle();
        m_startTime = m_rotationSpeed = 0.0f;
    } else if (stage == 3) {
        m_startTime = 0.0f;
        m_rotationSpeed = 0.0f;
        m_glowColor = glowStart;
        m_triangleColor = triangleStart;
        m_revivalSequence = PoolHandle();
        Node* root = rootNode();
        const Box2dBody* body = root ? root->getComponent<Box2dBody>() : nullptr;
        m_rootBody = body ? body->handle() : PoolHandle();
    }
}

void RevivalDirector::release() {
    // A running sequence is removed from the manager while its handle is still known; clearing the
    // handle first would leave the sequence playing on without its director.
    if (!m_revivalSequence.isNull()) ActionManager::instance().removeAction(m_revivalSequence);
    m_revivalSequence = PoolHandle();
    m_orbs.clear();
    m_startTime = 0.0f;
    Component::release();
}

void RevivalDirector::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The reinit flag is not passed up. Stage 1 is run at the end instead, when this class's own
    // fields have been copied too.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    duration = def->duration;
    rotationTiming = def->rotationTiming;
    maxRotationSpeed = def->maxRotationSpeed;
    liftTiming = def->liftTiming;
    maxLiftSpeed = def->maxLiftSpeed;
    liftForce = def->liftForce;
    firstRopeShrinkTiming = def->firstRopeShrinkTiming;
    ropeLengthStart = def->ropeLengthStart;
    finalRopeShrinkTiming = def->finalRopeShrinkTiming;
    ropeLengthMiddle = def->ropeLengthMiddle;
    fadeToRedTiming = def->fadeToRedTiming;
    sequenceStart = def->sequenceStart;
    if (reinit) onInitStage(nullptr, 1);
}

void RevivalDirector::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->duration = duration;
    def->rotationTiming = rotationTiming;
    def->maxRotationSpeed = maxRotationSpeed;
    def->liftTiming = liftTiming;
    def->maxLiftSpeed = maxLiftSpeed;
    def->liftForce = liftForce;
    def->firstRopeShrinkTiming = firstRopeShrinkTiming;
    def->ropeLengthStart = ropeLengthStart;
    def->finalRopeShrinkTiming = finalRopeShrinkTiming;
    def->ropeLengthMiddle = ropeLengthMiddle;
    def->fadeToRedTiming = fadeToRedTiming;
    def->sequenceStart = sequenceStart;
}

// Returns a new Def filled with the current values; the caller takes ownership of it.
Component::Def* RevivalDirector::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RevivalDirector::defaultDef() const {
    // Built once on the first call and shared by all directors, so callers must neither change nor
    // delete it.
    static const Def* defaults = new Def();
    return defaults;
}

Node* RevivalDirector::rootNode() const { return m_node ? m_node->root() : nullptr; }
Box2dBody* RevivalDirector::rootBody() const { return Actions::liveComponent<Box2dBody>(m_rootBody); }

// Eases in from 0 at a to 1 at b, holding those values outside the range. With a = 10, b = 20 and
// t = 15, u is 0.5 and the result 0.25. A phase of zero length gives 1 instead of dividing by
// zero, even for t before a, so callers first check that the phase's delay has passed.
f32 RevivalDirector::squaredRamp(f32 a, f32 b, f32 t) {
    if (a == b) return 1.0f;
    const f32 u = (t - a) / (b - a);
    if (u < 0.0f) return 0.0f;
    if (u > 1.0f) return 1.0f;
    return u * u;
}

// Same limits and zero-length rule as squaredRamp, but without the squaring: halfway through gives
// 0.5.
f32 RevivalDirector::linearRamp(f32 a, f32 b, f32 t) {
    if (a == b) return 1.0f;
    const f32 u = (t - a) / (b - a);
    if (u < 0.0f) return 0.0f;
    return std::min(u, 1.0f);
}

// The component must be a Box2dRopeJoint, as the cast is unchecked. The joint is created last so
// that it is built with the body, anchor and length set above it.
void RevivalDirector::attachRope(Node* root, Component* component) {
    auto* rope = static_cast<Box2dRopeJoint*>(component);
    rope->setBodyANode(root);
    rope->setAnchorAInWorld(true);
    rope->setAnchorBInWorld(true);
    rope->setAnchorA(root->worldPosition());
    rope->setMaxLength(ropeLengthStart);
    rope->createJoint(true);
}

void RevivalDirector::startRecover(const std::vector<Node*>& orbs) {
    Node* root = rootNode();
    if (!root) return;
    // Kept to compare after the event: if the component was released and its slot reused by a
    // listener, the handle differs although the pointer still looks valid.
    const PoolHandle self = m_handle;
    EventManager::instance().send(root, "startRecover", this);
    // A listener may have ended the director or its node.
    if (m_state == 0 || m_handle != self || !m_node) return;
    // Fetched again because a listener may have moved the director's node under another root.
    root = rootNode();
    for (Node* orb : orbs) {
        if (!orb) continue;
        Orb record;
        record.node = orb->handle();
        orb->updateLayer(Layer::front);
        if (Box2dBody* body = orb->getComponent<Box2dBody>()) {
            record.body = body->handle();
            // With no gravity of its own, the orb moves by the rope, the forces from update and
            // its contacts.
            if (b2Body* live = body->b2body()) live->SetGravityScale(0.0f);
        }
        if (Component* rope = orb->getComponent(static_cast<u16>(Box2dRopeJoint::s_componentType.id))) {
            record.rope = rope->handle();
            attachRope(root, rope);
        }
        if (Component* triangle = renderOfChild(orb, "triangle")) record.triangle = triangle->handle();
        if (Component* glow = renderOfChild(orb, "glow")) record.glow = glow->handle();
        if (Component* pusher = orb->findComponent(static_cast<u16>(Trigger::s_componentType.id), true,
                                                   Symbol("pusherTrigger"), false, false))
            record.pusherTrigger = pusher->handle();
        m_orbs.push_back(record);
    }
    // Phases are stored as clock times for the ramps, while update compares the elapsed time with
    // the raw delays. With t0 = 50 and rotationTiming (1, 1), the rotation ramp runs from 51 to
    // 52.
    const f32 t0 = revivalDirectorNow();
    m_startTime = t0;
    m_rotationStart = t0 + rotationTiming.x;
    m_rotationEnd = m_rotationStart + rotationTiming.y;
    m_firstRopeStart = t0 + firstRopeShrinkTiming.x;
    m_firstRopeEnd = m_firstRopeStart + firstRopeShrinkTiming.y;
    m_finalRopeStart = t0 + finalRopeShrinkTiming.x;
    m_finalRopeEnd = m_finalRopeStart + finalRopeShrinkTiming.y;
    m_fadeStart = t0 + fadeToRedTiming.x;
    m_fadeEnd = m_fadeStart + fadeToRedTiming.y;
    m_liftStart = t0 + liftTiming.x;
    // Full lift after the first third of its phase.
    m_liftEnd = m_liftStart + liftTiming.y / 3.0f;
}

// Node::get returns null for a node that is gone. Erasing here, before update's loop starts, means
// the list is not changed while it is being walked.
void RevivalDirector::dropDeadOrbs() {
    m_orbs.erase(std::remove_if(m_orbs.begin(), m_orbs.end(), [](const Orb& orb) { return !Node::get(orb.node); }),
                 m_orbs.end());
}

// The first two checks skip the step when idle or when duration has run out. Since the closing
// sequence is started at the very end, sequenceStart must not be greater than duration, or the
// bird is never revived.
void RevivalDirector::update(u32) {
    if (!(m_startTime > 0.0f)) return;
    const f32 t = revivalDirectorNow();
    const f32 elapsed = t - m_startTime;
    if (elapsed > duration) return;
    Node* root = rootNode();
    if (!root) return;
    dropDeadOrbs();
    const V2f rootPosition = root->worldPosition();
    // Compared with the new speed in the loop, so that pushers are switched on only in the step
    // where rotation begins. Switching them on at every step would undo the switch-off that
    // follows once the ropes get short.
    const f32 previousSpeed = m_rotationSpeed;

    if (elapsed >= rotationTiming.x) m_rotationSpeed = squaredRamp(m_rotationStart, m_rotationEnd, t) * maxRotationSpeed;

    // Zero means no rope change in this step. With lengths 3 and 7, halfway through the first
    // phase gives 3 + 0.25 * 4 = 4, and halfway through the final phase 7 * 0.75 = 5.25. The final
    // phase counts down from ropeLengthMiddle whatever the first one reached. Its end value 0 is
    // not applied, so the joint keeps the last positive length.
    f32 ropeLength = 0.0f;
    if (elapsed >= firstRopeShrinkTiming.x) {
        if (elapsed < finalRopeShrinkTiming.x)
            ropeLength = ropeLengthStart +
                         squaredRamp(m_firstRopeStart, m_firstRopeEnd, t) * (ropeLengthMiddle - ropeLengthStart);
        else
            ropeLength = ropeLengthMiddle * (1.0f - squaredRamp(m_finalRopeStart, m_finalRopeEnd, t));
    }

    f32 g = 0.0f;
    if (elapsed >= fadeToRedTiming.x) {
        g = squaredRamp(m_fadeStart, m_fadeEnd, t);
        m_glowColor = glowStart + glowChange * g;
        m_triangleColor = triangleStart + triangleChange * g;
    }

    for (const Orb& orb : m_orbs) {
        Trigger* pusher = Actions::liveComponent<Trigger>(orb.pusherTrigger);
        if (m_rotationSpeed > 0.0f) {
            if (previousSpeed <= 0.0f && pusher) pusher->applyActive(true);
            if (Box2dBody* body = Actions::liveComponent<Box2dBody>(orb.body)) {
                // The force is at right angles to the line from bird to orb, which makes the orb
                // circle counterclockwise. For d = (3, 4) and a speed of 1 it is (-0.8, 0.6).
                // Dividing by the length keeps its strength equal to m_rotationSpeed at any
                // distance.
                const V2f d = body->position() - rootPosition;
                const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
                // At the bird itself the direction is undefined: no push.
                if (length > 0.0f)
                    body->applyForceAtCenter(V2f(-d.y, d.x) * (m_rotationSpeed / length), false);
            }
        }
        if (ropeLength > 0.0f) {
            if (auto* rope = Actions::liveComponent<Box2dRopeJoint>(orb.rope)) rope->setMaxLength(ropeLength);
            if (ropeLength < pusherRopeLength && pusher && pusher->isActive()) pusher->applyActive(false);
        }
        if (g > 0.0f) {
            if (auto* glow = liveRender(orb.glow)) glow->setBlendColor(m_glowColor);
            if (auto* triangle = liveRender(orb.triangle)) triangle->setBlendColor(m_triangleColor);
        }
    }

    if (elapsed >= liftTiming.x && elapsed < liftTiming.x + liftTiming.y)
        if (Box2dBody* bird = rootBody(); bird && bird->velocityLength() < maxLiftSpeed) {
            // The force follows a quarter sine wave, so it rises quickly and levels off. With
            // liftForce 10, half the ramp gives 10 * sin(pi / 4), about 7.07. The speed limit only
            // withholds the push; it does not brake a bird that is already faster.
            const f32 k = linearRamp(m_liftStart, m_liftEnd, t);
            bird->applyForceAtCenter(V2f(0.0f, liftForce * std::sin(k * 1.5707964f)), false);
        }

    // The handle stays set while the sequence plays, which keeps later steps from starting a
    // second one.
    if (elapsed >= sequenceStart && m_revivalSequence.isNull()) startRevivalSequence();
}

void RevivalDirector::stopBird() {
    Box2dBody* bird = rootBody();
    if (!bird) return;
    bird->setVelocityRecursive(V2f(0.0f, 0.0f));
    // The live gravity scale only: the level's value stays for saving.
    if (b2Body* live = bird->b2body()) live->SetGravityScale(0.1f);
}

// Moves the bird to the deathPosition held by the root's DamageDirector, or to the world origin
// when that property can't be read.
void RevivalDirector::returnBird() {
    Node* root = rootNode();
    V2f position(0.0f, 0.0f);
    if (root && !root->getComponentProperty("DamageDirector", "deathPosition", &position)) position = V2f(0.0f, 0.0f);
    if (Box2dBody* bird = rootBody()) bird->teleport(position);
}

void RevivalDirector::makeInvincible() {
    Node* root = rootNode();
    if (Health* health = root ? root->getComponent<Health>() : nullptr) health->setInvincibleFor(2.0f);
}

void RevivalDirector::destroyOrbs() {
    // The list is swapped out first, so m_orbs is already empty while nodes are destroyed, and
    // code called from there can't disturb this loop.
    std::vector<Orb> orbs;
    orbs.swap(m_orbs);
    for (const Orb& orb : orbs)
        if (Node* node = Node::get(orb.node)) {
            node->setActive(false);
            Node::destroy(node, false);
        }
}

// Both fields are cleared together: with the handle cleared but the start time kept, the next
// update would start the sequence again.
void RevivalDirector::reset() {
    m_startTime = 0.0f;
    m_revivalSequence = PoolHandle();
}

// Does nothing if a sequence is already set. The flash and overlay nodes are optional, and their
// steps are left out when they aren't found.
void RevivalDirector::startRevivalSequence() {
    if (!m_revivalSequence.isNull() || !m_node) return;
    Node* root = rootNode();
    if (!root) return;
    Camera2D* camera = RenderManager::instance().camera(Symbol("camera1"));
    Node* flash = Node::findNode(Symbol("finalFadeOutScreen"));
    Node* overlay = Node::findNode(Symbol("deathOverlay"));
    const PoolHandle self = m_handle;
    auto step = [self](RevivalStep::Kind kind) -> ActionBase* { return new Task(new RevivalStep(self, kind), true); };

    // The flash: the bird held still, the orbs gone behind the white and
    // the bird back where it started to fall.
    auto* flashPart = new Sequence(nullptr);
    // Adds up the length of flashPart so that the zoom running beside it lasts as long: 1.0 + 0.41
    // + 0.1 + 0.21 = 1.72 seconds with a flash node, 1.2 without. Change it along with any delay
    // or fade below.
    f32 flashLength = 0.0f;
    flashPart->add(step(RevivalStep::StopBird));
    // The type is looked up by name, and the step is left out if the type isn't registered or the
    // root has no such component.
    const u32 soundEvent = ComponentManager::typeIdOrNone(Symbol::find("SoundEvent"));
    if (soundEvent != ComponentType::noId)
        if (Component* collision =
                root->findComponent(static_cast<u16>(soundEvent), true, Symbol::find("collision"), false, false))
            flashPart->add(new SetPropertyAction<Sound::Type>(collision, "soundType", Sound::positional));
    flashPart->add(new Delay(1.0f));
    flashLength += 1.0f;
    if (flash) {
        flashPart->add(new SetNodeColor(flash, color4f(1.0f, 1.0f, 1.0f, 0.0f), 0.01f));
        flashPart->add(new Delay(0.1f));
        flashPart->add(new FadeInNode(flash, 0.3f));
        flashLength += 0.41f;
    } else {
        flashPart->add(new Delay(0.1f));
        flashLength += 0.1f;
    }
    // Placed after the fade-in, when the screen is covered, and before the events, so that
    // listeners to recover and revive find the bird already back in place.
    flashPart->add(step(RevivalStep::ReturnBird));
    flashPart->add(new SendEvent(root, "recover", nullptr));
    flashPart->add(new SendEvent(root, "revive", nullptr));
    flashPart->add(new SendEvent(root, "refreshHealthbar", nullptr));
    flashPart->add(new Delay(0.1f));
    flashLength += 0.1f;
    if (flash) {
        flashPart->add(new FadeOutNode(flash, 0.2f));
        flashPart->add(new SetNodeColor(flash, color4f(0.0f, 0.0f, 0.0f, 0.0f), 0.01f));
        flashLength += 0.21f;
    }

    // Back to normal: sound, overlay, camera and time scale.
    auto* restore = new Parallel(nullptr);
    restore->add(new FadeGroupVolume(Symbol("environment"), 1.5f, 1.0f));
    restore->add(new FadeLowpassCutoff(Symbol("music"), 1.5f, 22050.0f, -1.0f));
    if (overlay) restore->add(new FadeOutNode(overlay, 1.5f));
    restore->add(new EaseOut(new ZoomCameraTo(camera, true, 2.0f, 4.2f), 1.5f));
    restore->add(new Sequence(new ChangeTimeScale(0.3f, 1.0f, 0.2f),
                              new EaseOut(new ChangeTimeScale(2.0f, 0.2f, 1.0f), 1.5f), nullptr));

    // Runs unscaled because restore changes the time scale itself, which would otherwise stretch
    // the sequence's own timing. The music's lowpass is bypassed only after restore has faded its
    // cutoff up to 22050. Reset comes last, so the director counts as busy until everything has
    // finished.
    m_revivalSequence = ActionManager::instance().runSequenceUnscaled(
        new Parallel(new ZoomCameraTo(camera, true, flashLength, 10.0f, 10.0f), flashPart, nullptr),
        new SendEvent(nullptr, "playerRevived", nullptr), step(RevivalStep::Invincible), restore,
        new BypassLowpass(Symbol("music"), true), step(RevivalStep::Reset), nullptr);
}

} // namespace TulvarGames
