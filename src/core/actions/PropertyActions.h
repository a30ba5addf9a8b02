#pragma once
// Actions on reflected properties. SetProperty and SetPropertyDef carry the
// editor's undoable property edits (undo is their revert); PropertyLerp
// tweens a property between two values and SetPropertyAction sets one, for
// game code.
//
// The object a property belongs to is held checked: a node or a component
// by its pool handle, so an action kept in the editor's history or running
// after its object has gone changes nothing. Typed access refuses a
// property whose value type is not the action's.
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Component;
class Node;
class PropertyBase;
}

namespace TUL::Actions {

// The object a property is read and written on.
class PropertyTarget {
public:
    PropertyTarget() = default;
    // An object the caller vouches for (a manager, a definition): never
    // checked.
    explicit PropertyTarget(void* object) : object(object) {}
    explicit PropertyTarget(Node* node);
    explicit PropertyTarget(Component* component);

    // The object while it lives, else null.
    void* live() const;
    bool isSet() const { return object != nullptr; }
    // The object as given (for bookkeeping keyed by it).
    void* raw() const { return object; }

private:
    enum class Kind { Plain, NodeObject, ComponentObject };
    void* object = nullptr;
    Kind kind = Kind::Plain;
    PoolHandle handle;
};

// Sets a property from text; the text it replaces is kept, so revert puts
// it back (and a further revert applies the edit again).
class SetProperty : public Oneshot {
public:
    SetProperty(PropertyBase* property, Node* node, const char* text);
    SetProperty(PropertyBase* property, Component* component, const char* text);
    SetProperty(PropertyBase* property, void* object, const char* text);

    void execute() override;
    // Swaps the new and the old text.
    void reverse() override;

    PropertyBase* property;
    PropertyTarget target;
    std::string newText;
    // Empty until the first execute.
    std::string oldText;
};

// Sets a live property together with the matching property of its
// definition, keeping the template-override mark right: the edit marks the
// definition property overridden, and undoing an edit of a property that
// was not overridden before removes the mark again. The node's name is
// never written through to its definition here.
class SetPropertyDef : public Oneshot {
public:
    SetPropertyDef(PropertyBase* liveProperty, Node* object, PropertyBase* defProperty, void* defObject,
                   const char* text);
    SetPropertyDef(PropertyBase* liveProperty, Component* object, PropertyBase* defProperty, void* defObject,
                   const char* text);

    void execute() override;
    void reverse() override;
    void revert() override;

    PropertyBase* liveProperty;
    PropertyBase* defProperty;
    std::string newText;
    std::string oldText;
    // The definition's own texts: its old value is its own, not the live
    // one (which the game may have changed since the level loaded).
    std::string newDefText;
    std::string oldDefText;
    bool wasOverridden = false;
    void* defObject;
    PropertyTarget object;

private:
    void init();
};

// Tweens a property of type T (f32 or V2f) from `from` to `to`. Built with
// a class name and a property name, the object is the node's first
// component of that class; built with a property path, the object is the
// one given. The forms without `from` take the property's value at
// construction. A lerp whose property or object was not found (or whose
// property is of another type) is not valid and changes nothing.
template <class T> class PropertyLerp : public FiniteTimeAction {
public:
    PropertyLerp(Node* node, const char* className, const char* propertyName, f32 duration, const T& from,
                 const T& to);
    PropertyLerp(Node* node, const char* className, const char* propertyName, f32 duration, const T& to);
    PropertyLerp(Component* object, FixedSymbol path, f32 duration, const T& from, const T& to);
    PropertyLerp(Component* object, FixedSymbol path, f32 duration, const T& to);
    PropertyLerp(void* object, FixedSymbol path, f32 duration, const T& from, const T& to);
    PropertyLerp(void* object, FixedSymbol path, f32 duration, const T& to);

    bool isValid() const;
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    PropertyTarget object;
    PropertyBase* property = nullptr;
    T from{};
    T to{};
    T delta{};

private:
    void takeCurrentValue();
};

// Sets a property of type T (f32, V2f or a sound kind) once.
template <class T> class SetPropertyAction : public Oneshot {
public:
    SetPropertyAction(Node* node, const char* className, const char* propertyName, const T& value);
    SetPropertyAction(Component* component, const char* propertyName, const T& value);
    SetPropertyAction(Component* object, FixedSymbol path, const T& value);
    SetPropertyAction(void* object, FixedSymbol path, const T& value);

    bool isValid() const;
    void execute() override;

    PropertyTarget object;
    PropertyBase* property = nullptr;
    T value;
};

} // namespace TUL::Actions
