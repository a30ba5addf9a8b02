/*
 * Draws a ring of textured squares by writing vertices straight into the render manager's batch.
 * Each update checks that the sort key's vertex format matches what is written here, finds the
 * cameras that see the ring, reserves room for all notches and lets buildNotch fill it. The room
 * pointer is shared by these methods only for the length of that update. Stage 1 must have run
 * first, because it marks the geometry ready and settles the material.
 */
#include "components/ui/ProgressCircle.h"
#include "utils/MathConstants.h"
#include "graphics/Renderer2D.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "resources/Material.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ProgressCircle, UpdatePhase::FrameRender)

namespace {

constexpr f32 viewGrowth = 1.2f;

} // namespace

void ProgressCircle::registerProperties() {
    const PropertyRegistrar<Def> defs{"ProgressCircle::Def"};
    defs.field<u32>(ValueType::U32, "notches", "", &Def::notches, 10u);
    defs.field<u32>(ValueType::U32, "activeNotches", "", &Def::activeNotches, 0u);

    const PropertyRegistrar<ProgressCircle> live{"ProgressCircle"};
    live.field<u32>(ValueType::U32, "notches", "", &ProgressCircle::notches, 10u);
    live.field<u32>(ValueType::U32, "activeNotches", "", &ProgressCircle::activeNotches, 0u);
}

void ProgressCircle::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRendererBase::onInitStage(def, stage);
    if (stage == 0) {
        vertexRoom = nullptr;
        tooManyReported = false;
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
    } else if (stage == 1) {
        geometryReady = true;
        // The default material counts as no choice. Any other must take five floats per vertex, or
        // its layout would not match what buildNotch writes.
        const bool ownMaterialFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                                     Renderer2D::vertexStride(drawEntry.sortKey) == vertexFloats;
        if (!ownMaterialFits)
            setMaterial(FixedSymbol("textured"));
    }
}

void ProgressCircle::release() {
    vertexRoom = nullptr;
    RenderBase2D::release();
}

void ProgressCircle::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const Def& d = *static_cast<const Def*>(def);
    applySpriteDef(d);
    notches = d.notches;
    activeNotches = d.activeNotches;
    // Only stage 1 runs again, so the material is checked anew, while stage 0's resets, such as
    // the flag of the reported error, are left alone.
    if (reinit)
        onInitStage(nullptr, 1);
}

void ProgressCircle::writeDef(Component::Def* def) const {
    if (!def)
        return;
    SpriteRendererBase::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.notches = notches;
    d.activeNotches = activeNotches;
}

Component::Def* ProgressCircle::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ProgressCircle::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ProgressCircle::update(u32 /*phase*/) {
    if (!m_texture || notches == 0)
        return;
    // The room is sized by the key's floats per vertex: a material of
    // another format (set after the set-up) would have the notches written
    // past it.
    RenderManager& renderer = RenderManager::instance();
    if (!renderer.findBatch(drawEntry.sortKey) || !keyHasVertexFormat(vertexFloats))
        return;
    const u32 mask = cameraMask(viewGrowth);
    if (mask == 0)
        return;
    // A count from data that no ring could show would only ask the batch
    // for more memory than there is.
    if (notches > maxNotches) {
        // The flag keeps the error from being logged every frame; stage 0 clears it.
        if (!tooManyReported) {
            tooManyReported = true;
            TUL_LOG_ERROR("ProgressCircle: %u notches are more than the %u a circle draws; nothing is drawn",
                          notches, maxNotches);
        }
        return;
    }
    f32* room = nullptr;
    // The count is at most 10922 here, so the product is at most 65532 vertices and cannot
    // overflow.
    noteDraw(renderer.reserveVertices(mask, drawEntry, room, notches * verticesPerNotch), false);
    vertexRoom = room;
    if (geometryReady && vertexRoom)
        buildAllNotches();
    // The room belongs to this frame's batch. With the pointer cleared, a call of buildNotch from
    // outside update returns without writing.
    vertexRoom = nullptr;
}

void ProgressCircle::buildAllNotches() {
    for (u32 i = 0; i < notches; ++i)
        buildNotch(i);
}

void ProgressCircle::buildNotch(u32 i) {
    if (!vertexRoom || !m_texture || i >= notches)
        return;
    // A frame past the texture's table is frame 0, as for every sprite; a
    // texture without frames is drawn whole.
    TextureImage::FrameRect uv = TextureImage::makeFrameRect(0.0f, 0.0f, 1.0f, 1.0f);
    // With 3 active of 10, notches 0 to 2 take frame 0 and 3 to 9 take frame 1. An active count
    // above the total just makes every notch active.
    const u32 wanted = i >= activeNotches ? 1u : 0u;
    const u32 frames = m_texture->frameCount();
    if (frames > 0) {
        // The texture's own table gives an index into the texture manager's shared list of
        // rectangles. An entry outside that list leaves the whole-texture rectangle in place.
        const i32 entry = m_texture->frameIndices()[wanted < frames ? wanted : 0u];
        const TextureManager& textures = TextureManager::instance();
        if (entry >= 0 && static_cast<std::size_t>(entry) < textures.frameRectCount())
            uv = textures.frameRect(entry);
    }

    const f32 n = static_cast<f32>(notches);
    const f32 index = static_cast<f32>(i);
    const f32 r = m_size.x;
    // Half a step to either side centres the notch on its angle, and subtracting makes the ring
    // run clockwise from the top. With 4 notches, notch 0 spans 135 to 45 degrees and notch 1
    // spans 45 to -45, so neighbours share a corner on the circle.
    const f32 a0 = Math::pi / 2.0f - (index - 0.5f) * 2.0f * Math::pi / n;
    const f32 a1 = Math::pi / 2.0f - (index + 0.5f) * 2.0f * Math::pi / n;
    const V2f p0(r * std::cos(a0), r * std::sin(a0));
    const V2f p1(r * std::cos(a1), r * std::sin(a1));
    // The chord turned a quarter: away from the centre, as long as the chord.
    const V2f normal(-(p1.y - p0.y), p1.x - p0.x);
    // With 4 notches and radius 1, notch 0 has its chord from (-0.71, 0.71) to (0.71, 0.71). The
    // normal is then (0, 1.41), which puts the outer corners at y = 2.12.
    const V2f p0Out(p0.x + normal.x, p0.y + normal.y);
    const V2f p1Out(p1.x + normal.x, p1.y + normal.y);
    const f32 z = Layer::depthOf(this);

    struct Corner {
        V2f position;
        int textureCorner;
    };
    // Both triangles share the diagonal from p0Out to p1 and wind the same way. Each position
    // keeps one texture corner, so the image runs unbroken across the diagonal.
    const Corner corners[verticesPerNotch] = {{p0, 3}, {p0Out, 2}, {p1, 1}, {p1, 1}, {p0Out, 2}, {p1Out, 0}};
    // Every notch has a fixed place of 30 floats, so notch 2 starts at float 60 and the notches
    // can be written in any order.
    f32* out = vertexRoom + static_cast<std::size_t>(i) * verticesPerNotch * vertexFloats;
    for (const Corner& corner : corners) {
        out[0] = corner.position.x;
        out[1] = corner.position.y;
        out[2] = z;
        out[3] = uv.u(corner.textureCorner);
        out[4] = uv.v(corner.textureCorner);
        out += vertexFloats;
    }
}

} // namespace TUL
