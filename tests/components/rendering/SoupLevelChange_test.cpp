// Triangle soups through a real level change: the fills of a level in a
// temporary package bake while the game state manager loads it, and the
// soups are uploaded and announced once the level has started.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelState.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::GameStateManager;
using TUL::Symbol;

// What happened, in order: "levelStarts" and each soup's "soupConfigured".
std::vector<std::string>& trace() {
    static std::vector<std::string> events;
    return events;
}

class SoupLevelChangeTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        TUL::runInitCallbacks();
        TUL::ComponentManager::init();
        TUL::ComponentManager::initPools();
        trace().clear();
        // The level's load replaces every resource by its files'. The
        // recording layer gives every program the same attributes: all
        // materials take position and colour here, which is what the soups
        // need (the fills bake and never draw themselves).
        gl.activeAttributes = {"a_position", "a_color"};
        put("data/global/shaders/slc.vert", "attribute vec3 a_position;\n");
        put("data/global/shaders/slc.frag", "void main() {}\n");
        put("data/global/levels/resources.xml",
            "<root>\n"
            "\t<shader name=\"slcShader\" vertexProgram=\"slc.vert\" fragmentProgram=\"slc.frag\" />\n"
            "\t<material name=\"defaultMaterial\" shader=\"slcShader\" />\n"
            "\t<material name=\"flat\" shader=\"slcShader\" />\n"
            "\t<material name=\"flatVColored\" shader=\"slcShader\" />\n"
            "</root>\n");
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Soups\" startKind=\"K\" startLevel=\"rocks\" levels=\"rocks\" />");
        put("data/Kestrane/levels/rocks.desc.xml", "<root><kind value=\"K\" /><envs value=\"\" /></root>");
        put("data/Kestrane/levels/rocks.objects.xml",
            "<root>\n"
            "\t<node name=\"slab\" layer=\"main\"><Path points=\"0 0,4 0,4 2,0 2\" /><FilledPathRenderer /></node>\n"
            "\t<node name=\"crane\" layer=\"main\" dynamic=\"true\">\n"
            "\t\t<node name=\"hook\"><Path points=\"0 0,1 0,0 1\" /><FilledPathRenderer /></node>\n"
            "\t</node>\n"
            "</root>\n");
        TUL::PackageManager::loadAll();
        TUL::PackageManager::activateMasterPackage(false);
        GameStateManager::instance().setGame(&game);
        TUL::RenderManager::instance().setRenderToSoup(true);
    }
    void TearDown() override {
        takeDownLevel();
        TUL::MaterialManager::instance().clear();
        TUL::ShaderManager::instance().clear();
        GameDataFixture::TearDown();
    }

    // Listens to "levelStarts" now and to each soup's "soupConfigured" as
    // soon as the soup exists (soupFor makes them while the level starts).
    static void listen() {
        TUL::EventManager& events = TUL::EventManager::instance();
        events.getEvent(Symbol("levelStarts"))->connect(nullptr, [](void*, void*) {
            trace().push_back("levelStarts");
            for (TUL::Component* soup :
                 TUL::ComponentManager::getAllComponents(TUL::TriangleSoupRenderer::s_componentType.id)) {
                TUL::Node* node = soup->getNode();
                TUL::EventManager::instance().getNodeEvent(node, "soupConfigured")->connect(node, [](void* n, void*) {
                    trace().push_back(std::string("soupConfigured ") + static_cast<TUL::Node*>(n)->name().c_str());
                });
            }
        });
    }

    TUL::GL::RecordingBackend gl;
    PlainLevelGame game;
};

} // namespace

TEST_F(SoupLevelChangeTest, SoupsBakedWhileTheLevelLoadsAreUploadedOnceItStarted) {
    const std::string log = startGameStates(listen);
    SCOPED_TRACE(log);

    ASSERT_EQ(TUL::SceneState::loadState(), TUL::SceneState::Running);
    TUL::Node* global = TUL::Node::find(Symbol("soupNode_21"));
    TUL::Node* crane = TUL::Node::find(Symbol("crane"));
    ASSERT_NE(nullptr, global);
    ASSERT_NE(nullptr, crane);
    for (TUL::Node* holder : {global, crane}) {
        SCOPED_TRACE(holder->name().c_str());
        auto* soup = holder->getComponent<TUL::TriangleSoupRenderer>();
        ASSERT_NE(nullptr, soup);
        EXPECT_NE(TUL::TriangleSoupRenderer::notUploaded, soup->faceId) << "configured after the start";
    }
    EXPECT_FALSE(TUL::Node::find(Symbol("slab"))->active());
    ASSERT_EQ(3u, trace().size());
    EXPECT_EQ("levelStarts", trace()[0]);
    std::vector<std::string> configured(trace().begin() + 1, trace().end());
    std::sort(configured.begin(), configured.end());
    EXPECT_EQ((std::vector<std::string>{"soupConfigured crane", "soupConfigured soupNode_21"}), configured);
}

} // namespace KestraneTest
