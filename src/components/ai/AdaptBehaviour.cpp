/*
 * Steps the "target" property of another component on the same node through a list of names, one
 * name per event. The event name and the list come in through setEvent and setTargets, whether
 * from a Def, a property or init stage 2, and from that stage on setEvent connects adaptTarget to
 * the event of the root node. The first event after the list is set reads the present target to
 * find its place; later events only move the cursor and write. No update phase is registered, so
 * nothing runs between events.
 */
#include "components/ai/AdaptBehaviour.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/StringConversions.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AdaptBehaviour, UpdatePhase::None)

namespace {

// The codes whose values are copied through a Symbol here. A code not listed is refused, so a new
// symbol type must be added before a target of that type can be switched.
bool holdsSymbol(u32 code) {
    switch (code) {
    case ValueType::SymbolName:
    case ValueType::ObjectName:
    case ValueType::Path:
    case ValueType::StateName:
    case ValueType::TextureName:
    case ValueType::MaterialName:
    case ValueType::SoundName:
        return true;
    default:
        return false;
    }
}

} // namespace

// The defaults repeat the member initialisers in the header, so both must change together. The
// event and the targets go through setters because a new value has to move a connection or rebuild
// the list; the other two are read afresh at each event and can be plain fields.
void AdaptBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"AdaptBehaviour::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "behaviourName", "", &Def::behaviourName, Symbol());
    defs.field<Symbol>(ValueType::ObjectName, "behaviourClass", "", &Def::behaviourClass, Symbol("IntruderBehaviour"));
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol("adaptBehaviour"));
    defs.field<Symbol>(ValueType::SymbolName, "targets", "", &Def::targets, Symbol("player"));
    const PropertyRegistrar<AdaptBehaviour> own{"AdaptBehaviour"};
    own.field<Symbol>(ValueType::ObjectName, "behaviourName", "", &AdaptBehaviour::behaviourName, Symbol());
    own.field<Symbol>(ValueType::ObjectName, "behaviourClass", "", &AdaptBehaviour::behaviourClass,
                      Symbol("IntruderBehaviour"));
    own.rw<Symbol, &AdaptBehaviour::event, &AdaptBehaviour::setEvent>(ValueType::SymbolName, "event", "",
                                                                        Symbol("adaptBehaviour"));
    own.rw<Symbol, &AdaptBehaviour::targets, &AdaptBehaviour::setTargets>(ValueType::SymbolName, "targets", "",
                                                                            Symbol("player"));
}

void AdaptBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Below stage 2 setEvent only stores the name, so the stored name is put through it again here
    // to make the connection.
    if (stage == 2) {
        setTargets(m_targets);
        setEvent(m_event);
    }
}

void AdaptBehaviour::release() { Component::release(); }

void AdaptBehaviour::setTargets(Symbol text) {
    m_targets = text;
    m_targetList.clear();
    if (!text.empty()) StringUtils::fromStringSymbolArray(m_targetList, text.c_str(), ',');
    // The place in the old list means nothing in the new one; the next event reads the component's
    // target again and looks it up.
    m_currentTarget = Symbol();
    m_targetRead = false;
    m_cursor = 0;
}

void AdaptBehaviour::setEvent(Symbol name) {
    EventManager& events = EventManager::instance();
    Node* top = m_node ? m_node->root() : nullptr;
    if (!m_event.empty() && m_initStage >= 3 && top) {
        // The key is built from the old name, so this must happen before m_event is overwritten.
        if (Event* old = events.findEvent(EventManager::eventKey(top, m_event.c_str()))) {
            old->disconnect(this);
            events.forgetListener(this, old);
        }
    }
    m_event = name;
    // An empty name therefore only disconnects.
    if (m_initStage < 2 || !top || name.empty()) return;
    if (Event* now = events.getNodeEvent(top, name.c_str())) {
        if (!now->isConnected(this)) now->connect<AdaptBehaviour, &AdaptBehaviour::adaptTarget>(this);
        events.addListener(this, now);
    }
}

bool AdaptBehaviour::readTarget(Symbol& out) {
    if (!m_node) return false;
    const PropertyBase* property = ComponentManager::findProperty(behaviourClass, "target");
    if (!property || !holdsSymbol(property->typeCode)) return false;
    return m_node->getNamedComponentProperty(behaviourClass.c_str(),
                                             behaviourName.empty() ? nullptr : behaviourName.c_str(), "target", &out);
}

void AdaptBehaviour::writeTarget(Symbol value) {
    if (!m_node) return;
    const PropertyBase* property = ComponentManager::findProperty(behaviourClass, "target");
    if (!property || !holdsSymbol(property->typeCode)) return;
    m_node->setNamedComponentProperty(behaviourClass.c_str(), behaviourName.empty() ? nullptr : behaviourName.c_str(),
                                      "target", &value);
}

void AdaptBehaviour::adaptTarget(void* /*payload*/) {
    if (!isActive()) return;
    // An empty list must stop here, as the step below divides by its size.
    if (m_targetList.empty() || behaviourClass.empty()) return;
    if (!m_targetRead) {
        m_targetRead = true;
        Symbol read;
        const bool found = readTarget(read);
        m_currentTarget = read;
        m_cursor = 0;
        if (found) {
            // Searched from the back, so the last place of a repeated name counts. With the list
            // "player,guard,dog" and the target guard, the cursor becomes 1 and the step below
            // writes dog; a target that is not listed leaves it at 0, so guard is written.
            for (size_t i = m_targetList.size(); i-- > 0;) {
                if (m_targetList[i] == read) {
                    m_cursor = i;
                    break;
                }
            }
        }
    }
    m_cursor = (m_cursor + 1) % m_targetList.size();
    writeTarget(m_targetList[m_cursor]);
}

void AdaptBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    behaviourName = own->behaviourName;
    behaviourClass = own->behaviourClass;
    // Setters, not plain assignments: a component that is already running has to move its
    // connection and drop its old list.
    setEvent(own->event);
    setTargets(own->targets);
    if (reinit) onInitStage(nullptr, 1);
}

void AdaptBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->behaviourName = behaviourName;
    own->behaviourClass = behaviourClass;
    own->event = m_event;
    own->targets = m_targets;
}

Component::Def* AdaptBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One Def, made at the first call and shared by later ones; it stays owned here.
const Component::Def* AdaptBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
