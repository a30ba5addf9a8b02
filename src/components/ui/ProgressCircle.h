#pragma once
// A count out of a total drawn as a ring of notches: `notches` textured
// squares stand on a circle around the node (its width is the radius),
// each on the chord between its two corners on the circle; the first
// `activeNotches` are drawn with frame 0 of the texture, the rest with
// frame 1. Notch 0 is centred on +y and the others follow clockwise. The
// geometry is written anew every frame straight into the render manager's
// batch, so a change of either count shows at the next frame.
#include "components/rendering/SpriteRenderer.h"

namespace TUL {

class ProgressCircle : public SpriteRendererBase {
    TUL_COMPONENT(ProgressCircle, SpriteRendererBase)
public:
    struct Def : SpriteRendererBase::Def {
        u32 notches = 10;
        u32 activeNotches = 0;
    };

    // Floats per vertex: position with depth, then texture coordinates.
    static constexpr u32 vertexFloats = 5;
    static constexpr u32 verticesPerNotch = 6;
    // The most notches drawn: 65536 vertices.
    static constexpr u32 maxNotches = 65536 / verticesPerNotch;

    ProgressCircle() : SpriteRendererBase(&s_componentType) {}
    ~ProgressCircle() override = default;

    // Stage 0 draws separate triangles; stage 1 makes the geometry ready and
    // keeps a material of its own only when it draws positions with texture
    // coordinates, else takes "textured".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: reserves the room for every notch in the cameras that see
    // the circle and builds them there.
    void update(u32 phase);
    // Writes notch i's two triangles into this frame's room.
    void buildNotch(u32 i);
    void buildAllNotches();

    u32 notches = 10;
    u32 activeNotches = 0;

private:
    bool geometryReady = false;
    bool tooManyReported = false;
    // This frame's room in the batch; only valid while update runs.
    f32* vertexRoom = nullptr;
};

} // namespace TUL
