#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/SoundManager.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "support/QueuedDraws.h"

using namespace TUL;

namespace {

class RenderManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Layer::registerModule();
        ConfigurationManager::instance().shutdown();
        SoundManager::instance().clear();
        EventManager::instance().clear();
        TaskManager::instance().clear();
        Camera2D::setWindowSizeSource([] { return V2u(1280, 720); });
        RenderManager::instance().reset();
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        RenderManager::instance().reset();
        ::testing::internal::GetCapturedStdout();
        Camera2D::setWindowSizeSource(nullptr);
        TaskManager::instance().clear();
        EventManager::instance().clear();
        SoundManager::instance().clear();
        SoundManager::instance().init();
        ConfigurationManager::instance().shutdown();
        Layer::registerModule();
    }
    static void setting(const char* section, const char* key, const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue(key, section, Symbol(), true, false), text);
    }
    static void setup() {
        ::testing::internal::CaptureStdout();
        RenderManager::instance().setupCameras();
        ::testing::internal::GetCapturedStdout();
    }
    static u32 queued(Camera2D* camera) { return KestraneTest::queuedDrawCount(*camera); }

    GL::RecordingBackend gl;
};

// Indices follow the used cameras in section-name order; an unused camera
// and the editor camera take the next list position without being listed.
TEST_F(RenderManagerTest, CamerasFromSectionsGetListIndices) {
    struct Row {
        const char* camera1Used;
        int camera1Index, camera2Index, listed, editorIndex;
    } rows[] = {{"true", 0, 1, 2, 2}, {"false", 0, 0, 1, 1}};
    RenderManager& rm = RenderManager::instance();
    for (const Row& row : rows) {
        ConfigurationManager::instance().shutdown();
        setting("camera2", "used", "true");
        setting("camera1", "used", row.camera1Used);
        setting("mycamera", "used", "true");
        ::testing::internal::CaptureStdout();
        rm.clearCameras();
        ::testing::internal::GetCapturedStdout();
        setup();
        Camera2D* camera1 = rm.camera(Symbol("camera1"));
        Camera2D* camera2 = rm.camera(Symbol("camera2"));
        ASSERT_NE(nullptr, camera1);
        ASSERT_NE(nullptr, camera2);
        EXPECT_EQ(nullptr, rm.camera(Symbol("mycamera")));
        EXPECT_EQ(row.camera1Index, camera1->index) << row.camera1Used;
        EXPECT_EQ(row.camera2Index, camera2->index) << row.camera1Used;
        EXPECT_EQ(static_cast<std::size_t>(row.listed), rm.cameras().size());
        EXPECT_EQ(camera2, rm.cameras().back());
        ASSERT_NE(nullptr, rm.directorsCamera());
        EXPECT_EQ(row.editorIndex, rm.directorsCamera()->index);
        EXPECT_EQ(camera1, rm.gameCamera());
    }
}

// A non-secondary camera is preferred; a secondary one when it is the only
// one drawing the layer. An empty list spans the inverted maximal box.
TEST_F(RenderManagerTest, CameraForLayerPrefersPrimaryCameras) {
    RenderManager& rm = RenderManager::instance();
    V4f empty = rm.camerasWorldFrame();
    EXPECT_EQ(V4f(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX), empty);
    setting("camera1", "used", "true");
    setting("camera2", "used", "true");
    setup();
    Camera2D* camera1 = rm.camera(Symbol("camera1"));
    Camera2D* camera2 = rm.camera(Symbol("camera2"));
    camera1->secondary = true;
    EXPECT_EQ(camera2, rm.cameraForLayer(21));
    camera2->hideLayers({FixedSymbol("main")});
    EXPECT_EQ(camera1, rm.cameraForLayer(21));
}

