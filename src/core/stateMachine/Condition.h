#pragma once
// Tests that a transition evaluates besides its property tests: a function of
// an object (Condition0) or of an object and one stored argument
// (Condition1), compared with the result that makes the condition hold.
// The creator appends them to a property transition, which owns them.
#include "core/Types.h"

namespace TUL {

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
};

class Condition0 : public Condition {
public:
    using Function = bool (*)(void* object);

    Condition0(void* conditionObject, Function conditionFunction, bool expectedResult)
        : Condition(expectedResult), object(conditionObject), function(conditionFunction) {}

    // A condition on a const accessor of a class, such as whether a pilot
    // is flapping.
    template <class T, bool (T::*Method)() const> static Condition0* ofMethod(T* object, bool expected) {
        return new Condition0(
            static_cast<void*>(object), [](void* o) { return (static_cast<const T*>(o)->*Method)(); }, expected);
    }

    bool evaluate() override { return function && function(object) == expected; }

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
        return new Condition1(
            static_cast<void*>(object), [](void* o, T a) { return (static_cast<const C*>(o)->*Method)(a); },
            argument, expected);
    }

    bool evaluate() override { return function && function(object, argument) == expected; }

    void* object;
    Function function;
    T argument;
};

} // namespace TUL
