/*
 * Collects the frame's vertices and draws and hands them to the cameras' queues. Callers add
 * vertices through reserveVertices, addVertices or the indexed forms; a batch chosen by the sort
 * key stores them, and a small record pointing into the batch goes to each listed camera that
 * takes the layer. render uploads the batches, lets each listed camera draw its queue, through the
 * post-processing chain if that is on, and empties what is not static. camerasByName owns the
 * cameras, while list only points at those being drawn. The cached batch and the joined run hold
 * raw pointers, so code that deletes batches or cameras clears them.
 */
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/ConfigurationManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/Layer.h"
#include "core/Tulvar.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/UserBrightnessConfig.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/StringConversions.h"

namespace TUL {

// drawStarts keeps one entry more than there are draws, so even an empty batch holds the 0 where
// the first draw will begin; queueVertices calls back() on it without a check.
void VertexBatch::empty() {
    drawStarts.assign(1, 0);
    vertices.clear();
    indices.clear();
}

namespace {

} // namespace

void RenderManager::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    using RM = RenderManager;
    pm.registerProperty(new RwProperty<RM, bool, &RM::visualizeCulling, &RM::setVisualizeCulling>(
        ValueType::Bool, "RenderManager", "visualizeCulling", "", true, false));
    pm.registerProperty(new RwProperty<RM, bool, &RM::postProcessing, &RM::setPostProcessing>(
        ValueType::Bool, "RenderManager", "postProcessing", "", true, true));
    pm.registerProperty(
        new RwProperty<RM, FixedSymbolArray, &RM::postProcessingMaterials, &RM::setPostProcessingMaterials>(
            ValueType::FixedSymbolList, "RenderManager", "postProcessingMaterials", "", true, FixedSymbolArray()));
    pm.registerProperty(new RwProperty<RM, u32, &RM::postProcessingPath, &RM::setPostProcessingPath>(
        ValueType::U32, "RenderManager", "postProcessingPath", "", true, 0u));
    pm.registerProperty(new RwProperty<RM, bool, &RM::savedRenderToSoup, &RM::setRenderToSoup>(
        ValueType::Bool, "RenderManager", "renderToSoup", "", true, false));
    // Read-only: the property adds its " readonly=true " hint itself.
    pm.registerProperty(new RoProperty<RM, f32, &RM::glVersion>(ValueType::F32, "RenderManager", "glVersion", "", false));
    pm.registerProperty(new RoProperty<RM, bool, &RM::hasExtensionShader4>(ValueType::Bool, "RenderManager",
                                                                           "hasExtensionShader4", "", false));
    pm.registerProperty(new RoProperty<RM, bool, &RM::hasExtensionDrawArrayInstanced>(
        ValueType::Bool, "RenderManager", "hasExtensionDrawArrayInstanced", "", false));
}

namespace {

struct RenderManagerRegisterAtStartup {
    RenderManagerRegisterAtStartup() { addInitCallback(&RenderManager::registerProperties); }
} renderManagerRegisterAtStartup;

} // namespace

bool RenderManager::nameLess(const Symbol& a, const Symbol& b) {
    // A null name sorts before any other and two nulls count as equal, which keeps this a strict
    // ordering and never hands null to strcmp.
    if (!a.get() || !b.get())
        return !a.get() && b.get();
    return std::strcmp(a.get(), b.get()) < 0;
}

void RenderManager::init() {
    m_visualizeCulling = false;
    m_postProcessing = false;
    m_postProcessingMaterials.clear();
    m_postProcessingMaterials.reserve(16);
    m_postProcessingPath = 0;
    chain = std::make_unique<PostProcessingChain>();
    // Read where the context was made; a version of 3.1 or more already
    // counts as offering both extensions there.
    const System::GraphicsInfo info = GL::readGraphicsInfo();
    m_glVersion = info.version;
    m_hasExtensionShader4 = info.gpuShader4;
    m_hasExtensionDrawArrayInstanced = info.instancedArrays;
    ConfigurationManager& config = ConfigurationManager::instance();
    config.registerProperty("postProcessing", "RenderManager.postProcessing", this, "rendering", true, true);
    config.registerProperty("postProcessingPath", "RenderManager.postProcessingPath", this, "rendering", true, true);
    config.registerProperty("postProcessingMaterials", "RenderManager.postProcessingMaterials", this, "rendering",
                            true, true);
    config.registerProperty("soup", "RenderManager.renderToSoup", this, "rendering", true, true);
    config.registerProperty("visualizeCulling", "RenderManager.visualizeCulling", this, "rendering", true, true);
}

