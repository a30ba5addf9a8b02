/*
 * Advances the state of many wind streams on the GPU, one texel per stream, by drawing a quad into
 * one of two float textures while reading the other. readDef sizes and fills the two textures, the
 * init stages set up material, seed texture and quad, and queueDraw submits the pass. preRender
 * swaps the textures and redirects drawing, and postRender undoes the redirection. The window area
 * and the saved binding are shared at file level, so one simulation's postRender has to run before
 * the next one's preRender. Seed positions are worked out on the CPU from the force grid.
 */
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "graphics/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "components/fluid/ForceGrid.h"
#include "components/fluid/GpuSimulationSupport.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuWindStreamsSimulation, UpdatePhase::FrameRender)

const char* const GpuWindStreamsSimulation::streamUniformNames[StreamUniformCount] = {
    "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT", "u_stateTextureDim",
    "u_controlPointCount", "u_velocityFactor", "u_stretchFactor", "u_dt"};

namespace {

// Where a stream starts before the shader first places it: far outside any
// level, so nothing is drawn from it.
constexpr f32 startState[4] = {-100000.0f, -100000.0f, 0.1f, 0.1f};

// Shared by every simulation: the window area the passes give back, and
// the binding that was current before a pass.
RenderTarget::Rect mainViewport;
GpuSimulation::SavedBinding savedRenderTarget;

// A grid cell with enough wind: its speed, and the point its seeds are scattered around, which may
// lie upstream of the cell.
struct Candidate {
    f32 speed;
    V2f position;
};

} // namespace

