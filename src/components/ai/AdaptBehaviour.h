#pragma once
// Switches the target of another component of its node by an event: each
// time the named event of the object (its topmost node) fires, the "target"
// of the component of class "behaviourClass" and instance "behaviourName"
// becomes the next name of a comma-separated list, cycling. Not a brain
// behaviour despite the name: it acts whenever it is active.
//
// Only a "target" whose value is a symbol is read or written: the property
// is copied through a Symbol, and a target of another type (a point, say)
// would be overrun.
#include <vector>
#include "componentsystem/Component.h"

namespace TUL {

class AdaptBehaviour : public Component {
    TUL_COMPONENT(AdaptBehaviour, Component)
public:
    struct Def : Component::Def {
        Symbol behaviourName;
        Symbol behaviourClass{FixedSymbol("IntruderBehaviour")};
        Symbol event{FixedSymbol("adaptBehaviour")};
        Symbol targets{FixedSymbol("player")};
    };

    AdaptBehaviour() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setTargets(Symbol text);
    Symbol targets() const { return m_targets; }
    // Moves the connection to the event of that name on the topmost node.
    void setEvent(Symbol name);
    Symbol event() const { return m_event; }
    // The handler: one step through the list.
    void adaptTarget(void* payload);

    Symbol behaviourName;
    Symbol behaviourClass{FixedSymbol("IntruderBehaviour")};

    const std::vector<Symbol>& targetList() const { return m_targetList; }
    size_t cursor() const { return m_cursor; }
    Symbol currentTarget() const { return m_currentTarget; }

private:
    bool readTarget(Symbol& out);
    void writeTarget(Symbol value);

    Symbol m_event{FixedSymbol("adaptBehaviour")};
    Symbol m_targets{FixedSymbol("player")};
    std::vector<Symbol> m_targetList;
    size_t m_cursor = 0;
    Symbol m_currentTarget;
    // A failed or empty read is not repeated until the targets are set anew.
    bool m_targetRead = false;
};

} // namespace TUL
