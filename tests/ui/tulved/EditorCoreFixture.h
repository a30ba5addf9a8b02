#pragma once
// What the editor core's tests share: the physics fixture's fresh nodes,
// components and Box2D world, a game camera and the editor camera made as the
// render manager makes them, the editor manager started with its window, and everything torn down again (the manager first, then the
// cameras, then the nodes and the world).
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../../components/box2d/PhysicsTestSupport.h"
#include "components/motion/Sizer.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace KestraneTest {

class EditorCoreFixture : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        TUL::Camera2D::setWindowSizeSource([] { return TUL::V2u(1920, 1080); });
        TUL::Camera2D::setEngine(&TUL::Tulvar::instance());
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
        TUL::Tulvar::instance().setPaused(false);
        gameCamera = addEditorTestCamera("camera1", true);
        directors = addEditorTestCamera(TUL::Camera2D::editorCameraName, false);
        TUL::GwenManager::instance().notifications.clear();
        TUL::GUIManager::instance().init();
    }
    void TearDown() override {
        TUL::GUIManager::instance().shutdown();
        TUL::GwenManager::instance().notifications.clear();
        // Hiding the window stored its held objects; the next test starts
        // without them.
        TUL::ConfigurationManager::instance().removeValue("stack", "editor");
        TUL::UndoManager::instance().clear();
        TUL::ActionManager::instance().clear();
        TUL::Tulvar::instance().setPaused(false);
        ::testing::internal::CaptureStdout();
        TUL::RenderManager::instance().reset();
        ::testing::internal::GetCapturedStdout();
        TUL::Camera2D::setEngine(nullptr);
        TUL::Camera2D::setWindowSizeSource(nullptr);
        PhysicsFixture::TearDown();
        TUL::TaskManager::instance().clear();
        TUL::TaskManager::instance().update();
    }

    static TUL::Camera2D* addEditorTestCamera(const char* name, bool used) {
        auto* camera = new TUL::Camera2D(name);
        ::testing::internal::CaptureStdout();
        camera->init();
        ::testing::internal::GetCapturedStdout();
        TUL::RenderManager& render = TUL::RenderManager::instance();
        render.registerCamera(camera);
        camera->index = static_cast<TUL::u8>(render.cameras().size());
        camera->used = used;
        if (used) render.cameraList().push_back(camera);
        return camera;
    }

    // A level root node of the size (a sizer's) at the position on the layer.
    static TUL::Node* sizedNode(const char* name, TUL::V2f at, TUL::V2f size, TUL::Layer::Value layer) {
        TUL::Node* node = TUL::NodeUtils::createNode(name, TUL::Symbol("level"));
        node->setPosition(at);
        node->setLayer(layer);
        node->updateLayer(layer);
        if (node->def()) {
            node->def()->position = at;
            node->def()->layer = layer;
        }
        auto* sizer = static_cast<TUL::Sizer*>(
            node->addComponent(static_cast<TUL::u16>(TUL::Sizer::s_componentType.id), nullptr));
        sizer->setSize(size);
        node->initialize(nullptr);
        TUL::Node::rootNodes().push_back(node);
        return node;
    }
    static TUL::GUIManager& editor() { return TUL::GUIManager::instance(); }
    static TUL::NodeSelection& selection() { return *TUL::GUIManager::instance().selection; }
    static TUL::TulvedEditorBase& tool() { return *TUL::GUIManager::instance().currentTool; }
    // Real time passes for the actions that run on it (the delayed resume).
    static void realTime(TUL::f32 seconds) { TUL::ActionManager::instance().update(0.0f, seconds); }

    TUL::Camera2D* gameCamera = nullptr;
    TUL::Camera2D* directors = nullptr;
};

// Records the global events it listens to, by name, in the order they come.
class EditorEventLog {
public:
    explicit EditorEventLog(std::vector<const char*> names) : listened(std::move(names)) {
        for (const char* name : listened)
            TUL::EventManager::instance().getEvent(TUL::Symbol(name))->connect(
                const_cast<char*>(name), [](void* listener, void* payload) {
                    std::string line = static_cast<const char*>(listener);
                    if (line == "onBox2dEditModeToggled" || line == "onEditorToggled")
                        line += *static_cast<const bool*>(payload) ? "(true)" : "(false)";
                    heard().push_back(line);
                });
        heard().clear();
    }
    ~EditorEventLog() {
        for (const char* name : listened)
            TUL::EventManager::instance().getEvent(TUL::Symbol(name))->disconnect(name);
        heard().clear();
    }
    EditorEventLog(const EditorEventLog&) = delete;
    EditorEventLog& operator=(const EditorEventLog&) = delete;
    static std::vector<std::string>& heard() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    std::vector<const char*> listened;
};

} // namespace KestraneTest