// Returns x and y for each stream, relative to the grid's centre, with more seeds where the wind
// is stronger. Each cell that passes the speed limit becomes a candidate and gets a share by its
// speed, and rounds are repeated until every stream has a seed. The result is all zeros when there
// are no streams, the cell array is too short or no cell qualifies. Positions are partly random,
// so two calls on one grid can differ.
std::vector<f32> distributeWindStreamSeeds(const ForceGrid& grid, u32 streams, V2f windRange, f32 previewDistance,
                                           V2f influence) {
    std::vector<f32> seeds(std::size_t(streams) * 2, 0.0f);
    const u32 columns = grid.columns, rows = grid.rows;
    if (streams == 0 || std::size_t(columns) * rows > grid.cells.size())
        return seeds;
    const f32 cellSize = grid.cellSize;
    const V2f gridSize = grid.size();
    const f32 minSpeed2 = windRange.x * windRange.x;
    f32 lowSpeed = 1000.0f, highSpeed = -1000.0f;
    std::vector<Candidate> candidates;
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < columns; ++c) {
            const V2f f = grid.cells[std::size_t(r) * columns + c].staticForce;
            const f32 s2 = f.x * f.x + f.y * f.y;
            // With a minimum of 0 this drops nothing, not even still cells, which is why a speed
            // of 0 is possible below.
            if (s2 < minSpeed2)
                continue;
            const f32 speed = std::sqrt(s2);
            f32 cu = static_cast<f32>(c), ru = static_cast<f32>(r);
            // A windless cell has no upstream: it keeps its own place.
            if (speed > 0.0f && cellSize != 0.0f) {
                // One preview distance against the wind, in cells. With cells of 2, a distance of
                // 5 and wind along +x, column 6 becomes 6 - 5 / 2 = 3.5; the fraction is kept.
                const f32 pc = c - (f.x / speed) * previewDistance / cellSize;
                const f32 pr = r - (f.y / speed) * previewDistance / cellSize;
                // Both indices are taken or neither: column 1 in the same example would land at
                // -1.5, outside the grid, so the cell keeps its own place.
                if (pc >= 0.0f && pc < static_cast<f32>(columns) && pr >= 0.0f && pr < static_cast<f32>(rows)) {
                    cu = pc;
                    ru = pr;
                }
            }
            // From cell indices to a position around the grid's centre: index 3.5 with cells of 2
            // in a grid 20 wide gives 7 - 10 = -3.
            candidates.push_back({speed, V2f(cellSize * cu - gridSize.x / 2.0f, cellSize * ru - gridSize.y / 2.0f)});
            lowSpeed = std::min(lowSpeed, speed);
            highSpeed = std::max(highSpeed, speed);
        }
    if (candidates.empty())
        return seeds;
    // Weakest first, equal speeds in the order found; walked backwards, so
    // of equal speeds the later cell is served first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.speed < b.speed; });
    const f32 h = static_cast<f32>(candidates.size());
    // Span of the random offset, just under one cell (1.9 for cells of 2), so seeds of one
    // candidate do not pile up on one point.
    const f32 jitter = cellSize - 0.1f;
    // Seeds for the weakest and the strongest candidate: the average per candidate, scaled by the
    // influence. 64 streams over 16 candidates average 4, and an influence of (0.5, 1.5) makes
    // that 2 and 6.
    const f32 lo = (static_cast<f32>(streams) / h) * influence.x;
    const f32 hi = (static_cast<f32>(streams) / h) * influence.y;
    u32 placed = 0;
    auto place = [&](const Candidate& candidate) {
        seeds[2 * placed] = candidate.position.x + randomFloat(jitter) - jitter * 0.5f;
        seeds[2 * placed + 1] = candidate.position.y + randomFloat(jitter) - jitter * 0.5f;
        ++placed;
    };
    // One round may hand out fewer seeds than there are streams, so rounds repeat. The last one
    // stops as soon as the seeds are used up, which can leave the weakest candidates short.
    while (placed < streams) {
        const u32 before = placed;
        for (auto it = candidates.rbegin(); it != candidates.rend() && placed < streams; ++it) {
            // With a single speed the division would be 0 / 0; all candidates then count as
            // strongest.
            const f32 t = highSpeed == lowSpeed ? 1.0f
                                                : std::clamp((it->speed - lowSpeed) / (highSpeed - lowSpeed), 0.0f, 1.0f);
            const long quota = std::lround(lo + (hi - lo) * t);
            // A share below zero takes this candidate on until the seeds
            // run out.
            if (quota < 0) {
                while (placed < streams)
                    place(*it);
                break;
            }
            for (long k = 0; k < quota && placed < streams; ++k)
                place(*it);
        }
        // 64 streams over 1000 candidates average 0.064, which at an influence of 1.5 is 0.096 and
        // rounds to 0: without the fallback below the outer loop would never end.
        if (placed != before)
            continue;
        // Every share rounded to nothing (many more cells than streams):
        // the rest go one per candidate from the strongest, round after
        // round, so the distribution always ends.
        while (placed < streams)
            for (auto it = candidates.rbegin(); it != candidates.rend() && placed < streams; ++it)
                place(*it);
    }
    return seeds;
}

