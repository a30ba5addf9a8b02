#pragma once
// Registers the reflected properties of one owner class under one owner
// name, so a component's registration lists only what differs from
// property to property:
//
//   const PropertyRegistrar<Hinge::Def> defs{"Hinge::Def"};
//   defs.field<f32>(ValueType::F32, "motorSpeed", "step=0.01", &Hinge::Def::motorSpeed, 0.0f);
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

template <class C> struct PropertyRegistrar {
    const char* owner;

    // A data member of the owner.
    template <class T>
    void field(u32 code, const char* name, const char* hint, T C::*member, const T& value,
               bool serialisable = true) const {
        PropertyManager::instance().registerProperty(
            new Property<C, T>(code, owner, name, hint, serialisable, member, value));
    }
    // A getter and setter pair.
    template <class T, auto Getter, auto Setter>
    void rw(u32 code, const char* name, const char* hint, const T& value, bool serialisable = true) const {
        PropertyManager::instance().registerProperty(
            new RwProperty<C, T, Getter, Setter>(code, owner, name, hint, serialisable, value));
    }
    // A getter only; never saved.
    template <class T, auto Getter> void ro(u32 code, const char* name, const char* hint = " readonly=true ") const {
        PropertyManager::instance().registerProperty(new RoProperty<C, T, Getter>(code, owner, name, hint, false));
    }
};

} // namespace TUL
