#pragma once
// A behaviour that sends one named event "delay" seconds after its brain
// state was entered and, with "repeat", again every "delay" seconds until the
// state is left. Levels react to brain states with it without code. The
// timing runs on the task manager, whose pass runs a task at most once, so a
// repeating send with delay 0 happens once per frame.
//
// The event is kept as its resolved key, not as a pointer to the record:
// a record can be removed while the behaviour lives, and the key is looked
// up afresh at each send.
#include "components/ai/Behaviour.h"
#include "memory/PoolHandle.h"

namespace TUL {

class SendEventBehaviour : public Behaviour {
    TUL_COMPONENT(SendEventBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        f32 delay = 0.0f;
        Symbol event;
        bool repeat = false;
    };

    SendEventBehaviour() : Behaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    // Resolves the path relative to the own node from stage 3 on; while
    // the behaviour runs in its state the timer starts over.
    void setEvent(Symbol path);
    Symbol event() const { return m_event; }
    // The task's work: the send, and with repeat the next schedule.
    void fire();
    void update(u32 /*phase*/) {}

    f32 delay = 0.0f;
    bool repeat = false;

    // The key the path resolved to; empty until resolved.
    Symbol eventKey() const { return m_eventKey; }
    PoolHandle sendTask() const { return m_sendTask; }

private:
    Symbol m_event;
    Symbol m_eventKey;
    PoolHandle m_sendTask;
};

} // namespace TUL