void GpuWindStreamsSimulation::registerProperties() {
    using D = Def;
    const PropertyRegistrar<D> defs{"GpuWindStreamsSimulation::Def"};
    defs.field<f32>(ValueType::F32, "forceGridT", "", &D::forceGridT, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "redistributionWindRange", "", &D::redistributionWindRange, V2f(0.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "redistributionPreviewDistance", "", &D::redistributionPreviewDistance, 5.0f);
    defs.field<V2f>(ValueType::Vec2f, "redistributionForceInfluence", "", &D::redistributionForceInfluence,
                    V2f(0.5f, 1.5f));
    defs.field<bool>(ValueType::Bool, "debugRender", "", &D::debugRender, false);
    defs.field<i32>(ValueType::I32, "controlPoints", "", &D::controlPoints, 4);
    defs.field<V2i>(ValueType::Vec2i, "fboDimension", "", &D::fboDimension, V2i(8, 8));
    defs.field<Symbol>(ValueType::ObjectName, "linkedTextures", "", &D::linkedTextures, Symbol());
    using G = GpuWindStreamsSimulation;
    const PropertyRegistrar<G> live{"GpuWindStreamsSimulation"};
    live.ro<V2f, &G::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<f32>(ValueType::F32, "forceGridT", "", &G::forceGridT, 0.0f);
    live.field<V2f>(ValueType::Vec2f, "redistributionWindRange", "", &G::redistributionWindRange, V2f(0.0f, 5.0f));
    live.field<f32>(ValueType::F32, "redistributionPreviewDistance", "", &G::redistributionPreviewDistance, 5.0f);
    live.field<V2f>(ValueType::Vec2f, "redistributionForceInfluence", "", &G::redistributionForceInfluence,
                    V2f(0.5f, 1.5f));
    live.field<bool>(ValueType::Bool, "debugRender", "", &G::debugRender, false);
    live.rw<i32, &G::controlPointCount, &G::setControlPointCount>(ValueType::I32, "controlPoints", "", 4);
    live.rw<V2i, &G::fboDimension, &G::setFboDimension>(ValueType::Vec2i, "fboDimension", "", V2i(8, 8));
    live.rw<Symbol, &G::linkedTextures, &G::setLinkedTextures>(ValueType::ObjectName, "linkedTextures", "", Symbol());
}

GpuWindStreamsSimulation::~GpuWindStreamsSimulation() = default;

GpuWindStreamsConfigurator* GpuWindStreamsSimulation::configurator() const {
    return static_cast<GpuWindStreamsConfigurator*>(
        ComponentManager::getComponentIfValid(GpuWindStreamsConfigurator::s_componentType.id, m_configurator));
}

// Stages 2 and 3 call the base themselves and return, since their order against the base matters;
// the others reach the call at the end. Either way the base sees each stage once.
void GpuWindStreamsSimulation::onInitStage(const Component::Def* def, u32 stage) {
    switch (stage) {
    case 2: {
        m_seedPositions.clear();
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol("psWindStreamsSimulationShader"))
            setMaterial(FixedSymbol("psWindStreamsSimulationMaterial"));
        auto* found = m_node ? m_node->getComponent<GpuWindStreamsConfigurator>() : nullptr;
        m_configurator = found ? found->handle() : PoolHandle();
        if (!found && !m_missingConfiguratorReported)
            TUL_LOG("GpuWindStreamsSimulation: no GpuWindStreamsConfigurator on its node: the default values are used");
        m_missingConfiguratorReported = m_missingConfiguratorReported || !found;
        // Over the base's choice of stage 1: the pass always draws from the
        // static batch. The base's stage 2 keeps the material set here (its
        // name is on the base's list).
        m_useSoup = true;
        GpuParticleSystem::onInitStage(def, stage);
        return;
    }
    case 3: {
        mainViewport = GpuSimulation::gameViewport();
        TUL_LOG("GpuWindStreamsSimulation::init, _main_viewport = (%d,%d,%d,%d)", mainViewport.x, mainViewport.y,
                mainViewport.width, mainViewport.height);
        TUL_LOG("need to load forceGrid texture the first time!");
        m_sourceIndex = 0;
        m_targetIndex = 1;
        GpuSimulation::placeOverGrid(*this);
        // Has to come before the base's stage 3, whose initUniforms sends the size of this
        // texture.
        m_gridTexture.acquire("GpuWindStreamsSimulation");
        makeSeedTexture();
        // The base's stage 3 binds "noise" on the key, builds its shape and
        // runs initUniforms.
        GpuParticleSystem::onInitStage(def, stage);
        return;
    }
    case 4:
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
        buildQuad();
        break;
    default:
        break;
    }
    GpuParticleSystem::onInitStage(def, stage);
}