void RenderManager::shutdown() {
    // Releases the buffers while their batches still exist; then both pointers into the map are
    // cleared, which findBatch and the joined run would otherwise follow.
    for (auto& [key, batch] : batchMap)
        batch->buffer.release();
    batchMap.clear();
    lastBatch = nullptr;
    run.batch = nullptr;
    if (chain) {
        // Has to come before clearCameras: the chain's clear goes through the camera map to work
        // out the names of the sprite nodes.
        chain->clear();
        chain.reset();
    }
    // The materials go after the rendering.
    UserBrightnessConfig::instance().clearMaterial();
    clearCameras();
}

PostProcessingChain& RenderManager::postProcessingChain() {
    if (!chain)
        chain = std::make_unique<PostProcessingChain>();
    return *chain;
}

void RenderManager::reset() {
    shutdown();
    m_visualizeCulling = m_postProcessing = m_savedRenderToSoup = false;
    m_postProcessingPath = 0;
    m_postProcessingMaterials.clear();
    framebuffersDirty = false;
}

void RenderManager::beginFrame() {
    for (auto& [key, batch] : batchMap) {
        batch->indices.beginFill();
        batch->vertices.beginFill();
    }
}

void RenderManager::update() {
    if (framebuffersDirty) {
        createFramebuffers();
        framebuffersDirty = false;
    }
    for (auto& [name, cam] : camerasByName)
        cam->update();
}

void RenderManager::endFrame() {
    for (auto& [key, batch] : batchMap) {
        batch->indices.endFill();
        batch->vertices.endFill();
    }
}

void RenderManager::render() {
    run.batch = nullptr;
    for (auto& [key, batch] : batchMap)
        if (!batch->vertices.empty())
            batch->buffer.upload(static_cast<u32>(batch->vertices.size()), batch->floatsPerVertex,
                                 batch->vertices.data());
    for (Camera2D* cam : list) {
        // Doubled for the drawing alone. Multiplying by 2 and later by 0.5 is exact in floating
        // point, so the size does not drift over the frames.
        if (m_visualizeCulling)
            cam->setSize(cam->size * 2.0f);
        // A camera without a picture of its own (no material list, no
        // frame-buffer layer left, no "sprite" template) is still drawn.
        if (!m_postProcessing || !postProcessingChain().render(cam, m_postProcessingPath))
            cam->renderer->draw(cam);
        if (m_visualizeCulling)
            cam->setSize(cam->size * 0.5f);
    }
    // Static batches keep their vertices from frame to frame; the others start again at vertex 0.
    for (auto& [key, batch] : batchMap)
        if (!Renderer2D::keyField(key, Renderer2D::StaticField))
            batch->empty();
    // Queued after the emptying, which would otherwise take the vertices away and leave the queued
    // rectangles pointing at nothing.
    if (m_visualizeCulling) {
        for (Camera2D* cam : list) {
            const V4f& b = cam->viewBounds;
            drawRect(V2f(b.x, b.y), V2f(b.z, b.w), MathUtils::m23Identity(), color4f(0.8f, 0.3f, 0.3f, 0.8f));
        }
    }
    for (Camera2D* cam : list)
        cam->drawTrackedNodes();
    GL::unbindArrayBuffer();
}

