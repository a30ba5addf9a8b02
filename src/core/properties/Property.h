#pragma once
// Reflected properties: a named, typed accessor of one value of one class.
//
// One property object serves every object of its class. Objects are passed
// untyped (void*); the property casts them to its owner class C, so the
// pointer must point to a C (convert a derived pointer to C* first). Values
// are passed as pointers to the property's value type T.
//
// The kinds:
//   Property<C, T>                       a data member (what every Def uses)
//   RwProperty<C, T, Getter, Setter>     a getter and a setter of C
//   RoProperty<C, T, Getter>             a getter only (read-only)
//   WoProperty<C, T, Setter>             a setter only (write-only, text "")
//   CallbackProperty<C, Method>          a method without arguments (code 43)
//   NamespaceProperty<T, Getter, Setter> free functions; the object is ignored
// Accessors are pointers to members or member functions (never byte
// offsets); getters are called on a const C, setters may take T by value or
// by const reference and may return anything.
//
// The value type code (ValueType.h) must match T: the code's own C++ type,
// or any 32-bit integer or enum type for an enumeration code. A mismatch is
// logged at registration and the property is turned into one of code 0
// (no value, no text), so it can't read or write memory of the wrong type.
//
// Registration, once per class from the engine's init list; the property
// manager owns the objects from then on:
//
//   struct Spatial2dDef { V2f size{1.0f, 1.0f}; Layer::Value layer; };
//   auto& pm = PropertyManager::instance();
//   pm.registerProperty(new Property<Spatial2dDef, V2f>(
//       ValueType::Vec2f, "Spatial2d::Def", "size", "step=0.1 min=0 ", true,
//       &Spatial2dDef::size, V2f(1.0f, 1.0f)));
//   pm.registerProperty(new Property<Spatial2dDef, Layer::Value>(
//       ValueType::Layer, "Spatial2d::Def", "layer", "", true,
//       &Spatial2dDef::layer, Layer::Value(21)));
//   pm.registerProperty(new RwProperty<Tulvar, f32, &Tulvar::timeScale, &Tulvar::setTimeScale>(
//       ValueType::F32, "Tulvar", "timeScale", "step=0.005 min=0 ", true, 1.0f));
//   pm.registerProperty(new RoProperty<Tulvar, f32, &Tulvar::fps>(
//       ValueType::F32, "Tulvar", "fps", "", false));
//   pm.registerProperty(new WoProperty<Node, FixedSymbol, &Node::setTag>(
//       ValueType::FixedSymbolName, "Node", "setTag", "", false));
//   pm.registerProperty(new CallbackProperty<Box2dBody, &Box2dBody::wakeUp>(
//       "Box2dBody", "wakeUp", ""));
//   pm.registerProperty(new NamespaceProperty<bool, &debugDrawShapes, &setDebugDrawShapes>(
//       ValueType::Bool, "Box2dManager", "drawShapes", "", true, false));
//
// Overloaded member functions need a cast to pick one:
//   static_cast<void (Node::*)(const V2f&)>(&Node::setPosition)
//
// Use, given an object of the class:
//   const PropertyBase* p = pm.findProperty("Spatial2d::Def", "size");
//   std::string text;
//   p->toText(&def, text);            // "1.0 1.0"
//   p->fromText(&def, "2 3.5");
//   V2f size;
//   p->getValue(&def, size);           // checked typed access
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "core/properties/ValueType.h"
#include "utils/StringConversions.h"

