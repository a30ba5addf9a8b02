#pragma once
// The pilot of a bird: the base's switch, direction and grab wish, and the
// bird's own commands (flap, fold the wings, dash) that its state machine,
// flight and animator react to. Only "betterCorners" of its own is saved.
#include "components/ai/PilotBase.h"

namespace TulvarGames {

class Pilot : public TUL::PilotBase {
    TUL_COMPONENT(Pilot, TUL::PilotBase)
public:
    struct Def : TUL::PilotBase::Def {
        bool betterCorners = false;
        bool isFolding = false;
        bool isFlapping = false;
        bool isDashing = false;
    };

    Pilot() : TUL::PilotBase(&s_componentType) {}

    // Stage 0 also stops the fold.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isFlapping() const { return m_isFlapping; }
    bool isFolding() const { return m_isFolding; }
    void setIsFlapping(bool on) { setFlapping(on); }
    // Sends "flapStarted" or "flapStopped" on a change, before the flag
    // changes.
    void setFlapping(bool on);
    // Silent.
    void setIsFolding(bool on) { m_isFolding = on; }

    bool betterCorners = false;
    bool isDashing = false;

private:
    bool m_isFolding = false;
    bool m_isFlapping = false;
};

} // namespace TulvarGames
