/*
 * Writes frames, textures, text, alpha, colours and sizes into live components, either at once or
 * over time. The fades and Scale share one scheme: start reads the current value and stores its
 * distance to the target, and update writes from + delta * t, so start must run before the first
 * update. Blink instead remembers one alpha in start and switches between that and zero.
 */
#include "core/actions/SpriteActions.h"
#include <cmath>
#include <utility>
#include "components/motion/Spatial2d.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/actions/ActionTargets.h"

namespace TUL::Actions {

// ---- Instant sets --------------------------------------------------------------

void SetFrame::execute() {
    if (SpriteRendererBase* sprite = liveComponent<SpriteRendererBase>(component)) sprite->setFrame(frame);
}

void SetTexture::execute() {
    if (SpriteRendererBase* sprite = liveComponent<SpriteRendererBase>(component)) sprite->setTexture(texture);
}

void SetText::execute() {
    if (BitmapFontLabel* label = liveComponent<BitmapFontLabel>(component)) label->setText(std::string(text));
}

void SetAlpha::execute() {
    if (RenderBase2D* renderer = liveComponent<RenderBase2D>(component)) renderer->setAlpha(alpha);
}

void SetBlendColor::execute() {
    if (RenderBase2D* renderer = liveComponent<RenderBase2D>(component)) renderer->setBlendColor(color);
}

void SetSize::execute() {
    if (Spatial2d* spatial = liveComponent<Spatial2d>(component)) spatial->setSize(size);
}

// ---- FadeAlpha and Fade -----------------------------------------------------------

namespace {
// The renderer a fade may write: live, and active unless the fade does not
// care.
RenderBase2D* writableRenderer(PoolHandle component, bool onlyIfActive) {
    RenderBase2D* renderer = liveComponent<RenderBase2D>(component);
    // An inactive renderer is reported like one that has gone, so callers need a single null test
    // for both cases.
    if (renderer && onlyIfActive && !renderer->isActive()) return nullptr;
    return renderer;
}

// The value each fade drives: FadeAlpha the alpha, Fade the blend colour.
f32 fadedValue(const RenderBase2D& renderer, f32) {
    // The unnamed second parameter serves only to pick the overload: start passes `from`, whose
    // type selects alpha here or the blend colour below.
    return renderer.alpha();
}
color4f fadedValue(const RenderBase2D& renderer, const color4f&) {
    return renderer.blendColor();
}
void setFadedValue(RenderBase2D& renderer, f32 alpha) {
    renderer.setAlpha(alpha);
}
void setFadedValue(RenderBase2D& renderer, const color4f& color) {
    renderer.setBlendColor(color);
}
} // namespace

template <class T> void RendererFade<T>::start() {
    FiniteTimeAction::start();
    if (RenderBase2D* renderer = liveComponent<RenderBase2D>(component)) {
        // Read even when the renderer is inactive, whatever onlyIfActive says. From alpha 0.25 to
        // 1, delta is 0.75 and update(0.5) writes 0.625.
        from = fadedValue(*renderer, from);
        delta = to - from;
    }
}

template <class T> void RendererFade<T>::update(f32 t) {
    if (RenderBase2D* renderer = writableRenderer(component, onlyIfActive)) setFadedValue(*renderer, from + delta * t);
    FiniteTimeAction::update(t);
}

template <class T> void RendererFade<T>::stop() {
    done = true;
    if (RenderBase2D* renderer = writableRenderer(component, onlyIfActive)) setFadedValue(*renderer, to);
}

template <class T> void RendererFade<T>::reverse() {
    reversed = !reversed;
    if (!liveComponent<RenderBase2D>(component)) return;
    // The next start reads `from` afresh, so the swapped `to` is what turns the fade round: after
    // a fade from 1 to 0 it is 1 again.
    std::swap(from, to);
    delta = to - from;
}

// The template bodies live in this file, so other files can link only against the types
// instantiated here. Another value type needs its own line and its own fadedValue and
// setFadedValue overloads.
template class RendererFade<f32>;
template class RendererFade<color4f>;

// ---- Blink ---------------------------------------------------------------------

void Blink::start() {
    FiniteTimeAction::start();
    if (RenderBase2D* renderer = liveComponent<RenderBase2D>(component)) savedAlpha = renderer->alpha();
}

void Blink::update(f32 t) {
    // The end goes through stop, so the last step leaves the saved alpha and never a hidden half.
    if (t >= 1.0f) {
        stop();
        return;
    }
    RenderBase2D* renderer = liveComponent<RenderBase2D>(component);
    if (!renderer) return;
    // No periods: nothing to hide.
    if (count == 0) {
        renderer->setAlpha(savedAlpha);
        return;
    }
    const f32 period = 1.0f / static_cast<f32>(count);
    // Time since the current period began. With count 4 the period is 0.25: t = 0.3 gives phase
    // 0.05, below 0.125, so hidden; t = 0.4 gives 0.15, so shown.
    const f32 phase = t - std::floor(t / period) * period;
    renderer->setAlpha(phase < period / 2.0f ? 0.0f : savedAlpha);
}

void Blink::stop() {
    done = true;
    if (RenderBase2D* renderer = liveComponent<RenderBase2D>(component)) renderer->setAlpha(savedAlpha);
}

// ---- Scale ---------------------------------------------------------------------

void Scale::start() {
    FiniteTimeAction::start();
    if (Spatial2d* spatial = liveComponent<Spatial2d>(component)) {
        from = spatial->size();
        delta = to - from;
    }
}

void Scale::update(f32 t) {
    FiniteTimeAction::update(t);
    if (Spatial2d* spatial = liveComponent<Spatial2d>(component)) spatial->setSize(from + delta * t);
}

void Scale::reverse() {
    reversed = !reversed;
    Spatial2d* spatial = liveComponent<Spatial2d>(component);
    if (!spatial) return;
    // Taken before setSize overwrites it. With size (1, 1) and target (3, 3), the size becomes (3,
    // 3) and the new target (1, 1).
    const V2f before = spatial->size();
    spatial->setSize(to);
    to = before;
}

} // namespace TUL::Actions
