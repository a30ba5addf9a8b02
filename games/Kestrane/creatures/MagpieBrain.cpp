/*
 * Decides what a magpie does through a state machine, and in a separate step after it may ready a
 * throw to another magpie. Stage 1 makes the states; addDefaultTransitions then binds the siblings
 * and joins those states to the inherited ones, so the states have to exist first. The transitions
 * poll values of the siblings or wait for node events. The two halves meet in the ThrowBehaviour:
 * pass() prepares a throw there, and the transitions out of "flee" and "tease" notice it.
 */
#include "Kestrane/creatures/MagpieBrain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Kestrane/GameTags.h"
#include "Kestrane/behaviours/HeldObjectBehaviours.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/MagpieObserver.h"
#include "Kestrane/creatures/AnimalBrainSupport.h"
#include "Kestrane/gameplay/Health.h"
#include "components/ai/LiveComponent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dQueries.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "utils/MathUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(MagpieBrain, UpdatePhase::FrameAnimation)

namespace {

// Environment and dynamic fixtures hide a receiver.
constexpr u16 kMagpiePassRayMask = 34;
constexpr f32 kMagpieMinPassAngle = 10.0f;

f32 magpieLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The body a magpie's Grabber uses: its node's own.
Box2dBody* magpieBody(const Grabber* grabber) {
    Node* node = grabber ? grabber->getNode() : nullptr;
    return node ? node->getComponent<Box2dBody>() : nullptr;
}

// The collision group of the body's first fixture: the one its own rays
// pass through.
u16 magpieOwnGroup(Box2dBody* body) {
    // Each link may be missing: without a body, a fixture or its user data the group is 0, which
    // in Box2D means no group. A negative index wraps on the cast, so -3 comes out as 65533.
    b2Body* b = body ? body->b2body() : nullptr;
    b2Fixture* first = b ? b->GetFixtureList() : nullptr;
    const auto* fixture =
        first ? reinterpret_cast<const Box2dFixture*>(first->GetUserData().pointer) : nullptr;
    return fixture ? static_cast<u16>(fixture->filter().groupIndex) : 0;
}

bool magpieIsCritical(Node* node) {
    auto* health = static_cast<Health*>(
        node->findComponent(static_cast<u16>(Health::s_componentType.id), true, Symbol(), false, false));
    return health && health->isCritical();
}

} // namespace

void MagpieBrain::registerProperties() {
    const PropertyRegistrar<Def> defs{"MagpieBrain::Def"};
    defs.field<f32>(ValueType::F32, "passRadius", "", &Def::passRadius, 10.0f);
    const PropertyRegistrar<MagpieBrain> own{"MagpieBrain"};
    own.field<f32>(ValueType::F32, "passRadius", "", &MagpieBrain::passRadius, 10.0f);
    own.ro<bool, &MagpieBrain::shouldRetrieve>(ValueType::Bool, "shouldRetrieve");
}

void MagpieBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    if (stage == 0) {
        retrieve = flee = tease = pause = throwState = guard = nullptr;
        m_grabber = m_observer = m_throwBehaviour = PoolHandle();
    } else if (stage == 1 && m_node) {
        // A Def applied again runs this stage again: the states stay.
        if (!retrieve) {
            retrieve = makeAnimalState(*this, "retrieve");
            flee = makeAnimalState(*this, "flee");
            tease = makeAnimalState(*this, "tease");
            pause = makeAnimalState(*this, "pause");
            throwState = makeAnimalState(*this, "throw");
            guard = makeAnimalState(*this, "guard");
        }
        // Other magpies' observers sort by the magpie tag: without it this bird would not enter
        // their lists and could get no pass.
        m_node->addTags(GameTag::magpie | GameTag::creature | GameTag::bird, false);
    }
}

void MagpieBrain::release() {
    GameBrain::release();
    retrieve = flee = tease = pause = throwState = guard = nullptr;
}

void MagpieBrain::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    GameBrain::readDef(def, false);
    passRadius = static_cast<const Def*>(def)->passRadius;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void MagpieBrain::writeDef(Component::Def* def) const {
    if (!def) return;
    GameBrain::writeDef(def);
    static_cast<Def*>(def)->passRadius = passRadius;
}

KESTRANE_ANIMAL_BRAIN_DEFS(MagpieBrain)

Grabber* MagpieBrain::grabber() const {
    return static_cast<Grabber*>(liveComponent(Grabber::s_componentType.id, m_grabber));
}

MagpieObserver* MagpieBrain::observer() const {
    return static_cast<MagpieObserver*>(liveComponent(MagpieObserver::s_componentType.id, m_observer));
}

ThrowBehaviour* MagpieBrain::throwBehaviour() const {
    return static_cast<ThrowBehaviour*>(liveComponent(ThrowBehaviour::s_componentType.id, m_throwBehaviour));
}

