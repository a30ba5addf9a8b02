/*
 * Steers a flying creature after a target node by handing FlyToPosition an aim point during
 * update. The target is kept as a path and a handle, which setTarget changes together; entering
 * "follow" replaces it with the current player. Each chase step first records whether the target
 * is within reach, then aims between its present position and a predicted meeting point, or swings
 * the aim by a random angle. Stage 2 finds the FlyToPosition, and stage 3 joins the events and
 * resolves the target path again.
 */
#include "Kestrane/creatures/CatchTarget.h"

#include <cfloat>
#include <cmath>
#include "Kestrane/GameState.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/ai/LiveComponent.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "utils/MathUtils.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CatchTarget, UpdatePhase::FixedEarly)

namespace {

// The chaser's own velocity in the interception: about 42.4 units per
// second, the pace of a bird creature in full flight.
const V2f catchTargetChaserVelocity(30.0f, 30.0f);

} // namespace

// The fields are registered twice, for the Def and for the live component, with the same defaults.
// A new field belongs in both lists and in readDef and writeDef. "target" and "intelligenceRange"
// go through setters because writing them must also update the node handle or draw a new factor.
void CatchTarget::registerProperties() {
    using M = CatchTarget;
    const PropertyRegistrar<Def> defs{"CatchTarget::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &Def::target, Symbol());
    defs.field<f32>(ValueType::F32, "moodIntervalTime", "step=0.3 min=0 max=50", &Def::moodIntervalTime, 0.5f);
    defs.field<V2f>(ValueType::Vec2f, "intelligenceRange", "", &Def::intelligenceRange, V2f(0.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "angleRange", "", &Def::angleRange, 15.0f);
    defs.field<f32>(ValueType::F32, "targetReachedDistance", "step=0.3 min=0 max=50", &Def::targetReachedDistance,
                    1.0f);
    defs.field<f32>(ValueType::F32, "lookAheadFactor", "", &Def::lookAheadFactor, 3.0f);
    defs.field<bool>(ValueType::Bool, "accomplishOnTargetReached", "", &Def::accomplishOnTargetReached, false);

    const PropertyRegistrar<M> own{"CatchTarget"};
    own.rw<Symbol, &M::target, &M::setTarget>(ValueType::ObjectName, "target", "", Symbol());
    own.field<f32>(ValueType::F32, "moodIntervalTime", "step=0.3 min=0 max=50", &M::moodIntervalTime, 0.5f);
    own.rw<V2f, &M::intelligenceRange, &M::setIntelligenceFactor>(ValueType::Vec2f, "intelligenceRange", "",
                                                                  V2f(0.0f, 1.0f));
    own.field<f32>(ValueType::F32, "angleRange", "", &M::angleRange, 15.0f);
    own.field<f32>(ValueType::F32, "targetReachedDistance", "step=0.3 min=0 max=50", &M::targetReachedDistance, 1.0f);
    own.field<f32>(ValueType::F32, "lookAheadFactor", "", &M::lookAheadFactor, 3.0f);
    own.field<bool>(ValueType::Bool, "accomplishOnTargetReached", "", &M::accomplishOnTargetReached, false);
    own.ro<bool, &M::targetReached>(ValueType::Bool, "targetReached");
}

void CatchTarget::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        moodTimer = moodAngle = 0.0f;
        m_targetReached = false;
        m_flyToPosition = PoolHandle();
    } else if (stage == 2) {
        const FlyToPosition* fly = m_node ? m_node->getComponent<FlyToPosition>() : nullptr;
        m_flyToPosition = fly ? fly->handle() : PoolHandle();
    } else if (stage == 3) {
        // The flag is read only at this stage; setting it later adds no transitions.
        if (accomplishOnTargetReached) coupleBrain();
        joinNodeEvent<CatchTarget, &CatchTarget::onEnterFollow>(this, m_node, "enterFollow");
        joinNodeEvent<CatchTarget, &CatchTarget::onExitFollow>(this, m_node, "exitFollow");
        // A path written before its node existed resolves now.
        setTarget(m_target);
    }
}

void CatchTarget::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    setTarget(d.target);
    moodIntervalTime = d.moodIntervalTime;
    setIntelligenceFactor(d.intelligenceRange);
    angleRange = d.angleRange;
    targetReachedDistance = d.targetReachedDistance;
    lookAheadFactor = d.lookAheadFactor;
    accomplishOnTargetReached = d.accomplishOnTargetReached;
    // Works on the component, not on the def, so it has to follow the assignments.
    CreatureValues::refuseNonFinite(this);
    // Runs stage 1 alone: the timers, the cached FlyToPosition handle and the event connections
    // stay as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void CatchTarget::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.target = m_target;
    d.moodIntervalTime = moodIntervalTime;
    // Saves the range and not the drawn factor, so a component that reads this def draws its own.
    d.intelligenceRange = m_intelligenceRange;
    d.angleRange = angleRange;
    d.targetReachedDistance = targetReachedDistance;
    d.lookAheadFactor = lookAheadFactor;
    d.accomplishOnTargetReached = accomplishOnTargetReached;
}

