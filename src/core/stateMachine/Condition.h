#pragma once
// Tests that a transition evaluates besides its property tests: a function of
// an object (Condition0) or of an object and one stored argument
// (Condition1), compared with the result that makes the condition hold.
// The creator appends them to a property transition, which owns them.
//
// A condition on a component (ofMethod with a component class) holds it by
// its pool handle: once the component is gone the condition never holds.
#include <type_traits>
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Component;

class Condition {
public:
    explicit Condition(bool expectedResult) : expected(expectedResult) {}
    virtual ~Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Whether the condition holds.
    virtual bool evaluate() = 0;

    // The function result that makes the condition hold.
    bool expected;
    // Set for a condition on a component: the object is read through it.
    PoolHandle component;

protected:
    // The object to call: the object itself, or null when it is a
    // component that is gone.
    void* target(void* object) const;
    template <class T> void bindComponent(T* object) {
        if constexpr (std::is_base_of_v<Component, T>) {
            if (object)
                component = object->handle();
        }
    }
};

class Condition0 : public Condition {
public:
    using Function = bool (*)(void* object);

    Condition0(void* conditionObject, Function conditionFunction, bool expectedResult)
        : Condition(expectedResult), object(conditionObject), function(conditionFunction) {}

    // A condition on a const accessor of a class, such as whether a pilot
    // is flapping.
    template <class T, bool (T::*Method)() const> static Condition0* ofMethod(T* object, bool expected) {
        auto* condition = new Condition0(
            static_cast<void*>(object), [](void* o) { return (static_cast<const T*>(o)->*Method)(); }, expected);
        condition->bindComponent(object);
        return condition;
    }

    bool evaluate() override {
        void* called = target(object);
        return called && function && function(called) == expected;
    }

    void* object;
    Function function;
};

// Instantiated for f32 and u64 arguments.
template <class T> class Condition1 : public Condition {
public:
    using Function = bool (*)(void* object, T argument);

    Condition1(void* conditionObject, Function conditionFunction, T conditionArgument, bool expectedResult)
        : Condition(expectedResult), object(conditionObject), function(conditionFunction),
          argument(conditionArgument) {}

    template <class C, bool (C::*Method)(T) const> static Condition1* ofMethod(C* object, T argument, bool expected) {
        auto* condition = new Condition1(
            static_cast<void*>(object), [](void* o, T a) { return (static_cast<const C*>(o)->*Method)(a); },
            argument, expected);
        condition->bindComponent(object);
        return condition;
    }

    bool evaluate() override {
        void* called = target(object);
        return called && function && function(called, argument) == expected;
    }

    void* object;
    Function function;
    T argument;
};

} // namespace TUL
