/*
 * Writes one property on the matching components of a node's subtree. setPath resolves the path
 * once into a component type, an optional instance name and a property pointer, and onEvent then
 * sends configureNode down the tree, which hands each target to the subclass's configure. The
 * subclasses differ in the value they hold and how they write it. The bool and f32 ones also
 * narrow acceptsProperty, so a property of another type is refused at resolution and configure
 * needs no type check. Concrete classes read and write definitions through readBaseDef and
 * writeBaseDef, then handle their own fields.
 */
#include "components/logic/PropertyConfigurator.h"

#include <cmath>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(PropertyConfiguratorBase)
TUL_REGISTER_COMPONENT(PropertyConfigurator, UpdatePhase::None)
TUL_REGISTER_COMPONENT(PropertyConfiguratorBool, UpdatePhase::None)
TUL_REGISTER_COMPONENT(PropertyConfiguratorF32, UpdatePhase::None)
TUL_REGISTER_COMPONENT(PropertyConfiguratorCallback, UpdatePhase::None)

// ---- PropertyConfiguratorBase ---------------------------------------------------

void PropertyConfiguratorBase::registerProperties() {
    const PropertyRegistrar<Def> defs{"PropertyConfiguratorBase::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "path", "", &Def::path, Symbol());
    defs.field<bool>(ValueType::Bool, "excludeOwner", "", &Def::excludeOwner, false);
    defs.field<bool>(ValueType::Bool, "stopAtChildConfigurator", "", &Def::stopAtChildConfigurator, true);
    const PropertyRegistrar<PropertyConfiguratorBase> live{"PropertyConfiguratorBase"};
    // On the live component the path goes through setPath, because a bare write to m_path would
    // leave m_property at the former property. The Def above only stores the symbol.
    live.rw<Symbol, &PropertyConfiguratorBase::path, &PropertyConfiguratorBase::setPath>(ValueType::SymbolName, "path",
                                                                                          "", Symbol());
    live.field<bool>(ValueType::Bool, "excludeOwner", "", &PropertyConfiguratorBase::excludeOwner, false);
    live.field<bool>(ValueType::Bool, "stopAtChildConfigurator", "",
                     &PropertyConfiguratorBase::stopAtChildConfigurator, true);
}

// Stage 0 drops the resolved property but keeps m_path, so nothing is written after it until
// setPath runs again.
void PropertyConfiguratorBase::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0)
        m_property = nullptr;
}

void PropertyConfiguratorBase::setPath(Symbol path) {
    m_path = path;
    // All parts are cleared before any parsing, so each early return below leaves the configurator
    // unresolved instead of tied to the property of the former path.
    m_componentType = FixedSymbol();
    m_componentName = Symbol();
    m_property = nullptr;
    if (path.empty())
        return;
    const std::string_view text = path.c_str();
    const std::string typeName = PropertyPath::componentType(text);
    const std::string propertyName = PropertyPath::propertyName(text);
    m_componentType = PropertyPath::componentTypeSymbol(text);
    m_componentName = PropertyPath::componentNameSymbol(text);
    const bool registered = !typeName.empty() && ComponentManager::isRegisteredType(Symbol(typeName.c_str()));
    // The property is looked up only under a registered type. With an unknown type found stays
    // null too, so the editor gets both notices, first for the component and then for the
    // property.
    PropertyBase* found =
        registered ? ComponentManager::findProperty(Symbol(typeName.c_str()), propertyName.c_str()) : nullptr;
    // Built whole: a type or property name of any length is shown as given.
    if (!registered)
        EditorView::current().notify(1, ("Component " + typeName + " not registered!").c_str());
    if (!found) {
        EditorView::current().notify(1, ("Property " + propertyName + " not registered!").c_str());
        return;
    }
    // This is the one type check: the typed configure methods call setValue with a fixed type and
    // don't test again. After a refusal the type and name parts stay set, and the null m_property
    // alone keeps configureNode from writing.
    if (!acceptsProperty(*found)) {
        TUL_LOG_ERROR("%s '%s': the property '%s' holds %s, which it can't write; it stays unresolved",
                      m_type ? m_type->className : "PropertyConfiguratorBase", name().c_str(), path.c_str(),
                      found->typeCode == ValueType::Callback ? "a callback" : ValueType::name(found->typeCode));
        return;
    }
    m_property = found;
}

// Depth 0 stands for the configurator's own node. Both excludeOwner and the f32 fall-off depend on
// the walk starting there.
void PropertyConfiguratorBase::onEvent(void*) { configureNode(m_node, 0); }

