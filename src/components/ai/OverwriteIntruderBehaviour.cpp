/*
 * Ties the WorldView's intruder to a brain state: enter takes the view's lock, leave gives it
 * back, and release covers the case where no leave came. The node to set is kept as a name and a
 * handle side by side. The setter resolves the handle from init stage 3 on, and enter works from
 * the handle. With useCurrent the flow turns round, and enter fills both from the view.
 */
#include "components/ai/OverwriteIntruderBehaviour.h"

#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(OverwriteIntruderBehaviour, UpdatePhase::None)

void OverwriteIntruderBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"OverwriteIntruderBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "useCurrent", "", &Def::useCurrent, true);
    defs.field<Symbol>(ValueType::SymbolName, "intruder", "", &Def::intruder, Symbol());
    const PropertyRegistrar<OverwriteIntruderBehaviour> own{"OverwriteIntruderBehaviour"};
    own.field<bool>(ValueType::Bool, "useCurrent", "", &OverwriteIntruderBehaviour::useCurrent, true);
    own.rw<Symbol, &OverwriteIntruderBehaviour::intruderName, &OverwriteIntruderBehaviour::setIntruderName>(
        ValueType::SymbolName, "intruder", "", Symbol());
}

void OverwriteIntruderBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    IntruderBehaviour::onInitStage(def, stage);
    // Earlier calls of the setter only stored the name, so it is run through the setter again to
    // get its node.
    if (stage == 3) setIntruderName(m_intruderName);
}

Node* OverwriteIntruderBehaviour::intruderNode() const { return Node::get(m_intruderNode); }

void OverwriteIntruderBehaviour::setIntruderName(Symbol name) {
    m_intruderName = name;
    if (m_initStage < 3) return;
    Node* node = name.empty() ? nullptr : Node::findNode(name);
    // An empty or unknown name clears the handle, so no earlier node stays behind.
    m_intruderNode = node ? node->handle() : PoolHandle();
}

void OverwriteIntruderBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    WorldView* view = worldView();
    if (!view) return;
    view->setLockHolder(this);
    if (useCurrent) {
        Node* current = view->intruder();
        // Handle and name are both overwritten, so intruderName and writeDef give the kept node
        // from here on.
        m_intruderNode = current ? current->handle() : PoolHandle();
        m_intruderName = current ? current->name() : Symbol();
        return;
    }
    view->setIntruder(intruderNode(), this);
}

void OverwriteIntruderBehaviour::giveBackLock() {
    WorldView* view = worldView();
    // Another behaviour may have taken the lock since enter; clearing it without this comparison
    // would free a lock that is no longer ours.
    if (view && view->lockHolder() == this) view->setLockHolder(nullptr);
}

void OverwriteIntruderBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    giveBackLock();
}

void OverwriteIntruderBehaviour::release() {
    // Asked while this component still lives, before the base's tear-down.
    giveBackLock();
    IntruderBehaviour::release();
}

void OverwriteIntruderBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // This goes straight to Component, past the IntruderBehaviour level, which is why the state is
    // bound here.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    bindState(own->state);
    useCurrent = own->useCurrent;
    setIntruderName(own->intruder);
    if (reinit) onInitStage(nullptr, 1);
}

void OverwriteIntruderBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    IntruderBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->useCurrent = useCurrent;
    own->intruder = m_intruderName;
}

Component::Def* OverwriteIntruderBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* OverwriteIntruderBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
