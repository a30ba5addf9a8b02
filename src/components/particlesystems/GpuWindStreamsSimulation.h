#pragma once
// Wind made visible: a fixed number of streams (one texel each of two
// float state textures, used in turn as source and target) advanced once
// per drawn frame on the graphics card by the shader
// "psWindStreamsSimulationShader". New streams start from seed positions
// worked out once on the CPU from the level's static wind, placed where it
// blows strongest and kept in the texture "redistributeTexture". The
// drawings of the same node read the state texture; the shared values come
// from the node's GpuWindStreamsConfigurator.
//
//   <GpuWindStreamsSimulation fboDimension="16 16" linkedTextures="streams" />
//   <GpuWindStreamsDraw linkedTextures="streams" />
#include <memory>
#include <vector>
#include "components/fluid/ForceGridTexture.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "memory/PoolHandle.h"
#include "platform/OpenGL/RenderTarget.h"

namespace TUL {

class ForceGrid;
class GpuWindStreamsConfigurator;

// The seed positions of `streams` streams over the grid, two floats each,
// relative to the grid node: cells whose static wind reaches
// windRange.x, each taken at the point previewDistance upstream (its own
// cell when that point leaves the grid), get shares of the seeds between
// influence.x (weakest) and influence.y (strongest) times streams / cells,
// jittered within a cell. Passes repeat from the strongest until every
// seed is placed; a pass in which every share rounds to nothing hands the
// rest out one per candidate from the strongest. No candidate: all zeros.
std::vector<f32> distributeWindStreamSeeds(const ForceGrid& grid, u32 streams, V2f windRange, f32 previewDistance,
                                           V2f influence);

class GpuWindStreamsSimulation : public GpuParticleSystem {
    TUL_COMPONENT(GpuWindStreamsSimulation, GpuParticleSystem)
public:
    struct Def : GpuParticleSystem::Def {
        f32 forceGridT = 0.0f;
        V2f redistributionWindRange{0.0f, 5.0f};
        f32 redistributionPreviewDistance = 5.0f;
        V2f redistributionForceInfluence{0.5f, 1.5f};
        bool debugRender = false;
        i32 controlPoints = 4;
        V2i fboDimension{8, 8};
        Symbol linkedTextures;
    };

    // The uniforms of its own, in the order they are looked up.
    enum StreamUniform : u32 {
        ForceGridOffset, ForceGridCellsize, ForceGridT, StateTextureDim, ControlPointCount, VelocityFactor,
        StretchFactor, Dt, StreamUniformCount
    };
    static const char* const streamUniformNames[StreamUniformCount];
    static constexpr const char* seedTextureName = "redistributeTexture";

    GpuWindStreamsSimulation() : GpuParticleSystem(&s_componentType) {}
    ~GpuWindStreamsSimulation() override;

    // One stream per texel of the state targets: the seeds, the state
    // textures (16 bytes a texel, twice) and every drawing's instances grow
    // with the square of a side. Levels use 8 to 64; 100000 a side would
    // ask for 160 GB at once (and x * y passes what an int holds above
    // 46340).
    static constexpr i32 maxFboSide = 512;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    void postRender(u64 sortKey) override;
    void initUniforms() override;
    void queueDraw(u32 phase) override;

    // Makes the two state targets of the base name (the earlier pair, if
    // any, is deleted first) and fills every texel with the start state.
    void setLinkedTextures(Symbol base);
    Symbol linkedTextures() const { return m_linkedTextures; }
    V2i fboDimension() const { return m_fboDimension; }
    // Takes effect at the next setLinkedTextures. A side outside 0 to
    // maxFboSide is reported and the default's side taken.
    void setFboDimension(V2i dimension);
    i32 controlPointCount() const { return m_controlPointCount; }
    void setControlPointCount(i32 count) { m_controlPointCount = count; }
    V2f forceGridTextureSize() const { return m_gridTexture.textureSize; }

    // The state texture the latest pass read, and the one it wrote.
    u8 sourceIndex() const { return m_sourceIndex; }
    u8 targetIndex() const { return m_targetIndex; }
    FixedSymbol stateTextureName(u32 index) const { return index < 2 ? m_stateTextureNames[index] : FixedSymbol(); }
    RenderTarget* stateTarget(u32 index) const { return index < 2 ? m_stateTargets[index].get() : nullptr; }
    u32 redistributeTextureId() const { return m_redistributeTextureId; }
    // Present only in the simulation that worked the seeds out.
    const std::vector<f32>& seedPositions() const { return m_seedPositions; }
    GpuWindStreamsConfigurator* configurator() const;
    i32 streamUniformLocation(u32 uniform) const {
        return uniform < StreamUniformCount ? m_streamLocations[uniform] : -1;
    }

    f32 forceGridT = 0.0f;
    bool debugRender = false;
    V2f redistributionWindRange{0.0f, 5.0f};
    f32 redistributionPreviewDistance = 5.0f;
    V2f redistributionForceInfluence{0.5f, 1.5f};

private:
    void buildQuad();
    void releaseTargets();
    void makeSeedTexture();

    ForceGridTexture m_gridTexture;
    u32 m_redistributeTextureId = 0;
    i32 m_controlPointCount = 4;
    PoolHandle m_configurator;
    i32 m_streamLocations[StreamUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<V3f> m_quadVertices;
    u32 m_quadDrawIndex = 0;
    std::unique_ptr<RenderTarget> m_stateTargets[2];
    V2i m_fboDimension{8, 8};
    Symbol m_linkedTextures;
    FixedSymbol m_stateTextureNames[2];
    u8 m_sourceIndex = 0;
    u8 m_targetIndex = 1;
    std::vector<f32> m_seedPositions;
    bool m_missingConfiguratorReported = false;
};

} // namespace TUL
