#pragma once
// A sprite whose texture moves (water, clouds): its quad is drawn with a
// private copy of the material "movingTextureAlpha", and the two two-float
// shader parameters "scale" and "speed" live in that copy. The material
// uploads them with its built-in time whenever the sprite is drawn, so the
// component does no work per frame, and each moving texture batches apart
// from every other (its own material id).
#include "components/rendering/SpriteRenderer.h"

namespace TUL {

class MovingTextureRenderer : public SpriteRenderer {
    TUL_COMPONENT(MovingTextureRenderer, SpriteRenderer)
public:
    struct Def : SpriteRenderer::Def {
        V2f scale{0.0f, 0.0f};
        V2f speed{0.0f, 0.0f};
    };

    MovingTextureRenderer() : SpriteRenderer(&s_componentType) {}

    // The sprite's stages; at stage 1 a renderer without its private
    // material gets one (and the values it was given).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The values of the private material's parameters; the values last set
    // when there is no private material or it lacks the parameter.
    V2f scale() const;
    V2f speed() const;
    // Make the private material first when there is none, then store the
    // value into its parameter of that name.
    void setScale(const V2f& scale);
    void setSpeed(const V2f& speed);

private:
    // The private material, made from "movingTextureAlpha" when missing;
    // null (logged once per renderer) when the material manager refuses it.
    Material* ensureInstance();
    void storeParameter(const FixedSymbol& name, const V2f& value);
    V2f parameterValue(const FixedSymbol& name, const V2f& kept) const;

    // What was asked for: written back by writeDef when the instance
    // can't hold it, and given to an instance made later.
    V2f m_scale{0.0f, 0.0f};
    V2f m_speed{0.0f, 0.0f};
    bool m_refusalLogged = false;
};

} // namespace TUL
