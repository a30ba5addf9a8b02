/*
 * Carries keyframe values over to a sprite renderer on the same node. Stage 2 looks the renderer
 * up once and keeps a handle; the methods that touch it go through renderer(), which checks the
 * handle again and may return null at any call. Texture, frame and visibility change in steps in
 * onKeyframeChanged, while applyBlend mixes only the colour.
 */
#include "components/animation/SpriteAnimator.h"

#include "componentsystem/ComponentManager.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SpriteAnimator, UpdatePhase::FrameAnimation)

void SpriteAnimator::registerProperties() {}

void SpriteAnimator::onInitStage(const Component::Def* def, u32 stage) {
    NodeAnimator::onInitStage(def, stage);
    if (stage == 0) {
        kind = AnimationType::Sprite;
        m_renderer = PoolHandle();
    } else if (stage == 2) {
        // The sprite renderer base is abstract: the renderers themselves are
        // of derived types.
        m_renderer = PoolHandle();
        const u32 type = SpriteRendererBase::s_componentType.id;
        if (m_node && type != ComponentType::noId) {
            if (Component* found = m_node->findComponent(static_cast<u16>(type), true, Symbol(), false, false))
                m_renderer = found->handle();
        }
    }
}

Component::Def* SpriteAnimator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpriteAnimator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Resolves the handle at each call, so the result should not be kept. A renderer that is in state
// 0 or no longer sits on this animator's node counts as absent.
SpriteRendererBase* SpriteAnimator::renderer() const {
    if (m_renderer.serial() == 0)
        return nullptr;
    Component* component = ComponentManager::getComponent(m_renderer);
    if (!component || component->state() == 0 || component->getNode() != m_node)
        return nullptr;
    return static_cast<SpriteRendererBase*>(component);
}

void SpriteAnimator::update(u32 phase) {
    if (renderer())
        NodeAnimator::update(phase);
}

void SpriteAnimator::capturePose(Animation::Keyframe& out) {
    const SpriteRendererBase* sprite = renderer();
    if (!sprite) {
        // Replaces the whole keyframe, whereas with a renderer only the three values below are
        // written and the rest of out is left as it came.
        out = Animation::defaultKeyframe(AnimationType::Sprite);
        return;
    }
    out.setTexture(FixedSymbol(sprite->texture()));
    out.setFrame(static_cast<i16>(sprite->frame()));
    out.setVisible(sprite->visible());
}

void SpriteAnimator::onKeyframeChanged() {
    SpriteRendererBase* sprite = renderer();
    if (!sprite)
        return;
    const Animation::Keyframe& k = *currentKeyframe();
    sprite->setVisible(k.visible());
    // An empty texture name and a negative frame both mean "keep the present one". The frame is
    // set last, when the texture it belongs to is already in place.
    if (!k.texture().empty())
        sprite->setTexture(k.texture());
    if (k.frame() >= 0)
        sprite->setFrame(static_cast<u32>(k.frame()));
}

void SpriteAnimator::applyBlend(f32 a, f32 b) {
    SpriteRendererBase* sprite = renderer();
    if (!sprite)
        return;
    const Animation::Keyframe& c = *currentKeyframe();
    // The current keyframe's flag alone decides; the colour of the next one is used whatever its
    // own flag says.
    if (!c.useBlendColor())
        return;
    const Animation::Keyframe& n = *nextKeyframe();
    const std::array<u8, 4>& from = c.blendBytes();
    const std::array<u8, 4>& to = n.blendBytes();
    f32 channel[4];
    // Mixes the bytes as floats and scales them to 0 to 1: from 255 to 0 with weights 0.75 and
    // 0.25 gives 191.25 / 255 = 0.75.
    for (std::size_t i = 0; i < 4; ++i)
        channel[i] = (a * static_cast<f32>(from[i]) + b * static_cast<f32>(to[i])) / 255.0f;
    sprite->setBlendColor(color4f(channel[0], channel[1], channel[2], channel[3]));
}

} // namespace TUL
