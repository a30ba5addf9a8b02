#pragma once
// The movement-command component of a node: whoever decides how the node
// moves (the player's input, a creature's behaviours, its navigation)
// writes the switch, the direction and the grab wish here, and every
// movement component of the node reads them. It takes part in no update.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class PilotBase : public Component {
    TUL_COMPONENT(PilotBase, Component)
public:
    struct Def : Component::Def {
        V2f direction{0.0f, 0.0f};
        bool enabled = true;
        bool isGrabbing = false;
    };

    PilotBase() : PilotBase(&s_componentType) {}

    // Stage 0 switches the pilot off.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual void setEnabled(bool on);

    // The stored direction while on, (0, 0) while off.
    V2f direction() const { return m_enabled ? m_direction : V2f(0.0f, 0.0f); }
    // Stored raw: no normalisation, whatever the switch says.
    void setDirection(V2f direction) { m_direction = direction; }
    bool enabled() const { return m_enabled; }
    bool isGrabbing() const { return m_isGrabbing; }
    void setIsGrabbing(bool on) { setGrabbing(on); }
    // Sends "grabStarted" or "grabStopped" on a change, before the flag
    // changes, so listeners still read the old value.
    void setGrabbing(bool on);

protected:
    explicit PilotBase(const ComponentType* type) : Component(type) {}
    // The base's part of readDef and writeDef, shared by the subclasses.
    void readPilotDef(const Def& def);
    void writePilotDef(Def& def) const;

    bool m_enabled = false;
    V2f m_direction{0.0f, 0.0f};
    bool m_isGrabbing = false;
};

} // namespace TUL
