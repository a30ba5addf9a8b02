/*
 * Queues 2D draws in buckets ordered by a masked sort key and turns them into OpenGL calls when
 * draw is given a camera. draw picks the layer ranges and passes, render walks the buckets, and
 * renderBucket compares each key with the previous one to send only the state that changed. Within
 * a bucket, draws that continue one vertex or index range are gathered in a DrawRun, which goes
 * out before the next state change. Two slot tables, shared by every renderer, map GL names to the
 * small numbers the keys carry. draw ends by emptying the queue, so records must be queued again
 * before the next one.
 */
#include "graphics/Renderer2D.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "resources/Material.h"
#include "resources/MaterialManager.h"
#include "resources/Shader.h"

namespace TUL {

namespace {

// One table of compact slots: slot 0 is "none" and the last slot marks an
// overflow, so the usable slots are 1 to last - 1.
struct SlotTable {
    explicit SlotTable(u32 overflow, const char* what) : overflowSlot(overflow), kind(what) {}

    // Looks the name up first, then takes the slot released last, then a fresh one. With
    // overflowSlot 255 the fresh slots run from 1 to 254. An overflow is not stored in the map, so
    // the same name is tried, and logged, again on the next call and can succeed once another name
    // is released.
    u32 slotOf(u32 name) {
        if (name == 0)
            return 0;
        auto found = slots.find(name);
        if (found != slots.end())
            return found->second;
        u32 slot = 0;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else if (nextSlot < overflowSlot) {
            slot = nextSlot++;
        } else {
            TUL_LOG_ERROR("Renderer: no %s slot left for GL name %u, its draws are refused", kind, name);
            return overflowSlot;
        }
        slots[name] = slot;
        // Grows only as far as the highest slot handed out, which stays below overflowSlot, so
        // nameOf returns 0 for the overflow slot.
        if (names.size() <= slot)
            names.resize(slot + 1, 0);
        names[slot] = name;
        return slot;
    }
    u32 nameOf(u32 slot) const { return slot < names.size() ? names[slot] : 0; }
    // A name without a slot is ignored. Otherwise the slot goes to the next new name, so a key
    // built with the old name must be given its texture or program again before it is used.
    void release(u32 name) {
        auto found = slots.find(name);
        if (found == slots.end())
            return;
        names[found->second] = 0;
        freeSlots.push_back(found->second);
        slots.erase(found);
    }
    // Numbering starts over at 1, so keys built before a reset no longer match the table.
    void reset() {
        slots.clear();
        names.clear();
        freeSlots.clear();
        nextSlot = 1;
    }

