// The debug click: a right click with the left Shift key held sends the
// creature to the pointer's world position through its Router, its
// Navigate or its Pathfinder, in that order.
#include <memory>
#include <string>
#include <vector>
#include "../ai/PathGridTestSupport.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "components/ai/Router.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/PathfinderDebug.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

class PathfinderDebugTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        InputManager::instance().releaseAllKeys();
        GUIManager::instance().init();
        pointAt(V2f(6.5f, 2.5f));
    }
    void TearDown() override {
        InputManager::instance().releaseAllKeys();
        GUIManager::instance().shutdown();
        CollisionWorldFixture::TearDown();
        world.reset();
    }
    // Where the editor's current tool last saw the pointer in the world.
    static void pointAt(const V2f& world) { GUIManager::instance().currentTool->currentWorld = world; }
    // A creature at (1.5, 2.5) with the components asked for, on a grid of
    // 10 × 5 unit cells.
    Node* creature(bool router, bool navigate, bool pathfinder, PathfinderDebug::Def def = PathfinderDebug::Def()) {
        world = std::make_unique<PathGridWorld>(V4f(0.0f, 0.0f, 10.0f, 5.0f));
        world->build();
        Node* node = Node::create("creature", Symbol());
        node->setPosition(V2f(1.5f, 2.5f));
        PhysicsFixture::add<PilotBase>(node)->readDef(&pilotDef, true);
        if (router) PhysicsFixture::add<Router>(node)->readDef(&routerDef, true);
        if (navigate) {
            Navigate::Def navigateDef;
            navigateDef.useRouter = false;
            nav = PhysicsFixture::add<Navigate>(node);
            nav->readDef(&navigateDef, true);
        }
        if (pathfinder) finder = PathGridWorld::finderOn(node);
        debug = PhysicsFixture::add<PathfinderDebug>(node);
        debug->readDef(&def, true);
        node->initialize(nullptr);
        for (const char* name : {"pathFound", "pathNotFound", "routed"})
            onEvent(node, name, [this, name](void*) { heard.push_back(name); });
        return node;
    }
    static void press(u32 button, bool shift) {
        InputManager::instance().setKeyState(PathfinderDebug::leftShiftKey, shift);
        InputSignals::onMousePressed.fire(300, 200, button);
    }

    std::unique_ptr<PathGridWorld> world;
    PilotBase::Def pilotDef;
    Router::Def routerDef;
    Navigate* nav = nullptr;
    Pathfinder* finder = nullptr;
    PathfinderDebug* debug = nullptr;
    std::vector<std::string> heard;
};

TEST_F(PathfinderDebugTest, OnlyARightClickWithShiftSendsTheCreature) {
    PathfinderDebug::Def def;
    def.useRouter = false;
    def.useNavigate = false;
    creature(false, false, true, def);
    press(0, true);
    press(1, false);
    press(2, true);
    EXPECT_TRUE(heard.empty());
    press(1, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"pathFound"}));
    EXPECT_EQ(finder->path().back(), V2f(6.5f, 2.5f));
    debug->setActive(false);
    press(1, true);
    EXPECT_EQ(heard.size(), 1u) << "an inactive component ignores the click";
}

TEST_F(PathfinderDebugTest, TheRouterTakesNoTargetSoTheClickGoesOnToTheNavigate) {
    creature(true, true, true);
    press(1, true);
    EXPECT_EQ(nav->target(), V2f(6.5f, 2.5f)) << "the Router has no \"target\" to write";
    EXPECT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "routed");
}

TEST_F(PathfinderDebugTest, ANodeWithoutAnyOfTheThreeSaysSoWithOneDecimal) {
    creature(false, false, false);
    pointAt(V2f(6.25f, -2.5f));
    ::testing::internal::CaptureStdout();
    press(1, true);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Found no component capable of bringing me to 6.2 / -2.5 "), std::string::npos) << out;
}

TEST_F(PathfinderDebugTest, AReleasedComponentLeavesThePresses) {
    Node* node = creature(false, false, true);
    node->removeComponent(debug, true);
    press(1, true);
    EXPECT_TRUE(heard.empty());
}

} // namespace
