/*
 * Runs a branch through a cycle of four modes. Events from the view and the grabber, and three
 * reusable tasks, call the small handlers; these choose a mode, and setMode carries out the
 * change: it cancels what the old mode had pending, aims the kinematics chain and schedules the
 * tasks that lead onwards. Stage 3 must come first, since it looks up the siblings, makes the
 * tasks and connects the events. Siblings are reached through handles, and a missing one only
 * drops its share of the behaviour.
 */
#include "Kestrane/environment/LivingTreeBranch.h"

#include <cmath>
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/ai/WorldView.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/logic/Trigger.h"
#include "components/motion/InverseKinemator.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(LivingTreeBranch, UpdatePhase::FixedMotion)

namespace {

// A missing component gives a null handle, so the lookups further down treat "never found" and
// "removed since" alike.
template <class C> PoolHandle livingTreeBranchHandleOf(C* component) { return component ? component->handle() : PoolHandle(); }

} // namespace

void LivingTreeBranch::registerProperties() {
    const PropertyRegistrar<Def> defs{"LivingTreeBranch::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "transitPointName", "", &Def::transitPointName, Symbol());
    defs.field<f32>(ValueType::F32, "postReleaseTimeout", "", &Def::postReleaseTimeout, 1.0f);
    defs.field<f32>(ValueType::F32, "trashGrabDuration", "", &Def::trashGrabDuration, 5.0f);
    defs.field<f32>(ValueType::F32, "missedHomeTimeout", "", &Def::missedHomeTimeout, 2.0f);
    defs.field<f32>(ValueType::F32, "homeReachedDistance", "", &Def::homeReachedDistance, 5.0f);
    using L = LivingTreeBranch;
    const PropertyRegistrar<L> livingTreeBranchLive{"LivingTreeBranch"};
    // The setter only stores the name. A chain already carrying keeps its target; the new name is
    // used when setMode next enters Carrying.
    livingTreeBranchLive.rw<Symbol, &L::transitPointName, &L::setTransitPointName>(ValueType::ObjectName, "transitPointName", "",
                                                                    Symbol());
    livingTreeBranchLive.field<f32>(ValueType::F32, "postReleaseTimeout", "", &L::postReleaseTimeout, 1.0f);
    livingTreeBranchLive.field<f32>(ValueType::F32, "trashGrabDuration", "", &L::trashGrabDuration, 5.0f);
    livingTreeBranchLive.field<f32>(ValueType::F32, "missedHomeTimeout", "", &L::missedHomeTimeout, 2.0f);
    livingTreeBranchLive.field<f32>(ValueType::F32, "homeReachedDistance", "", &L::homeReachedDistance, 5.0f);
    livingTreeBranchLive.ro<bool, &L::hasShard>(ValueType::Bool, "hasShard");
}

// ---- Lifecycle -------------------------------------------------------------------

void LivingTreeBranch::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    // Set directly, because setMode works through handles that are filled in only below. The chain
    // gets its first target when "intruderChanged" arrives.
    m_mode = Reaching;
    auto* view = m_node->getComponent<WorldView>();
    Node* ikNode = m_node->findChild(Symbol("ik"), true);
    auto* ik = ikNode ? ikNode->getComponent<InverseKinemator>() : nullptr;
    Node* grabberNode = m_node->findChild(Symbol("grabber"), true);
    auto* hand = grabberNode ? grabberNode->getComponent<Grabber>() : nullptr;
    m_worldView = livingTreeBranchHandleOf(view);
    m_kinemator = livingTreeBranchHandleOf(ik);
    m_grabber = livingTreeBranchHandleOf(hand);
    m_stateMachine = livingTreeBranchHandleOf(m_node->getComponent<AnimationStateMachine>());
    const char* where = m_node->fullName().c_str();
    if (!view) TUL_LOG("LivingTreeBranch on '%s': no WorldView; the branch never reaches", where);
    if (!ik) TUL_LOG("LivingTreeBranch on '%s': no InverseKinemator on a node 'ik'; the branch does not move", where);
    // grabberTrigger() goes through m_grabber, so the handles have to be stored before this check.
    if (!hand) TUL_LOG("LivingTreeBranch on '%s': no Grabber on a node 'grabber'; the branch grabs nothing", where);
    else if (!grabberTrigger())
        TUL_LOG("LivingTreeBranch on '%s': the grabber has no Trigger 'grabberTrigger'", where);

    // Made once: a second stage 3 keeps the tasks it has.
    TaskManager& tasks = TaskManager::instance();
    // The bound false means "not just released": when this task fires, the branch goes back to
    // work and its trigger is switched on.
    if (!tasks.isValid(m_resumeTask))
        m_resumeTask = (new Task1<void, LivingTreeBranch, bool>(this, &LivingTreeBranch::resume, false))->handle();
    if (!tasks.isValid(m_homeCheckTask))
        m_homeCheckTask = (new Task0<void, LivingTreeBranch>(this, &LivingTreeBranch::checkHome))->handle();
    if (!tasks.isValid(m_letGoTask))
        m_letGoTask = (new Task1<void, LivingTreeBranch, bool>(this, &LivingTreeBranch::letGrabberGo, false))->handle();

    EventManager& events = EventManager::instance();
    joinOnce(this, events.getNodeEvent(m_node, "intruderChanged"),
             [](void* self, void*) { static_cast<LivingTreeBranch*>(self)->onIntruderChanged(); });
    // These two events belong to the grabber's own node, not to the branch's. A release always
    // leads to resume(true), whichever mode the branch is in.
    if (hand) {
        joinOnce(this, events.getNodeEvent(hand->getNode(), "targetGrabbed"), [](void* self, void* payload) {
            static_cast<LivingTreeBranch*>(self)->onTargetGrabbed(static_cast<Grabber*>(payload));
        });
        joinOnce(this, events.getNodeEvent(hand->getNode(), "targetReleased"),
                 [](void* self, void*) { static_cast<LivingTreeBranch*>(self)->resume(true); });
    }
}

