/*
 * Turns trigger overlaps into one intruder on the node's WorldView. Enter and leave events join or
 * drop a node's state events and then run selectIntruder, which gathers the nodes inside the bound
 * triggers, narrows them by the Prioritizer and passes one to setIntruder. What remains in
 * m_candidates is shared with perceive, which can switch to the closest of them each frame and
 * updates the visible flag. The init order matters: siblings are bound at stage 2, triggers at
 * stage 3, and stage 4 applies the priority list and runs a selection.
 */
#include "components/ai/Observer.h"

#include <cmath>
#include <string>
#include "components/ai/LiveComponent.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dQueries.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Observer, UpdatePhase::FrameLogic)

namespace {

using ObserverSymbolList = std::vector<Symbol>;
using ObserverFixedList = std::vector<FixedSymbol>;

// The five events by which a candidate reports a change of its state.
constexpr const char* kCandidateEvents[] = {"invincible", "vincible", "enterDead", "exitDead", "onAttach"};

void stopListening(const void* self, Event* event) {
    if (!event) return;
    event->disconnect(self);
    EventManager::instance().forgetListener(self, event);
}

// The node's Trigger (or derived) of that instance name, or null.
Trigger* triggerNamed(Node* node, Symbol name) {
    if (!node) return nullptr;
    Component* found =
        node->findComponent(static_cast<u16>(Trigger::s_componentType.id), true, name, false, false);
    return static_cast<Trigger*>(found);
}

// The node's last Trigger (or derived), or null.
Trigger* lastTrigger(Node* node) {
    if (!node) return nullptr;
    std::vector<Component*> all;
    node->getComponents(all, static_cast<u16>(Trigger::s_componentType.id), true, false, true);
    return all.empty() ? nullptr : static_cast<Trigger*>(all.back());
}

// Relies on the fixture's user data holding its Box2dFixture pointer; the cast can't check this.
// Null passes through as null.
Box2dFixture* observerFixtureComponent(const b2Fixture* fixture) {
    return fixture ? reinterpret_cast<Box2dFixture*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer)
                   : nullptr;
}

} // namespace

void Observer::registerProperties() {
    const PropertyRegistrar<Def> defs{"Observer::Def"};
    defs.field<ObserverSymbolList>(ValueType::SymbolList, "triggers", "", &Def::triggers, ObserverSymbolList());
    defs.field<ObserverFixedList>(ValueType::FixedSymbolList, "priorityList", "", &Def::priorityList, ObserverFixedList());
    defs.field<bool>(ValueType::Bool, "selectClosest", "", &Def::selectClosest, true);
    defs.field<ObserverSymbolList>(ValueType::SymbolList, "viewCollisionCategories", "", &Def::viewCollisionCategories,
                           ObserverSymbolList());
    defs.field<bool>(ValueType::Bool, "useRaycastForVisibility", "", &Def::useRaycastForVisibility, true);
    defs.field<bool>(ValueType::Bool, "checkVisibility", "", &Def::checkVisibility, false);

    const PropertyRegistrar<Observer> own{"Observer"};
    // Both list properties go through setters, so an edit on a live component rebinds the triggers
    // or selects again at once. An edited priorityList also becomes the list that
    // restoreSavedPriorityList returns to.
    own.rw<ObserverSymbolList, &Observer::triggerNames, &Observer::setTriggers>(ValueType::SymbolList, "triggers", "",
                                                                          ObserverSymbolList());
    own.rw<ObserverFixedList, &Observer::priorityList, &Observer::setSavedPriorityList>(ValueType::FixedSymbolList,
                                                                                 "priorityList", "", ObserverFixedList());
    own.field<bool>(ValueType::Bool, "selectClosest", "", &Observer::selectClosest, true);
    own.rw<ObserverSymbolList, &Observer::viewCollisionCategories, &Observer::setViewCollisionCategories>(
        ValueType::SymbolList, "viewCollisionCategories", "", ObserverSymbolList());
    own.field<bool>(ValueType::Bool, "useRaycastForVisibility", "", &Observer::useRaycastForVisibility, true);
    own.field<bool>(ValueType::Bool, "checkVisibility", "", &Observer::checkVisibility, false);
    own.ro<bool, &Observer::hasIntruder>(ValueType::Bool, "hasIntruder");
}