// The seed texture goes by one fixed name, so simulations share it. Whichever comes first makes it
// from its own settings; a later one only takes its GL name, and its m_seedPositions stay empty.
void GpuWindStreamsSimulation::makeSeedTexture() {
    TextureManager& textures = TextureManager::instance();
    const FixedSymbol name(seedTextureName);
    Texture* texture = textures.find(name);
    if (!texture) {
        const u32 streams = static_cast<u32>(std::max(0, m_fboDimension.x) * std::max(0, m_fboDimension.y));
        const ForceGrid* grid = ForceGridTexture::findGrid();
        if (grid)
            m_seedPositions = distributeWindStreamSeeds(*grid, streams, redistributionWindRange,
                                                        redistributionPreviewDistance, redistributionForceInfluence);
        else
            m_seedPositions.assign(std::size_t(streams) * 2, 0.0f);
        Texture::Definition definition;
        // Each texel holds x and y of one stream, filled row by row: with a width of 8, stream 10
        // is column 2 of row 1.
        definition.numChannels = 2;
        definition.width = static_cast<u16>(std::max(0, m_fboDimension.x));
        definition.height = static_cast<u16>(std::max(0, m_fboDimension.y));
        texture = textures.create(name, definition);
        if (!texture) {
            TUL_LOG_ERROR("GpuWindStreamsSimulation: \"%s\" could not be made", seedTextureName);
            m_redistributeTextureId = 0;
            return;
        }
        GL::bindTexture2D(texture->glName());
        GL::texImage2DRGFloat(definition.width, definition.height,
                              m_seedPositions.empty() ? nullptr : m_seedPositions.data());
        // Each texel belongs to one stream; a linear filter would blend the seeds of neighbours.
        GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GL::bindTexture2D(0);
    }
    m_redistributeTextureId = texture->glName();
}

void GpuWindStreamsSimulation::buildQuad() {
    if (initStage() <= 2)
        return;
    const f32 z = Layer::depthOf(this);
    // In strip order: corners 0, 1, 2 make one triangle and 1, 2, 3 the other, together covering
    // -1 to 1 on both axes.
    m_quadVertices = {V3f(-1.0f, -1.0f, z), V3f(-1.0f, 1.0f, z), V3f(1.0f, -1.0f, z), V3f(1.0f, 1.0f, z)};
    // Kept apart from the base's soup index: the base stores its emitter
    // shape again whenever the node's depth changes, and the pass must
    // always draw the quad.
    if (keyHasVertexFormat(3)) {
        // The address of the first x stands for all twelve floats, so V3f has to stay three packed
        // floats.
        m_quadDrawIndex = RenderManager::instance().addVertices(0, drawEntry, &m_quadVertices[0].x, 4);
        m_soupDrawIndex = m_quadDrawIndex;
    }
}

// Setting the name does real work: it drops the old targets, then makes and fills two new ones.
// m_fboDimension has to be set beforehand, and releaseTargets has to run before the loop
// overwrites the names it looks up.
void GpuWindStreamsSimulation::setLinkedTextures(Symbol base) {
    m_linkedTextures = base;
    TUL_LOG("streamsSimulation: linkedTextures = %s", base.empty() ? "" : base.c_str());
    mainViewport = GpuSimulation::gameViewport();
    // A second set of targets replaces the first: the old frame buffers go,
    // as at release.
    releaseTargets();
    const V2i dim(std::max(0, m_fboDimension.x), std::max(0, m_fboDimension.y));
    // Four floats per texel, 256 for 8 by 8, each texel a copy of startState, so both textures
    // begin alike and it does not matter which is read first.
    std::vector<f32> start(std::size_t(dim.x) * dim.y * 4);
    for (std::size_t i = 0; i < start.size(); i += 4)
        std::copy(startState, startState + 4, start.begin() + static_cast<std::ptrdiff_t>(i));
    std::srand(static_cast<unsigned>(MotionClock::engine().currentTime()));
    for (u32 i = 0; i < 2; ++i) {
        const std::string name = LinkedTextures::textureName(base, i);
        m_stateTextureNames[i] = FixedSymbol(name.c_str());
        TUL_LOG("streamsSimulation: linkedTexturesFBO = %s", name.c_str());
        // Full 32-bit floats: a half float ends at 65504 and could not hold the start position of
        // -100000.
        m_stateTargets[i] = GpuSimulation::clearedTarget(dim, name, RenderTarget::formatRGBA32F, mainViewport);
        Texture* texture = TextureManager::instance().get(m_stateTextureNames[i]);
        if (texture && !start.empty())
            texture->updateRegion(0, 0, 0, dim.x, dim.y, GL_RGBA, GL_FLOAT, start.data());
    }
}