void LivingTreeBranch::cancelTasks(bool destroy) {
    TaskManager& tasks = TaskManager::instance();
    // The loop runs over addresses so that clearing a handle changes the member itself. Without
    // destroy the tasks survive and can be scheduled again.
    for (PoolHandle* task : {&m_resumeTask, &m_homeCheckTask, &m_letGoTask}) {
        if (tasks.isValid(*task)) tasks.cancel(*task, destroy);
        if (destroy) *task = PoolHandle();
    }
}

void LivingTreeBranch::release() {
    // The tasks hold a plain pointer to this component, so they have to be gone before it is
    // released.
    cancelTasks(true);
    Component::release();
}

void LivingTreeBranch::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    m_transitPointName = def->transitPointName;
    postReleaseTimeout = def->postReleaseTimeout;
    trashGrabDuration = def->trashGrabDuration;
    missedHomeTimeout = def->missedHomeTimeout;
    homeReachedDistance = def->homeReachedDistance;
    // Stage 1 returns early in onInitStage above, so tasks, handles and the current mode outlast a
    // new reading.
    if (reinit) onInitStage(nullptr, 1);
}

void LivingTreeBranch::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->transitPointName = m_transitPointName;
    def->postReleaseTimeout = postReleaseTimeout;
    def->trashGrabDuration = trashGrabDuration;
    def->missedHomeTimeout = missedHomeTimeout;
    def->homeReachedDistance = homeReachedDistance;
}

Component::Def* LivingTreeBranch::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LivingTreeBranch::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Siblings --------------------------------------------------------------------

WorldView* LivingTreeBranch::worldView() const { return Actions::liveComponent<WorldView>(m_worldView); }
InverseKinemator* LivingTreeBranch::kinemator() const { return Actions::liveComponent<InverseKinemator>(m_kinemator); }
Grabber* LivingTreeBranch::grabber() const { return Actions::liveComponent<Grabber>(m_grabber); }
AnimationStateMachine* LivingTreeBranch::stateMachine() const { return Actions::liveComponent<AnimationStateMachine>(m_stateMachine); }

Trigger* LivingTreeBranch::grabberTrigger() const {
    Grabber* hand = grabber();
    Node* node = hand ? hand->getNode() : nullptr;
    if (!node) return nullptr;
    auto* trigger = static_cast<Trigger*>(node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false,
                                                               Symbol("grabberTrigger"), false, false));
    // The name is compared once more, so that a Trigger of another name on the same node is never
    // switched by resume.
    return trigger && trigger->name() == Symbol("grabberTrigger") ? trigger : nullptr;
}

// The task calls this rather than the Grabber itself: the hand is looked up when the time comes,
// and nothing happens if it has gone.
void LivingTreeBranch::letGrabberGo(bool forced) {
    if (Grabber* hand = grabber()) hand->letGo(forced);
}

// ---- Behaviour -------------------------------------------------------------------

bool LivingTreeBranch::hasShard() const {
    // Worked out from the present hold at each call. onTargetGrabbed relies on it, so the grabber
    // must already report its catch when it sends "targetGrabbed".
    Grabber* hand = grabber();
    if (!hand || !hand->isGrabbing()) return false;
    Grabable* held = hand->heldGrabable();
    Node* node = held ? held->getNode() : nullptr;
    return node && node->hasAnyTag(GameTag::shard);
}

