/*
 * Fills the process-wide texture and font managers for one test, empties them afterwards and puts
 * back the default names they had before. SetUp ends by emptying the record of GL calls, so a test
 * that draws and then reads gl finds its own calls there. The texture and font pointers come from
 * the managers and must not be used once these are cleared.
 */
#pragma once
// The editor's drawing set-up on the recording GL backend: the real skin
// image as "defaultSkin", the real "editorFont" with its page, and a game
// camera "camera1" whose viewport the test chooses.
#include <gtest/gtest.h>

#include <string>
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/FontManager.h"
#include "resources/TextureManager.h"
#include "support/TestPaths.h"

namespace TulvarDrawTest {

class TulvarDrawFixture : public ::testing::Test {
protected:
    void SetUp() override {
        textureDefault = TUL::TextureManager::instance().defaultName();
        fontDefault = TUL::FontManager::instance().defaultName();
        const std::string global = KestraneTest::sourceDir() + "/data/global/";
        skinTexture = loadTexture("defaultSkin", global + "textures/editor/DarkSkin2.png");
        fontPage = loadTexture("editorFont", global + "fonts/editor/editor.png");
        TUL::Font::Definition font;
        font.path = TUL::FixedSymbol(global + "fonts/editor/editor.fnt");
        editorFont = TUL::FontManager::instance().create(TUL::FixedSymbol("editorFont"), font);
        ASSERT_NE(skinTexture, nullptr);
        ASSERT_NE(fontPage, nullptr);
        ASSERT_NE(editorFont, nullptr);
        ASSERT_GT(editorFont->lineHeight, 0);
        setViewport(0, 0, 800, 600);
        // The tests read the first recorded bind and count calls, so whatever the loading above
        // recorded must be gone.
        gl.clear();
    }
    void TearDown() override {
        TUL::RenderManager::instance().clearCameras();
        // The manager's camera went with clearCameras, and a null pointer makes the next
        // setViewport register a new one.
        camera = nullptr;
        TUL::FontManager::instance().clear();
        TUL::TextureManager::instance().clear();
        TUL::TextureManager::instance().setDefaultName(textureDefault);
        TUL::FontManager::instance().setDefaultName(fontDefault);
    }

    static TUL::Texture* loadTexture(const char* name, const std::string& path) {
        TUL::Texture::Definition definition;
        definition.path = TUL::FixedSymbol(path);
        return TUL::TextureManager::instance().create(TUL::FixedSymbol(name), definition);
    }

    // Registers a camera on the first call only; later calls just move the rectangle, so a test
    // can try several viewport sizes in turn.
    void setViewport(int x, int y, int w, int h) {
        if (!camera) {
            // The manager owns its cameras.
            camera = new TUL::Camera2D("camera1");
            TUL::RenderManager::instance().registerCamera(camera);
        }
        camera->viewportRect = glm::ivec4(x, y, w, h);
    }

    TUL::FixedSymbol textureDefault, fontDefault;
    TUL::GL::RecordingBackend gl;
    TUL::Camera2D* camera = nullptr;
    TUL::Texture* skinTexture = nullptr;
    TUL::Texture* fontPage = nullptr;
    TUL::Font* editorFont = nullptr;
};

} // namespace TulvarDrawTest
