#pragma once
// What the camera-control tests share: nodes, components and a physics
// world per test, an engine object on a fake clock whose frames run the
// component update phases, cameras made as the render manager makes them
// (and owned by it), and a frame step that ends with the render manager's
// per-frame hook, which runs every camera's tracking step.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "components/motion/MotionEngineSupport.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "support/DebugDrawQueue.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace KestraneTest {

class CameraTrackingFixture : public MotionEngineFixture {
protected:
    void SetUp() override {
        ConfigurationManager::instance().shutdown();
        MotionEngineFixture::SetUp();
        TaskManager& tasks = TaskManager::instance();
        tasks.setTimeSource([this] { return engine.gameTime(); });
        tasks.clear();
        tasks.update();
        ActionManager::instance().clear();
        ActionManager::instance().init();
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
        Camera2D::setEngine(&engine);
        KestraneTest::clearEditorRows();
        std::srand(7);
    }
    void TearDown() override {
        ActionManager::instance().clear();
        // The cameras go with the render manager in the node fixture's
        // teardown; nothing may call them afterwards.
        ::testing::internal::CaptureStdout();
        RenderManager::instance().reset();
        ::testing::internal::GetCapturedStdout();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        Camera2D::setEngine(nullptr);
        Camera2D::setWindowSizeSource(nullptr);
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        Renderer2D::resetSlots();
        MotionEngineFixture::TearDown();
        ConfigurationManager::instance().shutdown();
    }

    // The debug material that circles are drawn with, over the recording
    // GL, so debug circles reach the cameras' queues.
    void debugMaterials() {
        debugGl.activeAttributes = {"a_position", "a_color"};
        debugGl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "u_id"};
        ShaderManager::instance().create(FixedSymbol("shFlatColoured"), Shader::Definition());
        Material::Def def;
        def.shader = FixedSymbol("shFlatColoured");
        MaterialManager::instance().create(FixedSymbol("flatVColored"), def);
    }
    // A queued debug circle as its rim describes it.
    struct QueuedCircle {
        V2f centre;
        f32 radius = 0.0f;
        u32 layer = 0;
        f32 z = 0.0f;
        color4f colour;
    };
    static std::vector<QueuedCircle> queuedCircles(const Camera2D& on) {
        std::vector<QueuedCircle> out;
        for (const QueuedDebugDraw& draw : queuedDraws(on)) {
            if (draw.vertexCount() == 0) continue;
            V2f low = draw.point(0), high = draw.point(0);
            for (u32 i = 1; i < draw.vertexCount(); ++i) {
                low = glm::min(low, draw.point(i));
                high = glm::max(high, draw.point(i));
            }
            QueuedCircle circle;
            circle.centre = (low + high) * 0.5f;
            circle.radius = (high.x - low.x) * 0.5f;
            circle.layer = draw.layer;
            circle.z = draw.position(0).z;
            circle.colour = draw.vertexColour(0);
            out.push_back(circle);
        }
        return out;
    }

    GL::RecordingBackend debugGl;

    // A camera made and initialised as the render manager does it, owned by
    // the render manager; `used` cameras are listed (drawn, shaken).
    static Camera2D* addCamera(const char* name, bool used = true) {
        auto* camera = new Camera2D(name);
        ::testing::internal::CaptureStdout();
        camera->init();
        ::testing::internal::GetCapturedStdout();
        RenderManager& render = RenderManager::instance();
        render.registerCamera(camera);
        camera->index = static_cast<u8>(render.cameras().size());
        camera->used = used;
        if (used) render.cameraList().push_back(camera);
        return camera;
    }
    static void setting(const char* section, const char* key, const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue(key, section, Symbol(), true, false), text);
    }
    // One engine frame of `seconds` (the update phases), the actions and
    // tasks of that frame, then the cameras' step.
    void step(f64 seconds) {
        frame(seconds);
        ActionManager::instance().update(static_cast<f32>(engine.scaledDelta()), static_cast<f32>(engine.frameDelta()));
        TaskManager::instance().update();
        RenderManager::instance().update();
    }
    void steps(i32 count, f64 seconds) {
        for (i32 i = 0; i < count; ++i) step(seconds);
    }
    // A node with a dynamic body moving at the velocity (no world steps
    // run, so it keeps it).
    static Box2dBody* movingBody(Node* node, const V2f& velocity) {
        Box2dBody* body = addBody(node);
        body->setBodyType(b2_dynamicBody);
        body->setVelocity(velocity);
        return body;
    }
    static void sendNodeEvent(Node* node, const char* name, void* payload) {
        EventManager::instance().send(node, name, payload);
    }
    static void sendGlobalEvent(const char* name, void* payload) {
        if (Event* event = EventManager::instance().findEvent(FixedSymbol(name))) event->send(payload);
    }
};

// Counts the sends of a global event while it lives.
class EventCounter {
public:
    explicit EventCounter(const char* name) : key(FixedSymbol(name)) {
        EventManager::instance().getEvent(key)->connect(this, [](void* self, void* payload) {
            auto* counter = static_cast<EventCounter*>(self);
            ++counter->count;
            counter->lastPayload = payload;
        });
    }
    ~EventCounter() {
        if (Event* live = EventManager::instance().findEvent(key)) live->disconnect(this);
    }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    FixedSymbol key;
    u32 count = 0;
    void* lastPayload = nullptr;
};

} // namespace KestraneTest
