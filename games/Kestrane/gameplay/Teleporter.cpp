/*
 * Sends a node that enters the trigger to a destination point, together with the object it is
 * holding, while the screen is black. Each entry becomes a passage with its own id, and an action
 * sequence fades out, runs the jump, waits and fades in. The jump finds its passage again by id
 * and the nodes by handle, since either may be gone by then. Passages still waiting are cancelled
 * on release because their tasks call back into this component.
 */
#include "Kestrane/gameplay/Teleporter.h"

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dQueries.h"
#include "components/rendering/CameraTracker.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "ui/tulved/GUIManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Teleporter, UpdatePhase::DebugDraw)

namespace {

// A fade of the loading screen, or the same time of nothing in a level
// without one: the jump still happens behind the same schedule.
Actions::ActionBase* fadeOrWait(Node* screen, const color4f& colour, f32 seconds) {
    if (screen) return new Actions::FadeNodeTo(screen, colour, seconds);
    return new Actions::Delay(seconds);
}

} // namespace

void Teleporter::registerProperties() {
    const PropertyRegistrar<Def> defs{"Teleporter::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "destinationNode", "", &Def::destinationNode, Symbol());
    defs.field<V2f>(ValueType::Vec2f, "destination", "", &Def::destination, V2f(0.0f, 0.0f));
    const PropertyRegistrar<Teleporter> own{"Teleporter"};
    own.rw<Symbol, &Teleporter::destionationNode, &Teleporter::setDestinationNode>(ValueType::ObjectName,
                                                                                   "destinationNode", "", Symbol());
    own.field<V2f>(ValueType::Vec2f, "destination", "", &Teleporter::destination, V2f(0.0f, 0.0f));
}

void Teleporter::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_passages.clear();
        m_nextPassage = 1;
        m_reportedNoBody = false;
        return;
    }
    if (stage != 3 || !m_node) return;
    // Looks the marker up again: one that could not be found when the definition was read may
    // exist by now, and its position then replaces the stored destination.
    setDestinationNode(m_destinationNode);
    EventManager& events = EventManager::instance();
    Event* enter = events.getNodeEvent(m_node, "onEnter");
    if (!enter) return;
    if (!enter->isConnected(this))
        enter->connect(this, [](void* self, void* payload) {
            static_cast<Teleporter*>(self)->onEnter(static_cast<Node*>(payload));
        });
    events.addListener(this, enter);
}

void Teleporter::release() {
    ActionManager& actions = ActionManager::instance();
    TaskManager& tasks = TaskManager::instance();
    for (const Passage& passage : m_passages) {
        // The sequence and its task are both stopped, since the task holds a plain pointer to this
        // component and would call jump after it is gone.
        actions.removeAction(passage.fade);
        tasks.cancel(passage.task, true);
    }
    m_passages.clear();
    Component::release();
}

void Teleporter::setDestinationNode(Symbol name) {
    m_destinationNode = name;
    if (name.empty()) return;
    // The position is copied now, so a marker that moves later is not followed until the name is
    // set again. An empty or unknown name leaves the destination unchanged.
    if (Node* marker = Node::findNode(name)) destination = marker->pivotWorldPosition();
}

bool Teleporter::sendsIntoItself() const {
    if (!m_node) return false;
    std::vector<Component*> fixtures;
    m_node->getComponents(fixtures, static_cast<u16>(Box2dFixture::s_componentType.id), true, false, true);
    // One fixture that covers the destination is enough; the point is tested, not the size of the
    // arriving body.
    for (const Component* fixture : fixtures)
        if (static_cast<const Box2dFixture*>(fixture)->testPoint(destination)) return true;
    return false;
}