// Entering the current mode again is allowed and starts it afresh; onIntruderChanged uses this to
// aim at a new intruder. An unlisted number only cancels the pending tasks and is stored.
void LivingTreeBranch::setMode(u32 mode) {
    TaskManager& tasks = TaskManager::instance();
    if (tasks.isValid(m_homeCheckTask)) tasks.cancel(m_homeCheckTask, false);
    // Cancelled without being destroyed: resume may be running from this very task, and the modes
    // below schedule it again.
    if (tasks.isValid(m_resumeTask)) tasks.cancel(m_resumeTask, false);
    AnimationStateMachine* machine = stateMachine();
    // m_mode still names the mode being left. Only Holding has a state and a let-go task to undo,
    // and it undoes them whether the time ran out or the catch was lost early.
    if (m_mode == Holding) {
        if (tasks.isValid(m_letGoTask)) tasks.cancel(m_letGoTask, false);
        if (machine) machine->switchToState(Symbol("idle"));
    }
    InverseKinemator* ik = kinemator();
    switch (mode) {
    case Resting:
        if (ik) {
            ik->restorePostures();
            ik->setTargetNode(nullptr);
        }
        // This is the way out of Resting: after postReleaseTimeout the task calls resume(false),
        // which picks the next mode and turns the trigger back on.
        if (tasks.isValid(m_resumeTask)) tasks.schedule(m_resumeTask, false, false, postReleaseTimeout);
        break;
    case Reaching: {
        WorldView* view = worldView();
        Node* intruder = view ? view->intruder() : nullptr;
        if (ik) {
            // With nobody to reach for, the chain returns to its stored postures and its target is
            // cleared by the null below.
            if (!intruder) ik->restorePostures();
            ik->setTargetNode(intruder);
        }
        break;
    }
    case Carrying:
        if (ik) ik->setTarget(m_transitPointName);
        // Repeats every missedHomeTimeout seconds until another mode cancels it.
        if (tasks.isValid(m_homeCheckTask)) tasks.schedule(m_homeCheckTask, false, true, missedHomeTimeout);
        break;
    case Holding:
        if (machine) machine->switchToState(Symbol("panic"));
        if (ik) ik->setTargetNode(nullptr);
        if (tasks.isValid(m_letGoTask)) tasks.schedule(m_letGoTask, false, false, trashGrabDuration);
        // With trashGrabDuration 5 the hand is told to let go at 5.0 s and this task is due at 5.1
        // s. If "targetReleased" comes in between, Resting cancels it and schedules it anew with
        // its own delay. Otherwise resume(false) looks at the hand: still full means Carrying,
        // empty means Reaching.
        if (tasks.isValid(m_resumeTask)) tasks.schedule(m_resumeTask, false, false, trashGrabDuration + 0.1f);
        break;
    default:
        break;
    }
    // Written last, since the test for leaving Holding needs the old value.
    m_mode = mode;
}

// With released true the branch rests and its trigger goes off; with false it works again and the
// trigger goes on. For a postReleaseTimeout of 1 the trigger is therefore off for one second after
// a release.
void LivingTreeBranch::resume(bool released) {
    Grabber* hand = grabber();
    if (released)
        setMode(Resting);
    else
        setMode(hand && hand->isGrabbing() ? Carrying : Reaching);
    if (Trigger* trigger = grabberTrigger()) trigger->applyActive(!released);
}

void LivingTreeBranch::onIntruderChanged() {
    Grabber* hand = grabber();
    // Other modes ignore the change. Nothing is lost, because Reaching asks the view for the
    // current intruder whenever it is entered.
    if (m_mode == Reaching && !(hand && hand->isGrabbing())) setMode(Reaching);
}

void LivingTreeBranch::onTargetGrabbed(Grabber* /*payload*/) {
    if (hasShard()) {
        // A one-time timeout: the shard is not taken back at once after the
        // branch drops it, and has its own timeout again at its next grab.
        if (Grabable* held = grabber()->heldGrabable()) {
            held->timeout = postReleaseTimeout;
            held->restoreTimeoutOnAttach = true;
        }
        setMode(Carrying);
    } else {
        // Anything without the shard tag ends here, and so does a catch whose Grabable or node
        // cannot be found.
        setMode(Holding);
    }
}

void LivingTreeBranch::checkHome() {
    InverseKinemator* ik = kinemator();
    Node* target = ik ? ik->targetNode() : nullptr;
    // Without a target there is nowhere to arrive; the check repeats.
    if (!target || !ik->getNode()) return;
    const V2f a = target->worldPosition();
    const V2f b = ik->getNode()->worldPosition();
    const f32 dx = a.x - b.x;
    const f32 dy = a.y - b.y;
    // Offsets of 3 and 4 give a distance of 5, which is not above the default of 5, so the branch
    // goes on carrying. Offsets of 6 and 8 give 10: the branch rests and, if the hand is still
    // full after postReleaseTimeout, resume(false) starts Carrying again.
    if (std::sqrt(dx * dx + dy * dy) > homeReachedDistance) resume(true);
}

} // namespace TulvarGames
