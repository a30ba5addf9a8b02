#pragma once
// Puts a grabbable object back where it started when nobody has held it
// for a while: a release starts a timer of `timeout` seconds, a new grab
// stops it, and when it runs out the body goes back to its start position
// (angle and velocity kept) and "onReset" tells the level. Grabs and
// releases by a petrifier neither stop nor start the timer.
//
//   <Grabable/><ResetPosition timeout="10"/>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class ResetPosition : public TUL::Component {
    TUL_COMPONENT(ResetPosition, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 timeout = 10.0f;
    };

    ResetPosition() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Back now: the holder lets go, the body moves, "onReset" goes out.
    void reset();
    // Seconds until the timer runs out while it runs; else timeout.
    TUL::f32 timeLeft() const;

    void onAttach(TUL::Node* holder);
    void onDetach(TUL::Node* holder);

    TUL::f32 timeout = 10.0f;

private:
    TUL::V2f m_startPosition{0.0f, 0.0f};
    TUL::PoolHandle m_timer;
    TUL::PoolHandle m_attachedNode;
};

} // namespace TulvarGames
