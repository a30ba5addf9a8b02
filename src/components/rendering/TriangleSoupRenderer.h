#pragma once
// A triangle soup: the coloured triangles of many static renderers of one
// layer, collected while a level loads, uploaded once into a static vertex
// batch and drawn as one draw every frame.
//
// Baking renderers ask soupFor for the soup of their node: the soup sits
// on the node's anchor (the first node up the tree that is dynamic or
// blendable, or the topmost node of the same layer below a node of another
// layer), so it moves, fades and is culled with it; without an anchor on
// the root node "soupNode_<layer>", one per layer. They add their
// triangles in the soup node's space. When the level has started, the
// render manager has every soup configure itself: upload, measure, and
// send the node event "soupConfigured".
//
// The global soup nodes belong to no scope, so no level file is written
// with them; the soup components soupFor adds are marked not to be saved,
// and `faceId` is never serialised.
#include <vector>
#include "components/rendering/RenderBase2D.h"

namespace TUL {

class TriangleSoupRenderer : public RenderBase2D {
    TUL_COMPONENT(TriangleSoupRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        u32 faceId = 0xFFFFFFFFu;
    };

    TriangleSoupRenderer() : TriangleSoupRenderer(&s_componentType) {}

    // Stage 0 empties the soup; stage 1 makes the key static triangles and
    // the material "flatVColored", whatever the Def named.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    V2f center() const override { return m_soupCenter; }

    // The soup that collects the static triangles of the node, found or
    // made; null only when no node or component could be made.
    static TriangleSoupRenderer* soupFor(Node* node);

    // One vertex in the soup node's space; a colour that is not opaque
    // makes the soup draw in the blended pass.
    void addVertex(const V2f& position, const color4f& colour, f32 z);
    void addTriangle(const V2f& a, const V2f& b, const V2f& c, const color4f& colour, f32 z);

    // Uploads the triangles into the static batch (no camera), takes their
    // bounds as size and centre and sends "soupConfigured" on the node.
    // Nothing without triangles, and nothing (one log line) when the
    // material's vertices are not the soup's seven floats.
    void configure();
    // Phase 2048: the stored draw again, with this frame's transform and
    // colour, for the cameras that see the node.
    void update(u32 phase);

    // x, y, z, r, g, b, a per vertex.
    const std::vector<f32>& vertices() const { return m_vertices; }
    u32 vertexCount() const { return static_cast<u32>(m_vertices.size() / floatsPerVertex); }

    static constexpr u32 floatsPerVertex = 7;
    static constexpr u32 notUploaded = 0xFFFFFFFFu;

    // The draw's index in the static batch; notUploaded until configured.
    u32 faceId = notUploaded;

protected:
    explicit TriangleSoupRenderer(const ComponentType* type) : RenderBase2D(type) {}

    std::vector<f32> m_vertices;
    V2f m_soupCenter{0.0f, 0.0f};
};

} // namespace TUL
