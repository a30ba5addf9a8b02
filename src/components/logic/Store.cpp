/*
 * Implements the copying between a typed value and its Def once for the five value types, and
 * registers each concrete store. Loading goes through readDef, saving through createDef, which
 * fills a new Def by writeDef. The property "value" reaches the same field directly, with no
 * setter between.
 */
#include "components/logic/Store.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(Store)

// The base adds nothing to the registry but its name.
void Store::registerProperties() {}

// The base is told not to re-initialise; stage 1 runs here instead, once value is already in
// place. A null Def leaves the store as it was.
template <class T> void StoreOf<T>::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    value = static_cast<const ValueDef*>(base)->value;
    if (reinit)
        onInitStage(nullptr, 1);
}

template <class T> void StoreOf<T>::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    static_cast<ValueDef*>(base)->value = value;
}

template <class T> Component::Def* StoreOf<T>::createDef() const {
    auto* def = new ValueDef();
    writeDef(def);
    return def;
}

template <class T> const Component::Def* StoreOf<T>::defaultDef() const {
    static const ValueDef* defaults = new ValueDef();
    return defaults;
}

// The member bodies are visible only in this file and the header declares these instantiations
// extern, so a store of a further type needs its own line here or it fails to link.
template class StoreOf<bool>;
template class StoreOf<f32>;
template class StoreOf<u32>;
template class StoreOf<V2f>;
template class StoreOf<Symbol>;

namespace {

template <class C> void registerStoreValue(u32 code, const char* defOwner, const char* owner) {
    using T = typename C::Value;
    const PropertyRegistrar<typename C::Def> defs{defOwner};
    defs.template field<T>(code, "value", "", &C::Def::value, T{});
    const PropertyRegistrar<C> live{owner};
    live.template field<T>(code, "value", "", &C::value, T{});
}

} // namespace

#define TUL_REGISTER_VALUE_STORE(ClassName, code)                                                        \
    TUL_REGISTER_COMPONENT(ClassName, UpdatePhase::None)                                               \
    void ClassName::registerProperties() { registerStoreValue<ClassName>(code, #ClassName "::Def", #ClassName); }

TUL_REGISTER_VALUE_STORE(StoreBool, ValueType::Bool)
TUL_REGISTER_VALUE_STORE(StoreF32, ValueType::F32)
TUL_REGISTER_VALUE_STORE(StoreU32, ValueType::U32)
TUL_REGISTER_VALUE_STORE(StoreV2f, ValueType::Vec2f)
TUL_REGISTER_VALUE_STORE(StoreSymbol, ValueType::SymbolName)

#undef TUL_REGISTER_VALUE_STORE

} // namespace TUL
