#pragma once
// A GPU particle effect spread along (or, with spawnInArea, inside) the
// path of its own node. Drawn dynamically, its shader ("psStatelessPath")
// places the particles from the path's points. Loaded with
// "staticParticles" while the render-to-soup switch is on, it instead works
// out once on the CPU where every particle lies, how it is turned, scaled
// and coloured (from its index and its texel of the "noise" texture),
// writes the triangles into the layer's triangle soup and switches itself
// (or its whole node) off: the soup draws them from then on.
//
// Storing reads the noise texture's pixels from memory, four bytes a
// texel: a noise texture loaded without keepBitmapData, or with fewer
// channels, stores nothing (one log line) and the effect draws dynamically.
#include "components/particlesystems/GpuParticleSystem.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Path;
class TriangleSoupRenderer;

class GpuParticleSystemOnPath : public GpuParticleSystem {
    TUL_COMPONENT(GpuParticleSystemOnPath, GpuParticleSystem)
public:
    struct Def : GpuParticleSystem::Def {
        bool spawnInArea = false;
        bool staticParticles = true;
    };

    GpuParticleSystemOnPath() : GpuParticleSystem(&s_componentType) {}

    // Stage 2 takes "psStatelessPath" and the node's path; stage 4 of a
    // loading level stores the particles.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    void initUniforms() override;
    // Nothing once the particles are in the soup.
    void queueDraw(u32 phase) override;

    // Stores every particle in the soup of the node's layer and switches
    // the component (or its node) off; false, and nothing changed, when the
    // effect draws dynamically instead.
    bool bake();
    // One particle's triangles into the soup; nothing for a path of fewer
    // than two points.
    void placeParticle(u32 index, TriangleSoupRenderer& soup);

    Path* path() const;
    Node* bakedSoupNode() const;
    bool baked() const { return bakedSoupNode() != nullptr; }

    bool spawnInArea = false;
    bool staticParticles = true;

    enum PathUniform : u32 { PathPoints, NumPathPoints, Closed, SpawnInArea, PathCenter, PathUniformCount };
    i32 pathUniformLocation(u32 uniform) const { return uniform < PathUniformCount ? m_pathLocations[uniform] : -1; }

private:
    // The noise texel of a particle, each byte / 256; false without four
    // bytes a texel in memory.
    struct Texel {
        f32 r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    };
    bool noiseTexel(u32 index, Texel& out) const;

    PoolHandle m_path;
    PoolHandle m_bakedSoupNode;
    i32 m_pathLocations[PathUniformCount] = {-1, -1, -1, -1, -1};
    bool m_pixelsReported = false;
};

} // namespace TUL