// Masks pick cameras by index; a camera that doesn't draw the layer never
// gets the draw.
TEST_F(RenderManagerTest, SubmitFollowsMaskAndLayers) {
    RenderManager& rm = RenderManager::instance();
    setting("camera1", "used", "true");
    setting("camera2", "used", "true");
    setup();
    Camera2D* camera1 = rm.camera(Symbol("camera1"));
    Camera2D* camera2 = rm.camera(Symbol("camera2"));
    camera2->hideLayers({FixedSymbol("main")});
    struct Row {
        u32 mask, layer, first, second;
    } rows[] = {{0u, 21, 0, 0}, {0xFFFFFFFFu, 21, 1, 0}, {0xFFFFFFFFu, 22, 1, 1}, {2u, 22, 0, 1}};
    for (const Row& row : rows) {
        rm.resetBatches();
        RenderQueueEntry entry;
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, row.layer);
        f32* room = nullptr;
        rm.reserveVertices(row.mask, entry, room, 1);
        EXPECT_EQ(row.first, queued(camera1)) << row.mask << " " << row.layer;
        EXPECT_EQ(row.second, queued(camera2)) << row.mask << " " << row.layer;
    }
}

// Reserving no vertices queues an empty draw and leaves the room alone;
// indexed draws store indices in the batch's numbering.
TEST_F(RenderManagerTest, ReservationsNumberDrawsAndIndices) {
    RenderManager& rm = RenderManager::instance();
    RenderQueueEntry entry;
    f32 sentinel = 0.0f;
    f32* room = &sentinel;
    EXPECT_EQ(0u, rm.reserveVertices(0, entry, room, 0));
    EXPECT_EQ(&sentinel, room);
    const f32 vertices[12] = {};
    const u16 indices[3] = {0, 1, 2};
    EXPECT_EQ(1u, rm.addIndexedVertices(0, entry, vertices, 4, indices, 3));
    EXPECT_EQ(2u, rm.addIndexedVertices(0, entry, vertices, 4, indices, 3));
    VertexBatch& batch = *rm.findBatch(entry.sortKey);
    EXPECT_EQ(3, entry.firstIndex);
    EXPECT_EQ(3, entry.indexCount);
    EXPECT_EQ(4, *batch.indices.at(3));
    EXPECT_EQ(6, *batch.indices.at(5));
}

// An indexed draw whose vertices would lie past what 16-bit indices reach
// is refused, never queued with wrapped indices.
TEST_F(RenderManagerTest, IndexedDrawBeyond16BitsIsRefused) {
    RenderManager& rm = RenderManager::instance();
    setting("camera1", "used", "true");
    setup();
    RenderQueueEntry entry;
    f32* room = nullptr;
    rm.reserveVertices(RenderManager::allCameras, entry, room, 65530);
    const f32 vertices[30] = {};
    const u16 indices[3] = {0, 1, 9};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RenderManager::refusedDraw,
              rm.addIndexedVertices(RenderManager::allCameras, entry, vertices, 10, indices, 3));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("not drawn")) << log;
    EXPECT_EQ(1u, queued(rm.camera(Symbol("camera1"))));
    EXPECT_TRUE(rm.findBatch(entry.sortKey)->indices.empty());
    // Up to the last reachable vertex it is drawn.
    const u16 lastIndices[3] = {0, 1, 5};
    EXPECT_NE(RenderManager::refusedDraw,
              rm.addIndexedVertices(RenderManager::allCameras, entry, vertices, 6, lastIndices, 3));
    EXPECT_EQ(65535, *rm.findBatch(entry.sortKey)->indices.at(2));
}

// A refused indexed draw is logged once for its entry (a renderer submits
// the same draw every frame), and again for another entry.
TEST_F(RenderManagerTest, ARefusedIndexedDrawIsLoggedOncePerEntry) {
    RenderManager& rm = RenderManager::instance();
    setting("camera1", "used", "true");
    setup();
    const f32 vertices[30] = {};
    const u16 indices[3] = {0, 1, 9};
    RenderQueueEntry entry, other;
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        rm.resetBatches();
        f32* room = nullptr;
        rm.reserveVertices(RenderManager::allCameras, entry, room, 65530);
        EXPECT_EQ(RenderManager::refusedDraw,
                  rm.addIndexedVertices(RenderManager::allCameras, entry, vertices, 10, indices, 3));
        EXPECT_EQ(RenderManager::refusedDraw,
                  rm.addIndexedVertices(RenderManager::allCameras, other, vertices, 10, indices, 3));
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (std::size_t at = log.find("not drawn"); at != std::string::npos; at = log.find("not drawn", at + 1))
        ++lines;
    EXPECT_EQ(2u, lines) << log;
}