Component::Def* CatchTarget::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CatchTarget::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Keeps the path even when no node is found, so that stage 3 can try again. Without a node the
// reached flag is cleared here, because update returns early on a null handle and would leave it
// standing.
void CatchTarget::setTarget(Symbol path) {
    m_target = path;
    Node* node = path.empty() ? nullptr : Node::find(path);
    m_targetNode = node ? node->handle() : PoolHandle();
    if (!node) m_targetReached = false;
}

// Draws the factor once per call, not per update: a range of (0.2, 0.6) and a draw of 0.5 give
// 0.4. A factor of 0 aims at the target itself, 1 at the meeting point. Equal ends fix the value.
void CatchTarget::setIntelligenceFactor(V2f range) {
    m_intelligenceRange = range;
    const f32 r = static_cast<f32>(randomFraction());
    intelligenceFactor = range.x + r * (range.y - range.x);
}

Node* CatchTarget::targetNode() const { return m_targetNode.isNull() ? nullptr : Node::get(m_targetNode); }

FlyToPosition* CatchTarget::flyToPosition() const {
    return static_cast<FlyToPosition*>(liveComponent(FlyToPosition::s_componentType.id, m_flyToPosition));
}

// Overwrites a target set by the def or a property; without a player the target becomes none.
void CatchTarget::onEnterFollow(void*) {
    Node* player = currentPlayerNode();
    setTarget(player ? player->fullName() : Symbol());
}

// Lets the brain go from "alarm" to "accomplished" while the target is within reach, and back once
// it is not. The condition strings must match the names given in registerProperties. Does nothing
// if the brain or either state is absent.
void CatchTarget::coupleBrain() {
    auto* brain = m_node ? m_node->getComponent<CreatureBrain>() : nullptr;
    State* alarm = brain ? brain->getState("alarm") : nullptr;
    State* accomplished = brain ? brain->getState("accomplished") : nullptr;
    if (!alarm || !accomplished) return;
    auto* reached = new PropertyTransition(accomplished);
    reached->addPropertyCondition("CatchTarget", "targetReached", true, m_node);
    alarm->addTransition(reached);
    auto* lost = new PropertyTransition(alarm);
    lost->addPropertyCondition("CatchTarget", "targetReached", false, m_node);
    accomplished->addTransition(lost);
}

void CatchTarget::update(u32 /*phase*/) {
    if (m_targetNode.isNull() || !m_node) return;
    Node* chased = targetNode();
    if (!chased) {
        // Destroyed while chased: nothing to reach until a new target.
        m_targetReached = false;
        return;
    }

    // The timer runs only while there is a live target. From 0 the first step makes it negative,
    // so an angle is drawn at once; adding the interval instead of assigning it keeps the
    // overshoot, so -0.02 becomes 0.48 with an interval of 0.5. An interval of 0 draws a new angle
    // on each step that takes time.
    moodTimer -= static_cast<f32>(MotionClock::deltaTime());
    if (moodTimer < 0.0f) {
        moodTimer += moodIntervalTime;
        // The angle is in degrees and lies on either side of zero: a draw of 0.75 with an
        // angleRange of 15 gives 7.5.
        moodAngle = static_cast<f32>(2.0 * randomFraction() - 1.0) * angleRange;
    }

    const V2f own = m_node->worldPosition();
    const V2f at = chased->worldPosition();
    const f32 d = glm::length(at - own);
    // Set before the returns below, so the flag is also right at zero distance and without a
    // FlyToPosition. The comparison is strict: exactly targetReachedDistance away is not reached.
    m_targetReached = d < targetReachedDistance;
    if (d < FLT_EPSILON) return;

    FlyToPosition* fly = flyToPosition();
    if (!fly) return;
    V2f meet = at;
    bool mood = false;
    // With a waiting distance set, meet stays at the target's position and mood stays false, so
    // the bird flies straight for the target without lead or swing.
    if (!(fly->waitingDistance > FLT_EPSILON)) {
        const Box2dBody* body = chased->getComponent<Box2dBody>();
        // A target without a body counts as standing still.
        const V2f velocity = body ? body->velocity() : V2f(0.0f, 0.0f);
        MathUtils::interceptPoint(meet, own, catchTargetChaserVelocity, at, velocity, lookAheadFactor);
        // The swing applies only when the meeting point coincides with the target, so there is no
        // lead that it could spoil.
        mood = glm::length(at - meet) <= FLT_EPSILON;
    }
    // With the target at x = 10, the meeting point at x = 16 and a factor of 0.25, the aim is 7.5
    // + 4 = 11.5.
    V2f aim = at * (1.0f - intelligenceFactor) + meet * intelligenceFactor;
    if (mood) {
        // Turned about the bird, counter-clockwise for positive angles.
        const f32 turn = moodAngle * 0.017453292f;
        const f32 c = std::cos(turn);
        const f32 s = std::sin(turn);
        // Rotating the offset and not the point keeps the distance from the bird: an offset of
        // (10, 0) turned by 15 degrees becomes about (9.66, 2.59).
        const V2f off = aim - own;
        aim = own + V2f(off.x * c - off.y * s, off.x * s + off.y * c);
    }
    fly->navigateTo(aim);
}

} // namespace TulvarGames