void Teleporter::onEnter(Node* entering) {
    if (!entering || !m_node) return;
    // A destination inside the own trigger puts the bird back where it
    // was, behind a fade that comes again at every entry.
    if (sendsIntoItself()) {
        DataChecks::reportOnce(this, m_destinationNode.empty() ? "destination" : "destinationNode",
                               m_destinationNode.empty() ? DataChecks::text(destination.x) + " " +
                                                               DataChecks::text(destination.y)
                                                         : std::string(m_destinationNode.c_str()),
                               "lies inside the teleporter's own trigger", "nothing is sent");
        return;
    }
    Node* held = nullptr;
    V2f offset(0.0f, 0.0f);
    if (const auto* grabber = entering->getComponent<Grabber>(); grabber && grabber->isGrabbing()) {
        if (Grabable* grabable = grabber->heldGrabable(); grabable && grabable->getNode()) {
            // The root of the joint chain is taken so that everything hanging on the held object
            // moves along. Its offset is measured from the teleporter, not from the bird: with the
            // teleporter at (10, 5) and the root at (12, 4) it is (2, -1), and for a destination
            // of (100, 50) the root lands at (102, 49).
            held = Box2dManager::findJointChainRoot(grabable->getNode());
            if (held) offset = held->worldPosition() - m_node->worldPosition();
        }
    }
    Passage passage;
    passage.id = m_nextPassage++;
    passage.node = entering->handle();
    passage.held = held ? held->handle() : PoolHandle();
    passage.offset = offset;
    // Everything needed from the entering node is stored before the event goes out; after it, only
    // handles are used.
    const PoolHandle self = m_node->handle();
    EventManager::instance().send(entering, "hideContrail", this);
    // A listener may have ended the teleporter.
    if (!Node::get(self) || state() == 0) return;

    // The task carries the id and not a pointer or index, because the list of passages can grow or
    // shrink while several fades are running.
    auto* task = new Task1<void, Teleporter, u32>(this, &Teleporter::jump, passage.id);
    passage.task = task->handle();
    Node* screen = Node::findNode(Symbol("loadingScreen"));
    // The jump sits between the fade to opaque black and the pause, so the move itself and the
    // first moment after it are hidden.
    passage.fade = ActionManager::instance().runSequence(
        fadeOrWait(screen, color4f(0.0f, 0.0f, 0.0f, 1.0f), fadeOutSeconds), new Actions::Task(task, true),
        new Actions::Delay(blackSeconds), fadeOrWait(screen, color4f(0.0f, 0.0f, 0.0f, 0.0f), fadeInSeconds),
        nullptr);
    m_passages.push_back(passage);
}

void Teleporter::jump(u32 id) {
    for (auto it = m_passages.begin(); it != m_passages.end(); ++it) {
        if (it->id != id) continue;
        // Copied because erasing destroys the entry. The entry goes before the move, so a release
        // triggered by an event during teleport no longer finds this passage and does not cancel
        // the task that is just running. The loop must end here, as its iterator is no longer
        // valid.
        const Passage passage = *it;
        // The fade runs on to its end by itself.
        m_passages.erase(it);
        Node* node = Node::get(passage.node);
        // If the entering node is gone, the held object stays where it is too.
        if (!node) return;
        teleport(node, Node::get(passage.held), passage.offset);
        return;
    }
}

void Teleporter::teleport(Node* node, Node* held, V2f offset) {
    if (!node) return;
    const PoolHandle nodeHandle = node->handle();
    const PoolHandle heldHandle = held ? held->handle() : PoolHandle();
    if (auto* body = node->getComponent<Box2dBody>()) {
        // Stopped first, so that the bird does not arrive with the speed it had when it entered.
        body->setVelocity(V2f(0.0f, 0.0f));
        body->teleport(destination);
    } else if (!m_reportedNoBody) {
        m_reportedNoBody = true;
        TUL_LOG_ERROR("Teleporter on %s: %s has no Box2dBody and is not moved",
                      m_node ? m_node->fullName().c_str() : "?", node->fullName().c_str());
    }
    if (const auto* tracker = node->getComponent<CameraTracker>())
        if (Camera2D* camera = RenderManager::instance().camera(tracker->camera))
            camera->setTargetPosition(destination, true);
    if (Node* object = Node::get(heldHandle)) {
        if (auto* body = object->getComponent<Box2dBody>()) {
            // Recursive, so that the linked parts of the chain come to rest as well. The offset
            // dates from the entry; movement during the fade-out does not change it.
            body->setVelocityRecursive(V2f(0.0f, 0.0f));
            body->setAngularVelocityRecursive(0.0f);
            body->teleport(destination + offset);
        }
    }
    // Looked up again because the steps above may have ended the node. This is the counterpart of
    // the "hideContrail" sent in onEnter.
    if (Node* still = Node::get(nodeHandle)) EventManager::instance().send(still, "showContrail", this);
}

void Teleporter::update(u32 /*phase*/) {
    // The line to the destination is an editing aid and is drawn only while the editor is enabled.
    if (!m_node || !GUIManager::instance().editorEnabled) return;
    drawLine(m_node->worldPosition(), destination, color4f(0.6f, 0.88f, 0.88f, 1.0f));
}

void Teleporter::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    setDestinationNode(def->destinationNode);
    // The stored point replaces what the marker lookup above may have set; at stage 3 the marker,
    // if found, takes precedence again.
    destination = def->destination;
    if (reinit) onInitStage(nullptr, 1);
}

void Teleporter::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->destinationNode = m_destinationNode;
    // Holds the resolved position next to the name, so a definition read where the marker does not
    // exist still has a destination.
    def->destination = destination;
}

Component::Def* Teleporter::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Teleporter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
