/*
 * Runs a pickup through two states, available and collected. Stage 2 calls refresh, which clears
 * the flag, joins the root's "onEnter" and sends "refresh". An accepted enter sets the flag, drops
 * that connection, sends "collected" and may schedule refresh as a delayed task, which closes the
 * circle. Because a collection disconnects the handler, refresh has to join again before the next
 * enter can count.
 */
#include "Kestrane/gameplay/Pickup.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Pickup, UpdatePhase::None)

void Pickup::registerProperties() {
    const PropertyRegistrar<Def> defs{"Pickup::Def"};
    defs.field<f32>(ValueType::F32, "refreshTime", "", &Def::refreshTime, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "node", "", &Def::node, Symbol());
    const PropertyRegistrar<Pickup> own{"Pickup"};
    own.field<f32>(ValueType::F32, "refreshTime", "", &Pickup::refreshTime, 0.0f);
    own.ro<bool, &Pickup::collected>(ValueType::Bool, "collected");
    own.field<Symbol>(ValueType::SymbolName, "node", "", &Pickup::node, Symbol());
}

void Pickup::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_collected = false;
        m_refreshTask = PoolHandle();
        return;
    }
    if (stage != 2) return;
    refresh();
    connectToRoot();
}

void Pickup::release() {
    TaskManager::instance().cancel(m_refreshTask, true);
    m_refreshTask = PoolHandle();
    Component::release();
}

Node* Pickup::rootNode() const { return m_node ? m_node->root() : nullptr; }

void Pickup::connectToRoot() {
    joinNodeEvent(this, rootNode(), "onEnter", [](void* self, void* payload) {
        static_cast<Pickup*>(self)->onRootEnter(static_cast<Node*>(payload));
    });
}

void Pickup::refresh() {
    m_collected = false;
    connectToRoot();
    if (Node* root = rootNode()) EventManager::instance().send(root, "refresh", this);
}

void Pickup::onRootEnter(Node* entering) {
    if (m_collected || !isActive()) return;
    // With a name set, a null payload is rejected; with none set, even a null payload collects.
    if (!node.empty() && (!entering || entering->name() != node)) return;
    // Set before anything is sent, so an enter that arrives while "collected" is being handled
    // stops at the first check.
    m_collected = true;
    Node* root = rootNode();
    if (!root) return;
    EventManager& events = EventManager::instance();
    if (Event* enter = events.findEvent(EventManager::eventKey(root, "onEnter"))) {
        enter->disconnect(this);
        events.forgetListener(this, enter);
    }
    events.send(root, "collected", this);
    if (refreshTime > 0.0f) {
        // A listener of "collected" may have released the pickup.
        if (state() == 0) return;
        TaskManager& tasks = TaskManager::instance();
        // Overwriting the handle would lose track of a task still pending, so that one is
        // cancelled first.
        tasks.cancel(m_refreshTask, true);
        auto* task = new Task0<void, Pickup>(this, &Pickup::refresh);
        m_refreshTask = tasks.schedule(task->handle(), true, false, refreshTime);
    }
}

void Pickup::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    refreshTime = def->refreshTime;
    node = def->node;
    // Stage 1 runs neither the reset of stage 0 nor the refresh of stage 2, so a collected pickup
    // stays collected when its values are read again.
    if (reinit) onInitStage(nullptr, 1);
}

void Pickup::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->refreshTime = refreshTime;
    def->node = node;
}

Component::Def* Pickup::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Pickup::defaultDef() const {
    // Built at the first call and shared by later callers, unlike the fresh object createDef hands
    // out.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
