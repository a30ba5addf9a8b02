#pragma once
// Saves the game's progress each time one named event (resolved relative to
// the component's node) is sent: level data decides when the game saves,
// the save-game manager what is written. It listens whatever its
// activation, and holds at most one connection.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"

namespace TUL {

class SaveProgressOnEvent : public Component {
    TUL_COMPONENT(SaveProgressOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    SaveProgressOnEvent() : Component(&s_componentType) {}

    // Stage 3 connects the stored event.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Leaves the current event and, from stage 2 on, joins the named one
    // (the empty name joins none).
    void setEvent(Symbol name);
    Symbol event() const { return m_event; }
    // Whether the component holds its slot in the event's record.
    bool isConnected() const;
    // The handler: asks the save-game manager to save, carrying no node.
    void saveProgress(void* sender);

private:
    Symbol m_event;
    EventConnections m_connections;
};

} // namespace TUL