// Drops a frame that will not be drawn. Queues and vertices go together, because a queued record
// names its draw by a place in the batch's drawStarts.
void RenderManager::discardFrame() {
    run.batch = nullptr;
    for (Camera2D* cam : list)
        cam->renderer->clear();
    for (auto& [key, batch] : batchMap)
        if (!Renderer2D::keyField(key, Renderer2D::StaticField))
            batch->empty();
}

// ---- Cameras ----------------------------------------------------------------------

void RenderManager::setupCameras() {
    // Every camera is made anew: no target may stay filed under a camera
    // that is about to go (a new one may even get its address).
    postProcessingChain().dropTargets();
    std::vector<ConfigurationSection*> sections;
    for (const auto& [name, section] : ConfigurationManager::instance().getSections())
        if (name.get() && std::strncmp(name.get(), "camera", 6) == 0)
            sections.push_back(section.get());
    // Sorted by text, so the order does not depend on the section map; "camera10" comes before
    // "camera2".
    std::sort(sections.begin(), sections.end(), [](const ConfigurationSection* a, const ConfigurationSection* b) {
        return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    ConfigurationManager& config = ConfigurationManager::instance();
    for (ConfigurationSection* section : sections) {
        auto* cam = new Camera2D(section->name.c_str());
        cam->init();
        for (const auto& [key, value] : section->values) {
            const std::string text = config.getValueText(value.get());
            const char* k = key.c_str();
            if (std::strcmp(k, "used") == 0) {
                cam->used = StringUtils::fromStringBool(text.c_str());
            } else if (std::strcmp(k, "position") == 0) {
                V2f p(0.0f, 0.0f);
                StringUtils::fromStringV2f(p, text.c_str());
                cam->setPosition(p);
            } else if (std::strcmp(k, "rotation") == 0) {
                // The rotation is written straight into the field, so the view has to be updated
                // here; position and viewport go through setters.
                StringUtils::fromStringF32(cam->rotation, text.c_str());
                cam->updateView();
            } else if (std::strcmp(k, "worldFrame") == 0) {
                StringUtils::fromStringV4f(cam->worldFrame, text.c_str());
            } else if (std::strcmp(k, "viewPort") == 0) {
                V4f v(0.0f, 0.0f, 1.0f, 1.0f);
                StringUtils::fromStringV4f(v, text.c_str());
                cam->setViewport(v);
            } else if (std::strcmp(k, "dontDraw") == 0 || std::strcmp(k, "onlyDraw") == 0) {
                std::vector<FixedSymbol> names;
                StringUtils::fromStringFixedSymbolArray(names, text.c_str(), ',');
                if (k[0] == 'd')
                    cam->hideLayers(names);
                else
                    cam->drawOnlyLayers(names);
            }
        }
        registerCamera(cam);
        // Taken before the push, so a used camera's index is its place in list. An unused one
        // shares its number with the next camera: used, unused, used gives 0, 1, 1.
        cam->index = static_cast<u8>(list.size());
        if (cam->used)
            list.push_back(cam);
    }
    auto* editor = new Camera2D(Camera2D::editorCameraName);
    editor->init();
    editor->hideLayers({FixedSymbol("camera1.fb0"), FixedSymbol("camera2.fb0")});
    // The editor camera is registered but not listed, so it takes no draws until
    // useDirectorsCamera(true) lists it.
    registerCamera(editor);
    editor->index = static_cast<u8>(list.size());
    // The new cameras get their pictures at the next frame, whether or not
    // the level applies a post-processing setting again.
    framebuffersDirty = true;
}

// Takes ownership of cam. A camera already filed under the name is replaced and deleted, so its
// target and its place in list go first, or both would keep a dead address.
void RenderManager::registerCamera(Camera2D* cam) {
    if (!cam)
        return;
    run.batch = nullptr;
    auto& slot = camerasByName[cam->name];
    // Registering the same camera twice must not reach reset, which would delete the very camera
    // it already holds.
    if (slot.get() != cam) {
        if (chain)
            chain->dropTarget(slot.get());
        std::erase(list, slot.get());
        slot.reset(cam);
    }
}

void RenderManager::clearCameras() {
    run.batch = nullptr;
    if (chain)
        chain->dropTargets();
    list.clear();
    camerasByName.clear();
}

Camera2D* RenderManager::camera(Symbol name) const {
    if (!name.get() || !*name.get())
        return nullptr;
    auto found = camerasByName.find(name);
    return found == camerasByName.end() ? nullptr : found->second.get();
}

Camera2D* RenderManager::gameCamera() const { return camera(Symbol::find("camera1")); }

Camera2D* RenderManager::directorsCamera() const { return camera(Symbol::find(Camera2D::editorCameraName)); }

Camera2D* RenderManager::cameraForLayer(i32 layer) const {
    if (layer < 0)
        return nullptr;
    // The first listed camera that draws the layer and is not secondary wins; the first secondary
    // one is kept in case there is no other.
    Camera2D* fallback = nullptr;
    for (Camera2D* cam : list) {
        if (!cam->drawsLayer(static_cast<u32>(layer)))
            continue;
        if (!cam->secondary)
            return cam;
        if (!fallback)
            fallback = cam;
    }
    return fallback;
}

V4f RenderManager::camerasWorldFrame() const {
    // Starts inside out so that the first camera replaces all four values: bounds (0, 0, 10, 5)
    // and (8, -2, 20, 4) give (0, -2, 20, 5). With no listed camera it is returned inside out.
    V4f frame(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const Camera2D* cam : list) {
        frame.x = std::min(frame.x, cam->viewBounds.x);
        frame.y = std::min(frame.y, cam->viewBounds.y);
        frame.z = std::max(frame.z, cam->viewBounds.z);
        frame.w = std::max(frame.w, cam->viewBounds.w);
    }
    return frame;
}

void RenderManager::useDirectorsCamera(bool on) {
    // Clears all cameras, listed or not, since a camera leaving the list is no longer drawn and
    // its queue would keep old records.
    for (auto& [name, cam] : camerasByName)
        cam->renderer->clear();
    Camera2D* editor = directorsCamera();
    if (on && editor) {
        // Read before list is replaced, so the editor camera takes over the zoom, size and
        // position of the camera shown so far.
        if (Camera2D* first = firstCamera()) {
            editor->setZoom(false, first->zoom);
            editor->setSize(first->size);
            editor->setTargetPosition(first->position, true);
        }
        editor->updateProjection(2);
        list.assign(1, editor);
    } else if (!on) {
        list.clear();
        for (auto& [name, cam] : camerasByName)
            if (cam.get() != editor && cam->used)
                list.push_back(cam.get());
    }
}

// ---- Batches and submission -------------------------------------------------------

VertexBatch* RenderManager::vertexBatch(u64 sortKey, u32 floatCapacity, u32 indexCapacity) {
    // Draws whose keys differ only outside the mask share a batch, so one upload serves many
    // draws. The map holds batches by unique_ptr, so a returned pointer stays good when further
    // batches are added.
    const u64 key = sortKey & Renderer2D::batchKeyMask;
    auto& slot = batchMap[key];
    if (slot) {
        // An empty batch asked for more room (the next level's statistics)
        // gets it now rather than growing while a frame fills it.
        if (slot->vertices.size() == 0 && floatCapacity > slot->vertices.capacity())
            slot->vertices.reserve(floatCapacity);
        if (slot->indices.size() == 0 && indexCapacity > slot->indices.capacity())
            slot->indices.reserve(indexCapacity);
        return slot.get();
    }
    slot = std::make_unique<VertexBatch>();
    VertexBatch& batch = *slot;
    batch.buffer.init(Renderer2D::keyField(key, Renderer2D::StaticField) ? GL_STATIC_DRAW : GL_STREAM_DRAW);
    batch.floatsPerVertex = Renderer2D::vertexStride(key);
    batch.colourOffset = Renderer2D::keyField(key, Renderer2D::TexcoordField) ? 5 : 3;
    // An estimate of one draw per triangle: 2100 floats at 7 per vertex give 2100 / 21 + 1 = 101
    // starts. More draws than that simply make it grow.
    batch.drawStarts.reserve(floatCapacity / (batch.floatsPerVertex * 3) + 1);
    batch.drawStarts.assign(1, 0);
    batch.indices.reserve(indexCapacity);
    batch.vertices.reserve(floatCapacity);
    return slot.get();
}

VertexBatch* RenderManager::findBatch(u64 sortKey) {
    const u64 key = sortKey & Renderer2D::batchKeyMask;
    // Remembers the last batch, so that draws of one kind in a row skip the map. The comparison
    // uses the masked key, as vertexBatch does.
    if (!lastBatch || key != lastBatchKey) {
        lastBatch = vertexBatch(sortKey, 0, 0);
        lastBatchKey = key;
    }
    return lastBatch;
}

void RenderManager::markBatchDirty(u64 sortKey) { findBatch(sortKey)->buffer.dirty = true; }

namespace {
// Returns where the new vertices begin: with 14 floats stored and 2 vertices of 7 each, the batch
// grows to 28 and the pointer is to float 14. It holds only until the batch grows again, and the
// caller has to push the matching drawStarts entry.
f32* appendVertices(VertexBatch& batch, u32 vertexCount) {
    // A static buffer is sent only while dirty: what is added after its
    // upload (a soup configured later) must reach it too.
    if (batch.buffer.usage == GL_STATIC_DRAW)
        batch.buffer.dirty = true;
    const std::size_t old = batch.vertices.size();
    batch.vertices.resize(old + std::size_t(vertexCount) * batch.floatsPerVertex);
    return batch.vertices.at(old);
}
} // namespace

// Reserves the vertices and queues the draw in one step; the caller fills room afterwards. Each
// listed camera that takes the layer either extends its last record, when the draw can join it, or
// gets a new one. With a vertexCount of 0 room is left as the caller set it, and the draw is
// queued all the same.
u32 RenderManager::queueVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& room, u32 vertexCount,
                                 bool inWorld) {
    VertexBatch& batch = *findBatch(entry.sortKey);
    if (vertexCount > 0)
        room = appendVertices(batch, vertexCount);
    // Written only when it changes: the entry lies in the renderer's own
    // record, and a line written every frame goes back to memory every
    // frame, where a line only read costs its read alone.
    if (entry.indexCount != 0)
        entry.indexCount = 0;
    // A running total: draws of 4 and 3 vertices give 0, 4, 7. The second draw then has index 3 -
    // 2 = 1 and covers vertices 4 to 6, from its own start up to the next.
    batch.drawStarts.push_back(batch.drawStarts.back() + static_cast<i32>(vertexCount));
    const u32 drawIndex = static_cast<u32>(batch.drawStarts.size()) - 2;
    // submit, with the record built in each queue.
    const u32 layer = Renderer2D::keyField(entry.sortKey, Renderer2D::LayerField);
    // Vertices already in world space are queued with the identity, so a
    // run of such draws of one kind can be one record.
    const bool joinable =
        inWorld && entry.instanceCount == 0 &&
        Renderer2D::joinablePrimitives(Renderer2D::keyField(entry.sortKey, Renderer2D::PrimitiveField), vertexCount) &&
        !(entry.owner && entry.owner->hooksDraw());
    // Whether the next such draw may take the fast way (see JoinedRun).
    bool runs = joinable && vertexCount > 0 && !entry.owner && list.size() <= JoinedRun::maxCameras;
    // taken counts each camera that takes the draw, records holds only the first maxCameras of
    // them. A longer list has already set runs to false, so a cut-off array is never kept.
    u32 taken = 0;
    std::array<QueuedDraw*, JoinedRun::maxCameras> records{};
    u32 takers = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Camera2D* cam = list[i];
        if (!takes(*cam, cameraMask, layer))
            continue;
        takers |= 1u << (i % 32);
        Renderer2D& queue = *cam->renderer;
        if (QueuedDraw* joined = joinable ? queue.joinLast(entry.sortKey, drawIndex, entry.colour) : nullptr) {
            if (taken < JoinedRun::maxCameras)
                records[taken] = joined;
            ++taken;
            continue;
        }
        QueuedDraw& draw = queue.slotFor(entry.sortKey);
        draw.drawIndex = drawIndex;
        draw.firstIndex = entry.firstIndex;
        draw.indexCount = entry.indexCount;
        draw.transform = inWorld ? MathUtils::m23Identity() : entry.transform;
        draw.colour = entry.colour;
        draw.instanceCount = entry.instanceCount;
        draw.sortKey = entry.sortKey;
        draw.owner = entry.owner;
        draw.drawCount = 1;
        draw.joinsNext = joinable && queue.mergeDraws;
        QueuedDraw* last = queue.joinableLast();
        // If the queue's joinable last record is not the one just written, the next draw could not
        // extend it, so the fast way is off for all cameras.
        if (last != &draw)
            runs = false;
        if (taken < JoinedRun::maxCameras)
            records[taken] = last;
        ++taken;
    }
    // Notes down the state the run was built under, cameras and number of starts included, so that
    // a later draw can be compared with it. A null run.batch means there is no run.
    if (runs) {
        run.batch = &batch;
        run.sortKey = entry.sortKey;
        run.colour = entry.colour;
        run.cameraMask = cameraMask;
        run.vertexCount = vertexCount;
        run.drawStarts = batch.drawStarts.size();
        run.layer = layer;
        run.cameraCount = static_cast<u32>(list.size());
        std::copy(list.begin(), list.end(), run.cameras.begin());
        run.takers = takers;
        run.queueChanges = Renderer2D::changeCount();
        run.recordCount = taken;
        run.records = records;
    } else {
        run.batch = nullptr;
    }
    return drawIndex;
}