namespace TUL {

namespace PropertyDetail {
// One distinct address per C++ type, for the checked typed access.
template <class T> const void* typeId() {
    static const char id = 0;
    return &id;
}

// Exact equality: floats and every component of vectors and matrices with
// ==, so a NaN is never equal (and never default); lists by size, then
// element by element.
template <class T> bool valueEquals(const T& a, const T& b);

template <class T> struct IsGlmVec : std::false_type {};
template <glm::length_t L, class E, glm::qualifier Q> struct IsGlmVec<glm::vec<L, E, Q>> : std::true_type {};
template <class T> struct IsGlmMat : std::false_type {};
template <glm::length_t C, glm::length_t R, class E, glm::qualifier Q>
struct IsGlmMat<glm::mat<C, R, E, Q>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T> bool valueEquals(const T& a, const T& b) {
    if constexpr (IsGlmVec<T>::value) {
        for (glm::length_t i = 0; i < T::length(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    } else if constexpr (IsGlmMat<T>::value) {
        for (glm::length_t i = 0; i < T::length(); ++i)
            if (!valueEquals(a[i], b[i])) return false;
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!valueEquals(a[i], b[i])) return false;
        return true;
    } else {
        return a == b;
    }
}

// A default value lives as long as its property, that is as long as the
// engine: a name in it must not be a level symbol, whose text goes at the
// end of the scene unload. Interning it as fixed promotes the very copy, so
// symbols that already hold the text keep it too.
template <class T> T lasting(const T& value) {
    if constexpr (std::is_same_v<T, Symbol>) {
        return FixedSymbol(value);
    } else if constexpr (std::is_same_v<T, std::vector<Symbol>>) {
        T kept;
        kept.reserve(value.size());
        for (const Symbol& name : value) kept.push_back(FixedSymbol(name));
        return kept;
    } else {
        return value;
    }
}
} // namespace PropertyDetail

class PropertyBase {
public:
    // The value-type code, the owner class name ("Spatial2d::Def"), the
    // property name ("size"), the editor hint ("step=0.1 min=0") and whether
    // the definition writers save it.
    PropertyBase(u32 typeCode, const char* ownerClass, const char* name, const char* hint, bool serialisable);
    virtual ~PropertyBase();
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    // Runs the action of a callback property; nothing for the other kinds.
    virtual void invoke(void* object) const;
    // Stores *value (a T) into the object.
    virtual void set(void* object, const void* value) const;
    // Reads the value into *out (a T); false, leaving *out alone, for kinds
    // that can't be read (write-only, callback).
    virtual bool get(const void* object, void* out) const;
    // Copies the value of one object into another of the same class.
    virtual void copy(const void* from, void* to) const;
    virtual bool isCallback() const;
    // Whether the object holds the default value (exact comparison).
    virtual bool isDefault(const void* object) const;
    virtual void resetToDefault(void* object) const;
    // Whether two objects hold equal values (exact comparison).
    virtual bool equals(const void* a, const void* b) const;
    // Parses the text form and stores the value. Nothing for read-only kinds.
    virtual void fromText(void* object, const char* text) const;
    // Replaces `out` with the value's text form; false (out empty) when the
    // value type has no text form. Never cut.
    virtual bool toText(const void* object, std::string& out) const;

    // Checked typed access: false, without touching anything, when T is not
    // the property's value type or the kind can't do it.
    template <class T> bool getValue(const void* object, T& out) const {
        return getChecked(object, &out, PropertyDetail::typeId<T>());
    }
    template <class T> bool setValue(void* object, const T& value) const {
        return setChecked(object, &value, PropertyDetail::typeId<T>());
    }
    // Whether the property's values are of type T.
    template <class T> bool holdsType() const { return valueTypeId == PropertyDetail::typeId<T>(); }

    // Hint readers used by the editor's controls. A key is found by plain
    // substring search; its value starts after the '=' and runs to the next
    // blank (or the end).
    std::string hintText() const;  // key "hint" (quoted with '), "" when absent
    i32 precision() const;         // key "precision"; 0 for integer codes, else 3
    f32 step() const;              // key "step"; 1 for integer codes and rotation, else 0.1
    f32 maximum() const;           // key "max"; 99999
    f32 minimum() const;           // key "min"; -99999
    // General readers: the value runs from after "key=" to the next
    // `separator`; a separator other than a blank is also the opening quote
    // ("hint='text'"), so the value starts one character later.
    f32 hintFloat(const char* key, char separator, f32 otherwise) const;
    bool hintBool(const char* key, char separator, bool otherwise) const;
    std::string hintString(const char* key, char separator, const std::string& otherwise) const;

