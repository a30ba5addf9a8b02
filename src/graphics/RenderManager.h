#pragma once
// The centre of drawing: owns the cameras and one vertex batch per vertex
// format, hands every draw to the queue of each camera that should show it,
// uploads the batches and has each listed camera draw its queue once per
// frame.
#include <array>
#include <map>
#include <memory>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "graphics/Camera2D.h"
#include "graphics/PostProcessingChain.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/StagingArray.h"

namespace TUL {

class Camera2D;

// The vertices of every draw of one vertex format, back to back.
struct VertexBatch {
    GL::VertexBuffer buffer;
    u32 floatsPerVertex = 3;
    i32 colourOffset = 3;
    // Entry i is the first vertex of draw i; the last entry is the end.
    std::vector<i32> drawStarts{0};
    GL::VertexStagingArray vertices;
    GL::IndexStagingArray indices;
    // The most vertices and indices the project's statistics recorded for
    // this format (0 without statistics).
    u32 recordedVertexMax = 0;
    u32 recordedIndexMax = 0;

    // No draws, no vertices, no indices.
    void empty();
};

class RenderManager {
public:
    // Camera masks: all bits reach every camera.
    static constexpr u32 allCameras = 0xFFFFFFFFu;
    static constexpr u32 refusedDraw = 0xFFFFFFFFu;

    // Created on first use. Always inlined: every drawn renderer asks for
    // it once per draw, inside its own update.
    [[gnu::always_inline]] static RenderManager& instance() {
        static RenderManager manager;
        return manager;
    }
    // The settings and capabilities as properties of "RenderManager".
    static void registerProperties();

    void init();
    void shutdown();

    // Per-frame hooks, in frame order.
    void beginFrame();
    void update();
    void prepareRender() { update(); }
    void endFrame();
    void render();
    // What render leaves behind, without drawing anything: every camera's
    // queue and the frame's (not static) batches emptied. For a frame loop
    // without a window, whose queues would otherwise grow by a frame's
    // draws every frame.
    void discardFrame();

    // Cameras.
    void setupCameras();
    void registerCamera(Camera2D* camera);
    void clearCameras();
    Camera2D* camera(Symbol name) const;
    Camera2D* gameCamera() const;
    Camera2D* directorsCamera() const;
    Camera2D* firstCamera() const { return list.empty() ? nullptr : list.front(); }
    Camera2D* cameraForLayer(i32 layer) const;
    // Left, bottom, right, top around the listed cameras' views.
    V4f camerasWorldFrame() const;
    void useDirectorsCamera(bool on);
    const std::vector<Camera2D*>& cameras() const { return list; }
    // The list itself, for the scene's camera view and tests that place
    // cameras without a configuration.
    std::vector<Camera2D*>& cameraList() { return list; }

    // Vertex batches and submission.
    VertexBatch* vertexBatch(u64 sortKey, u32 floatCapacity, u32 indexCapacity);
    VertexBatch* findBatch(u64 sortKey);
    void markBatchDirty(u64 sortKey);
    u32 reserveVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& room, u32 vertexCount);
    // As reserveVertices, for vertices the caller writes already moved by
    // the entry's transform: the draw is queued with the identity, so that
    // such draws of one kind can go out as one draw call.
    // Inline for the common case, a draw that joins the records the draw
    // before it joined (see JoinedRun).
    u32 reserveWorldVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& room, u32 vertexCount) {
        if (joinsRun(cameraMask, entry, vertexCount))
            return growRun(room);
        return queueVertices(cameraMask, entry, room, vertexCount, true);
    }
    u32 addVertices(u32 cameraMask, RenderQueueEntry& entry, const f32* vertices, u32 vertexCount);
    // Indices are 16-bit: an indexed draw whose vertices would lie past
    // vertex 65535 of its batch is refused (null rooms, the return value
    // refusedDraw) rather than drawn with wrapped indices. The refusal is
    // logged once per entry (so once per renderer), not at every frame.
    u32 reserveIndexedVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& vertexRoom, u32 vertexCount,
                               u16*& indexRoom, u32 indexCount, i32& baseVertex);
    u32 addIndexedVertices(u32 cameraMask, RenderQueueEntry& entry, const f32* vertices, u32 vertexCount,
                           const u16* indices, u32 indexCount);
    u32 submitEntry(u32 cameraMask, const RenderQueueEntry& entry);
    void submit(u32 cameraMask, const QueuedDraw& draw);
    void resetBatches();
    const std::map<u64, std::unique_ptr<VertexBatch>>& batches() const { return batchMap; }

    // Post-processing and soups.
    void createFramebuffers();
    bool renderToSoup() const;
    void configureSoups();

    bool visualizeCulling() const { return m_visualizeCulling; }
    void setVisualizeCulling(bool on) { m_visualizeCulling = on; }
    bool postProcessing() const { return m_postProcessing; }
    void setPostProcessing(bool on) {
        m_postProcessing = on;
        framebuffersDirty = true;
    }
    u32 postProcessingPath() const { return m_postProcessingPath; }
    void setPostProcessingPath(u32 path) {
        m_postProcessingPath = path;
        framebuffersDirty = true;
    }
    const std::vector<FixedSymbol>& postProcessingMaterials() const { return m_postProcessingMaterials; }
    void setPostProcessingMaterials(const std::vector<FixedSymbol>& names) {
        m_postProcessingMaterials = names;
        framebuffersDirty = true;
    }
    bool savedRenderToSoup() const { return m_savedRenderToSoup; }
    void setRenderToSoup(bool on) { m_savedRenderToSoup = on; }
    f32 glVersion() const { return m_glVersion; }
    bool hasExtensionShader4() const { return m_hasExtensionShader4; }
    bool hasExtensionDrawArrayInstanced() const { return m_hasExtensionDrawArrayInstanced; }
    bool framebuffersDirty = false;

    // Frees everything and returns to the state after construction (tests).
    void reset();

    // The cameras by name (the editor camera too), in byte order of the
    // names: the order the post-processing chain numbers them in.
    using CameraMap = std::map<Symbol, std::unique_ptr<Camera2D>, bool (*)(const Symbol&, const Symbol&)>;
    const CameraMap& camerasByNameMap() const { return camerasByName; }
    // The chain that draws the cameras while post-processing is on; made by
    // init, or here when asked before.
    PostProcessingChain& postProcessingChain();

