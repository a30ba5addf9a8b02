#pragma once
// Lightning between the component's node and a target node, drawn wholly
// by the shader of "lightningLinesMaterial": the CPU builds once a flat
// strip of vertex pairs along x from 0 to 1 and gives the shader, at each
// draw, the vector to the target with its unit normal, the strip's
// subdivisions and the instance count. The strip is drawn instanced with
// the "noise" texture bound.
//
//   <GpuLightningPath target="root.level.rod" instanceCount="20000" />
//
// The target is kept by pool handle: without it (none named, or deleted in
// the editor) nothing is queued.
#include <vector>
#include "components/rendering/RenderBase2D.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Shader;

class GpuLightningPath : public RenderBase2D {
    TUL_COMPONENT(GpuLightningPath, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        Symbol target;
        u32 instanceCount = 50000;
        i32 subdivisions = 120;
        f32 safeFrame = 1.2f;
        V2f noiseTextureDim{0.0f, 0.0f};
    };

    // The strip holds two vertices per subdivision and is drawn once per
    // instance, every frame: bolts use a hundred or so subdivisions and tens
    // of thousands of instances. Past these a level's count (up to
    // 2147483647 subdivisions: 51 GB and a loop that never ends) is
    // reported and the default taken.
    static constexpr i32 maxSubdivisions = 4096;
    static constexpr u32 maxInstances = 1000000;

    GpuLightningPath() : GpuLightningPath(&s_componentType) {}

    // Stage 2 takes "lightningLinesMaterial" unless the material's shader is
    // "lightningLinesShader"; stage 3 binds the noise texture, looks the
    // uniforms up and builds the strip.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    bool hooksDraw() const override { return true; }

    virtual void initUniforms();
    // Phase 2048.
    virtual void queueDraw(u32 phase);
    void update(u32 phase) { queueDraw(phase); }

    Symbol target() const { return m_target; }
    // Finds the node of that full path now; later moves of it are followed,
    // a later node of that name is not.
    void setTarget(Symbol path);
    u32 instanceCount() const { return drawEntry.instanceCount; }
    void setInstanceCount(u32 count);
    i32 subdivisions() const { return m_subdivisions; }
    // Only the next draw's "u_subdivisions" changes; the strip stays.
    void setSubdivisions(i32 count);
    void reset() {}

    // The target's node while it lives, else null.
    Node* targetNode() const;
    const std::vector<f32>& vertices() const { return m_vertices; }
    void buildGeometry();
    // (d.x, d.y, -d.y / |d|, d.x / |d|) with d the vector from the own
    // node to the target; the normal is (0, 0) when both coincide.
    V4f mainDirection() const;
    i32 mainDirLocation() const { return m_mainDirLocation; }
    i32 subdivisionsLocation() const { return m_subdivisionsLocation; }
    i32 instanceCountLocation() const { return m_instanceCountLocation; }

    f32 safeFrame = 1.2f;
    V2f noiseTextureDim{0.0f, 0.0f};

protected:
    explicit GpuLightningPath(const ComponentType* type) : RenderBase2D(type) {}

private:
    i32 m_subdivisions = 120;
    i32 m_mainDirLocation = -1;
    i32 m_subdivisionsLocation = -1;
    i32 m_instanceCountLocation = -1;
    Symbol m_target;
    PoolHandle m_targetNode;
    std::vector<f32> m_vertices;
    const void* m_uniformMaterial = nullptr;
};

} // namespace TUL