void Observer::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    EventManager& events = EventManager::instance();
    if (stage == 0) {
        m_worldView = PoolHandle();
        m_body = PoolHandle();
        m_prioritizer = PoolHandle();
        m_prioritizerType = 0;
        m_triggers.clear();
        m_candidates.clear();
        m_reportedNoWorldView = false;
        // Either event ends in restoreSavedPriorityList, which undoes a list set through
        // setPriorityList alone.
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
            joinOnce<Observer, &Observer::onSaved>(this, events.getEvent(FixedSymbol(name)));
    } else if (stage == 2) {
        if (!m_node) return;
        Component* found = m_node->getComponent(static_cast<u16>(WorldView::s_componentType.id));
        m_worldView = found ? found->handle() : PoolHandle();
        found = m_node->getComponent(static_cast<u16>(Box2dBody::s_componentType.id));
        m_body = found ? found->handle() : PoolHandle();
        m_prioritizer = PoolHandle();
        m_prioritizerType = 0;
        // An Observer without a name gets no Prioritizer, and selectIntruder then skips the
        // narrowing.
        if (!name().empty()) {
            found = m_node->findComponent(static_cast<u16>(Prioritizer::s_componentType.id), true, name(), false,
                                          false);
            m_prioritizer = found ? found->handle() : PoolHandle();
            // The type of the component found is stored, not Prioritizer's own, because
            // prioritizer() needs it together with the handle to look the component up again.
            m_prioritizerType = found ? found->getType()->id : 0;
        }
    } else if (stage == 3) {
        // A copy is passed because connectTriggers assigns its argument to m_triggerNames.
        connectTriggers(std::vector<Symbol>(m_triggerNames));
        if (m_node) joinOnce<Observer, &Observer::onCandidateChanged>(this, events.getNodeEvent(m_node, "prioritiesChanged"));
    } else if (stage == 4) {
        setPriorityList(m_priorityList);
    }
}

void Observer::release() { Component::release(); }

WorldView* Observer::worldView() const {
    return static_cast<WorldView*>(liveComponent(WorldView::s_componentType.id, m_worldView));
}

bool Observer::intruderHasAnyTag(u64 tags) const {
    const WorldView* view = worldView();
    const Node* intruder = view ? view->intruder() : nullptr;
    return intruder && intruder->hasAnyTag(tags);
}

Box2dBody* Observer::body() const {
    return static_cast<Box2dBody*>(liveComponent(Box2dBody::s_componentType.id, m_body));
}

Prioritizer* Observer::prioritizer() const {
    return static_cast<Prioritizer*>(liveComponent(m_prioritizerType, m_prioritizer));
}

// Triggers that have died are skipped but their entries stay in m_triggers until the next
// connectTriggers or stage 0.
std::vector<Trigger*> Observer::boundTriggers() const {
    std::vector<Trigger*> out;
    for (const auto& [handle, type] : m_triggers)
        if (auto* trigger = static_cast<Trigger*>(liveComponent(type, handle))) out.push_back(trigger);
    return out;
}

// May return fewer nodes than m_candidates has handles, even none, when candidates died since the
// last selection. Callers therefore check the returned list and not m_candidates.
std::vector<Node*> Observer::candidates() const {
    std::vector<Node*> out;
    for (PoolHandle handle : m_candidates)
        if (Node* node = Node::get(handle)) out.push_back(node);
    return out;
}

// Before stage 2 or without a node only the names are stored, and stage 3 does the binding. Names
// that lead to no trigger are dropped without a message, so m_triggers can be shorter than
// m_triggerNames.
void Observer::connectTriggers(const std::vector<Symbol>& names) {
    m_triggerNames = names;
    m_triggers.clear();
    if (m_initStage < 2 || !m_node) return;
    std::vector<Trigger*> found;
    // With no names given, a trigger called observerTrigger wins over the others on the node;
    // failing that, the last one is taken.
    if (names.empty()) {
        Trigger* trigger = triggerNamed(m_node, Symbol("observerTrigger"));
        if (!trigger) trigger = lastTrigger(m_node);
        if (trigger) found.push_back(trigger);
    } else {
        for (Symbol name : names) {
            const char* text = name.c_str();
            Trigger* trigger = nullptr;
            // A leading dot marks a path to a trigger on another node, which is split into node
            // and component. Other names are looked up on the Observer's own node.
            if (text[0] == '.') {
                const std::string nodePath = PropertyPath::nodePath(text);
                const std::string component = PropertyPath::componentName(text);
                Node* node = nodePath.empty() ? nullptr : Node::findNode(Symbol(nodePath.c_str()));
                if (node) trigger = triggerNamed(node, Symbol(component.c_str()));
            } else if (!name.empty()) {
                trigger = triggerNamed(m_node, name);
            }
            if (trigger) found.push_back(trigger);
        }
    }
    for (Trigger* trigger : found) {
        m_triggers.emplace_back(trigger->handle(), trigger->getType()->id);
        // The events are resolved before enterEvent and leaveEvent are read for joining.
        trigger->resolveEvents();
        joinOnce<Observer, &Observer::onIntruderEnter>(this, trigger->enterEvent());
        joinOnce<Observer, &Observer::onIntruderLeave>(this, trigger->leaveEvent());
    }
}

