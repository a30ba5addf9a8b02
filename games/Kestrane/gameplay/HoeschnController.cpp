/*
 * Runs the ball game from two sides: node events record who holds the ball, and the update turns
 * that record into movement, chasing and passes. Stage 2 joins the trigger's events and makes one
 * reusable timer; stage 3 collects the group, and an entering object starts the game. Holding and
 * letting go switch m_chase, at once or through the timer, and while it is set the update gives
 * the chase to the creature nearest the ball. A pass sets m_receiver before the holder lets go,
 * because the detach handler reads it.
 */
#include "Kestrane/gameplay/HoeschnController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Kestrane/GameState.h"
#include "Kestrane/creatures/Dweller.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/creatures/TargetGrabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/MotionSupport.h"
#include "core/Tulvar.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/AngleUtils.h"
#include "utils/MathUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(HoeschnController, UpdatePhase::FixedMotion)

namespace {

constexpr f32 degrees = 180.0f / 3.14159265358979f;
constexpr f32 radians = 3.14159265358979f / 180.0f;

Node* hoeschnControllerLive(PoolHandle handle) { return handle.isNull() ? nullptr : Node::get(handle); }

PoolHandle hoeschnControllerHandleOf(Node* node) { return node ? node->handle() : PoolHandle(); }

f32 hoeschnControllerNow() { return MotionClock::engine().currentTime(); }

// A zero vector comes back as zero instead of being divided by its length; tryPass relies on this
// to notice an aim without a direction.
V2f unit(V2f v) {
    const f32 length = glm::length(v);
    return length > 0.0f ? v / length : V2f(0.0f, 0.0f);
}

// The node's component of the type or a derived one, or null.
template <class C> C* hoeschnControllerComponentOf(Node* node) {
    Component* found =
        node ? node->findComponent(static_cast<u16>(C::s_componentType.id), true, Symbol(), false, false) : nullptr;
    return static_cast<C*>(found);
}

} // namespace

void HoeschnController::registerProperties() {
    // Each tuning value is registered for the Def and again for the component, and its default
    // also stands in both initialisers of the header. A changed default has to be changed in all
    // of these places to stay the same everywhere.
    const PropertyRegistrar<Def> defs{"HoeschnController::Def"};
    defs.field<f32>(ValueType::F32, "defenseRadius", "", &Def::defenseRadius, 15.0f);
    defs.field<f32>(ValueType::F32, "offenseRadius", "", &Def::offenseRadius, 10.0f);
    defs.field<f32>(ValueType::F32, "passRadius", "", &Def::passRadius, 5.0f);
    defs.field<f32>(ValueType::F32, "passImpulse", "", &Def::passImpulse, 30.0f);
    defs.field<f32>(ValueType::F32, "upwardImpulseFactor", "", &Def::upwardImpulseFactor, 30.0f);
    defs.field<V2f>(ValueType::Vec2f, "weight", "", &Def::weight, V2f(10.0f, 10.0f));
    defs.field<f32>(ValueType::F32, "peaceDuration", "", &Def::peaceDuration, 1.0f);
    defs.field<f32>(ValueType::F32, "noPassDuration", "", &Def::noPassDuration, 1.0f);
    using Self = HoeschnController;
    const PropertyRegistrar<Self> own{"HoeschnController"};
    own.field<f32>(ValueType::F32, "defenseRadius", "", &Self::defenseRadius, 15.0f);
    own.field<f32>(ValueType::F32, "offenseRadius", "", &Self::offenseRadius, 10.0f);
    own.field<f32>(ValueType::F32, "passRadius", "", &Self::passRadius, 5.0f);
    own.field<f32>(ValueType::F32, "passImpulse", "", &Self::passImpulse, 30.0f);
    own.field<f32>(ValueType::F32, "upwardImpulseFactor", "", &Self::upwardImpulseFactor, 30.0f);
    own.field<V2f>(ValueType::Vec2f, "weight", "", &Self::weight, V2f(10.0f, 10.0f));
    own.field<f32>(ValueType::F32, "peaceDuration", "", &Self::peaceDuration, 1.0f);
    own.field<f32>(ValueType::F32, "noPassDuration", "", &Self::noPassDuration, 1.0f);
}

