#pragma once
// Tasks bound to a member function of an object with up to three stored
// argument values. R is the member function's result type (always void in
// the engine). Arguments are stored by value; each run passes a copy, so a
// member function taking a reference can't change the stored value.
//
//   auto* task = new Task1<void, Door, bool>(door, &Door::setOpen, true);
//   TaskManager::instance().schedule(task->handle(), true, false, 0.5f);
#include <type_traits>
#include "core/tasks/TaskBase.h"

namespace TUL {

template <class R, class T>
class Task0 : public TaskBase {
public:
    using Method = R (T::*)();
    Task0(T* object, Method method) : m_object(object), m_method(method) {}
    void run() override { (m_object->*m_method)(); }

private:
    T* m_object;
    Method m_method;
};

template <class R, class T, class A>
class Task1 : public TaskBase {
public:
    using Method = R (T::*)(A);
    Task1(T* object, Method method, const std::decay_t<A>& a) : m_object(object), m_method(method), m_a(a) {}
    void run() override {
        std::decay_t<A> a = m_a;
        (m_object->*m_method)(a);
    }

private:
    T* m_object;
    Method m_method;
    std::decay_t<A> m_a;
};

template <class R, class T, class A, class B>
class Task2 : public TaskBase {
public:
    using Method = R (T::*)(A, B);
    Task2(T* object, Method method, const std::decay_t<A>& a, const std::decay_t<B>& b)
        : m_object(object), m_method(method), m_a(a), m_b(b) {}
    void run() override {
        std::decay_t<A> a = m_a;
        std::decay_t<B> b = m_b;
        (m_object->*m_method)(a, b);
    }

private:
    T* m_object;
    Method m_method;
    std::decay_t<A> m_a;
    std::decay_t<B> m_b;
};

template <class R, class T, class A, class B, class C>
class Task3 : public TaskBase {
public:
    using Method = R (T::*)(A, B, C);
    Task3(T* object, Method method, const std::decay_t<A>& a, const std::decay_t<B>& b, const std::decay_t<C>& c)
        : m_object(object), m_method(method), m_a(a), m_b(b), m_c(c) {}
    void run() override {
        std::decay_t<A> a = m_a;
        std::decay_t<B> b = m_b;
        std::decay_t<C> c = m_c;
        (m_object->*m_method)(a, b, c);
    }

private:
    T* m_object;
    Method m_method;
    std::decay_t<A> m_a;
    std::decay_t<B> m_b;
    std::decay_t<C> m_c;
};

} // namespace TUL