// Stores the checked size and no more: the textures take it on at the next setLinkedTextures.
void GpuWindStreamsSimulation::setFboDimension(V2i dimension) {
    m_fboDimension = DataChecks::sides(this, "fboDimension", dimension, maxFboSide, Def().fboDimension);
}

// Can be called repeatedly: an empty slot is skipped, so the first setLinkedTextures and a second
// release find nothing to do.
void GpuWindStreamsSimulation::releaseTargets() {
    TextureManager& textures = TextureManager::instance();
    for (u32 i = 0; i < 2; ++i) {
        if (!m_stateTargets[i])
            continue;
        m_stateTargets[i].reset();
        if (Texture* texture = textures.find(m_stateTextureNames[i]))
            texture->setPersistent(false);
    }
}

void GpuWindStreamsSimulation::release() {
    releaseTargets();
    if (Texture* seeds = TextureManager::instance().find(FixedSymbol(seedTextureName)))
        seeds->setPersistent(false);
    GpuParticleSystem::release();
    m_seedPositions.clear();
    m_seedPositions.shrink_to_fit();
}

void GpuWindStreamsSimulation::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyParticleDef(d);
    forceGridT = d.forceGridT;
    redistributionWindRange = d.redistributionWindRange;
    redistributionPreviewDistance = d.redistributionPreviewDistance;
    redistributionForceInfluence = d.redistributionForceInfluence;
    debugRender = d.debugRender;
    m_controlPointCount = d.controlPoints;
    // The size comes before the name, because setLinkedTextures makes the textures in the size
    // stored at that moment.
    setFboDimension(d.fboDimension);
    setLinkedTextures(d.linkedTextures);
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuWindStreamsSimulation::writeDef(Component::Def* def) const {
    if (!def)
        return;
    GpuParticleSystem::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->forceGridT = forceGridT;
    d->redistributionWindRange = redistributionWindRange;
    d->redistributionPreviewDistance = redistributionPreviewDistance;
    d->redistributionForceInfluence = redistributionForceInfluence;
    d->debugRender = debugRender;
    d->controlPoints = m_controlPointCount;
    d->fboDimension = m_fboDimension;
    d->linkedTextures = m_linkedTextures;
}

Component::Def* GpuWindStreamsSimulation::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuWindStreamsSimulation::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void GpuWindStreamsSimulation::initUniforms() {
    GpuParticleSystem::initUniforms();
    const Shader* shader = drawShader();
    // streamUniformNames has to keep the order of the enum that indexes m_streamLocations, or a
    // value goes to the wrong uniform.
    for (u32 i = 0; i < StreamUniformCount; ++i)
        m_streamLocations[i] = parameterLocation(shader, streamUniformNames[i]);
    if (const ForceGrid* grid = ForceGridTexture::findGrid()) {
        setMaterialParameter("u_forceGridTextureDim", m_gridTexture.textureSize);
        setMaterialParameter("u_forceGridCellsize", grid->cellSize);
        // No node is given yet; preRender sends the offset again for the node at every pass.
        setMaterialParameter("u_forceGridOffset", ForceGridTexture::offset(*grid, nullptr));
    }
    // These are the units preRender binds: the grid on 1, the source state on 2 and the seeds on
    // 3.
    setMaterialParameter("s_tex1", 1);
    setMaterialParameter("s_tex2", 2);
    setMaterialParameter("s_tex3", 3);
}