void HoeschnController::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 only resets state; the timer handle is left alone, so that stage 2 can find an
    // existing task and keep it.
    if (stage == 0) {
        m_lastPassTime = 0.0f;
        m_player = m_object = m_holder = m_chaser = m_receiver = PoolHandle();
        m_group.clear();
        m_objectEvents.clear();
        m_chase = false;
    } else if (stage == 2) {
        if (!m_node) return;
        EventManager& events = EventManager::instance();
        Event* enter = events.getNodeEvent(m_node, "onEnter");
        // The isConnected test keeps a repeated stage 2 from joining the same event twice, which
        // would run the handler twice per object.
        if (enter && !enter->isConnected(this)) {
            enter->connect<HoeschnController, &HoeschnController::onObjectEntered>(this);
            events.addListener(this, enter);
        }
        Event* exit = events.getNodeEvent(m_node, "onExit");
        if (exit && !exit->isConnected(this)) {
            exit->connect<HoeschnController, &HoeschnController::onObjectLeft>(this);
            events.addListener(this, exit);
        }
        // One task serves the whole life of the component: the handlers cancel and reschedule it
        // instead of making new ones. When it fires, startChase only sets m_chase, and the next
        // update picks the chaser.
        if (!TaskManager::instance().isValid(m_chaseTimer))
            m_chaseTimer = (new Task0<void, HoeschnController>(this, &HoeschnController::startChase))->handle();
    } else if (stage == 3) {
        if (!m_node) return;
        // The group is filled only here, from the dwellers whose housingName equals this node's
        // full name. A creature that gets its housing later does not join until stage 3 runs
        // again.
        m_group.clear();
        std::vector<Component*> dwellers;
        ComponentManager::getComponents(dwellers, Dweller::s_componentType.id);
        const bool off = false;
        for (Component* component : dwellers) {
            auto* dweller = static_cast<Dweller*>(component);
            Node* creature = dweller->getNode();
            if (!creature || dweller->housingName != m_node->fullName()) continue;
            m_group.push_back(creature->handle());
            creature->setComponentProperty("FlyToPosition", "usePathFinder", &off);
        }
        // The component waits inactive until an object enters. The chase flag is already set, so a
        // ball that comes in free is chased without a delay, while one that comes in held clears
        // the flag through onObjectAttached.
        applyActive(false);
        m_chase = true;
    }
}

void HoeschnController::release() {
    // Unlike the cancels in the handlers, which schedule the task again, this one passes true and
    // the handle is dropped after it.
    TaskManager::instance().cancel(m_chaseTimer, true);
    m_chaseTimer = PoolHandle();
    listenToObject(nullptr, false);
    Component::release();
}

void HoeschnController::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    defenseRadius = own->defenseRadius;
    offenseRadius = own->offenseRadius;
    passRadius = own->passRadius;
    passImpulse = own->passImpulse;
    upwardImpulseFactor = own->upwardImpulseFactor;
    weight = own->weight;
    peaceDuration = own->peaceDuration;
    noPassDuration = own->noPassDuration;
    // Stage 1 has no branch in onInitStage above, so reading new values during play leaves the
    // group, the handles and the connections of the running game as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void HoeschnController::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->defenseRadius = defenseRadius;
    own->offenseRadius = offenseRadius;
    own->passRadius = passRadius;
    own->passImpulse = passImpulse;
    own->upwardImpulseFactor = upwardImpulseFactor;
    own->weight = weight;
    own->peaceDuration = peaceDuration;
    own->noPassDuration = noPassDuration;
}

// The new Def carries the component's current values, not the defaults, and belongs to the caller.
Component::Def* HoeschnController::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* HoeschnController::defaultDef() const {
    // Made once on first use and shared by all callers, so it must not be changed or deleted.
    static const Def* defaults = new Def();
    return defaults;
}

Node* HoeschnController::player() const { return hoeschnControllerLive(m_player); }
Node* HoeschnController::object() const { return hoeschnControllerLive(m_object); }
Node* HoeschnController::holder() const { return hoeschnControllerLive(m_holder); }
Node* HoeschnController::chaser() const { return hoeschnControllerLive(m_chaser); }
Node* HoeschnController::receiver() const { return hoeschnControllerLive(m_receiver); }

