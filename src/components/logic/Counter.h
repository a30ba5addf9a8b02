#pragma once
// Counts the firings of its event (and "trigger" and "count") in "value",
// an unsigned 32-bit number that wraps to 0. A level starts every counter at
// 0, whatever its file says; a definition applied while it runs sets it.
#include "components/logic/OnEvent.h"

namespace TUL {

class Counter : public OnEvent {
    TUL_COMPONENT(Counter, OnEvent)
public:
    struct Def : OnEvent::Def {
        u32 value = 0;
    };

    Counter() : OnEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onEvent(void* sender) override;

    u32 value() const { return m_value; }
    void setValue(u32 value) { m_value = value; }
    void count() { ++m_value; }
    void reset() { m_value = 0; }

private:
    u32 m_value = 0;
};

} // namespace TUL
