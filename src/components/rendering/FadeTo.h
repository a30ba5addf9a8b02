#pragma once
// Fades the draw colour of the Show's renderers towards `color` over
// `duration` seconds of scaled time (`fade`), or from `color` back to each
// renderer's saved colour (`fadeBack`), and sends the node event "fadeDone"
// when a fade has run its duration. The saved colour is never changed.
//
// Channels: r, g, b with ignoreAlpha; otherwise a only with ignoreColor;
// otherwise all four.
//
// A forward fade moves each update by the frame time divided by the time
// that remains, so it starts from whatever the colour is and reaches the
// target when the time is used up; a backward fade is a plain line from the
// target to the saved colour. Neither `fade` nor `fadeBack` restarts the
// clock of a running fade: they only turn it.
//
// When a fade completes the component deactivates and stops fading before
// "fadeDone" goes out, so a listener may start the next fade from its
// handler. With fadeOnActivate, activating the component (after the scene
// has started) starts a forward fade.
#include "components/rendering/Show.h"
#include "core/MathTypes.h"

namespace TUL {

class FadeTo : public Show {
    TUL_COMPONENT(FadeTo, Show)
public:
    struct Def : Show::Def {
        color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        f32 duration = 1.0f;
        bool ignoreAlpha = false;
        bool ignoreColor = false;
        bool fadeOnActivate = true;
        bool isFading = false;
    };

    FadeTo() : Show(&s_componentType) {}

    // Stage 0: no fade started, direction forward. Stage 2: the node's
    // subtree becomes blendable.
    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    void fade();
    void fadeBack();
    bool fadingBack() const { return m_fadingBack; }
    // Whether the running fade has taken its start time (its first update).
    bool started() const { return m_started; }

    color4f color{1.0f, 1.0f, 1.0f, 1.0f};
    f32 duration = 1.0f;
    bool ignoreAlpha = false;
    bool ignoreColor = false;
    bool fadeOnActivate = true;
    bool isFading = false;

private:
    // Writes the fading channels of the value into the draw colour.
    void applyColour(RenderBase2D& renderer, const color4f& value) const;
    void finish();

    // Scaled time of the fade's first update; kept as a double so that a
    // fade late in a long session keeps its pace.
    f64 m_startTime = 0.0;
    bool m_started = false;
    bool m_fadingBack = false;
};

} // namespace TUL