std::vector<Node*> HoeschnController::group() const {
    std::vector<Node*> nodes;
    // Dead creatures are skipped here too, since one may die between forgetTheDead and a later
    // call in the same update. The pointers are meant for use at once, not for keeping.
    for (PoolHandle handle : m_group)
        if (Node* creature = hoeschnControllerLive(handle)) nodes.push_back(creature);
    return nodes;
}

void HoeschnController::lookUpPlayer() {
    // A live player is kept. Otherwise slot 0 is asked again, and if it is empty the handle stays
    // null until the next object enters.
    if (player()) return;
    PlayableCharacter* character = playerInSlot(0);
    m_player = hoeschnControllerHandleOf(character ? character->getNode() : nullptr);
}

void HoeschnController::listenToObject(Node* object, bool on) {
    EventManager& events = EventManager::instance();
    // Leaving goes by the stored keys and ignores the object argument, so callers pass null. An
    // event that no longer exists is skipped.
    if (!on) {
        for (Symbol key : m_objectEvents) {
            Event* event = events.findEvent(key);
            if (!event || !event->isConnected(this)) continue;
            event->disconnect(this);
            events.forgetListener(this, event);
        }
        m_objectEvents.clear();
        return;
    }
    if (!object) return;
    Event* attach = events.getNodeEvent(object, "onAttach");
    if (attach && !attach->isConnected(this)) {
        attach->connect<HoeschnController, &HoeschnController::onObjectAttached>(this);
        events.addListener(this, attach);
    }
    Event* detach = events.getNodeEvent(object, "onDetach");
    if (detach && !detach->isConnected(this)) {
        detach->connect<HoeschnController, &HoeschnController::onObjectDetached>(this);
        events.addListener(this, detach);
    }
    // The keys replace the earlier ones, so a previous object has to be left first;
    // onObjectEntered does that before it takes a different ball.
    m_objectEvents = {EventManager::eventKey(object, "onAttach"), EventManager::eventKey(object, "onDetach")};
}

void HoeschnController::onObjectEntered(void* node) {
    auto* entering = static_cast<Node*>(node);
    if (!entering) return;
    lookUpPlayer();
    // The same object entering again keeps its holder and chaser. For a different one the old
    // chaser is stopped before m_object changes, so that it does not go on after the earlier ball.
    if (entering != object()) {
        // One ball at a time: the earlier one is no longer watched.
        listenToObject(nullptr, false);
        setChaser(nullptr);
        m_holder = PoolHandle();
    }
    m_object = entering->handle();
    listenToObject(entering, true);
    applyActive(true);
    Grabable* grabable = entering->getComponent<Grabable>();
    if (!grabable) return;
    // A ball carried in was grabbed before we listened, so its "onAttach" is already past. The
    // handler is called by hand with the first grabber to bring the holder and the chase flag up
    // to date.
    const std::vector<Node*> holders = grabable->liveGrabbers();
    if (!holders.empty()) onObjectAttached(holders.front());
}

void HoeschnController::onObjectLeft(void*) {
    // m_object is kept, so the same object coming back is not treated as a new ball.
    listenToObject(nullptr, false);
    applyActive(false);
}

void HoeschnController::onObjectAttached(void* holder) {
    auto* node = static_cast<Node*>(holder);
    m_holder = hoeschnControllerHandleOf(node);
    // Whoever grabbed the ball, the current chase ends. Only the player's grab starts the timer
    // here: with a peaceDuration of 1 the flag comes back after one second, and the update then
    // sends the nearest creature.
    setChaser(nullptr);
    m_chase = false;
    if (node && node == player()) {
        TaskManager& tasks = TaskManager::instance();
        tasks.cancel(m_chaseTimer, false);
        tasks.schedule(m_chaseTimer, false, false, peaceDuration);
    }
}

void HoeschnController::onObjectDetached(void* node) {
    // A ball dropped by the player is open to the whole group at once. After any other release
    // only the receiver of the last pass goes for it, until the timer sets the flag 0.5 seconds
    // later; without a live receiver nobody chases in that time.
    if (node && static_cast<Node*>(node) == player()) {
        m_chase = true;
    } else {
        m_chase = false;
        setChaser(receiver());
        TaskManager& tasks = TaskManager::instance();
        tasks.cancel(m_chaseTimer, false);
        tasks.schedule(m_chaseTimer, false, false, receiverChaseDuration);
    }
    // Cleared for either kind of release, so the update stops arranging the group until someone
    // holds the ball again.
    m_holder = PoolHandle();
}

