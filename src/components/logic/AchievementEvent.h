#pragma once
// Components that count, time, show and react to the progress achievements
// of the statistics manager: named integer counters with a maximum, kept
// and saved per user there. Each names one achievement by its
// "achievementName" and works on that achievement's current value in
// place. The entry is looked up by name at every use and never kept, so a
// definition made or replaced later is found, and a missing one is simply
// not there.
//
//   AchievementEvent    adds "value" each time its event fires
//   AchievementTimer    notes the game time of its event and, at its end
//                       event, adds the whole seconds since then
//   AchievementInfo     the value, maximum and reached state as read-only
//                       properties, and the callback "clear"
//   AchievementReached  after every change of the achievement compares its
//                       value with "value" and sends "event" when the
//                       comparison holds
//   AchievementBits     the value as 32 flags that code tests and sets
//
// Every change made by the first three is announced by the global event
// ".achievementChanged", whose payload is a pointer to the achievement's
// name (a FixedSymbol, valid during the send); it is sent after an
// addition, a timing or a clear even when the achievement is missing.
// Additions stay within the range of an i32 instead of wrapping. None of
// these components talks to the store's achievements.
#include "componentsystem/Component.h"
#include "components/logic/ConditionalEvent.h"
#include "components/logic/EventConnections.h"
#include "components/logic/OnEvent.h"
#include "core/Symbol.h"
#include "stats/StatisticsManager.h"

namespace TUL {

namespace AchievementValues {
// The statistics manager's entry of that name, or null.
StatisticsManager::AchievementEntry* find(FixedSymbol name);
// Sends ".achievementChanged" with a pointer to (a copy of) the name.
void announceChange(FixedSymbol name);
} // namespace AchievementValues

class AchievementEvent : public OnEvent {
    TUL_COMPONENT(AchievementEvent, OnEvent)
public:
    struct Def : OnEvent::Def {
        FixedSymbol achievementName;
        i32 value = 1;
    };

    AchievementEvent() : OnEvent(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Adds value to the achievement when it exists, then announces the
    // change in every case. The sender is not read.
    void onEvent(void* sender) override;

    FixedSymbol achievementName;
    i32 value = 1;
};

class AchievementTimer : public OnEvent {
    TUL_COMPONENT(AchievementTimer, OnEvent)
public:
    struct Def : OnEvent::Def {
        FixedSymbol achievementName;
        Symbol endEvent;
    };

    AchievementTimer() : OnEvent(&s_componentType) {}

    // Stage 3: no start yet (startTime -1), and the end event joined.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // The start: notes the game time (also through "trigger"). A second
    // start before the end replaces the first.
    void onEvent(void* sender) override;
    // The end: without a start (startTime not above 0) nothing happens.
    // Otherwise the whole seconds since the start are added to the
    // achievement when it exists, and the change is announced. The start
    // stays, so a further end adds the whole time since it again.
    void onEndEvent(void* sender);

    Symbol endEvent() const { return m_endEvent; }
    // Leaves the current end event, stores the name and, from stage 2 on,
    // joins the end event of that path seen from the node. The end event is
    // joined whatever the component's activation.
    void setEndEvent(Symbol name);
    bool isEndEventConnected() const;

    f32 startTime = -1.0f;
    FixedSymbol achievementName;

private:
    static void endThunk(void* listener, void* payload);
    Symbol m_endEvent;
};

class AchievementInfo : public Component {
    TUL_COMPONENT(AchievementInfo, Component)
public:
    struct Def : Component::Def {
        FixedSymbol achievementName;
    };

    AchievementInfo() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Whether the achievement exists, has a maximum above 0 and its value
    // has reached it.
    bool achievementReached() const;
    // The current value and the maximum; -1 for a missing achievement.
    i32 achievementValue() const;
    i32 achievementMax() const;
    // Sets the value to 0 when the achievement exists, then announces the
    // change in every case.
    void clear();

    FixedSymbol achievementName;
};

class AchievementReached : public Component {
    TUL_COMPONENT(AchievementReached, Component)
public:
    struct Def : Component::Def {
        FixedSymbol achievementName;
        i32 value = 0;
        Symbol event = FixedSymbol("reached");
        Conditionals::Enum condition = Conditionals::Equal;
    };

    AchievementReached() : Component(&s_componentType) {}

    // Stage 3 joins ".achievementChanged" (once).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The handler of ".achievementChanged": for a change of its own
    // achievement compares the value (-1 when missing) with value and, when
    // the comparison holds, sends event relative to the node with the
    // component as sender. No memory of an earlier success: every change
    // that passes sends again. A null name or an empty event does nothing.
    void onAchievementChanged(const FixedSymbol* name);
    bool isListening() const;

    FixedSymbol achievementName;
    i32 value = 0;
    Symbol event = FixedSymbol("reached");
    Conditionals::Enum condition = Conditionals::Equal;

private:
    EventConnections m_connections;
};

class AchievementBits : public Component {
    TUL_COMPONENT(AchievementBits, Component)
public:
    struct Def : Component::Def {
        FixedSymbol achievementName;
    };

    AchievementBits() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // False for a missing achievement or a bit of 32 and above.
    bool isBitSet(u32 bit) const;
    // Sets the bit of the value when the achievement exists and the bit is
    // below 32; sends no event.
    void setBit(u32 bit);

    FixedSymbol achievementName;
};

} // namespace TUL