void PropertyConfiguratorBase::configureNode(Node* node, u32 depth) {
    if (!node)
        return;
    // The own node is exempt: there the search could find this very configurator, whose path
    // equals m_path, and the walk would end before the first write. Paths are compared as whole
    // symbols, so two spellings that lead to the same property don't stop each other.
    if (depth > 0 && stopAtChildConfigurator) {
        const u32 baseId = PropertyConfiguratorBase::s_componentType.id;
        // The id is compared with noId before it is narrowed to 16 bits for the search. Without a
        // registered base id the walk goes on as if no child configurator existed.
        if (baseId != ComponentType::noId) {
            auto* first = static_cast<PropertyConfiguratorBase*>(
                node->findComponent(static_cast<u16>(baseId), true, Symbol(), false, false));
            if (first && first->path() == m_path)
                return;
        }
    }
    // An unresolved path ends the walk at the first node, before any children are visited.
    if (!m_property || m_componentType.empty())
        return;
    const Symbol typeName(m_componentType.c_str());
    if (!ComponentManager::isRegisteredType(typeName))
        return;
    const u16 typeId = static_cast<u16>(ComponentManager::getTypeId(typeName));
    // excludeOwner skips the writes on the own node only; its children are still walked below.
    if (!(depth == 0 && excludeOwner)) {
        std::vector<Component*> targets;
        // Without an instance name every component the query returns is a target, so one node can
        // receive several writes. With a name at most one component per node is written.
        if (m_componentName.empty()) {
            node->getComponents(targets, typeId, true, false, true);
        } else if (Component* named = node->findComponent(typeId, true, m_componentName, false, false)) {
            targets.push_back(named);
        }
        for (Component* target : targets)
            configure(target, depth);
    }
    // A copy: a write may change the tree's children.
    const std::vector<Node*> children = node->children();
    // Depth grows by one per level, so a grandchild of the owner is configured with depth 2.
    for (Node* child : children)
        configureNode(child, depth + 1);
}

// Shared first half of each readDef. It runs no init stage itself, so that the caller can fill in
// its own fields first and then run stage 1 once.
void PropertyConfiguratorBase::readBaseDef(const Def& def) {
    Component::readDef(&def, false);
    readEventDef(def);
    setPath(def.path);
    excludeOwner = def.excludeOwner;
    stopAtChildConfigurator = def.stopAtChildConfigurator;
}

void PropertyConfiguratorBase::writeBaseDef(Def& def) const {
    Component::writeDef(&def);
    writeEventDef(def);
    // The path is stored as it was set, even when it didn't resolve, so a path to an unknown type
    // survives being written out and read back.
    def.path = m_path;
    def.excludeOwner = excludeOwner;
    def.stopAtChildConfigurator = stopAtChildConfigurator;
}

void PropertyConfiguratorBase::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    readBaseDef(*static_cast<const Def*>(def));
    // This comes last so that the stage sees the new values. It is stage 1 and not 0, which would
    // drop the property that setPath has just resolved.
    if (reinit)
        onInitStage(nullptr, 1);
}

void PropertyConfiguratorBase::writeDef(Component::Def* def) const {
    if (def)
        writeBaseDef(*static_cast<Def*>(def));
}

Component::Def* PropertyConfiguratorBase::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PropertyConfiguratorBase::defaultDef() const {
    // Built at the first call, then shared by all callers and kept for the life of the program, so
    // no caller may delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- The concrete classes ---------------------------------------------------------

namespace {

// Allocates the Def of the concrete class before calling its writeDef. The base createDef wouldn't
// do here: writeDef is virtual, and the override casts its argument to its own Def, which for most
// of these classes has more fields than the base one.
template <class C> Component::Def* makeDef(const C& self) {
    auto* def = new typename C::Def();
    self.writeDef(def);
    return def;
}

} // namespace

void PropertyConfigurator::registerProperties() {
    const PropertyRegistrar<Def> defs{"PropertyConfigurator::Def"};
    defs.field<std::string>(ValueType::String, "value", "", &Def::value, std::string());
    const PropertyRegistrar<PropertyConfigurator> live{"PropertyConfigurator"};
    live.field<std::string>(ValueType::String, "value", "", &PropertyConfigurator::value, std::string());
}

void PropertyConfigurator::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Calls readBaseDef and not the base class's readDef, which would run stage 1 before value is
    // set.
    readBaseDef(*static_cast<const Def*>(def));
    value = static_cast<const Def*>(def)->value;
    if (reinit)
        onInitStage(nullptr, 1);
}

void PropertyConfigurator::writeDef(Component::Def* def) const {
    if (!def)
        return;
    writeBaseDef(*static_cast<Def*>(def));
    static_cast<Def*>(def)->value = value;
}

