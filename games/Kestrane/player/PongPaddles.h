#pragma once
// The paddles of the pong mini-game. A paddle node carries a body and two
// pushers named "pushUp" and "pushDown" (their velocities are the level's);
// a paddle moves by switching them.
//
// PongInput: the player's paddle, on the left stick of game pad 0 (pushed
// past 0.2 up or down; in between the paddle keeps its course). Without a
// pad or while the game is paused it changes nothing.
//
// AimForBall: the computer's paddle follows the node "ball" while the ball
// travels toward +x and is farther than `tolerance` above or below; else
// it stops.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Box2dPusher;
class Node;
} // namespace TUL

namespace TulvarGames {

class PongInput : public TUL::Component {
    TUL_COMPONENT(PongInput, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    static constexpr TUL::u32 noInput = 0xFFFFFFFFu;
    static constexpr TUL::u32 noController = 7;
    // Stick values within this of the middle leave the pushers as they are.
    static constexpr TUL::f32 stickThreshold = 0.2f;

    PongInput() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void setInputId(TUL::u32 id);
    TUL::u32 inputID() const { return m_inputID; }
    TUL::u32 controllerType() const { return m_controllerType; }
    bool hasInput() const { return m_hasInput; }
    void update(TUL::u32 phase);

private:
    TUL::u32 m_inputID = noInput;
    bool m_hasInput = false;
    TUL::u32 m_controllerType = noController;
};

class AimForBall : public TUL::Component {
    TUL_COMPONENT(AimForBall, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 tolerance = 50.0f;
    };

    AimForBall() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void update(TUL::u32 phase);

    TUL::f32 tolerance = 50.0f;

private:
    // Held by handle: the ball and the pushers may go before the paddle.
    TUL::PoolHandle m_ball;
    TUL::PoolHandle m_ballBody;
    TUL::PoolHandle m_pushUp;
    TUL::PoolHandle m_pushDown;
};

} // namespace TulvarGames
