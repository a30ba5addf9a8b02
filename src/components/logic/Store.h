#pragma once
// Value stores: components that give a level node one named, typed value
// (a flag, a number, a position, a name). Other components, links, setters
// and the editor read and write it through the property "value" of the
// store's class ("StoreU32.value"); the level file gives the starting value
// through the Def, and the component writes its current value back into a
// Def, so the value travels with the component's XML form.
//
// A store has no logic: it hears and sends no events, joins no update phase
// and never changes its value by itself. A write of "value" stores the new
// value and does nothing else.
//
//   <StoreV2f name="spawnPoint" value="3 4" />
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

namespace TUL {

// The abstract base of the typed stores: no pool, no property.
class Store : public Component {
    TUL_ABSTRACT_COMPONENT(Store, Component)
public:
    struct Def : Component::Def {};

protected:
    explicit Store(const ComponentType* type) : Component(type) {}
};

// What every typed store shares: the value, its Def field and their
// copying.
template <class T> class StoreOf : public Store {
public:
    using Value = T;
    struct ValueDef : Store::Def {
        T value = T{};
    };

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    T value = T{};

protected:
    explicit StoreOf(const ComponentType* type) : Store(type) {}
};

// Instantiated once, with the members' registrations.
extern template class StoreOf<bool>;
extern template class StoreOf<f32>;
extern template class StoreOf<u32>;
extern template class StoreOf<V2f>;
extern template class StoreOf<Symbol>;

#define TUL_VALUE_STORE(ClassName, ValueType)                                                            \
    class ClassName : public StoreOf<ValueType> {                                                      \
        TUL_COMPONENT(ClassName, Store)                                                                \
    public:                                                                                            \
        using Def = StoreOf<ValueType>::ValueDef;                                                      \
        ClassName() : StoreOf<ValueType>(&s_componentType) {}                                          \
    };

TUL_VALUE_STORE(StoreBool, bool)
TUL_VALUE_STORE(StoreF32, f32)
TUL_VALUE_STORE(StoreU32, u32)
TUL_VALUE_STORE(StoreV2f, V2f)
TUL_VALUE_STORE(StoreSymbol, Symbol)

#undef TUL_VALUE_STORE

} // namespace TUL
