#pragma once
// Points at a character while it is out of view: an indicator node (a HUD
// element placed in the camera's design-resolution coordinates) sits on the
// screen's edge, inset by a margin, where the line from the camera's centre
// to the character leaves the screen, turned towards the character. Its
// optional children: "content" (kept upright), "outsideCountdown" (a
// localized label) and "fire" (its sprite shows whether the character
// burns or is frozen).
//
// The node's CameraTriggered switches the component on when the character
// leaves the view and off when it comes back, while indicating; the
// respawn switches indicating off at a death and on again after it.
// Main thread only; the update runs once per frame.
#include <string>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Camera2D;
class CameraTriggered;
class Node;
} // namespace TUL

namespace TulvarGames {

class IndicatePosition : public TUL::Component {
    TUL_COMPONENT(IndicatePosition, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol indicatorNodeName;
        TUL::f32 screenMargin = 3.0f;
        TUL::f32 cntdwnDistance = 40.0f;
        bool useCountdown = true;
    };

    IndicatePosition() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    // Off: hides the indicator. On: only with an indicator node.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void indicate();
    void stopIndicating();
    bool indicating() const { return m_indicating; }
    void setIndicatorNode(TUL::Symbol name);
    TUL::Symbol indicatorNodeName() const { return m_indicatorNodeName; }
    void setCountdownText(const std::string& text);
    void showIndicator(bool show);
    void setBurning(bool on);
    void setFrozen(bool on);
    void update(TUL::u32 phase);

    bool burning() const { return m_burning; }
    bool frozen() const { return m_frozen; }
    // The parts while they live; null otherwise.
    TUL::Node* indicator() const;
    TUL::Node* content() const;
    TUL::Node* outsideCountdown() const;
    TUL::Node* fire() const;

    TUL::f32 screenMargin = 3.0f;
    TUL::f32 cntdwnDistance = 40.0f;
    bool useCountdown = true;

private:
    TUL::CameraTriggered* cameraTriggered() const;
    // Whether the node is inside the view; without a CameraTriggered it
    // counts as outside (logged once).
    bool insideCamera();
    const TUL::Camera2D* viewCamera();
    void setMarker(bool on, bool& flag, bool& other, TUL::u32 first, TUL::u32 second);
    void onEnteredCamera();
    void onLeftCamera();

    TUL::PoolHandle m_cameraTriggered;
    TUL::PoolHandle m_indicator;
    TUL::PoolHandle m_content;
    TUL::PoolHandle m_outsideCountdown;
    TUL::PoolHandle m_fire;
    TUL::Symbol m_indicatorNodeName;
    bool m_indicating = true;
    bool m_burning = false;
    bool m_frozen = false;
    bool m_reportedNoWatcher = false;
    bool m_reportedNoCamera = false;
};

} // namespace TulvarGames