Component::Def* PropertyConfigurator::createDef() const { return makeDef(*this); }

const Component::Def* PropertyConfigurator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The value stays text and is parsed anew for each target. That is why this class keeps the base
// acceptsProperty, which takes a property of any type.
void PropertyConfigurator::configure(Component* component, u32) {
    if (m_property && component)
        m_property->fromText(component, value.c_str());
}

void PropertyConfiguratorBool::registerProperties() {
    const PropertyRegistrar<Def> defs{"PropertyConfiguratorBool::Def"};
    defs.field<bool>(ValueType::Bool, "value", "", &Def::value, false);
    const PropertyRegistrar<PropertyConfiguratorBool> live{"PropertyConfiguratorBool"};
    live.field<bool>(ValueType::Bool, "value", "", &PropertyConfiguratorBool::value, false);
}

void PropertyConfiguratorBool::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    readBaseDef(*static_cast<const Def*>(def));
    value = static_cast<const Def*>(def)->value;
    if (reinit)
        onInitStage(nullptr, 1);
}

void PropertyConfiguratorBool::writeDef(Component::Def* def) const {
    if (!def)
        return;
    writeBaseDef(*static_cast<Def*>(def));
    static_cast<Def*>(def)->value = value;
}

Component::Def* PropertyConfiguratorBool::createDef() const { return makeDef(*this); }

const Component::Def* PropertyConfiguratorBool::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Lets through only what configure can write with setValue<bool>.
bool PropertyConfiguratorBool::acceptsProperty(const PropertyBase& property) const {
    return property.holdsType<bool>();
}

void PropertyConfiguratorBool::configure(Component* component, u32) {
    if (m_property && component)
        m_property->setValue<bool>(component, value);
}

void PropertyConfiguratorF32::registerProperties() {
    const PropertyRegistrar<Def> defs{"PropertyConfiguratorF32::Def"};
    defs.field<f32>(ValueType::F32, "value", "", &Def::value, 0.0f);
    defs.field<f32>(ValueType::F32, "fallOff", "", &Def::fallOff, 0.0f);
    const PropertyRegistrar<PropertyConfiguratorF32> live{"PropertyConfiguratorF32"};
    live.field<f32>(ValueType::F32, "value", "", &PropertyConfiguratorF32::value, 0.0f);
    live.field<f32>(ValueType::F32, "fallOff", "", &PropertyConfiguratorF32::fallOff, 0.0f);
}

void PropertyConfiguratorF32::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto* own = static_cast<const Def*>(def);
    // The base part is read through the same pointer, already cast to the full Def, so value and
    // fallOff can follow from it.
    readBaseDef(*own);
    value = own->value;
    fallOff = own->fallOff;
    if (reinit)
        onInitStage(nullptr, 1);
}

void PropertyConfiguratorF32::writeDef(Component::Def* def) const {
    if (!def)
        return;
    writeBaseDef(*static_cast<Def*>(def));
    static_cast<Def*>(def)->value = value;
    static_cast<Def*>(def)->fallOff = fallOff;
}

Component::Def* PropertyConfiguratorF32::createDef() const { return makeDef(*this); }

const Component::Def* PropertyConfiguratorF32::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Keeps the setValue<f32> call in configure matched to the property's type.
bool PropertyConfiguratorF32::acceptsProperty(const PropertyBase& property) const { return property.holdsType<f32>(); }

void PropertyConfiguratorF32::configure(Component* component, u32 depth) {
    if (!m_property || !component)
        return;
    // With value 8 and fallOff 1 the own node gets 8, its children 4 and their children 2. A
    // fallOff of 0 writes the same value at each depth, and one of -0.5 makes it grow: 8, 16, 32.
    // With excludeOwner the first value written is the one for depth 1.
    const f32 scaled = value * std::pow(1.0f + fallOff, -static_cast<f32>(depth));
    m_property->setValue<f32>(component, scaled);
}

// The class adds no fields to those the base registers.
void PropertyConfiguratorCallback::registerProperties() {}

void PropertyConfiguratorCallback::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    readBaseDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void PropertyConfiguratorCallback::writeDef(Component::Def* def) const {
    if (def)
        writeBaseDef(*static_cast<Def*>(def));
}

Component::Def* PropertyConfiguratorCallback::createDef() const { return makeDef(*this); }

const Component::Def* PropertyConfiguratorCallback::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// acceptsProperty isn't narrowed here, so a value property resolves as well and reaches
// invokeNested.
void PropertyConfiguratorCallback::configure(Component* component, u32) {
    if (m_property && component)
        invokeNested(*m_property, component);
}

} // namespace TUL
