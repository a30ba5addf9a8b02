#pragma once
// What the render component tests share: a fresh node pool with every
// component type registered, a recording GL layer, shaders with and
// without texture coordinates and vertex colours, the materials the
// renderers fall back to, textures with frames, and one camera.
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/QueuedDraws.h"

namespace KestraneTest {

// What every render-component test starts from: the predefined symbols, the
// component types and pools, a small node pool, the layer tables and an
// empty render manager with fresh key slots.
inline void startRenderEngine() {
    using namespace TUL;
    registerPredefinedSymbols();
    SceneState::setLoadState(SceneState::Loading);
    Node::destroyAll();
    EventManager::instance().clear();
    runInitCallbacks();
    ComponentManager::init();
    ComponentManager::initPools();
    Node::initPool(64);
    Layer::registerModule();
    Renderer2D::resetSlots();
    ::testing::internal::CaptureStdout();
    RenderManager::instance().reset();
    ::testing::internal::GetCapturedStdout();
}

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace TUL;
        startRenderEngine();

        shader("rtTexShader", {"a_position", "a_texcoord"});
        shader("rtFlatShader", {"a_position"});
        shader("rtColourShader", {"a_position", "a_texcoord", "a_color"});
        material("defaultMaterial", "rtFlatShader");
        material("textured", "rtTexShader");
        material("font", "rtTexShader");
        material("rtGlyphs", "rtTexShader");
        material("rtColoured", "rtColourShader");
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        texture("defaultTexture", 16, 16, 1);
        texture("rtStrip4", 64, 16, 4);
        texture("rtStrip8", 128, 16, 8);

        camera = std::make_unique<Camera2D>("camera1");
        camera->index = 3;
        camera->viewBounds = V4f(-50.0f, -50.0f, 50.0f, 50.0f);
        camera->halfViewportPixelSize = V2f(640.0f, 360.0f);
        RenderManager::instance().cameraList().push_back(camera.get());
    }

    void TearDown() override {
        using namespace TUL;
        Node::destroyAll();
        EventManager::instance().clear();
        RenderManager::instance().cameraList().clear();
        quietly([this] {
            camera.reset();
            RenderManager::instance().reset();
        });
        FontManager::instance().clear();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        SceneState::setLoadState(SceneState::Loading);
    }

    template <class F> static void quietly(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        ::testing::internal::GetCapturedStdout();
    }

    void shader(const char* name, std::initializer_list<const char*> attributes) {
        gl.activeAttributes.assign(attributes.begin(), attributes.end());
        TUL::Shader::Definition definition;
        TUL::ShaderManager::instance().create(TUL::FixedSymbol(name), definition);
        gl.activeAttributes.clear();
    }
    static void material(const char* name, const char* shaderName) {
        TUL::Material::Def definition;
        definition.shader = TUL::FixedSymbol(shaderName);
        TUL::MaterialManager::instance().create(TUL::FixedSymbol(name), definition);
    }
    // A texture without a file: a row of `frames` frames.
    static TUL::Texture* texture(const char* name, TUL::u16 width, TUL::u16 height, TUL::u16 frames) {
        TUL::Texture::Definition definition;
        definition.width = width;
        definition.height = height;
        definition.cols = frames;
        definition.rows = 1;
        return TUL::TextureManager::instance().create(TUL::FixedSymbol(name), definition);
    }

    static TUL::Node* make(const char* name, TUL::Node* parent = nullptr, TUL::Layer::Value layer = 21) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (node && parent) {
            // As the scene builds a tree: the path below the parent, drawn
            // in the parent's layer.
            parent->addChild(node->handle());
            node->refreshFullName(false);
            node->setDef(new TUL::Node::Def());
            node->updateLayer(parent->layer());
        }
        if (node && !parent)
            node->setLayer(layer);
        return node;
    }
    // A component of the class on the node with the Def applied as a level
    // load applies it (stage 1), then bound to its siblings (stage 2).
    template <class C> static C* load(TUL::Node* node, const typename C::Def& def) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
        if (!component)
            return nullptr;
        component->readDef(&def, true);
        component->setInitStage(2);
        return component;
    }
    // Stages 3 and 4: the scene is complete and started.
    static void start(TUL::Component* component) {
        component->setInitStage(3);
        component->setInitStage(4);
    }

    static TUL::u32 queued(const TUL::Camera2D& cam) { return KestraneTest::queuedDrawCount(cam); }
    // The only queued draw of the camera (fails when there is not exactly one).
    static const TUL::QueuedDraw* onlyDraw(const TUL::Camera2D& cam) {
        const TUL::QueuedDraw* found = nullptr;
        for (const auto& [key, bucket] : cam.renderer->buckets())
            for (std::size_t i = 0; i < bucket.fill; ++i) {
                if (found || bucket.draws[i].drawCount != 1)
                    return nullptr;
                found = &bucket.draws[i];
            }
        return found;
    }

    TUL::GL::RecordingBackend gl;
    std::unique_ptr<TUL::Camera2D> camera;
};

} // namespace KestraneTest
