/*
 * Passes a target node to a WorldView as its intruder, taking the node either by name or from the
 * "spawned" event. Both ways meet in handOver, which keeps the node's handle and calls
 * setIntruder. Stage 0 connects the event and stage 3 looks up the WorldView, so a name set before
 * stage 3 is only stored and is applied when that stage sets it again. Node and view are held by
 * handle and looked up at each use.
 */
#include "components/ai/TargetSetter.h"

#include "components/ai/LiveComponent.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TargetSetter, UpdatePhase::None)

void TargetSetter::registerProperties() {
    const PropertyRegistrar<Def> defs{"TargetSetter::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &Def::target, Symbol());
    defs.field<bool>(ValueType::Bool, "useSpawner", "", &Def::useSpawner, false);
    const PropertyRegistrar<TargetSetter> own{"TargetSetter"};
    own.rw<Symbol, &TargetSetter::targetName, &TargetSetter::setTargetName>(ValueType::ObjectName, "target", "",
                                                                             Symbol());
    own.field<bool>(ValueType::Bool, "useSpawner", "", &TargetSetter::useSpawner, false);
}

void TargetSetter::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_targetNode = PoolHandle();
        if (m_node) {
            if (Event* spawned = EventManager::instance().getNodeEvent(m_node, "spawned")) {
                // Should stage 0 run again while the connection stands, this test keeps onSpawned
                // from being connected twice.
                if (!spawned->isConnected(this)) spawned->connect<TargetSetter, &TargetSetter::onSpawned>(this);
                EventManager::instance().addListener(this, spawned);
            }
        }
    } else if (stage == 3) {
        Component* found = m_node ? m_node->findComponent(static_cast<u16>(WorldView::s_componentType.id), true,
                                                          Symbol(), true, false)
                                  : nullptr;
        // The view must be known before setTargetName runs below, since handOver reaches it
        // through worldView(). Without a view only m_targetNode is set.
        m_worldView = found ? found->handle() : PoolHandle();
        m_worldViewType = found ? found->getType()->id : 0;
        setTargetName(m_target);
    }
}

Node* TargetSetter::targetNode() const { return Node::get(m_targetNode); }

WorldView* TargetSetter::worldView() const {
    return static_cast<WorldView*>(liveComponent(m_worldViewType, m_worldView));
}

void TargetSetter::handOver(Node* node) {
    m_targetNode = node ? node->handle() : PoolHandle();
    // The null writer never equals a live lock holder, so setIntruder ignores this call while a
    // component holds the view's lock. m_targetNode changes all the same.
    if (WorldView* view = worldView()) view->setIntruder(node, nullptr);
}

void TargetSetter::setTargetName(Symbol name) {
    m_target = name;
    if (m_initStage < 3) return;
    // An empty name hands over null, which takes the present intruder away from the view unless
    // its lock is held.
    handOver(name.empty() ? nullptr : Node::findNode(name));
}

void TargetSetter::onSpawned(void* spawner) {
    if (!useSpawner) return;
    auto* node = static_cast<Node*>(spawner);
    m_target = node ? node->name() : Symbol();
    handOver(node);
}

void TargetSetter::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setTargetName(own->target);
    useSpawner = own->useSpawner;
    if (reinit) onInitStage(nullptr, 1);
}

void TargetSetter::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->target = m_target;
    own->useSpawner = useSpawner;
}

Component::Def* TargetSetter::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TargetSetter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