// Sets both the list in force and the one to return to, while setPriorityList changes just the
// first. The copy has to be made before the move empties the argument.
void Observer::setSavedPriorityList(std::vector<FixedSymbol> list) {
    m_savedPriorityList = list;
    setPriorityList(std::move(list));
}

void Observer::setPriorityList(std::vector<FixedSymbol> list) {
    m_priorityList = std::move(list);
    // Until stage 4 the list is only stored, since the Prioritizer is bound at stage 2 and the
    // triggers at stage 3.
    if (m_initStage < 4) return;
    if (Prioritizer* ranking = prioritizer()) ranking->replacePriorityList(m_priorityList);
    // The selection runs again even without a Prioritizer. It goes through the virtual method, so
    // a subclass can react to new priorities.
    onCandidateChanged(nullptr);
}

void Observer::restoreSavedPriorityList() { setPriorityList(m_savedPriorityList); }

void Observer::setViewCategories(const std::vector<Symbol>& names) {
    m_viewCategories = names;
    // Rebuilt from zero, so categories no longer named drop out. Two categories with the bits
    // 0x0002 and 0x0004 give the mask 0x0006; an empty list gives 0.
    m_viewMask = 0;
    for (Symbol name : names) m_viewMask = static_cast<u16>(m_viewMask | Box2dManager::collisionCategoryBits(name));
}

// Reads the triggers' present contents and not the node an event delivered. A node inside two
// bound triggers, or inside one that was bound twice, is added twice, so the size of m_candidates
// isn't a count of distinct nodes.
void Observer::gatherCandidates() {
    m_candidates.clear();
    Node* own = m_node;
    for (Trigger* trigger : boundTriggers()) {
        for (PoolHandle handle : trigger->nodesInside()) {
            Node* node = Node::get(handle);
            if (!node) continue;
            // Parts of the creature itself may lie inside its trigger; they share its root and
            // must not become candidates.
            if (node->root() == own) continue;
            if (ignoresCandidate(node)) continue;
            m_candidates.push_back(handle);
        }
    }
}

void Observer::selectIntruder() {
    gatherCandidates();
    if (m_candidates.empty()) {
        setIntruder(nullptr);
        return;
    }
    std::vector<Node*> list = candidates();
    if (const Prioritizer* ranking = prioritizer()) {
        std::vector<Node*> narrowed;
        ranking->selectAllOfBestPriority(list, narrowed);
        list = std::move(narrowed);
        // The narrowed list replaces the gathered one because perceive picks from m_candidates
        // without asking the Prioritizer. If two of three nodes share the best priority, only
        // those two compete for closest each frame, and the third gets another chance when the
        // next event gathers again.
        m_candidates.clear();
        for (Node* node : list) m_candidates.push_back(node->handle());
    }
    // Can be reached with candidates gathered, when the Prioritizer keeps none of them. Without
    // this check, front() below would be called on an empty list.
    if (list.empty()) {
        setIntruder(nullptr);
        return;
    }
    // A single candidate needs no distance comparison. With selectClosest off, the first one wins,
    // which without a Prioritizer follows the binding order of the triggers.
    if (selectClosest && list.size() > 1)
        setIntruder(MathUtils::closestNode(m_node, list));
    else
        setIntruder(list.front());
}

// The flag limits this to one message until stage 0 clears it; perceive would otherwise log in
// each frame.
void Observer::reportNoWorldView() {
    if (m_reportedNoWorldView) return;
    m_reportedNoWorldView = true;
    TUL_LOG_ERROR("Observer on %s: no WorldView on the node; it perceives nothing",
                  m_node ? m_node->fullName().c_str() : "");
}

void Observer::setIntruder(Node* intruder) {
    WorldView* view = worldView();
    if (!view) {
        reportNoWorldView();
        return;
    }
    view->setIntruder(intruder, nullptr);
}

// Entering and leaving must cover the same event names, so both walk kCandidateEvents. A null node
// is ignored.
void Observer::followCandidate(Node* node, bool follow) {
    if (!node) return;
    EventManager& events = EventManager::instance();
    for (const char* name : kCandidateEvents) {
        Event* event = events.getNodeEvent(node, name);
        if (!follow) {
            stopListening(this, event);
        } else if (name[0] == 'i') {
            joinOnce<Observer, &Observer::onIntruderInvincible>(this, event);
        } else {
            joinOnce<Observer, &Observer::onCandidateChanged>(this, event);
        }
    }
}