bool MagpieBrain::shouldRetrieve() const {
    // Holding a shard is what can make this false: a carrier with the player in view gives true, a
    // carrier with no player or no observer gives false, and a magpie without a Grabber gives
    // true.
    const Grabber* own = grabber();
    if (!own || !own->isHoldingShard()) return true;
    const MagpieObserver* eyes = observer();
    return eyes && eyes->seesPlayer();
}

void MagpieBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (!machine || !m_node) return;
    auto bind = [this](u32 typeId) {
        Component* found = AnimalWiring::exactComponent(m_node, typeId);
        return found ? found->handle() : PoolHandle();
    };
    // The handles must be set before the conditions below are built, because observer() and
    // throwBehaviour() resolve them.
    m_grabber = bind(Grabber::s_componentType.id);
    m_throwBehaviour = bind(ThrowBehaviour::s_componentType.id);
    m_observer = bind(MagpieObserver::s_componentType.id);
    if (!retrieve || !flee || !tease || !pause || !throwState || !guard) return;

    AnimalWiring wiring(m_node, "MagpieBrain");
    MagpieObserver* eyes = observer();
    // isOtherClosestToShard is not a registered property, so it can't be tested by name as
    // seesShard is and is bound as a method.
    auto otherClosest = [&](bool expected) -> Condition* {
        return eyes ? Condition0::ofMethod<MagpieObserver, &MagpieObserver::isOtherClosestToShard>(eyes, expected)
                    : nullptr;
    };

    auto* noShardSeen = new PropertyTransition(alert);
    wiring.test(noShardSeen, "MagpieObserver", "seesShard", false);
    retrieve->addTransition(noShardSeen);

    auto* noPlayerSeen = new PropertyTransition(routine);
    wiring.test(noPlayerSeen, "MagpieObserver", "seesPlayer", false);
    for (State* from : {tease, flee, pause}) from->addTransition(noPlayerSeen);

    // Suspicion alone makes no carrier alert while it doesn't see the player.
    const PropertyBase* retrieving = ComponentManager::findProperty(Symbol("MagpieBrain"), "shouldRetrieve");
    // Tightens transitions the base has already made, so the base call above has to come first.
    // Transitions of another kind, such as event transitions, are left as they are.
    for (Transition* transition : routine->transitions) {
        if (transition->target != alert) continue;
        if (auto* tested = dynamic_cast<PropertyTransition*>(transition))
            tested->addCondition(retrieving, true, static_cast<Component*>(this));
    }

    auto* shardSeen = new PropertyTransition(retrieve);
    wiring.test(shardSeen, "MagpieObserver", "seesShard", true);
    alert->addTransition(shardSeen);
    alarm->addTransition(shardSeen);

    auto* shardLost = new PropertyTransition(pause);
    wiring.test(shardLost, "Grabber", "hasShard", false);
    // This is also how a pass ends: once the thrown shard has left the Grabber, hasShard turns
    // false and "throw" gives way to "pause".
    for (State* from : {tease, flee, throwState}) from->addTransition(shardLost);

    pause->addTransition(new EventTransition(retrieve, m_node, "retrieve"));

    auto* shardTaken = new PropertyTransition(flee);
    wiring.test(shardTaken, "Grabber", "hasShard", true);
    retrieve->addTransition(shardTaken);

    auto* playerInSight = new PropertyTransition(flee);
    wiring.test(playerInSight, "WorldView", "intruderVisible", true);
    tease->addTransition(playerInSight);

    auto* playerOutOfSight = new PropertyTransition(tease);
    wiring.test(playerOutOfSight, "WorldView", "intruderVisible", false);
    flee->addTransition(playerOutOfSight);

    // pass() runs after the machine, so a throw prepared in one update is noticed here in the next
    // one at the earliest.
    auto* prepared = new PropertyTransition(throwState);
    ThrowBehaviour* thrower = throwBehaviour();
    wiring.condition(prepared,
                     thrower ? Condition0::ofMethod<ThrowBehaviour, &ThrowBehaviour::isThrowPrepared>(thrower, true)
                             : nullptr,
                     "ThrowBehaviour");
    flee->addTransition(prepared);
    tease->addTransition(prepared);

    auto* hurt = new PropertyTransition(panic);
    wiring.test(hurt, "Health", "critical", true);
    alert->addTransition(hurt);

    resting->addTransition(new EventTransition(routine, m_node, "flyAway"));

    auto* outdone = new PropertyTransition(guard);
    wiring.condition(outdone, otherClosest(true), "MagpieObserver");
    retrieve->addTransition(outdone);

    // With closest null just nobodyCloser holds, and "guard" goes to "alert". When this magpie is
    // the closest, both ways out of "guard" hold, and the one to "retrieve" is added first.
    auto* closestNow = new PropertyTransition(retrieve);
    wiring.test(closestNow, "MagpieObserver", "isClosestToShard", true);
    guard->addTransition(closestNow);

    auto* nobodyCloser = new PropertyTransition(alert);
    wiring.condition(nobodyCloser, otherClosest(false), "MagpieObserver");
    guard->addTransition(nobodyCloser);
}

