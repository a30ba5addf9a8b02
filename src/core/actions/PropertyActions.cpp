#include "core/actions/PropertyActions.h"
#include <cstring>
#include <utility>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/FMod/Sound.h"

namespace TUL::Actions {

// ---- PropertyTarget ------------------------------------------------------------------

PropertyTarget::PropertyTarget(Node* node) : object(node), kind(Kind::NodeObject), handle(handleOf(node)) {}

PropertyTarget::PropertyTarget(Component* component)
    : object(component), kind(Kind::ComponentObject), handle(handleOf(component)) {}

void* PropertyTarget::live() const {
    switch (kind) {
    case Kind::NodeObject:
        return liveNode(handle) == object ? object : nullptr;
    case Kind::ComponentObject:
        return object && liveComponent<Component>(handle) == object ? object : nullptr;
    case Kind::Plain:
        break;
    }
    return object;
}

// ---- SetProperty ---------------------------------------------------------------------

SetProperty::SetProperty(PropertyBase* property, Node* node, const char* text)
    : property(property), target(node), newText(text ? text : "") {}

SetProperty::SetProperty(PropertyBase* property, Component* component, const char* text)
    : property(property), target(component), newText(text ? text : "") {}

SetProperty::SetProperty(PropertyBase* property, void* object, const char* text)
    : property(property), target(object), newText(text ? text : "") {}

void SetProperty::execute() {
    void* object = target.live();
    if (!property || !object) return;
    // The text form is kept whole, however long.
    property->toText(object, oldText);
    property->fromText(object, newText.c_str());
}

void SetProperty::reverse() {
    reversed = !reversed;
    std::swap(newText, oldText);
}

// ---- SetPropertyDef ------------------------------------------------------------------

namespace {
bool isNodeName(const PropertyBase* property) {
    return std::strcmp(property->path.c_str(), "Node::Def.name") == 0;
}
} // namespace

SetPropertyDef::SetPropertyDef(PropertyBase* liveProperty, Node* object, PropertyBase* defProperty, void* defObject,
                               const char* text)
    : liveProperty(liveProperty), defProperty(defProperty), newText(text ? text : ""), defObject(defObject),
      object(object) {
    init();
}

SetPropertyDef::SetPropertyDef(PropertyBase* liveProperty, Component* object, PropertyBase* defProperty,
                               void* defObject, const char* text)
    : liveProperty(liveProperty), defProperty(defProperty), newText(text ? text : ""), defObject(defObject),
      object(object) {
    init();
}

void SetPropertyDef::init() {
    newDefText = newText;
    wasOverridden = defProperty && TemplateManager::instance().isOverridden(object.raw(), defProperty);
}

void SetPropertyDef::execute() {
    void* live = object.live();
    if (!liveProperty || !live) return;
    liveProperty->toText(live, oldText);
    liveProperty->fromText(live, newText.c_str());
    if (defProperty && defObject && !isNodeName(defProperty)) {
        defProperty->toText(defObject, oldDefText);
        defProperty->fromText(defObject, newDefText.c_str());
        TemplateManager::instance().setOverridden(live, defProperty, true);
    }
}

void SetPropertyDef::reverse() {
    reversed = !reversed;
    std::swap(newText, oldText);
    std::swap(newDefText, oldDefText);
}

void SetPropertyDef::revert() {
    reverse();
    execute();
    void* live = object.live();
    // Only the way back to the old value gives back its override mark; a
    // second revert (a redo) goes forward and keeps the mark execute set.
    if (reversed && live && defProperty && defObject && !wasOverridden)
        TemplateManager::instance().setOverridden(live, defProperty, false);
}

// ---- Finding properties ----------------------------------------------------------------

namespace {

// The node's first component of the class (a class that is not registered
// finds nothing) and the class's property of that name.
void findOnNode(Node* node, const char* className, const char* propertyName, PropertyTarget& object,
                PropertyBase*& property) {
    if (!node || !className || !propertyName) return;
    const FixedSymbol typeName = FixedSymbol::find(className);
    if (typeName.empty()) return;
    if (Component* component = ComponentManager::findComponentByTypeName(typeName, node->components()))
        object = PropertyTarget(component);
    property = ComponentManager::findProperty(typeName, propertyName);
}

PropertyBase* findByPath(FixedSymbol path) {
    return path.empty() ? nullptr : PropertyManager::instance().findPropertyByPath(path);
}

} // namespace

// ---- PropertyLerp ----------------------------------------------------------------------

template <class T>
PropertyLerp<T>::PropertyLerp(Node* node, const char* className, const char* propertyName, f32 duration,
                              const T& from, const T& to)
    : FiniteTimeAction(duration), from(from), to(to), delta(to - from) {
    findOnNode(node, className, propertyName, object, property);
}

template <class T>
PropertyLerp<T>::PropertyLerp(Node* node, const char* className, const char* propertyName, f32 duration, const T& to)
    : PropertyLerp(node, className, propertyName, duration, T{}, to) {
    takeCurrentValue();
}

template <class T>
PropertyLerp<T>::PropertyLerp(Component* object, FixedSymbol path, f32 duration, const T& from, const T& to)
    : FiniteTimeAction(duration), object(object), property(findByPath(path)), from(from), to(to), delta(to - from) {}

template <class T>
PropertyLerp<T>::PropertyLerp(Component* object, FixedSymbol path, f32 duration, const T& to)
    : PropertyLerp(object, path, duration, T{}, to) {
    takeCurrentValue();
}

template <class T>
PropertyLerp<T>::PropertyLerp(void* object, FixedSymbol path, f32 duration, const T& from, const T& to)
    : FiniteTimeAction(duration), object(object), property(findByPath(path)), from(from), to(to), delta(to - from) {}

template <class T>
PropertyLerp<T>::PropertyLerp(void* object, FixedSymbol path, f32 duration, const T& to)
    : PropertyLerp(object, path, duration, T{}, to) {
    takeCurrentValue();
}

template <class T> void PropertyLerp<T>::takeCurrentValue() {
    if (void* live = object.live(); live && property) property->getValue(live, from);
    delta = to - from;
}

template <class T> bool PropertyLerp<T>::isValid() const {
    return property && object.isSet() && property->holdsType<T>();
}

template <class T> void PropertyLerp<T>::start() {
    FiniteTimeAction::start();
    delta = to - from;
}

template <class T> void PropertyLerp<T>::update(f32 t) {
    FiniteTimeAction::update(t);
    void* live = object.live();
    if (property && live) property->setValue(live, T(from + delta * t));
}

template <class T> void PropertyLerp<T>::reverse() {
    reversed = !reversed;
    std::swap(from, to);
    delta = to - from;
}

template class PropertyLerp<f32>;
template class PropertyLerp<V2f>;

// ---- SetPropertyAction -------------------------------------------------------------------

template <class T>
SetPropertyAction<T>::SetPropertyAction(Node* node, const char* className, const char* propertyName, const T& value)
    : value(value) {
    findOnNode(node, className, propertyName, object, property);
}

template <class T>
SetPropertyAction<T>::SetPropertyAction(Component* component, const char* propertyName, const T& value)
    : object(component), value(value) {
    if (component && component->getType() && propertyName)
        property = ComponentManager::findProperty(component->getType()->name, propertyName);
}

template <class T>
SetPropertyAction<T>::SetPropertyAction(Component* object, FixedSymbol path, const T& value)
    : object(object), property(findByPath(path)), value(value) {}

template <class T>
SetPropertyAction<T>::SetPropertyAction(void* object, FixedSymbol path, const T& value)
    : object(object), property(findByPath(path)), value(value) {}

template <class T> bool SetPropertyAction<T>::isValid() const {
    return property && object.isSet() && property->holdsType<T>();
}

template <class T> void SetPropertyAction<T>::execute() {
    void* live = object.live();
    if (property && live) property->setValue(live, value);
}

template class SetPropertyAction<f32>;
template class SetPropertyAction<V2f>;
template class SetPropertyAction<Sound::Type>;

} // namespace TUL::Actions