    u32 overflowSlot;
    const char* kind;
    std::unordered_map<u32, u32> slots;
    // The inverse of slots, indexed by slot; 0 marks a slot that is free or was never used.
    std::vector<u32> names;
    std::vector<u32> freeSlots;
    u32 nextSlot = 1;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
SlotTable& textureSlots() {
    static SlotTable table(Renderer2D::textureOverflowSlot, "texture");
    return table;
}

SlotTable& programSlots() {
    static SlotTable table(Renderer2D::programOverflowSlot, "program");
    return table;
}

// Parallax scales a point's offset from the camera position by 1 - f. With f = 0.5, a camera at x
// = 10 and a point at x = 4, the point moves to 4 * 0.5 + 10 * 0.5 = 7, so its offset shrinks from
// -6 to -3. With f = 0 the layer moves like the world.
M44f layerMatrix(const Camera2D& camera, u32 layer) {
    if (Layer::isScreenSpace(layer))
        return camera.uiProjection;
    if (Layer::isDesignLayer(layer))
        return camera.designProjection;
    const f32 f = Layer::parallaxOf(layer);
    M44f matrix = camera.projection * camera.view;
    matrix = glm::translate(matrix, glm::vec3(camera.position.x * f, camera.position.y * f, 0.0f));
    return glm::scale(matrix, glm::vec3(1.0f - f, 1.0f - f, 1.0f));
}

// glm indexes by column first: t[0..1] is the x axis, t[2..3] the y axis and t[4..5] the
// translation. The z column stays that of the identity, so a vertex keeps its own z.
M44f drawMatrix(const M23f& transform) {
    const f32* t = MathUtils::m23Data(transform);
    M44f m(1.0f);
    m[0][0] = t[0];
    m[0][1] = t[1];
    m[1][0] = t[2];
    m[1][1] = t[3];
    m[3][0] = t[4];
    m[3][1] = t[5];
    return m;
}

// What one queued draw draws from its batch: a range of vertices, or of
// indices, none (a draw index past the batch's draws), and how often.
struct DrawRange {
    bool indexed = false;
    bool drawn = false;
    i32 first = 0;
    i32 count = 0;
    u32 instances = 0;
};

// Entry k of drawStarts is where draw k begins, and one closing entry gives the end of the last
// draw. With starts {0, 6, 12}, drawIndex 0 and drawCount 2 give first 0 and count 12; drawIndex 1
// with drawCount 2 reaches entry 3, which does not exist, so nothing is drawn. An indexed draw
// leaves instances at 0, whatever its instanceCount.
DrawRange rangeOf(const QueuedDraw& draw, const VertexBatch& batch) {
    DrawRange range;
    if (draw.indexCount != 0) {
        range.indexed = range.drawn = true;
        range.first = draw.firstIndex;
        range.count = draw.indexCount;
    } else if (std::size_t(draw.drawIndex) + draw.drawCount < batch.drawStarts.size()) {
        range.drawn = true;
        range.first = batch.drawStarts[draw.drawIndex];
        range.count = batch.drawStarts[std::size_t(draw.drawIndex) + draw.drawCount] - range.first;
        range.instances = draw.instanceCount;
    }
    return range;
}

// The modes Renderer2D::primitiveSize names by number.
static_assert(GL_POINTS == 0 && GL_LINES == 1 && GL_TRIANGLES == 4);

// Draws gathered into one draw call: the first one's state is in force.
struct DrawRun {
    const QueuedDraw* head = nullptr;
    u32 mode = 0;
    DrawRange range;
    // The length of the whole run, which grows with each joined draw; range.count stays that of
    // the first draw.
    i32 count = 0;

