/*
 * Draws the wind streams that a simulation on the same node keeps in textures, as many copies of
 * one small shape. Both components run the same code in WindStreamsDrawing and differ by the Kind
 * given to its constructor, which picks shader, material, uniforms and shape. Stage 2 stores
 * handles to the simulation and the configurator, queueDraw builds the vertices when there are
 * none and passes the draw on, and preRender sends the current values and binds the state texture.
 */
#include "components/particlesystems/GpuWindStreamsDraw.h"

#include <algorithm>
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuWindStreamsDraw, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(GpuWindStreamsParticleDraw, UpdatePhase::FrameRender)

namespace {

using L = LinkedTextureDrawing;
// The ribbon has no particle scale, the particle neither control points,
// stretch nor width.
constexpr u32 ribbonUniforms = L::allUniforms & ~L::uniformBit(L::ParticleScale);
// preRender offers the same values for both kinds, so these masks are where the kinds' uniforms
// are told apart.
constexpr u32 particleUniforms =
    L::allUniforms & ~(L::uniformBit(L::ControlPointCount) | L::uniformBit(L::StretchFactor) | L::uniformBit(L::StreamWidth));

} // namespace

void GpuWindStreamsDraw::registerProperties() {
    registerLinkedTextureDrawingProperties("GpuWindStreamsDraw::Def", "GpuWindStreamsDraw");
}

void GpuWindStreamsParticleDraw::registerProperties() {
    registerLinkedTextureDrawingProperties("GpuWindStreamsParticleDraw::Def", "GpuWindStreamsParticleDraw");
}

WindStreamsDrawing::WindStreamsDrawing(const ComponentType* type, Kind kind)
    : LinkedTextureDrawing(type, kind == Kind::Ribbon ? "psWindStreamsDrawShader" : "psWindStreamsParticleDrawShader",
                           kind == Kind::Ribbon ? "psWindStreamsDrawMaterial" : "psWindStreamsParticleDrawMaterial",
                           kind == Kind::Ribbon ? ribbonUniforms : particleUniforms),
      m_kind(kind) {}

// Across the ribbon y runs from -0.5 to 0.5, along it u runs from 0 to 1. Four control points give
// a step of 0.25, pairs at 0, 0.25, 0.5 and 0.75 and the tip at 1: nine vertices, or 2n + 1. With
// zero points the loop is skipped and only the tip at 0 is left.
std::vector<V3f> WindStreamsDrawing::shape(Kind kind, i32 controlPoints, f32 z) {
    std::vector<V3f> out;
    // Corners of an equilateral triangle, each at distance 1 from the origin.
    if (kind == Kind::Particle)
        return {V3f(1.0f, 0.0f, z), V3f(-0.5f, 0.8660254f, z), V3f(-0.5f, -0.8660254f, z)};
    f32 u = 0.0f;
    const f32 step = controlPoints > 0 ? 1.0f / static_cast<f32>(controlPoints) : 0.0f;
    for (i32 i = 0; i < controlPoints; ++i) {
        out.emplace_back(u, -0.5f, z);
        out.emplace_back(u, 0.5f, z);
        u += step;
    }
    out.emplace_back(u, 0.0f, z);
    return out;
}

// The handle is resolved on each call instead of keeping a pointer, so a simulation that has gone
// gives null and callers have to test for it.
GpuWindStreamsSimulation* WindStreamsDrawing::simulation() const {
    return static_cast<GpuWindStreamsSimulation*>(
        ComponentManager::getComponentIfValid(GpuWindStreamsSimulation::s_componentType.id, m_simulation));
}

GpuWindStreamsConfigurator* WindStreamsDrawing::configurator() const {
    return static_cast<GpuWindStreamsConfigurator*>(
        ComponentManager::getComponentIfValid(GpuWindStreamsConfigurator::s_componentType.id, m_configurator));
}

void WindStreamsDrawing::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        m_simulation = m_configurator = PoolHandle();
        m_missingReported = false;
    } else if (stage == 2) {
        auto* sim = m_node ? m_node->getComponent<GpuWindStreamsSimulation>() : nullptr;
        m_simulation = sim ? sim->handle() : PoolHandle();
        if (sim) {
            const V2i dim = sim->fboDimension();
            // A negative side counts as zero; 8 by 8 gives 64 instances. The count is read at this
            // stage only, so the simulation's size has to be set before it.
            drawEntry.instanceCount = static_cast<u32>(std::max(0, dim.x) * std::max(0, dim.y));
        }
        auto* config = m_node ? m_node->getComponent<GpuWindStreamsConfigurator>() : nullptr;
        m_configurator = config ? config->handle() : PoolHandle();
    }
    // The base runs last, with the handles and the instance count already in place.
    LinkedTextureDrawing::onInitStage(def, stage);
}

void WindStreamsDrawing::queueDraw(u32 phase) {
    if (initStage() > 2 && m_vertices.empty()) {
        const u32 points = GpuWindStreamsConfigurator::valuesOf(configurator()).controlPointCount;
        // A count past i32 is no ribbon anyone could draw.
        m_vertices = shape(m_kind, points > 0x7FFFu ? 0x7FFF : static_cast<i32>(points), Layer::depthOf(this));
    }
    if (!simulation()) {
        if (!m_missingReported && initStage() > 2)
            TUL_LOG("%s: no GpuWindStreamsSimulation on its node: nothing is drawn", typeName());
        m_missingReported = true;
        return;
    }
    LinkedTextureDrawing::queueDraw(phase);
}

void WindStreamsDrawing::preRender() {
    const GpuWindStreamsSimulation* sim = simulation();
    uploadFrameUniforms();
    // Without a configurator the streams are drawn with its defaults.
    const GpuWindStreamsConfigurator::Def values = GpuWindStreamsConfigurator::valuesOf(configurator());
    send(ControlPointCount, static_cast<f32>(values.controlPointCount));
    send(VelocityFactor, values.velocityFactor);
    send(StretchFactor, values.stretchFactor);
    send(WindRange, values.windRange);
    send(StreamWidth, values.streamWidth);
    send(FadeFactor, values.fadeFactor);
    send(ParticleScale, values.particleScale);
    // After a pass that read texture 1 and wrote texture 0, sourceIndex is 1, so the streams are
    // drawn from the state before that pass.
    bindTextures(sim ? sim->sourceIndex() : 0);
}

Component::Def* GpuWindStreamsDraw::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuWindStreamsDraw::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Component::Def* GpuWindStreamsParticleDraw::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuWindStreamsParticleDraw::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