// Passing false keeps entry.transform in the record and rules out joining, since joined draws
// share one transform.
u32 RenderManager::reserveVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& room, u32 vertexCount) {
    return queueVertices(cameraMask, entry, room, vertexCount, false);
}

u32 RenderManager::addVertices(u32 cameraMask, RenderQueueEntry& entry, const f32* vertices, u32 vertexCount) {
    f32* room = nullptr;
    const u32 drawIndex = reserveVertices(cameraMask, entry, room, vertexCount);
    // vertices must hold vertexCount times floatsPerVertex floats in the batch's own layout; with
    // null the room is reserved but not written.
    if (vertexCount > 0 && vertices)
        std::copy(vertices, vertices + std::size_t(vertexCount) * findBatch(entry.sortKey)->floatsPerVertex, room);
    return drawIndex;
}

u32 RenderManager::reserveIndexedVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& vertexRoom,
                                          u32 vertexCount, u16*& indexRoom, u32 indexCount, i32& baseVertex) {
    VertexBatch& batch = *findBatch(entry.sortKey);
    // Indices have 16 bits and reach vertices 0 to 65535: a batch of 65530 takes 6 more, not 7.
    // The sum is made in 64 bits so that a huge count cannot wrap past the test.
    const i64 end = i64(batch.drawStarts.back()) + vertexCount;
    if (end > 65536) {
        if (!entry.refusalReported) {
            entry.refusalReported = true;
            TUL_LOG_ERROR("Renderer: an indexed draw of %u vertices would pass vertex 65535 of its batch and is "
                          "not drawn",
                          vertexCount);
        }
        // The batch has not been touched at this point. The caller must test for refusedDraw, as
        // there is no room to write to.
        vertexRoom = nullptr;
        indexRoom = nullptr;
        entry.indexCount = 0;
        return refusedDraw;
    }
    if (vertexCount > 0)
        vertexRoom = appendVertices(batch, vertexCount);
    // Read before the new start is pushed, so it is the first vertex of this draw; the caller adds
    // it to indices that count from 0.
    baseVertex = batch.drawStarts.back();
    const std::size_t first = batch.indices.size();
    batch.indices.resize(first + indexCount);
    indexRoom = batch.indices.at(first);
    entry.indexCount = static_cast<i32>(indexCount);
    entry.firstIndex = static_cast<i32>(first);
    batch.drawStarts.push_back(batch.drawStarts.back() + static_cast<i32>(vertexCount));
    const u32 drawIndex = static_cast<u32>(batch.drawStarts.size()) - 2;
    submit(cameraMask, QueuedDraw(drawIndex, entry));
    return drawIndex;
}

