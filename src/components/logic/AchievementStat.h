#pragma once
// Achievements that report a number to the store under their id, used
// there as the API name of a user statistic (the progress counter behind
// an achievement).
//
// AchievementStat keeps an integer "value" that grows by "increment" each
// time its event fires (or is set directly) and sends it to the store.
// With "persistent" it also keeps the highest value reached in the
// statistics manager, which saves it with the user's scores: the level
// starts from that record (made when missing), and every change is
// announced with ".achievementChanged". Additions stay within the range of
// an i32 instead of wrapping.
//
// AchievementUniqueStat counts the unique objects of one template that the
// player has consumed so far, over all levels, and sends that count at the
// level's start, when its event fires and whenever an object of its
// template is consumed.
//
// Before stage 3 a value only is stored: Def values reach no store while
// the level loads.
#include "components/logic/Achievement.h"

namespace TUL {

class AchievementStat : public Achievement {
    TUL_COMPONENT(AchievementStat, Achievement)
public:
    struct Def : Achievement::Def {
        i32 value = 0;
        i32 increment = 1;
        bool persistent = false;
    };

    AchievementStat() : Achievement(&s_componentType) {}

    // Stage 3: a persistent statistic starts from its record, any other
    // one sends its Def value.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // setValue with value + increment.
    void onEvent(void* sender) override;
    void update(u32) {}

    i32 value() const { return m_value; }
    // Stores the value; from stage 3 on and with an id: a persistent
    // statistic raises its record to at least the value and announces the
    // change; then, in every such case, the value goes to the store.
    void setValue(i32 value);

    i32 increment = 1;
    bool persistent = false;

private:
    i32 m_value = 0;
};

class AchievementUniqueStat : public Achievement {
    TUL_COMPONENT(AchievementUniqueStat, Achievement)
public:
    struct Def : Achievement::Def {
        Symbol templateName;
        i32 value = 0;
    };

    AchievementUniqueStat() : Achievement(&s_componentType) {}

    // Stage 3: refresh, then listen to "consumedUniqueObject".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // refresh.
    void onEvent(void* sender) override;
    void update(u32) {}

    i32 value() const { return m_value; }
    // Stores the value and, from stage 3 on and with an id, sends it.
    void setValue(i32 value);
    // setValue with the number of consumed objects of the template; nothing
    // without a template name.
    void refresh();
    // The handler of "consumedUniqueObject" (payload: the consumed
    // object's identity): refreshes for an object of the template.
    void onConsumed(void* identity);

    Symbol templateName;

private:
    i32 m_value = 0;
};

} // namespace TUL