    static DrawRun single(const QueuedDraw& draw, const DrawRange& range) {
        DrawRun run;
        if (range.drawn) {
            run.head = &draw;
            run.mode = Renderer2D::keyField(draw.sortKey, Renderer2D::PrimitiveField);
            run.range = range;
            run.count = range.count;
        }
        return run;
    }
    // The draw call, once; nothing for an empty run.
    void issue(VertexBatch& batch) {
        if (!head)
            return;
        if (range.indexed)
            batch.buffer.drawElements(mode, count, batch.indices.at(static_cast<u32>(range.first)));
        else if (range.instances != 0)
            batch.buffer.drawArraysInstanced(mode, range.first, count, static_cast<i32>(range.instances));
        else
            batch.buffer.drawArrays(mode, range.first, count);
        // Emptying the run makes a second issue do nothing and keeps later draws from joining a
        // call that has already gone out.
        head = nullptr;
    }
};

// Compares bytes, not values: 0.0 and -0.0 count as different, which costs one more draw call but
// never changes the picture.
bool sameBits(const M23f& a, const M23f& b) { return std::memcmp(&a, &b, sizeof(M23f)) == 0; }

// Whether the draw can be added to the run: drawing the two as one call
// must give what drawing them one after the other gives. So nothing that
// is sent or switched between two draws may differ (texture, primitive
// mode, transform, colour, and u_id where the program reads it; program,
// material and batch are the bucket's), the draw must continue the run's
// range exactly, and the primitives must stand alone, the run holding
// whole ones. Instanced draws stay apart.
bool canJoin(const DrawRun& run, u64 previousDrawKey, const QueuedDraw& draw, const DrawRange& range, bool sameId) {
    if (!run.head || !range.drawn || range.instances != 0 || run.range.instances != 0 || !sameId)
        return false;
    constexpr u64 switchedPerDraw = Renderer2D::textureChangeMask | Renderer2D::fieldMask(Renderer2D::PrimitiveField);
    if ((previousDrawKey ^ draw.sortKey) & switchedPerDraw)
        return false;
    // A run of 6 triangle vertices can grow, one of 7 cannot: its last vertex would be completed
    // by vertices of the next draw. The test covers the run so far, so a draw with a partial
    // primitive may still join, but only as the last one.
    const u32 size = Renderer2D::primitiveSize(run.mode);
    if (size == 0 || run.count % static_cast<i32>(size) != 0)
        return false;
    // For a run with first 0 and count 6 the next draw has to start at exactly 6. An overlap or a
    // gap would draw vertices twice or draw ones that belong to neither.
    if (range.indexed != run.range.indexed || range.first != run.range.first + run.count)
        return false;
    return sameBits(draw.transform, run.head->transform) && Renderer2D::sameColourBits(draw.colour, run.head->colour);
}

// The wrap names materials and renderers are read and written with exist
// before any resource file is.
struct RegisterWrapModeAtStartup {
    RegisterWrapModeAtStartup() { addInitCallback(&Renderer2D::registerWrapMode); }
} registerWrapModeAtStartup;

} // namespace

void Renderer2D::registerWrapMode() {
    // The OpenGL texture wrap constants, in the order the key's wrap field
    // numbers them.
    EnumDescriptor::define("WrapMode", ValueType::WrapMode,
                           {{"clamp", 10496}, {"clampToEdge", 33071}, {"repeat", 10497}});
}

// Clamps instead of cutting off high bits, so a large value neither spills into the next field nor
// wraps to a small one: 70 in the 6-bit layer field becomes 63, where masking would give 6. An
// unknown field leaves the key as it is.
void Renderer2D::setKeyField(u64& key, u32 field, u32 value) {
    if (field >= FieldCount)
        return;
    const u64 stored = std::min(value, fieldMaximum(field));
    key = (key & ~fieldMask(field)) | (stored << fieldShift(field));
}

bool Renderer2D::setKeyTexture(u64& key, u32 glTextureName) {
    const u32 slot = textureSlot(glTextureName);
    setKeyField(key, TextureField, slot);
    return slot != textureOverflowSlot;
}

// A null material leaves the key untouched and returns false. A material without a shader gets
// program slot 0 and returns true; false otherwise means that the program slots ran out.
bool Renderer2D::setKeyMaterial(u64& key, const Material* material) {
    if (!material)
        return false;
    setKeyField(key, MaterialField, material->id().index());
    const u32 slot = material->shader() ? programSlot(material->shader()->program()) : 0;
    setKeyField(key, ProgramField, slot);
    setKeyAttributes(key, material);
    return slot != programOverflowSlot;
}

// A location below 0 means that the program does not read the attribute. The two bits also decide
// the vertex layout, 3 floats with neither and 9 with both, so they must be set before the key is
// used to pick a batch or a stride.
void Renderer2D::setKeyAttributes(u64& key, const Material* material) {
    const Shader* shader = material ? material->shader() : nullptr;
    setKeyField(key, ColourField, shader && shader->colorLocation() >= 0 ? 1 : 0);
    setKeyField(key, TexcoordField, shader && shader->texcoordLocation() >= 0 ? 1 : 0);
}

u32 Renderer2D::textureSlot(u32 glTextureName) { return textureSlots().slotOf(glTextureName); }
u32 Renderer2D::programSlot(u32 glProgramName) { return programSlots().slotOf(glProgramName); }
u32 Renderer2D::textureName(u32 slot) { return textureSlots().nameOf(slot); }
u32 Renderer2D::programName(u32 slot) { return programSlots().nameOf(slot); }
void Renderer2D::releaseTextureSlot(u32 glTextureName) { textureSlots().release(glTextureName); }
void Renderer2D::releaseProgramSlot(u32 glProgramName) { programSlots().release(glProgramName); }

void Renderer2D::resetSlots() {
    textureSlots().reset();
    programSlots().reset();
}

Renderer2D::~Renderer2D() {
    // Its records go with it.
    ++s_changes;
    TUL_LOG("**** Render Stats ****\nMax Buckets: %i\nMax Texture changes: %i", static_cast<int>(maxBuckets),
            static_cast<int>(maxTextureChanges));
}

QueuedDraw& Renderer2D::slotInNewBucketOrRecord(u64 sortKey) {
    // Buckets are never removed while the renderer lives, so a pointer to
    // one stays good.
    const u64 key = sortKey & bucketKeyMask;
    if (key != lastBucketKey || !lastBucket) {
        lastBucket = &queue[key];
        lastBucketKey = key;
        const Material* material = MaterialManager::instance().byIndex(keyField(key, MaterialField));
        const Shader* shader = material ? material->shader() : nullptr;
        lastBucketJoins = !shader || shader->idLocation() < 0;
    }
    Bucket& bucket = *lastBucket;
    // fill counts the records in use and draws.size() those ever made, so later frames reuse the
    // storage. Growing may move the records, so a reference to one holds only until the next
    // record is made.
    if (bucket.fill == bucket.draws.size())
        bucket.draws.emplace_back();
    return bucket.draws[bucket.fill++];
}

void Renderer2D::clear() {
    ++s_changes;
    for (auto& [key, bucket] : queue)
        bucket.fill = 0;
    // A program's uniforms are looked at again in the next frame.
    lastBucket = nullptr;
    // No masked key has the reserved bit, so the next slotFor cannot match and looks its bucket
    // and program up afresh.
    lastBucketKey = reservedKey;
}

// The conditional applies to the whole || expression: a colour alpha below 1 or the transparent
// bit makes a draw blended, and only a draw with neither is opaque. The results are single bits,
// to be tested against the passes mask.
u32 Renderer2D::drawClass(const QueuedDraw& draw) {
    return draw.colour.a < 1.0f || keyField(draw.sortKey, TransparentField) ? 1u : 2u;
}

void Renderer2D::draw(Camera2D* camera) {
    maxBuckets = std::max(maxBuckets, static_cast<u32>(queue.size()));
    GL::enableScissorTest();
    const RenderTarget::Rect rect{camera->viewportRect.x, camera->viewportRect.y, camera->viewportRect.z,
                                  camera->viewportRect.w};
    RenderTarget::bindScreen(rect);
    if (camera->secondary) {
        render(camera, 0, Layer::front, 3);
        render(camera, Layer::lighting, Layer::lighting, 3);
        render(camera, 43, 51, 3);
    } else {
        // Opaque draws go first and write depth, with the layer ranges walked from high to low, so
        // that what lies behind them can be rejected by the depth test. Blended draws follow in
        // ascending order; they are still tested against that depth but do not write it, since
        // each has to blend over the ones below.
        GL::enableDepthTest();
        GL::setDepthWrite(true);
        render(camera, Layer::front, 0, 2);
        render(camera, Layer::lighting, Layer::lighting, 2);
        render(camera, 51, 43, 2);
        GL::setDepthWrite(false);
        render(camera, 0, Layer::front, 1);
        render(camera, Layer::lighting, Layer::lighting, 1);
        render(camera, 43, 51, 1);
        GL::disableDepthTest();
        render(camera, Layer::uiEditorWorld, Layer::uiEditor, 3);
    }
    RenderTarget::endPass();
    GL::resetState();
    clear();
}

void Renderer2D::render(Camera2D* camera, u32 fromLayer, u32 toLayer, u32 passes) {
    if (queue.empty())
        return;
    // Counts texture binds within this one call, so maxTextureChanges is the highest count of a
    // single render call, not of a frame.
    u32 counter = 0;
    GL::enableVertexAttribArray(GL::positionAttribute);
    const u32 lower = std::min(fromLayer, toLayer), upper = std::max(fromLayer, toLayer);
    mvpLocation = blendColourLocation = idLocation = -1;
    currentBatch = nullptr;
    // The reserved bit is part of each change mask and of no bucket key, so the first bucket
    // rendered differs under every mask and sets up program, material, batch and attributes from
    // scratch.
    u64 previousBucketKey = reservedKey;
    auto visit = [&](u64 key, Bucket& bucket) {
        if (bucket.fill == 0)
            return;
        const u32 layer = keyField(key, LayerField);
        // The comparison with Layer::count comes before the lookup because a 6-bit layer field can
        // hold more values than the visible table has entries.
        if (layer < lower || layer > upper || layer >= static_cast<u32>(Layer::count) || !Layer::visible[layer])
            return;
        renderBucket(camera, key, bucket, passes, previousBucketKey, counter);
    };
    if (fromLayer <= toLayer) {
        for (auto& [key, bucket] : queue)
            visit(key, bucket);
    } else {
        // Only the buckets are walked backwards; the draws inside each one keep the order in which
        // they were queued.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            visit(it->first, it->second);
    }
    GL::disableVertexAttribArray(GL::positionAttribute);
    // The last rendered key tells which attribute arrays are still on. If no bucket was rendered
    // it is still reservedKey, both fields read 0 and nothing is disabled.
    if (keyField(previousBucketKey, TexcoordField))
        GL::disableVertexAttribArray(GL::texcoordAttribute);
    if (keyField(previousBucketKey, ColourField))
        GL::disableVertexAttribArray(GL::colorAttribute);
}

// Expects previousBucketKey to describe the GL state in force. That is why a skipped bucket
// returns without touching it and a rendered one stores its key at the end.
void Renderer2D::renderBucket(Camera2D* camera, u64 key, Bucket& bucket, u32 passes, u64& previousBucketKey,
                              u32& counter) {
    // A key whose program slot ran out names no program of its own: drawing
    // it would use whichever program holds the slot's neighbour.
    if (keyField(key, ProgramField) == programOverflowSlot)
        return;
    Material* material = MaterialManager::instance().byIndex(keyField(key, MaterialField));
    const u64 diff = key ^ previousBucketKey;
    auto* batch = static_cast<VertexBatch*>(currentBatch);
    if (diff & stateChangeMask) {
        if (diff & programChangeMask) {
            const Shader* shader = material ? material->shader() : nullptr;
            GL::useProgram(programName(keyField(key, ProgramField)));
            mvpLocation = shader ? shader->mvpMatrixLocation() : -1;
            blendColourLocation = shader ? shader->blendColorLocation() : -1;
            idLocation = shader ? shader->idLocation() : -1;
        }
        if ((diff & materialChangeMask) && material) {
            GL::applyMaterialState(material->state);
            material->applyParameters(*camera);
        }
        // The buffer has to be bound before the attributes are set below, since a GL attribute
        // pointer refers to the buffer bound at that moment.
        if (diff & batchChangeMask) {
            batch = RenderManager::instance().findBatch(key);
            currentBatch = batch;
            batch->buffer.bind();
        }
        if ((diff & batchChangeMask) || (diff & programChangeMask)) {
            // Arrays the previous bucket enabled are switched off first; an array left on would go
            // on reading with a layout that no longer applies.
            if (keyField(previousBucketKey, TexcoordField))
                GL::disableVertexAttribArray(GL::texcoordAttribute);
            if (keyField(previousBucketKey, ColourField))
                GL::disableVertexAttribArray(GL::colorAttribute);
            batch->buffer.setAttribute(3, batch->floatsPerVertex, 0, GL::positionAttribute);
            if (keyField(key, TexcoordField)) {
                batch->buffer.setAttribute(2, batch->floatsPerVertex, 3, GL::texcoordAttribute);
                GL::enableVertexAttribArray(GL::texcoordAttribute);
            }
            if (keyField(key, ColourField)) {
                batch->buffer.setAttribute(4, batch->floatsPerVertex, static_cast<u32>(batch->colourOffset),
                                           GL::colorAttribute);
                GL::enableVertexAttribArray(GL::colorAttribute);
            }
        }
    }
    // The layer is part of the bucket key, so one matrix serves all draws of the bucket.
    const M44f layer = layerMatrix(*camera, keyField(key, LayerField));
    // Starting from the reserved key makes the first textured draw of each bucket bind its texture
    // and apply this bucket's sampling, even if the bucket before used the same texture.
    u64 previousDrawKey = reservedKey;
    DrawRun run;
    // The u_id sent last in this bucket, if any: a draw without an owner
    // leaves the value in force.
    bool idSent = false;
    u32 currentId = 0;
    for (std::size_t i = 0; i < bucket.fill; ++i) {
        const QueuedDraw& draw = bucket.draws[i];
        // A skipped draw changes no GL state, so the pending run and previousDrawKey stay as they
        // are.
        if ((drawClass(draw) & passes) == 0)
            continue;
        if (keyField(draw.sortKey, TextureField) == textureOverflowSlot)
            continue;
        const bool hooked = draw.owner && draw.owner->hooksDraw();
        const DrawRange range = rangeOf(draw, *batch);
        // True when this draw needs no new u_id: the program reads none, the draw has no owner, or
        // its owner's id is the one already sent.
        const bool sameId = idLocation < 0 || !draw.owner || (idSent && draw.owner->drawId() == currentId);
        if (mergeDraws && !hooked && canJoin(run, previousDrawKey, draw, range, sameId)) {
            run.count += range.count;
            previousDrawKey = draw.sortKey;
            continue;
        }
        // The pending run relies on the texture and uniforms still in force, so it must go out
        // before any of them is changed below.
        run.issue(*batch);
        switchTexture(previousDrawKey, draw.sortKey, material, counter);
        GL::setUniformMatrix4(mvpLocation, layer * drawMatrix(draw.transform));
        GL::setUniform(blendColourLocation, draw.colour.r, draw.colour.g, draw.colour.b, draw.colour.a);
        if (draw.owner) {
            currentId = draw.owner->drawId();
            idSent = true;
            GL::setUniform(idLocation, static_cast<i32>(currentId));
        }
        // Issued at once, between the two hooks. The run stays empty, so no later draw can be
        // joined to a hooked one.
        if (hooked) {
            draw.owner->preRender();
            DrawRun::single(draw, range).issue(*batch);
            draw.owner->postRender(draw.sortKey);
        } else if (!mergeDraws && draw.drawCount > 1) {
            // Queued as one record while merging was on: still one call per draw.
            QueuedDraw one = draw;
            // A record with drawIndex 5 and drawCount 3 becomes three calls, for draws 5, 6 and 7.
            one.drawCount = 1;
            for (u32 k = 0; k < draw.drawCount; ++k, ++one.drawIndex)
                DrawRun::single(one, rangeOf(one, *batch)).issue(*batch);
        } else {
            // Held back rather than drawn, so that the following draws can still extend it.
            run = DrawRun::single(draw, range);
        }
        previousDrawKey = draw.sortKey;
    }
    // The last run has no following draw to push it out.
    run.issue(*batch);
    maxTextureChanges = std::max(maxTextureChanges, counter);
    previousBucketKey = key;
}

// Slot 0 means untextured. Texturing is turned on or off only when going from or to slot 0, while
// a change between two textures just binds.
void Renderer2D::switchTexture(u64 previousKey, u64 key, const Material* material, u32& counter) {
    if (((previousKey ^ key) & textureChangeMask) == 0)
        return;
    const u32 texture = keyField(key, TextureField);
    const u32 previousTexture = keyField(previousKey, TextureField);
    if (texture != 0) {
        if (previousTexture == 0)
            GL::enableTexturing();
        ++counter;
        GL::bindTexture2D(textureName(texture));
        // Comes after the bind because GL keeps sampling parameters in the texture object that is
        // bound.
        if (material)
            GL::applyMaterialSampling(material->state);
    } else if (previousTexture != 0) {
        GL::disableTexturing();
    }
}

} // namespace TUL