    u32 typeCode;
    FixedSymbol name;
    FixedSymbol ownerClass;
    FixedSymbol path;  // owner class, "." and name
    std::string hint;
    bool serialisable;
    bool visible;
    bool sync;
    bool readOnly = false;
    bool writeOnly = false;
    std::string format;  // printf format of numbers in the text form

protected:
    const void* valueTypeId = nullptr;
    bool getChecked(const void* object, void* out, const void* typeId) const;
    bool setChecked(void* object, const void* value, const void* typeId) const;
    // Turns the property into a no-value one after a type mismatch.
    void rejectType(const char* cppType);
    void markReadOnly();
};

// Shared part of every kind that has a value of type T: the type check, the
// text form through get(), and parsing into a T.
template <class T> class TypedProperty : public PropertyBase {
public:
    using ValueT = T;

    bool toText(const void* object, std::string& out) const override {
        out.clear();
        if (!object) return false;
        T value{};
        if (!get(object, &value)) return false;
        return writeText(value, out);
    }

protected:
    TypedProperty(u32 code, const char* ownerClass, const char* name, const char* hint, bool serialisable)
        : PropertyBase(code, ownerClass, name, hint, serialisable) {
        valueTypeId = PropertyDetail::typeId<T>();
        if (!ValueType::holds<T>(code)) rejectType(typeid(T).name());
    }

    bool writeText(const T& value, std::string& out) const {
        if (ValueType::isEnum(typeCode)) {
            if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
                // The value's own bits: a 32-bit one is not widened with its
                // sign, so 0xFFFFFFFF stays the enumerator of that value.
                ValueType::EnumStorage stored = 0;
                if constexpr (sizeof(T) == 4)
                    stored = static_cast<u32>(value);
                else
                    stored = static_cast<ValueType::EnumStorage>(value);
                return StringUtils::toText(out, typeCode, &stored, format.c_str());
            }
            return false;
        }
        return StringUtils::toText(out, typeCode, &value, format.c_str());
    }

    void parseText(const char* text, T& value) const {
        if (ValueType::isEnum(typeCode)) {
            if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
                ValueType::EnumStorage stored = 0;
                StringUtils::fromString(&stored, typeCode, text);
                value = static_cast<T>(stored);
            }
            return;
        }
        StringUtils::fromString(&value, typeCode, text);
    }
};

// A plain data member of C.
template <class C, class T> class Property : public TypedProperty<T> {
public:
    Property(u32 code, const char* ownerClass, const char* name, const char* hint, bool serialisable,
             T C::*member, const T& defaultValue)
        : TypedProperty<T>(code, ownerClass, name, hint, serialisable), member(member),
          defaultValue(PropertyDetail::lasting(defaultValue)) {}

    void set(void* object, const void* value) const override {
        if (object && value) ref(object) = *static_cast<const T*>(value);
    }
    bool get(const void* object, void* out) const override {
        if (!object || !out) return false;
        *static_cast<T*>(out) = ref(object);
        return true;
    }
    void copy(const void* from, void* to) const override {
        if (from && to) ref(to) = ref(from);
    }
    bool isDefault(const void* object) const override {
        return object && PropertyDetail::valueEquals(ref(object), defaultValue);
    }
    void resetToDefault(void* object) const override {
        if (object) ref(object) = defaultValue;
    }
    bool equals(const void* a, const void* b) const override {
        return a && b && PropertyDetail::valueEquals(ref(a), ref(b));
    }
    // Parses straight into the member.
    void fromText(void* object, const char* text) const override {
        if (object) this->parseText(text, ref(object));
    }

    T C::*member;
    T defaultValue;

private:
    T& ref(void* object) const { return static_cast<C*>(object)->*member; }
    const T& ref(const void* object) const { return static_cast<const C*>(object)->*member; }
};

