/*
 * Lets a named event of a node set a checkpoint and save, clear the consumed objects in hard mode,
 * or bring a consumed object back into the level. Each component hands its event name and a static
 * handler to a UniqueObjectEventBinding, and the handler casts the listener back and calls the one
 * method that does the work. The state they act on lives in the shared managers, so an object
 * consumed elsewhere can be dispensed here, and a purge also empties what a dispenser could give
 * out.
 */
#include "components/logic/UniqueObjectOnEvent.h"

#include <cstring>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/UniqueObject.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/StringConversions.h"

namespace TUL {

// In the order of the type records: the dispenser first.
TUL_REGISTER_COMPONENT(DispenseUniqueObjectOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(PurgeUniqueObjectsOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ActivateCheckpointOnEvent, UpdatePhase::None)

void UniqueObjectEventBinding::set(Component* owner, Symbol name, EventHandler handler) {
    // The slot goes from the record it joined, whatever the old name
    // resolves to by now.
    m_connections.disconnect(0, owner);
    // The name is kept even when no connection can be made yet, so it can be set before stage 2
    // and connected later by another call to set. An empty name just leaves the owner
    // disconnected.
    m_event = name;
    if (m_event.empty() || owner->initStage() < 2 || !owner->getNode())
        return;
    m_connections.connect(0, owner->getNode(), m_event, owner, handler);
}

// ---- ActivateCheckpointOnEvent -------------------------------------------------

void ActivateCheckpointOnEvent::registerProperties() {
    UniqueObjectEventBinding::registerEventProperty<ActivateCheckpointOnEvent, Def>("ActivateCheckpointOnEvent::Def",
                                                                                    "ActivateCheckpointOnEvent");
}

void ActivateCheckpointOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    m_binding.onOwnerStage(this, stage, &onEvent);
}

void ActivateCheckpointOnEvent::release() {
    Component::release();
    m_binding.forget();
}

void ActivateCheckpointOnEvent::setEvent(Symbol name) { m_binding.set(this, name, &onEvent); }

void ActivateCheckpointOnEvent::onEvent(void* listener, void*) {
    static_cast<ActivateCheckpointOnEvent*>(listener)->activate();
}

// The checkpoint is set before saving, so that the save runs with the new one in place. Without a
// UniqueObject on the node the previous checkpoint stays, and the save still happens.
void ActivateCheckpointOnEvent::activate() {
    if (const UniqueObject* unique = m_node ? m_node->getComponent<UniqueObject>() : nullptr)
        UniqueObjectManager::instance().checkpoint = unique->identity();
    SavegameManager::instance().save(nullptr);
}

void ActivateCheckpointOnEvent::readDef(const Component::Def* def, bool reinit) {
    m_binding.readDef<Def>(*this, def, reinit, &onEvent);
}

void ActivateCheckpointOnEvent::writeDef(Component::Def* def) const { m_binding.writeDef<Def>(*this, def); }

Component::Def* ActivateCheckpointOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ActivateCheckpointOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- PurgeUniqueObjectsOnEvent -------------------------------------------------

void PurgeUniqueObjectsOnEvent::registerProperties() {
    UniqueObjectEventBinding::registerEventProperty<PurgeUniqueObjectsOnEvent, Def>("PurgeUniqueObjectsOnEvent::Def",
                                                                                    "PurgeUniqueObjectsOnEvent");
}

void PurgeUniqueObjectsOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    m_binding.onOwnerStage(this, stage, &onEvent);
}

void PurgeUniqueObjectsOnEvent::release() {
    Component::release();
    m_binding.forget();
}

void PurgeUniqueObjectsOnEvent::setEvent(Symbol name) { m_binding.set(this, name, &onEvent); }

void PurgeUniqueObjectsOnEvent::onEvent(void* listener, void*) {
    static_cast<PurgeUniqueObjectsOnEvent*>(listener)->purge();
}

// Looked up on each call, so a change of the setting counts from the next event on. A missing
// entry means false.
bool PurgeUniqueObjectsOnEvent::hardMode() {
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* value = config.findValue("hardMode", "progress");
    // A bound entry reads its property's current value as text.
    return value && StringUtils::fromStringBool(config.getValueText(value).c_str());
}

// Outside hard mode the event has no effect, and the consumed records stay as they are.
void PurgeUniqueObjectsOnEvent::purge() {
    if (hardMode())
        UniqueObjectManager::instance().clearConsumed();
}

void PurgeUniqueObjectsOnEvent::readDef(const Component::Def* def, bool reinit) {
    m_binding.readDef<Def>(*this, def, reinit, &onEvent);
}

void PurgeUniqueObjectsOnEvent::writeDef(Component::Def* def) const { m_binding.writeDef<Def>(*this, def); }

Component::Def* PurgeUniqueObjectsOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PurgeUniqueObjectsOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- DispenseUniqueObjectOnEvent -----------------------------------------------

void DispenseUniqueObjectOnEvent::registerProperties() {
    using D = DispenseUniqueObjectOnEvent;
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, "DispenseUniqueObjectOnEvent::Def", "event",
                                                  "", true, &Def::event, Symbol()));
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, "DispenseUniqueObjectOnEvent::Def",
                                                  "templateName", "", true, &Def::templateName, Symbol()));
    // Event needs its setter so that the listener is moved to the new name. The templateName below
    // can be a plain field because it is read afresh on each dispense and count.
    pm.registerProperty(new RwProperty<D, Symbol, &D::event, &D::setEvent>(
        ValueType::SymbolName, "DispenseUniqueObjectOnEvent", "event", "", true, Symbol()));
    pm.registerProperty(new Property<D, Symbol>(ValueType::SymbolName, "DispenseUniqueObjectOnEvent", "templateName",
                                                "", true, &D::templateName, Symbol()));
    pm.registerProperty(new RoProperty<D, u32, &D::count>(ValueType::U32, "DispenseUniqueObjectOnEvent", "count",
                                                          " readonly=true ", false));
}

void DispenseUniqueObjectOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    m_binding.onOwnerStage(this, stage, &onEvent);
    // Forgets the object handed out in an earlier life of the component; the handle is set again
    // by the next successful dispense.
    if (stage == 0)
        lastDispensed = PoolHandle();
}

void DispenseUniqueObjectOnEvent::release() {
    Component::release();
    m_binding.forget();
}

void DispenseUniqueObjectOnEvent::setEvent(Symbol name) { m_binding.set(this, name, &onEvent); }

void DispenseUniqueObjectOnEvent::onEvent(void* listener, void*) {
    static_cast<DispenseUniqueObjectOnEvent*>(listener)->dispense();
}

// Asks the records each time instead of keeping a tally, so objects consumed or purged elsewhere
// show up at once.
u32 DispenseUniqueObjectOnEvent::count() const {
    return UniqueObjectManager::instance().getConsumedCount(templateName.c_str());
}

// Takes one consumed record of the template, builds a new node from that template at this node's
// position and gives it the identity of the object that was consumed. An empty template name or a
// missing node ends the call before any record is touched.
void DispenseUniqueObjectOnEvent::dispense() {
    if (templateName.empty() || !m_node)
        return;
    const UniqueObjectIdentity taken = UniqueObjectManager::instance().popConsumed(templateName.c_str());
    if (taken.isNull() || std::strcmp(taken.templateName.c_str(), templateName.c_str()) != 0)
        return;
    // Nodes of the level scope are the ones the save game writes.
    const bool saved = !SavegameManager::instance().currentUser().empty();
    // Having a current save user decides two things together: the node gets the level scope, and
    // it is added to the root nodes below. Without a user it gets neither.
    Node* node = Node::createFromTemplate(templateName.c_str(), nullptr, saved ? Symbol(Sym::level) : Symbol());
    if (!node)
        return;
    if (saved)
        Node::rootNodes().push_back(node);
    const V2f at = m_node->worldPosition();
    // A node with a physics body is moved through the body. Otherwise the position is set on the
    // node itself, and its transform has to be invalidated and marked as changed by hand.
    if (Box2dBody* body = node->getComponent<Box2dBody>()) {
        body->teleport(at);
    } else {
        node->setPosition(at);
        node->invalidateTransform();
        node->markTransformChanged(true, true);
    }
    const char* path = taken.path.c_str();
    const char* dot = std::strrchr(path, '.');
    // The node takes the last part of the recorded path as its name: "room.shelf.sliver3" gives
    // "sliver3", and a path without a dot is used whole.
    node->setName(dot ? dot + 1 : path);
    if (UniqueObject* unique = node->getComponent<UniqueObject>()) {
        // The object keeps the path, template and level of its record, not those of the place
        // where it is dispensed, so it stays the same unique object.
        unique->originalPath = taken.path;
        unique->templateName = taken.templateName;
        unique->originalLevel = taken.levelName;
    }
    // Activated only after position, name and identity are set, so code that runs on activation
    // finds them complete. The event follows last; it goes to the new node and carries the
    // dispenser's node as payload.
    node->setActive(true);
    lastDispensed = node->handle();
    EventManager::instance().send(node, "dispensed", m_node);
}

void DispenseUniqueObjectOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base class gets false here, as the reinit is run below once the event and the template
    // name are in.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setEvent(own->event);
    templateName = own->templateName;
    if (reinit)
        onInitStage(nullptr, 1);
}

void DispenseUniqueObjectOnEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->event = m_binding.name();
    own->templateName = templateName;
}

Component::Def* DispenseUniqueObjectOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DispenseUniqueObjectOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