// The node's state events are joined before the selection, so a change is heard even if this node
// isn't the one chosen. The selection itself takes nothing from the argument and runs for a null
// node too.
void Observer::onIntruderEnter(void* node) {
    followCandidate(static_cast<Node*>(node), true);
    selectIntruder();
}

void Observer::onIntruderLeave(void* node) {
    followCandidate(static_cast<Node*>(node), false);
    selectIntruder();
}

void Observer::onCandidateChanged(void* /*sender*/) { selectIntruder(); }

void Observer::onIntruderInvincible(void* sender) {
    const WorldView* view = worldView();
    Node* current = view ? view->intruder() : nullptr;
    // The sender is only compared, never dereferenced. A candidate that isn't the intruder can
    // turn invincible without a new selection, as the current choice stands.
    if (current && static_cast<Node*>(sender) == current) selectIntruder();
}

// Expects a non-null intruder, which perceive checks first. Out of range is unseen without any
// ray, and with the ray switched off the range alone decides.
bool Observer::canSee(Node* intruder, bool inRange) {
    if (!inRange || !useRaycastForVisibility) return inRange;
    // Without bodies on both sides there is no ray to cast: the range decides.
    Box2dBody* own = body();
    auto* theirs = static_cast<Box2dBody*>(intruder->getComponent(static_cast<u16>(Box2dBody::s_componentType.id)));
    if (!own || !own->b2body() || !own->b2body()->GetFixtureList() || !theirs || !theirs->b2body()) return true;
    const V2f from = own->position();
    const V2f to = theirs->position();
    // Two bodies at the same point would give a ray of zero length, so this counts as seen.
    if (from.x == to.x && from.y == to.y) return true;
    u16 ignoredGroup = 0;
    // The group is taken from the first fixture in the body's list and stands for the whole body.
    // A negative index wraps in the cast, so -1 is passed as 65535; without a fixture component it
    // stays 0.
    if (const Box2dFixture* first = observerFixtureComponent(own->b2body()->GetFixtureList()))
        ignoredGroup = static_cast<u16>(first->filter().groupIndex);
    RaycastCallback ray(from, to, false, m_viewMask, ignoredGroup);
    // A ray that hits nothing means not seen, even though the intruder is in range.
    if (!ray.hit) return false;
    Node* hitNode = ray.hit->getNode();
    // The root is compared because the fixture hit may belong to a child node of the intruder. A
    // hit on anything else means that something stands in the way.
    return hitNode && hitNode->root() == intruder;
}

void Observer::update(u32 phase) {
    if (phase == UpdatePhase::FrameLogic) perceive();
}

void Observer::perceive() {
    WorldView* view = worldView();
    if (!view) {
        reportNoWorldView();
        return;
    }
    // An intruder the WorldView still holds gets its sight test even when no candidates are left.
    if (m_candidates.empty() && !view->intruder()) return;
    if (selectClosest && m_candidates.size() > 1) {
        const std::vector<Node*> list = candidates();
        if (!list.empty()) setIntruder(MathUtils::closestNode(m_node, list));
    }
    // Read again from the WorldView, because setIntruder above may have just replaced it.
    Node* intruder = view->intruder();
    // For an intruder that is always visible the flag is left as it is and no ray is cast.
    if (!intruder || view->intruderAlwaysVisible || !m_node) return;
    const V2f diff = intruder->position() - m_node->position();
    const f32 distance = std::sqrt(diff.x * diff.x + diff.y * diff.y);
    // The limit itself is outside: an offset of (3, 4) gives the distance 5, which is out of range
    // for a visibleRange of 5 and inside for 5.5.
    const bool inRange = distance < view->visibleRange();  // false for NaN
    view->setIntruderVisible(canSee(intruder, inRange));
}

void Observer::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    connectTriggers(own->triggers);
    // The list from the Def becomes the saved one as well, so a later restore returns to it.
    m_savedPriorityList = own->priorityList;
    setPriorityList(own->priorityList);
    selectClosest = own->selectClosest;
    setViewCategories(own->viewCollisionCategories);
    useRaycastForVisibility = own->useRaycastForVisibility;
    checkVisibility = own->checkVisibility;
    if (reinit) onInitStage(nullptr, 1);
}

void Observer::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->triggers = m_triggerNames;
    // This is the list in force, so one set through setPriorityList alone is written too.
    own->priorityList = m_priorityList;
    own->selectClosest = selectClosest;
    own->viewCollisionCategories = m_viewCategories;
    own->useRaycastForVisibility = useRaycastForVisibility;
    own->checkVisibility = checkVisibility;
}

Component::Def* Observer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// Built on the first call and shared by all callers, who must not delete it.
const Component::Def* Observer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