// A getter and a setter of C; every write goes through the setter so its
// side effects happen (also on reset and copy).
template <class C, class T, auto Getter, auto Setter> class RwProperty : public TypedProperty<T> {
public:
    RwProperty(u32 code, const char* ownerClass, const char* name, const char* hint, bool serialisable,
               const T& defaultValue)
        : TypedProperty<T>(code, ownerClass, name, hint, serialisable),
          defaultValue(PropertyDetail::lasting(defaultValue)) {}

    void set(void* object, const void* value) const override {
        if (object && value) write(object, *static_cast<const T*>(value));
    }
    bool get(const void* object, void* out) const override {
        if (!object || !out) return false;
        *static_cast<T*>(out) = read(object);
        return true;
    }
    void copy(const void* from, void* to) const override {
        if (from && to) write(to, read(from));
    }
    bool isDefault(const void* object) const override {
        return object && PropertyDetail::valueEquals(read(object), defaultValue);
    }
    void resetToDefault(void* object) const override {
        if (object) write(object, defaultValue);
    }
    bool equals(const void* a, const void* b) const override {
        return a && b && PropertyDetail::valueEquals(read(a), read(b));
    }
    void fromText(void* object, const char* text) const override {
        if (!object) return;
        T value{};
        this->parseText(text, value);
        write(object, value);
    }

    T defaultValue;

private:
    static T read(const void* object) { return std::invoke(Getter, *static_cast<const C*>(object)); }
    static void write(void* object, const T& value) { std::invoke(Setter, *static_cast<C*>(object), value); }
};

// A getter only. The editor offers no input for it.
template <class C, class T, auto Getter> class RoProperty : public TypedProperty<T> {
public:
    RoProperty(u32 code, const char* ownerClass, const char* name, const char* hint, bool serialisable)
        : TypedProperty<T>(code, ownerClass, name, hint, serialisable) {
        this->markReadOnly();
    }

    bool get(const void* object, void* out) const override {
        if (!object || !out) return false;
        *static_cast<T*>(out) = std::invoke(Getter, *static_cast<const C*>(object));
        return true;
    }
};

// A setter only: commands with an argument. Its text form is "".
template <class C, class T, auto Setter> class WoProperty : public TypedProperty<T> {
public:
    WoProperty(u32 code, const char* ownerClass, const char* name, const char* hint, bool serialisable)
        : TypedProperty<T>(code, ownerClass, name, hint, serialisable) {
        this->writeOnly = true;
    }

    void set(void* object, const void* value) const override {
        if (object && value) std::invoke(Setter, *static_cast<C*>(object), *static_cast<const T*>(value));
    }
    void fromText(void* object, const char* text) const override {
        if (!object) return;
        T value{};
        this->parseText(text, value);
        std::invoke(Setter, *static_cast<C*>(object), value);
    }
    bool toText(const void*, std::string& out) const override {
        out.clear();
        return true;
    }
};

// A method of C without arguments, run by invoke (editor buttons, events,
// actions). Code 43, never saved, no value and no text.
template <class C, auto Method> class CallbackProperty : public PropertyBase {
public:
    CallbackProperty(const char* ownerClass, const char* name, const char* hint)
        : PropertyBase(ValueType::Callback, ownerClass, name, hint, false) {}

    void invoke(void* object) const override {
        if (object) std::invoke(Method, *static_cast<C*>(object));
    }
    bool isCallback() const override { return true; }
    bool toText(const void*, std::string& out) const override {
        out.clear();
        return true;
    }
};

// Settings of a manager made of free functions: T Getter() and
// Setter(T). The object argument is ignored (may be null).
template <class T, auto Getter, auto Setter> class NamespaceProperty : public TypedProperty<T> {
public:
    NamespaceProperty(u32 code, const char* ownerClass, const char* name, const char* hint, bool serialisable,
                      const T& defaultValue)
        : TypedProperty<T>(code, ownerClass, name, hint, serialisable),
          defaultValue(PropertyDetail::lasting(defaultValue)) {}

    void set(void*, const void* value) const override {
        if (value) std::invoke(Setter, *static_cast<const T*>(value));
    }
    bool get(const void*, void* out) const override {
        if (!out) return false;
        *static_cast<T*>(out) = std::invoke(Getter);
        return true;
    }
    void resetToDefault(void*) const override { std::invoke(Setter, defaultValue); }
    void fromText(void*, const char* text) const override {
        T value{};
        this->parseText(text, value);
        std::invoke(Setter, value);
    }
    bool toText(const void*, std::string& out) const override {
        out.clear();
        T value = std::invoke(Getter);
        return this->writeText(value, out);
    }

    T defaultValue;
};

} // namespace TUL