void HoeschnController::setChaser(Node* creature) {
    Node* previous = chaser();
    // The update calls this at every step while m_chase is set, usually with the same creature.
    // Returning here keeps a running chase from being stopped and started again. It also clears
    // the handle of a dead chaser when no new one is given.
    if (creature == previous) {
        m_chaser = hoeschnControllerHandleOf(creature);
        return;
    }
    if (TargetGrabber* grabber = previous ? previous->getComponent<TargetGrabber>() : nullptr) {
        grabber->stopChase();
        grabber->setTargetNodeName(Symbol());
    }
    Node* ball = object();
    if (TargetGrabber* grabber = creature ? creature->getComponent<TargetGrabber>() : nullptr) {
        // The target is set before the chase starts, so that the grabber never starts on the name
        // of an earlier target. The name is taken once, at the handover.
        grabber->setTargetNodeName(ball ? ball->fullName() : Symbol());
        grabber->startChase();
    }
    m_chaser = hoeschnControllerHandleOf(creature);
}

void HoeschnController::forgetTheDead() {
    // m_object is left out on purpose: the update recognises a dead ball by a handle that is set
    // but gives no node, and clearing it here would skip the end of the game.
    std::erase_if(m_group, [](PoolHandle handle) { return hoeschnControllerLive(handle) == nullptr; });
    if (!m_holder.isNull() && !holder()) m_holder = PoolHandle();
    if (!m_chaser.isNull() && !chaser()) m_chaser = PoolHandle();
    if (!m_receiver.isNull() && !receiver()) m_receiver = PoolHandle();
    if (!m_player.isNull() && !player()) m_player = PoolHandle();
}

void HoeschnController::update(u32) {
    forgetTheDead();
    if (!m_object.isNull() && !object()) {
        // The ball is gone: nothing to play for until another one enters.
        m_object = PoolHandle();
        m_holder = m_receiver = PoolHandle();
        setChaser(nullptr);
        // As at the start: the next ball, if free, is chased at once.
        m_chase = true;
        listenToObject(nullptr, false);
        applyActive(false);
        return;
    }
    Node* ball = object();
    if (!ball) return;
    Node* holding = holder();
    if (holding && holding != player()) {
        // Repeated at every step while a creature holds the ball, so the circle closes up again
        // when a member dies. The holder is part of the group and gets a place as well.
        arrangeGroup(m_node, defenseRadius);
        // The time counts from the last real throw, as tryPass sets it only at its end. An attempt
        // that finds no mate or no near player is therefore tried again at the next update.
        if (hoeschnControllerNow() - m_lastPassTime > noPassDuration) tryPass(holding);
    }
    // The nearest creature is chosen anew each time, so the chase can pass from one to another
    // while the ball moves.
    if (m_chase) setChaser(nearestTo(ball));
}