// submitEntry queues the indices already in the batch again, adding
// nothing: the draw index is the batch's current draw count, and the draw
// carries the entry's first index and count, to the cameras of the mask.
TEST_F(RenderManagerTest, SubmitEntryQueuesTheEntrysIndicesAgain) {
    RenderManager& rm = RenderManager::instance();
    setting("camera1", "used", "true");
    setting("camera2", "used", "true");
    setup();
    Camera2D* camera1 = rm.camera(Symbol("camera1"));
    Camera2D* camera2 = rm.camera(Symbol("camera2"));
    RenderQueueEntry entry;
    const f32 vertices[12] = {};
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(0u, rm.addIndexedVertices(1u << camera1->index, entry, vertices, 4, indices, 6));
    EXPECT_EQ(1u, rm.addIndexedVertices(1u << camera1->index, entry, vertices, 4, indices, 3));
    const VertexBatch& batch = *rm.findBatch(entry.sortKey);
    const std::size_t floats = batch.vertices.size();
    const std::size_t indexCount = batch.indices.size();
    ASSERT_EQ(6, entry.firstIndex);
    ASSERT_EQ(3, entry.indexCount);

    RenderQueueEntry again = entry;
    again.colour = color4f(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(2u, rm.submitEntry(1u << camera2->index, again));
    EXPECT_EQ(2u, rm.submitEntry(RenderManager::allCameras, again)) << "nothing was added in between";
    EXPECT_EQ(floats, batch.vertices.size());
    EXPECT_EQ(indexCount, batch.indices.size());
    EXPECT_EQ(3u, queued(camera1));
    EXPECT_EQ(2u, queued(camera2));
    const QueuedDraw* found = nullptr;
    for (const auto& [key, bucket] : camera2->renderer->buckets())
        for (std::size_t i = 0; i < bucket.fill; ++i)
            found = &bucket.draws[i];
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(2u, found->drawIndex);
    EXPECT_EQ(6, found->firstIndex);
    EXPECT_EQ(3, found->indexCount);
    EXPECT_EQ(0.5f, found->colour.r);
}

// The editor's camera takes over the list with the first camera's target
// zoom, size and position, and gives the list back to the used game
// cameras in name order; every queue is emptied at each switch.
TEST_F(RenderManagerTest, TheDirectorsCameraTakesOverTheListAndGivesItBack) {
    RenderManager& rm = RenderManager::instance();
    setting("camera1", "used", "true");
    setting("camera2", "used", "false");
    setting("camera3", "used", "true");
    setup();
    Camera2D* camera1 = rm.camera(Symbol("camera1"));
    Camera2D* camera3 = rm.camera(Symbol("camera3"));
    Camera2D* editor = rm.directorsCamera();
    ASSERT_NE(nullptr, editor);
    ASSERT_EQ((std::vector<Camera2D*>{camera1, camera3}), rm.cameras());
    camera1->setZoom(true, 2.5f);
    camera1->setSize(V2f(320.0f, 180.0f));
    camera1->setTargetPosition(V2f(12.0f, -7.0f), true);
    editor->setZoom(true, 0.5f);
    auto fill = [&] {
        RenderQueueEntry entry;
        f32* room = nullptr;
        for (Camera2D* camera : {camera1, camera3, editor})
            rm.submit(1u << camera->index, QueuedDraw(0, entry));
        rm.reserveVertices(RenderManager::allCameras, entry, room, 1);
    };
    fill();
    ASSERT_GT(queued(camera1), 0u);

    rm.useDirectorsCamera(true);
    EXPECT_EQ((std::vector<Camera2D*>{editor}), rm.cameras());
    for (Camera2D* camera : {camera1, camera3, editor})
        EXPECT_EQ(0u, queued(camera)) << camera->name.c_str();
    EXPECT_EQ(2.5f, editor->targetZoom);
    EXPECT_EQ(0.5f, editor->zoom) << "the zoom follows, it does not jump";
    EXPECT_EQ(320.0f, editor->size.x);
    EXPECT_EQ(V2f(12.0f, -7.0f), editor->position);
    EXPECT_EQ(V2f(12.0f, -7.0f), editor->targetPosition);

    fill();
    rm.useDirectorsCamera(false);
    EXPECT_EQ((std::vector<Camera2D*>{camera1, camera3}), rm.cameras());
    for (Camera2D* camera : {camera1, camera3, editor})
        EXPECT_EQ(0u, queued(camera)) << camera->name.c_str();

    // With no camera listed the editor's camera keeps its own view.
    rm.cameraList().clear();
    editor->setTargetPosition(V2f(1.0f, 2.0f), true);
    rm.useDirectorsCamera(true);
    EXPECT_EQ((std::vector<Camera2D*>{editor}), rm.cameras());
    EXPECT_EQ(V2f(1.0f, 2.0f), editor->position);
    EXPECT_EQ(2.5f, editor->targetZoom);
}

// The capabilities come from the version text, or the extension list
// below 3.1.
TEST_F(RenderManagerTest, CapabilitiesFromVersionAndExtensions) {
    struct Row {
        const char* version;
        const char* extensions;
        f32 glVersion;
        bool shader4, instanced;
    } rows[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", "", 4.5f, true, true},
                {"2.1 Mesa", "GL_ARB_instanced_arrays GL_EXT_other", 2.1f, false, true},
                {"", "GL_EXT_gpu_shader4", 0.0f, true, false}};
    for (const Row& row : rows) {
        gl.strings[GL_VERSION] = row.version;
        gl.strings[GL_EXTENSIONS] = row.extensions;
        RenderManager::instance().init();
        EXPECT_FLOAT_EQ(row.glVersion, RenderManager::instance().glVersion()) << row.version;
        EXPECT_EQ(row.shader4, RenderManager::instance().hasExtensionShader4()) << row.version;
        EXPECT_EQ(row.instanced, RenderManager::instance().hasExtensionDrawArrayInstanced()) << row.version;
    }
}

// The three capabilities are read-only properties with the read-only hint
// once; the settings are plain read-write properties.
TEST_F(RenderManagerTest, CapabilityPropertiesAreReadOnlyOnce) {
    PropertyManager& pm = PropertyManager::instance();
    // Registered at start-up; a test process may not have run it.
    if (!pm.findProperty("RenderManager", "glVersion"))
        RenderManager::registerProperties();
    for (const char* name : {"glVersion", "hasExtensionShader4", "hasExtensionDrawArrayInstanced"}) {
        PropertyBase* property = pm.findProperty("RenderManager", name);
        ASSERT_NE(nullptr, property) << name;
        const std::string& hint = property->hint;
        const std::size_t at = hint.find(" readonly=true ");
        ASSERT_NE(std::string::npos, at) << name;
        EXPECT_EQ(std::string::npos, hint.find(" readonly=true ", at + 1)) << name << ": " << hint;
    }
    for (const char* name : {"visualizeCulling", "postProcessing", "postProcessingMaterials", "postProcessingPath",
                             "renderToSoup"}) {
        PropertyBase* property = pm.findProperty("RenderManager", name);
        ASSERT_NE(nullptr, property) << name;
        EXPECT_EQ("", property->hint) << name;
    }
}

// The post-processing setters mark the frame buffers even for the value
// already held; update rebuilds and clears the mark.
TEST_F(RenderManagerTest, PostProcessingSettersMarkFramebuffers) {
    RenderManager& rm = RenderManager::instance();
    rm.setPostProcessingPath(rm.postProcessingPath());
    EXPECT_TRUE(rm.framebuffersDirty);
    ::testing::internal::CaptureStdout();
    rm.update();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Creating Framebuffers")) << out;
    EXPECT_FALSE(rm.framebuffersDirty);
    rm.setVisualizeCulling(true);
    rm.setRenderToSoup(true);
    EXPECT_FALSE(rm.framebuffersDirty);
}

} // namespace