u32 RenderManager::addIndexedVertices(u32 cameraMask, RenderQueueEntry& entry, const f32* vertices, u32 vertexCount,
                                      const u16* indices, u32 indexCount) {
    f32* vertexRoom = nullptr;
    u16* indexRoom = nullptr;
    i32 base = 0;
    const u32 drawIndex =
        reserveIndexedVertices(cameraMask, entry, vertexRoom, vertexCount, indexRoom, indexCount, base);
    if (drawIndex == refusedDraw)
        return drawIndex;
    if (vertexCount > 0 && vertices)
        std::copy(vertices, vertices + std::size_t(vertexCount) * findBatch(entry.sortKey)->floatsPerVertex,
                  vertexRoom);
    for (u32 i = 0; i < indexCount && indices; ++i)
        indexRoom[i] = static_cast<u16>(indices[i] + base);
    return drawIndex;
}

u32 RenderManager::submitEntry(u32 cameraMask, const RenderQueueEntry& entry) {
    VertexBatch& batch = *findBatch(entry.sortKey);
    // Adds no vertices and no start, so the index is the one the next added draw will take: after
    // starts 0, 4, 7 it is 2, not 1.
    const u32 drawIndex = static_cast<u32>(batch.drawStarts.size()) - 1;
    submit(cameraMask, QueuedDraw(drawIndex, entry));
    return drawIndex;
}

