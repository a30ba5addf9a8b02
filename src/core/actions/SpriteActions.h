#pragma once
// Actions on one render component: set or tween its frame, texture, text,
// alpha, blend colour or size, or blink it. Each holds its component by
// pool handle and looks it up at every use: an action whose component has
// gone applies nothing and keeps its timing.
//
// A renderer's alpha is the fourth component of its current blend colour;
// the saved blend colour is never touched.
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL::Actions {

// ---- Instant sets --------------------------------------------------------------

// The frame of a sprite renderer.
class SetFrame : public Oneshot {
public:
    SetFrame(PoolHandle component, u32 frame) : component(component), frame(frame) {}
    void execute() override;

    PoolHandle component;
    u32 frame;
};

// The texture of a sprite renderer, by name.
class SetTexture : public Oneshot {
public:
    SetTexture(PoolHandle component, Symbol texture) : component(component), texture(texture) {}
    void execute() override;

    PoolHandle component;
    Symbol texture;
};

// The text of a bitmap-font label (the action keeps its own copy).
class SetText : public Oneshot {
public:
    SetText(PoolHandle component, const std::string& text) : component(component), text(text) {}
    void execute() override;

    PoolHandle component;
    std::string text;
};

class SetAlpha : public Oneshot {
public:
    SetAlpha(PoolHandle component, f32 alpha) : component(component), alpha(alpha) {}
    void execute() override;

    PoolHandle component;
    f32 alpha;
};

// The current blend colour (all four components).
class SetBlendColor : public Oneshot {
public:
    SetBlendColor(PoolHandle component, const color4f& color) : component(component), color(color) {}
    void execute() override;

    PoolHandle component;
    color4f color;
};

// The size of a spatial component.
class SetSize : public Oneshot {
public:
    SetSize(PoolHandle component, const V2f& size) : component(component), size(size) {}
    void execute() override;

    PoolHandle component;
    V2f size;
};

// ---- Tweens --------------------------------------------------------------------

// What FadeAlpha and Fade share over their value (the alpha, or the four
// components of the blend colour): from its value at start to `to`. With
// onlyIfActive an inactive renderer is left alone, also when the fade is
// stopped early, which snaps to the target. Reversing swaps from and to
// while the renderer lives.
template <class T> class RendererFade : public FiniteTimeAction {
public:
    void start() override;
    void update(f32 t) override;
    void stop() override;
    void reverse() override;

    PoolHandle component;
    T from = T(0.0f);
    T to;
    T delta = T(0.0f);
    bool onlyIfActive;

protected:
    RendererFade(PoolHandle component, f32 duration, const T& to, bool onlyIfActive)
        : FiniteTimeAction(duration), component(component), to(to), onlyIfActive(onlyIfActive) {}
};

class FadeAlpha : public RendererFade<f32> {
public:
    FadeAlpha(PoolHandle component, f32 duration, f32 to, bool onlyIfActive)
        : RendererFade(component, duration, to, onlyIfActive) {}
};

class Fade : public RendererFade<color4f> {
public:
    Fade(PoolHandle component, f32 duration, const color4f& to, bool onlyIfActive)
        : RendererFade(component, duration, to, onlyIfActive) {}
};

// Splits the duration into `count` equal periods; in the first half of each
// the renderer is hidden (alpha 0), in the second it shows its alpha from
// the start. It ends at that alpha. Reversing changes nothing.
class Blink : public FiniteTimeAction {
public:
    Blink(PoolHandle component, f32 duration, u32 count) : FiniteTimeAction(duration), component(component), count(count) {}
    void start() override;
    void update(f32 t) override;
    void stop() override;
    void reverse() override {}

    PoolHandle component;
    u32 count;
    f32 savedAlpha = 1.0f;
};

// Tweens the size of a spatial component from its size at start to `to`.
// Reversing sets the size to `to` at once and makes the size it had just
// before the new target, so the next start tweens back to it.
class Scale : public FiniteTimeAction {
public:
    Scale(PoolHandle component, f32 duration, const V2f& to) : FiniteTimeAction(duration), component(component), to(to) {}
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    PoolHandle component;
    V2f from{0.0f, 0.0f};
    V2f to;
    V2f delta{0.0f, 0.0f};
};

} // namespace TUL::Actions
