#pragma once
// The base of components that play a scripted action tree (camera moves,
// fades, delays, node changes) whenever one named event fires. The
// subclass builds the tree and stores it in `action`; this base listens to
// the event, hands the tree to the action manager at every firing, keeps it
// alive between runs, picks scaled or real time and gives it up at release.
//
// It listens on its own terms, not as an OnEvent: it connects from stage 2
// on, whatever its activation, and deactivation disconnects it.
//
// Who owns the tree: the component, except while the action manager runs
// it. The manager deletes every tree it holds when a level is unloaded, so
// a tree that runs at that moment is given up ("unloadLevel"); release
// deletes a tree the manager no longer holds and leaves one it still holds
// to the manager, which deletes it when the removed run ends.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

namespace Actions {
class ActionBase;
}

class EventAction : public Component {
    TUL_ABSTRACT_COMPONENT(EventAction, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        bool realtime = false;
    };

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Deactivation disconnects; activation re-subscribes from stage 2 on,
    // which makes the component the event's newest listener.
    u32 applyActive(bool active) override;
    // Copies the name and the time base; connects nothing by itself.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Hands the tree to the action manager (nothing without a tree). A run
    // still going is not restarted: the manager refuses the second run and
    // keeps the first one's handle.
    virtual void onEvent(void* sender);

    // Runs the tree as if the event had fired, with the component itself as
    // the sender.
    void trigger() { onEvent(this); }
    // Leaves the event it is connected to (wherever the name has moved
    // since) and joins the named one from stage 2 on.
    void subscribe(Symbol name);
    // Removes the tree's latest run from the action manager.
    void stopAction();
    bool isConnected() const { return m_connections.isConnected(0, this); }

    // Only stored: the next subscription connects the name.
    Symbol event;
    bool realtime = false;
    PoolHandle actionHandle;
    // Built and stored by the subclass; owned as described above.
    Actions::ActionBase* action = nullptr;

protected:
    explicit EventAction(const ComponentType* type) : Component(type) {}

private:
    static void eventThunk(void* listener, void* payload);
    static void unloadThunk(void* listener, void* payload);
    void levelUnloads();
    // Whether the action manager has the tree queued or running.
    bool managerHoldsTree() const;

    EventConnections m_connections;
};

} // namespace TUL