void RenderManager::submit(u32 cameraMask, const QueuedDraw& draw) {
    const u32 layer = Renderer2D::keyField(draw.sortKey, Renderer2D::LayerField);
    for (Camera2D* cam : list)
        if (takes(*cam, cameraMask, layer))
            cam->renderer->add(draw);
}

void RenderManager::resetBatches() {
    run.batch = nullptr;
    // Covers all cameras, not just the listed ones, and the static batches as well: no record may
    // outlive the vertices it points at.
    for (auto& [name, cam] : camerasByName)
        cam->renderer->clear();
    for (auto& [key, batch] : batchMap) {
        batch->empty();
        batch->buffer.dirty = true;
    }
}

// ---- Post-processing and soups ----------------------------------------------------

void RenderManager::createFramebuffers() {
    TUL_LOG("***********************************\n Creating Framebuffers.... ");
    // The path is an index into the list, so path 1 needs two materials; otherwise no picture is
    // made here.
    if (m_postProcessingPath < m_postProcessingMaterials.size()) {
        PostProcessingChain& pictures = postProcessingChain();
        // clear finds nodes by name and the new ones can get the same names, so run after rebuild
        // it would destroy them too.
        pictures.clear();
        pictures.rebuild();
    }
    // The player's brightness reaches the picture through the material
    // the chain draws with; the level's materials are new at each load.
    UserBrightnessConfig::instance().bindMaterial();
    TUL_LOG("success");
}

bool RenderManager::renderToSoup() const {
    // The saved setting counts only while saving is disabled; otherwise the answer is true
    // whatever was set.
    return Tulvar::instance().isSavingDisabled() ? m_savedRenderToSoup : true;
}

void RenderManager::configureSoups() {
    const u32 soupType = TriangleSoupRenderer::s_componentType.id;
    // Without an id for the component type there is no list of soups to ask for.
    if (soupType == ComponentType::noId)
        return;
    // In the order of the pool's list; configure adds no soups.
    for (Component* soup : ComponentManager::getAllComponents(soupType))
        static_cast<TriangleSoupRenderer*>(soup)->configure();
}

} // namespace TUL
