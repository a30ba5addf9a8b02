#pragma once
// Event listeners that turn their event into another event of the same
// node after a delay of game time.
//
//   DelayedEventSender          one pending send at most: every trigger
//                               moves it to "delay" after itself, so a
//                               burst of triggers sends once
//   DelayedEventSenderMultiple  one pending send per trigger, each "delay"
//                               after its own trigger
//
// The cancel event drops whatever is pending. Sends run from the task
// manager at the end of the frame, never inside the trigger's call, with
// the sender component itself as the payload; a deactivated sender still
// sends what is pending.
//
// The single sender reuses one task for all its triggers. A task the level
// unload has taken (the task manager deletes them all) is made anew at the
// next trigger.
#include <vector>
#include "components/logic/OnEvent.h"
#include "memory/PoolHandle.h"

namespace TUL {

class DelayedEventSender : public OnEvent {
    TUL_COMPONENT(DelayedEventSender, OnEvent)
public:
    struct Def : OnEvent::Def {
        Symbol sendEvent;
        f32 delay = 0.0f;
        Symbol cancelEvent;
    };

    DelayedEventSender() : DelayedEventSender(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Schedules the send "delay" from now, moving a pending one.
    void onEvent(void* sender) override;
    // Drops the pending send; the task stays for later triggers.
    virtual void cancel();
    // The types join no update phase.
    virtual void update(u32 /*phase*/) {}

    // Sends "sendEvent" of the node at once, with this component as sender.
    void sendNow();
    Symbol cancelEvent() const { return m_cancelEvent; }
    // Moves the cancel handler to the named event, as subscribe moves the
    // trigger: from stage 3 on, and for a deactivateable sender only while
    // active.
    void setCancelEvent(Symbol name);
    PoolHandle sendTask() const { return m_sendTask; }

    // Read when the send happens, so a rename reaches a pending send.
    Symbol sendEvent;
    // Read by the next trigger.
    f32 delay = 0.0f;

protected:
    explicit DelayedEventSender(const ComponentType* type) : OnEvent(type) {}
    // The Def fields of this class, for subclasses' readDef and writeDef.
    void readSenderDef(const Def& def);
    void writeSenderDef(Def& def) const;
    static bool usableTask(PoolHandle handle);

private:
    static void cancelThunk(void* listener, void* payload);
    bool ensureTask();

    PoolHandle m_sendTask;
    Symbol m_cancelEvent;
};

class DelayedEventSenderMultiple : public DelayedEventSender {
    TUL_COMPONENT(DelayedEventSenderMultiple, DelayedEventSender)
public:
    struct Def : DelayedEventSender::Def {};

    DelayedEventSenderMultiple() : DelayedEventSender(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Schedules one more send, "delay" from now.
    void onEvent(void* sender) override;
    // Drops every pending send.
    void cancel() override;
    void update(u32 /*phase*/) override {}

    // Run by the task of one pending send with its own handle.
    void sendDue(PoolHandle task);
    // The sends neither run nor cancelled yet, in trigger order.
    const std::vector<PoolHandle>& pendingSends() const { return m_pendingSends; }

    // The most task slots one sender holds at once: its pending sends and
    // those that ran in the current task pass (a task gives its slot back
    // at the next pass). A designer's sender has a few dozen sends pending
    // at most. One that answers its own event (or two answering each
    // other) takes a slot per answer, without end when there is no delay
    // and doubling with every round when it hears its event twice, until
    // the level's whole pool (65000) is gone and nothing else can be
    // scheduled; this bound keeps any one sender to a small share of it.
    static constexpr u32 maxHeldSends = 1000;

private:
    // Pending sends plus the sends that ran since the task pass began.
    u32 heldSends() const;

    std::vector<PoolHandle> m_pendingSends;
    u64 m_ranInUpdate = 0;
    u32 m_ranCount = 0;
    bool m_reportedStorm = false;
};

} // namespace TUL
