#pragma once
// One achievement of the store, named by its API name ("id"), with the
// operations to unlock it, clear it and ask whether it is unlocked. All
// store traffic goes through the store client: without a running client
// unlocking and clearing do nothing and the achievement counts as not
// unlocked; an unlock that comes before the user's statistics have arrived
// waits in the client and is set when they arrive. With an empty id
// nothing reaches the store.
//
// It listens to one named event (OnEvent), but does nothing when it fires:
// it is the base of the achievement statistics and of the game's own
// achievement components, which decide in onEvent or update when to
// unlock. Level data unlocks or clears it through the callbacks "achieve"
// and "clear".
#include "components/logic/OnEvent.h"
#include "core/Symbol.h"

namespace TUL {

class Achievement : public OnEvent {
    TUL_COMPONENT(Achievement, OnEvent)
public:
    struct Def : OnEvent::Def {
        FixedSymbol id;
    };

    Achievement() : Achievement(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // The OnEvent part (event, deactivateable), then id.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Nothing here; subclasses decide.
    void onEvent(void* sender) override;
    // Nothing here; a subclass that watches conditions every step replaces
    // it and registers its type with update phases.
    void update(u32 phase);

    void unlock();
    // The client's answer (cached by it after the first); false with an
    // empty id, without a client or before the user's statistics arrived.
    bool isAchieved() const;
    void clear();
    // The callback "achieve": unlock.
    void setAchieved() { unlock(); }

    FixedSymbol id;

protected:
    explicit Achievement(const ComponentType* type) : OnEvent(type) {}
    void readAchievementDef(const Def& def);
    void writeAchievementDef(Def& def) const;
};

} // namespace TUL