void MagpieBrain::update(u32 phase) {
    GameBrain::update(phase);
    pass();
}

void MagpieBrain::pass() {
    if (!m_node || m_node->hasAnyTag(GameTag::underwater)) return;
    Grabber* own = grabber();
    if (!own || !own->isHoldingShard()) return;
    MagpieObserver* eyes = observer();
    Node* player = eyes ? eyes->player.get() : nullptr;
    if (!player) return;

    const V2f at = m_node->position();
    const V2f toPlayer = player->position() - at;
    const f32 d = magpieLength(toPlayer);
    // The negated test also stops on a NaN distance. The limit itself is excluded: with passRadius
    // 10, a player at 10 brings no pass, one at 9.9 can.
    if (!(d < passRadius)) return;
    ThrowBehaviour* thrower = throwBehaviour();
    // Keeps a throw that is still pending from being aimed again, and the shard from being claimed
    // again, on each update.
    if (!thrower || thrower->isThrowPrepared()) return;
    // A player right on the magpie gives no direction to pass away from.
    if (d < FLT_EPSILON) return;
    const V2f u(toPlayer.x / d, toPlayer.y / d);

    const u16 ownGroup = magpieOwnGroup(magpieBody(own));
    MagpieObserver* receiver = nullptr;
    V2f w(0.0f, 0.0f);
    f32 best = 3.4028235e38f;
    for (const MagpieHeld<MagpieObserver>& member : eyes->magpies) {
        MagpieObserver* other = member.get();
        if (!other || other == eyes) continue;
        Node* node = other->getNode();
        if (!node || magpieIsCritical(node) || node->hasAnyTag(GameTag::underwater)) continue;
        // A magpie without a brain is in no "pause".
        const MagpieBrain* mind = other->brain();
        const State* theirs = mind ? mind->currentStateObject() : nullptr;
        // Each brain makes its own State objects, so another magpie's "pause" is a different
        // pointer and the names are compared.
        if (theirs && pause && theirs->name == pause->name) continue;
        const V2f toOther = node->position() - at;
        const f32 t = magpieLength(toOther);
        if (t < FLT_EPSILON) continue;
        const V2f v(toOther.x / t, toOther.y / t);
        // Rounding can take the product of two unit vectors slightly past 1, where acos gives NaN;
        // the clamp prevents that.
        const f32 dot = std::clamp(u.x * v.x + u.y * v.y, -1.0f, 1.0f);
        const f32 angle = std::fabs(std::acos(dot) * 57.295776f);
        if (angle < kMagpieMinPassAngle) continue;
        RaycastCallback ray(at, node->position(), false, kMagpiePassRayMask, ownGroup);
        Node* hit = ray.hit ? ray.hit->getNode() : nullptr;
        // The root is compared, so a hit on a child node of the receiver counts too. No hit at all
        // rules the magpie out, just as something in between does.
        if (!hit || hit->root() != node) continue;
        // A degree weighs as much as a unit of distance, and the lowest score wins. A magpie at
        // 180 degrees and distance 50 scores 50; one at 150 degrees and distance 5 scores 35 and
        // is preferred. Equal scores keep the one listed first.
        const f32 score = 180.0f - angle + t;
        if (score < best) {
            best = score;
            receiver = other;
            w = v;
        }
    }
    if (!receiver) return;

    // Maps the vertical part of the direction to 0 to 1: straight down 0, level 0.5, straight up
    // 1. With passImpulse 10 and upwardImpulseFactor 4, s becomes 10, 12 or 14.
    const f32 h = std::clamp((w.y + 1.0f) / 2.0f, 0.0f, 1.0f);
    const f32 s = thrower->upwardImpulseFactor * h + thrower->passImpulse;
    // A receiver without a Grabber's body counts as standing still.
    V2f velocity(0.0f, 0.0f);
    if (const Box2dBody* body = magpieBody(receiver->grabber())) velocity = body->velocity();
    V2f aim;
    MathUtils::interceptPoint(aim, at, V2f(s, s), receiver->getNode()->position(), velocity, 3.0f);
    const V2f toAim = aim - at;
    const f32 length = magpieLength(toAim);
    // An aim point on the magpie itself gives no direction: no pass now.
    if (!(length >= FLT_EPSILON)) return;
    thrower->prepareThrow(V2f(toAim.x / length * s, toAim.y / length * s));
    // Called on the receiver with itself as claimant: that is the case in which claimShard also
    // tells the magpies the receiver sees. On this magpie's own observer the claim would go no
    // further.
    receiver->claimShard(receiver);
}

} // namespace TulvarGames