void GpuWindStreamsSimulation::queueDraw(u32 /*phase*/) {
    // Runs whether visible or not: the drawings need the state.
    if (initStage() < 3 || m_quadVertices.empty())
        return;
    refreshUniformsIfMaterialChanged();
    QueuedDraw draw(m_quadDrawIndex, drawEntry);
    RenderManager::instance().submit(RenderManager::allCameras, draw);
    if (debugRender && Tulvar::instance().debugStageActive() && !m_seedPositions.empty()) {
        const V2f at = m_node ? m_node->position() : V2f(0.0f, 0.0f);
        for (std::size_t i = 0; i + 1 < m_seedPositions.size(); i += 2)
            drawCircle(V2f(m_seedPositions[i] + at.x, m_seedPositions[i + 1] + at.y), color4f(1.0f, 1.0f, 1.0f, 0.1f),
                       true, V2f(0.0f, 0.0f), 52, 1.0f, 7.0f);
    }
}

void GpuWindStreamsSimulation::preRender() {
    // The old source becomes the target. Starting from source 0 and target 1, the first pass reads
    // 1 and writes 0, the second reads 0 and writes 1. The drawings ask for sourceIndex, so both
    // indices stay as they are until the next pass.
    m_targetIndex = m_sourceIndex;
    m_sourceIndex = static_cast<u8>((m_sourceIndex + 1) & 1);
    // The noise is read texel by texel.
    GL::setActiveTextureUnit(GL_TEXTURE0);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL::setActiveTextureUnit(GL_TEXTURE1);
    GL::bindTexture2D(m_gridTexture.textureId);
    GL::setActiveTextureUnit(GL_TEXTURE2);
    const RenderTarget* source = m_stateTargets[m_sourceIndex].get();
    GL::bindTexture2D(source ? source->texture() : 0);
    GL::setActiveTextureUnit(GL_TEXTURE3);
    GL::bindTexture2D(m_redistributeTextureId);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL::setActiveTextureUnit(GL_TEXTURE0);

    GpuParticleSystem::preRender();

    // A location below 0 means the shader has no such uniform, and that value is skipped.
    const i32* at = m_streamLocations;
    if (const ForceGrid* grid = ForceGridTexture::findGrid(); grid && at[ForceGridOffset] >= 0)
        Shader::setUniformVec2(at[ForceGridOffset], ForceGridTexture::offset(*grid, m_node));
    if (at[ForceGridT] >= 0)
        Shader::setUniformFloat(at[ForceGridT], forceGridT);
    // The scaled frame time: streams stand still while the game is paused,
    // slow down with it and never jump further than the engine's frame cap.
    if (at[Dt] >= 0)
        Shader::setUniformFloat(at[Dt], static_cast<f32>(MotionClock::deltaTime()));
    // Without a configurator the streams run on its defaults.
    const GpuWindStreamsConfigurator::Def values = GpuWindStreamsConfigurator::valuesOf(configurator());
    if (at[ControlPointCount] >= 0)
        Shader::setUniformFloat(at[ControlPointCount], static_cast<f32>(values.controlPointCount));
    if (at[VelocityFactor] >= 0)
        Shader::setUniformFloat(at[VelocityFactor], values.velocityFactor);
    if (at[StretchFactor] >= 0)
        Shader::setUniformFloat(at[StretchFactor], values.stretchFactor);

    // Saved before the bind, or the target itself would be recorded as the binding to go back to.
    savedRenderTarget.save();
    if (RenderTarget* target = m_stateTargets[m_targetIndex].get())
        target->bind({0, 0, m_fboDimension.x, m_fboDimension.y});
    // The output is data, not colour: blending would mix it with the state of two passes ago, and
    // a depth test could drop streams.
    GL::disableDepthTest();
    GL::disableBlending();
    GL::setActiveTextureUnit(GL_TEXTURE0);
}

void GpuWindStreamsSimulation::postRender(u64 /*sortKey*/) {
    if (RenderTarget* target = m_stateTargets[m_targetIndex].get())
        target->unbindToViewport(mainViewport);
    savedRenderTarget.restore();
    // The texture just read is written by the next pass, and GL leaves reading and writing one
    // texture at once undefined, so it does not stay bound.
    GL::setActiveTextureUnit(GL_TEXTURE2);
    GL::bindTexture2D(0);
    GL::setActiveTextureUnit(GL_TEXTURE0);
    GL::enableDepthTest();
    GL::enableBlending();
}

} // namespace TUL