private:
    RenderManager() = default;

    std::map<u64, std::unique_ptr<VertexBatch>> batchMap;
    // The batch asked for last: a frame asks for the same one many times in
    // a row. Batches are only removed all at once (shutdown).
    u64 lastBatchKey = 0;
    VertexBatch* lastBatch = nullptr;
    u32 queueVertices(u32 cameraMask, RenderQueueEntry& entry, f32*& room, u32 vertexCount, bool inWorld);

    // The records a world-space draw without an owner joined or started, one
    // in each camera that took it, when the next draw may join every one of
    // them. A next draw of the same key, colour, vertex count and cameras
    // joins them as the walk over the cameras and their queues would, as
    // long as nothing was queued anywhere since (the queues' change count),
    // nothing else was added to the batch, and the camera list holds the same
    // cameras, each taking the draw or not as before. Sprites of one kind
    // come by the thousand in a row, and each is then two appends and a
    // count per camera, without the walk down each camera's queue.
    struct JoinedRun {
        VertexBatch* batch = nullptr; // null: no run
        u64 sortKey = 0;
        color4f colour;
        u32 cameraMask = 0;
        u32 layer = 0;
        u32 vertexCount = 0;
        std::size_t drawStarts = 0;
        u64 queueChanges = 0;
        // The camera list, of at most maxCameras, and which of them took the
        // draw (bit i for camera i).
        static constexpr u32 maxCameras = 4;
        u32 cameraCount = 0;
        std::array<const Camera2D*, maxCameras> cameras{};
        u32 takers = 0;
        // The records, one per camera that took the draw.
        u32 recordCount = 0;
        std::array<QueuedDraw*, maxCameras> records{};
    };
    JoinedRun run;
    bool joinsRun(u32 cameraMask, const RenderQueueEntry& entry, u32 vertexCount) const {
        return run.batch && entry.sortKey == run.sortKey && cameraMask == run.cameraMask &&
               vertexCount == run.vertexCount && !entry.owner && entry.instanceCount == 0 &&
               entry.indexCount == 0 && run.queueChanges == Renderer2D::changeCount() &&
               run.batch->drawStarts.size() == run.drawStarts && Renderer2D::sameColourBits(entry.colour, run.colour) &&
               listsRunCameras();
    }
    bool listsRunCameras() const {
        if (list.size() != run.cameraCount)
            return false;
        for (u32 i = 0; i < run.cameraCount; ++i)
            if (list[i] != run.cameras[i] || takes(*list[i], run.cameraMask, run.layer) != ((run.takers >> i) & 1u))
                return false;
        return true;
    }
    // Whether the camera draws a draw for the mask on the layer.
    static bool takes(const Camera2D& camera, u32 cameraMask, u32 layer) {
        return ((cameraMask >> (camera.index % 32)) & 1u) != 0 && camera.drawsLayer(layer);
    }
    u32 growRun(f32*& room) {
        VertexBatch& batch = *run.batch;
        if (batch.buffer.usage == GL_STATIC_DRAW)
            batch.buffer.dirty = true;
        const std::size_t old = batch.vertices.size();
        batch.vertices.resize(old + std::size_t(run.vertexCount) * batch.floatsPerVertex);
        room = batch.vertices.at(old);
        batch.drawStarts.push_back(batch.drawStarts.back() + static_cast<i32>(run.vertexCount));
        run.drawStarts = batch.drawStarts.size();
        for (u32 i = 0; i < run.recordCount; ++i)
            ++run.records[i]->drawCount;
        return static_cast<u32>(run.drawStarts) - 2;
    }
    std::map<Symbol, std::unique_ptr<Camera2D>, bool (*)(const Symbol&, const Symbol&)> camerasByName{
        &RenderManager::nameLess};
    std::vector<Camera2D*> list;
    bool m_hasExtensionShader4 = false;
    bool m_hasExtensionDrawArrayInstanced = false;
    f32 m_glVersion = 0.0f;
    bool m_visualizeCulling = false;
    bool m_postProcessing = false;
    u32 m_postProcessingPath = 0;
    std::vector<FixedSymbol> m_postProcessingMaterials;
    bool m_savedRenderToSoup = false;
    static bool nameLess(const Symbol& a, const Symbol& b);
    std::unique_ptr<PostProcessingChain> chain;
};

} // namespace TUL
