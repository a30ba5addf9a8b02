#pragma once
// A timed hint: a localized label that, asked to show a hint, stands for a
// while beside a target node, inside the UI area of its camera, and can
// point at the target with an arrow node. It hides itself when the time is
// up, vanishes while the game is paused and comes back on resume with the
// time it had left.
//
// The panel lives in a UI layer; the target may be in any layer and is
// brought into the panel's UI space by its layer. The arrow and glow nodes
// are found by name from the panel's camera: "<camera>StaticArrow" and
// "<camera>HintGlow". Target, arrow and glow are held by handle: a target
// destroyed during a hint leaves the panel placed as without one.
#include <string>
#include "components/ui/LocalizedLabel.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Camera2D;

class HintPanel : public LocalizedLabel {
    TUL_COMPONENT(HintPanel, LocalizedLabel)
public:
    struct Def : LocalizedLabel::Def {
        f32 duration = 3.0f;
        V2f offset{0.0f, 0.0f};
        V2f frameFactor{0.0f, 0.0f};
        f32 arrowOffset = 5.0f;
        Symbol cameraName;
        Symbol targetCameraName;
    };

    HintPanel() : LocalizedLabel(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 512 places the panel and its arrow, phase 2048 draws the text;
    // after either, a hint whose time is up hides.
    void update(u32 phase) override;

    // Shows the text (a key into the language) beside the target for
    // `seconds`. An empty text is accepted and shows nothing; a hint still
    // showing, or paused, refuses the new one (false).
    bool show(Node* target, const std::string& text, bool withArrow, f32 seconds);
    bool isShowing() const;
    void hide();

    const V2f& offset() const { return m_offset; }
    void setSavedOffset(const V2f& value) { m_offset = value; }
    const V2f& frameFactor() const { return m_frameFactor; }
    void setSavedFrameFactor(const V2f& value);
    f32 arrowOffset() const { return m_arrowOffset; }
    void setSavedArrowOffset(f32 value);
    Symbol targetCameraName() const { return m_targetCameraName; }
    void setTargetCameraName(Symbol name);

    // The cameras while the render manager still has them.
    Camera2D* camera() const;
    Camera2D* targetCamera() const;
    // The target, arrow and glow nodes while they live.
    Node* target() const;
    Node* arrowNode() const;
    Node* glowNode() const;
    bool arrowWanted() const { return m_arrowWanted; }
    f32 endTime() const { return m_endTime; }
    const V2f& frameMargin() const { return m_frameMargin; }

    f32 duration = 3.0f;
    Symbol cameraName;

private:
    // The point of a node's position in the camera's UI space, by the
    // node's layer.
    V2f toCameraUi(const Camera2D& cam, const Node& node) const;
    // A point of the camera's UI space in the target camera's UI space.
    V2f toTargetCamera(const V2f& point) const;
    void place();
    void placeArrow(const V2f& anchor, const V2f& targetPoint);
    void updateFrameMargin();
    void onPauseToggled();
    static f32 now();

    V2f m_offset{0.0f, 0.0f};
    V2f m_frameFactor{0.0f, 0.0f};
    f32 m_arrowOffset = 5.0f;
    f32 m_savedArrowOffset = 5.0f;
    Symbol m_targetCameraName;
    Camera2D* m_camera = nullptr;
    Camera2D* m_targetCamera = nullptr;
    V2f m_frameMargin{0.0f, 0.0f};
    PoolHandle m_target;
    PoolHandle m_arrow;
    PoolHandle m_glow;
    V2f m_glowScale{1.0f, 1.0f};
    bool m_arrowWanted = false;
    f32 m_endTime = -1.0f;
};

} // namespace TUL
