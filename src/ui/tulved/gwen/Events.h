#pragma once
// Events of the kit: a control owns callers (onPress, onDelete, ...), and any
// object deriving from Handler connects its member callbacks to them. A
// callback gets the control that fired. Callbacks run in connection order.
//
// Either side may die first: a dying handler leaves every caller it joined,
// a dying caller forgets its handlers. Connecting or disconnecting while a
// caller fires is safe: a callback disconnected during the fire is not
// called any more, one connected during it waits for the next fire.
#include <vector>

namespace Gwen {

namespace Controls {
class Base;
}

namespace Event {

class Caller;

class Handler {
public:
    using Function = void (Handler::*)(Controls::Base* control);

    Handler() = default;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
    virtual ~Handler();

private:
    friend class Caller;
    void joined(Caller* caller);
    void left(Caller* caller);

    // One entry per connection, so a handler connected twice to one caller
    // is still known there after one of them is removed.
    std::vector<Caller*> m_Callers;
};

class Caller {
public:
    Caller() = default;
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
    ~Caller();

    // Connects a member callback of a class derived from Handler.
    template <typename T>
    void Add(T* handler, void (T::*function)(Controls::Base*)) {
        addConnection(static_cast<Handler*>(handler), static_cast<Handler::Function>(function));
    }
    // Removes every connection of the handler.
    void RemoveHandler(Handler* handler);
    // Removes every connection of every handler.
    void RemoveAllHandlers();
    // Removes one callback of the handler.
    template <typename T>
    void Remove(T* handler, void (T::*function)(Controls::Base*)) {
        removeConnection(static_cast<Handler*>(handler), static_cast<Handler::Function>(function));
    }
    void Call(Controls::Base* control);
    bool HasHandlers() const;

private:
    friend class Handler;
    struct Connection {
        Handler* handler;
        Handler::Function function;
        bool removed;
    };
    void addConnection(Handler* handler, Handler::Function function);
    void removeConnection(Handler* handler, Handler::Function function);
    // A handler that dies: its connections end without telling it back.
    void forget(Handler* handler);
    void compact();

    std::vector<Connection> m_Connections;
    // How deep fires of this caller are nested; removed connections are
    // only erased when the outermost one has ended.
    int m_Firing = 0;
    // Set by the destructor when the caller dies inside its own fire.
    bool* m_Destroyed = nullptr;
};

// A two-state change: fires change, then on or off by the new state.
void CallStateChange(Caller& change, Caller& on, Caller& off, bool state, Controls::Base* control);

} // namespace Event
} // namespace Gwen
