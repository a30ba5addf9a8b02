/*
 * Moves paddles by switching the paired pushers "pushUp" and "pushDown" on and off; no position or
 * velocity is set here. One component reads the left stick of a game pad, the other compares the
 * heights of paddle and ball. Both are made ready by the init stages, of which stage 3 does the
 * looking up, and then decide anew in update. The player's side reaches its pushers by name at
 * every switch, while the computer's side keeps handles and resolves them in every step.
 */
#include "Kestrane/player/PongPaddles.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPushers.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/InputManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(PongInput, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(AimForBall, UpdatePhase::FixedLogic)

namespace {

// Two pushers of one type sit on the same node, so the type id alone would not tell them apart;
// the name does. The id also makes the static cast valid. A null result is passed on to the
// caller, which has to test it.
Box2dPusher* namedPusher(Node* node, const char* name) {
    return static_cast<Box2dPusher*>(
        node->findComponent(static_cast<u16>(Box2dPusher::s_componentType.id), false, Symbol(name), false, false));
}

// The property takes its value through an untyped pointer, so what is passed must really be a
// bool, as "active" is here.
void setPusherActive(Node* node, const char* name, bool on) {
    node->setNamedComponentProperty("Box2dPusher", name, "active", &on);
}

} // namespace

// ---- PongInput ------------------------------------------------------------------

void PongInput::registerProperties() {
    using Self = PongInput;
    const PropertyRegistrar<Self> own{"PongInput"};
    own.ro<ValueType::EnumStorage, &Self::controllerType>(ValueType::ControllerType, "controllerType");
    own.ro<u32, &Self::inputID>(ValueType::U32, "inputID");
}

void PongInput::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_inputID = noInput;
    } else if (stage == 1) {
        m_hasInput = false;
        m_controllerType = noController;
    } else if (stage == 3) {
        // Pad 0 is chosen only now, after stages 0 and 1 have cleared the three input fields.
        setInputId(0);
    }
}

void PongInput::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

void PongInput::writeDef(Component::Def* def) const { Component::writeDef(def); }

Component::Def* PongInput::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PongInput::defaultDef() const {
    // One shared instance, built on the first call and kept from then on. Callers must not delete
    // it, unlike the new Def that createDef returns.
    static const Def* defaults = new Def();
    return defaults;
}

void PongInput::setInputId(u32 id) {
    m_inputID = id;
    // The flag and the type are derived from the id, so an id should be changed through here. With
    // noInput the manager is not asked at all: the flag becomes false and the type 7.
    m_hasInput = id != noInput;
    m_controllerType = m_hasInput ? InputManager::instance().getControllerType(id) : noController;
}

void PongInput::update(u32) {
    const InputManager& input = InputManager::instance();
    if (!m_hasInput || !m_node || Tulvar::instance().isPaused() || !input.isControllerConnected(m_inputID)) return;
    const f32 y = input.getLeftStick(m_inputID).y;
    // The opposite pusher goes off in the same step, so the two don't work against each other. A
    // stick at 0.5 starts the upward push; falling back to 0.1 meets neither branch and the push
    // goes on.
    if (y > stickThreshold) {
        setPusherActive(m_node, "pushUp", true);
        setPusherActive(m_node, "pushDown", false);
    } else if (y < -stickThreshold) {
        setPusherActive(m_node, "pushUp", false);
        setPusherActive(m_node, "pushDown", true);
    }
}

// ---- AimForBall -----------------------------------------------------------------

void AimForBall::registerProperties() {
    const PropertyRegistrar<Def> defs{"AimForBall::Def"};
    defs.field<f32>(ValueType::F32, "tolerance", "min=0.0", &Def::tolerance, 50.0f);
    const PropertyRegistrar<AimForBall> own{"AimForBall"};
    own.field<f32>(ValueType::F32, "tolerance", "min=0.0 ", &AimForBall::tolerance, 50.0f);
}

void AimForBall::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_ball = m_ballBody = m_pushUp = m_pushDown = PoolHandle();
        return;
    }
    if (stage != 3 || !m_node) return;
    // The lookup happens once per stage 3. Whatever is missing then becomes a null handle, and
    // update does nothing until stage 3 has run again.
    Node* ball = Node::findNode(Symbol::find("ball"));
    Box2dBody* body = ball ? ball->getComponent<Box2dBody>() : nullptr;
    Box2dPusher* up = namedPusher(m_node, "pushUp");
    Box2dPusher* down = namedPusher(m_node, "pushDown");
    m_ball = ball ? ball->handle() : PoolHandle();
    m_ballBody = body ? body->handle() : PoolHandle();
    m_pushUp = up ? up->handle() : PoolHandle();
    m_pushDown = down ? down->handle() : PoolHandle();
}

void AimForBall::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    tolerance = static_cast<const Def*>(def)->tolerance;
    if (reinit) onInitStage(nullptr, 1);
}

void AimForBall::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->tolerance = tolerance;
}

Component::Def* AimForBall::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AimForBall::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AimForBall::update(u32) {
    Node* ball = m_ball.isNull() ? nullptr : Node::get(m_ball);
    Box2dBody* body = Actions::liveComponent<Box2dBody>(m_ballBody);
    Box2dPusher* up = Actions::liveComponent<Box2dPusher>(m_pushUp);
    Box2dPusher* down = Actions::liveComponent<Box2dPusher>(m_pushDown);
    // All or nothing: if one of the pieces is gone, both pushers stay as they were last switched.
    if (!m_node || !ball || !body || !up || !down) return;
    const f32 paddleY = m_node->position().y;
    const f32 ballY = ball->position().y;
    // With a tolerance of 50 and the paddle at 100, a ball at 130 is 30 away and stops the paddle;
    // one at 180 is 80 away and is followed upward. A ball moving toward -x stops it at any
    // distance, while a horizontal speed of exactly 0 still counts as worth following.
    if (std::fabs(paddleY - ballY) < tolerance || body->velocity().x < 0.0f) {
        up->applyActive(false);
        down->applyActive(false);
    } else if (ballY > paddleY) {
        up->applyActive(true);
        down->applyActive(false);
    } else if (ballY < paddleY) {
        // Tested separately rather than with a plain else: at tolerance 0 equal heights reach this
        // chain, and then neither pusher is touched.
        up->applyActive(false);
        down->applyActive(true);
    }
}

} // namespace TulvarGames