void HoeschnController::tryPass(Node* holding) {
    Node* thePlayer = player();
    Node* ball = object();
    if (!thePlayer || !ball) return;
    Box2dBody* ballBody = ball->getComponent<Box2dBody>();
    if (!ballBody || !ball->getComponent<Grabable>()) return;
    const V2f from = holding->position();
    const V2f d = thePlayer->position() - from;
    const f32 dist = glm::length(d);
    // The player must be strictly closer than passRadius: with 5, a distance of 4.9 starts a pass
    // and 5.0 does not. A distance of zero is refused because the direction below divides by it.
    if (!(dist > 0.0f) || !(passRadius > dist)) return;
    const V2f u = d / dist;

    Node* best = nullptr;
    f32 bestScore = FLT_MAX;
    for (Node* mate : group()) {
        if (mate == holding) continue;
        const V2f v = mate->position() - from;
        const f32 length = glm::length(v);
        // A mate on the holder's own spot gives no direction to throw in.
        if (!(length > 0.0f)) continue;
        // Rounding can push the product of two unit vectors slightly past 1, where acos gives no
        // number; the clamp prevents that.
        const f32 cosine = std::clamp(glm::dot(v / length, u), -1.0f, 1.0f);
        const f32 angle = std::fabs(std::acos(cosine) * degrees);
        // The lowest score wins, so mates away from the player and close to the holder are
        // preferred. With weights of 10 and 10, a mate straight away from the player at distance 8
        // scores 0 + 80 = 80, while one at 90 degrees and distance 3 scores 900 + 30 = 930 and
        // loses.
        const f32 score = weight.x * (180.0f - angle) + length * weight.y;
        if (score < bestScore) {
            bestScore = score;
            best = mate;
        }
    }
    if (!best) return;

    const V2f w = unit(best->position() - from);
    // Maps the height of the direction from -1..1 to 0..1, so that upward throws get more speed.
    // With both factors at 30, a throw straight down has speed 30, a level one 45 and one straight
    // up 60.
    const f32 h = std::clamp((w.y + 1.0f) / 2.0f, 0.0f, 1.0f);
    const f32 speed = upwardImpulseFactor * h + passImpulse;
    Box2dBody* mateBody = best->getComponent<Box2dBody>();
    // A mate without a body is treated as standing still.
    const V2f mateVelocity = mateBody ? mateBody->velocity() : V2f(0.0f, 0.0f);
    V2f aim;
    MathUtils::interceptPoint(aim, from, V2f(speed, speed), best->position(), mateVelocity, 3.0f);
    V2f direction = unit(aim - from);
    // If the computed aim falls on the holder's own position there is no direction left, and the
    // throw goes straight to where the mate is now.
    if (direction == V2f(0.0f, 0.0f)) direction = w;

    m_receiver = best->handle();
    // Letting go sends the object's "onDetach", which hands the chase to
    // the receiver; the holder may die in there, so it is not read after.
    if (PilotBase* pilot = hoeschnControllerComponentOf<PilotBase>(holding)) pilot->setGrabbing(false);
    // The ball is looked up again because the handlers run by the release may have removed it. The
    // speed is set after the release, when the ball is no longer held.
    if (Box2dBody* body = object() ? object()->getComponent<Box2dBody>() : nullptr) body->setVelocity(direction * speed);
    m_lastPassTime = hoeschnControllerNow();
}

Node* HoeschnController::nearestTo(Node* ball) const {
    Node* nearest = nullptr;
    f32 best = FLT_MAX;
    const V2f at = ball->position();
    for (Node* creature : group()) {
        const f32 distance = glm::length(creature->position() - at);
        // The strict comparison lets the earlier creature in the group win a tie. An empty group
        // gives null, which setChaser takes as nobody.
        if (distance < best) {
            best = distance;
            nearest = creature;
        }
    }
    return nearest;
}

void HoeschnController::arrangeGroup(Node* centre, f32 radius) {
    if (!centre) return;
    struct Placed {
        f32 angle;
        Node* creature;
    };
    std::vector<Placed> placed;
    const V2f middle = centre->position();
    for (Node* creature : group()) {
        if (creature == centre) continue;
        const V2f d = unit(creature->position() - middle);
        // The current angle around the centre decides the order of the places, so neighbours stay
        // neighbours and creatures need not cross the circle.
        placed.push_back({signedAngle(d) * degrees, creature});
    }
    // The stable sort keeps group order among equal angles, so the erase below keeps the creature
    // that comes first in the group.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.angle < b.angle; });
    // Two on one angle would get one spot; the later one waits for the
    // next arrangement.
    placed.erase(std::unique(placed.begin(), placed.end(),
                             [](const Placed& a, const Placed& b) { return a.angle == b.angle; }),
                 placed.end());
    // Also guards the division by the count and the call of front() below.
    if (placed.empty()) return;
    const f32 step = 360.0f / static_cast<f32>(placed.size());
    const f32 start = placed.front().angle;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        // The creature with the smallest angle keeps its angle and the others follow at even
        // steps. Three at -90, 0 and 30 degrees get a step of 120 and are sent to -90, 30 and 150.
        const f32 angle = (start + static_cast<f32>(k) * step) * radians;
        FlyToPosition* mover = hoeschnControllerComponentOf<FlyToPosition>(placed[k].creature);
        if (mover) mover->navigateTo(middle + radius * V2f(std::cos(angle), std::sin(angle)));
    }
}

} // namespace TulvarGames
