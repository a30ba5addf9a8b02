#include "components/ai/WorldView.h"

#include "components/ai/Behaviour.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(WorldView, UpdatePhase::None)

void WorldView::registerProperties() {
    const PropertyRegistrar<Def> defs{"WorldView::Def"};
    defs.field<bool>(ValueType::Bool, "intruderAlwaysVisible", "", &Def::intruderAlwaysVisible, false);
    defs.field<f32>(ValueType::F32, "unsuspiciousDelay", "", &Def::unsuspiciousDelay, 0.0f);
    defs.field<f32>(ValueType::F32, "visibleRange", "step=1 min=0 max=1000", &Def::visibleRange, 100.0f);

    const PropertyRegistrar<WorldView> own{"WorldView"};
    own.field<bool>(ValueType::Bool, "intruderAlwaysVisible", "", &WorldView::intruderAlwaysVisible, false);
    own.field<f32>(ValueType::F32, "unsuspiciousDelay", "", &WorldView::unsuspiciousDelay, 0.0f);
    own.field<f32>(ValueType::F32, "visibleRange", "step=1 min=0 max=1000", &WorldView::m_visibleRange, 100.0f);
    own.field<bool>(ValueType::Bool, "suspicious", "", &WorldView::suspicious, false, false);
    own.ro<bool, &WorldView::intruderVisible>(ValueType::Bool, "intruderVisible");
}

void WorldView::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0) return;
    m_intruder = PoolHandle();
    m_lockHandle = PoolHandle();
    m_lockType = 0;
    if (!TaskManager::instance().isValid(m_clearTask))
        m_clearTask = (new Task0<void, WorldView>(this, &WorldView::becomeUnsuspicious))->handle();
}

void WorldView::release() {
    TaskManager::instance().destroy(m_clearTask);
    m_clearTask = PoolHandle();
    Component::release();
}

Node* WorldView::intruder() const { return Node::get(m_intruder); }

bool WorldView::intruderVisible() const { return intruder() && (intruderAlwaysVisible || m_visible); }

const Behaviour* WorldView::lockHolder() const {
    return static_cast<const Behaviour*>(liveComponent(m_lockType, m_lockHandle));
}

void WorldView::setLockHolder(const Behaviour* holder) {
    m_lockHandle = holder ? holder->handle() : PoolHandle();
    m_lockType = holder ? holder->getType()->id : 0;
}

void WorldView::setIntruder(Node* newIntruder, const Behaviour* owner) {
    const Behaviour* holder = lockHolder();
    if (holder && holder != owner) return;
    if (newIntruder == intruder()) return;
    m_intruder = newIntruder ? newIntruder->handle() : PoolHandle();
    TaskManager& tasks = TaskManager::instance();
    if (newIntruder) {
        tasks.cancel(m_clearTask, false);
        suspicious = true;
    } else if (unsuspiciousDelay <= 0.0f) {
        suspicious = false;
    } else {
        tasks.schedule(m_clearTask, false, false, unsuspiciousDelay);
    }
    if (m_initStage >= 3 && m_node) {
        if (Event* event = EventManager::instance().getNodeEvent(m_node, "intruderChanged")) event->send(newIntruder);
    }
}

void WorldView::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    intruderAlwaysVisible = own->intruderAlwaysVisible;
    unsuspiciousDelay = own->unsuspiciousDelay;
    m_visibleRange = own->visibleRange;
    if (reinit) onInitStage(nullptr, 1);
}

void WorldView::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->intruderAlwaysVisible = intruderAlwaysVisible;
    own->unsuspiciousDelay = unsuspiciousDelay;
    own->visibleRange = m_visibleRange;
}

Component::Def* WorldView::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WorldView::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
