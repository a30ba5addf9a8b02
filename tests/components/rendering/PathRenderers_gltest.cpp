// Filled paths drawn for real: a small level of fills in the main layer,
// one of them on a moving node, looks the same whether its fills draw
// themselves or are baked into triangle soups. Each test draws in a child
// process under the sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <cstdlib>
#include <string>
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "graphics/RenderManager.h"
#include "resources/MaterialManager.h"
#include "support/DrawnTest.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;

// Vertex colours times the draw colour, for the baked soups.
const char* colourVertex = "#version 120\n"
                           "attribute vec3 a_position;\n"
                           "attribute vec4 a_color;\n"
                           "uniform mat4 u_mvpMtx;\n"
                           "varying vec4 v_color;\n"
                           "void main() {\n"
                           "    v_color = a_color;\n"
                           "    gl_Position = u_mvpMtx * vec4(a_position, 1.0);\n"
                           "}\n";
const char* colourFragment = "uniform vec4 u_blendcolor;\n"
                             "varying vec4 v_color;\n"
                             "void main() { gl_FragColor = v_color * u_blendcolor; }\n";

// Ground pieces in red, green and blue, a yellow plank on a lift (a
// dynamic node that moves) and a grey rock overlapping the ground in
// front of it.
const char* level = R"(<root>
  <node name="ground" layer="main">
    <node name="slab"><Path points="-12 -7,-2 -7,-2 -2,-12 -2"/><FilledPathRenderer blendColor="1 0 0 1"/></node>
    <node name="ell" position="2 -6"><Path points="0 0,8 0,8 2,3 2,3 6,0 6"/><FilledPathRenderer blendColor="0 1 0 1"/></node>
    <node name="peak"><Path points="-10 0,-4 0,-7 5"/><FilledPathRenderer blendColor="0 0 1 1"/></node>
    <node name="rock" position="-3 -3"><Path points="0 0,3 0,3 3,0 3"/><FilledPathRenderer blendColor="0.5 0.5 0.5 1" layerZ="12"/></node>
  </node>
  <node name="lift" layer="main" dynamic="true" position="4 3">
    <node name="plank"><Path points="-2 0,2 0,2 1.5,-2 1.5"/><FilledPathRenderer blendColor="1 1 0 1"/></node>
  </node>
</root>)";

// The window pixel of a world point.
i32 px(f32 world) { return static_cast<i32>((world + 12.8f) * 10.0f); }
i32 py(f32 world) { return static_cast<i32>((world + 7.2f) * 10.0f); }

class PathRenderersGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        shader("prFlatShader", KestraneTest::flatVertex, KestraneTest::flatFragment);
        shader("prColourShader", colourVertex, colourFragment);
        for (const char* name : {"defaultMaterial", "flat"})
            material(name, "prFlatShader");
        material("flatVColored", "prColourShader");
        const Material* soupMaterial = MaterialManager::instance().find(FixedSymbol("flatVColored"));
        if (!soupMaterial || !soupMaterial->shader()) {
            problems.check(false, "no shaders");
            return false;
        }
        addCamera();
        return true;
    }

    // The level loaded as the scene and game state managers load one.
    static void loadLevel(bool soups) {
        RenderManager::instance().setRenderToSoup(soups);
        SceneState::setLoadState(SceneState::Loading);
        TiXmlDocument document;
        document.Parse(level);
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            Node::createFromXml(e, Symbol("level"));
        Node::rebuildRootList();
        SceneState::setLoadState(SceneState::Loaded);
        Node::setStageForAllNodes(3);
        SceneState::setLoadState(SceneState::Starting);
        Node::setStageForAllNodes(4);
        RenderManager::instance().configureSoups();
        SceneState::setLoadState(SceneState::Running);
    }
    static void unloadLevel() {
        Node::destroyAll();
        EventManager::instance().clear();
        RenderManager::instance().resetBatches();
    }
};

} // namespace

TEST_F(PathRenderersGL, BakedFillsLookLikeFillsThatDrawThemselves) {
    run([this](Problems& problems) {
        loadLevel(false);
        problems.check(!Node::find(Symbol("soupNode_21")), "a soup was made with render-to-soup off");
        const Pixels plain = frame();
        // The lift moves after the load: its soup moves with it.
        Node::find(Symbol("lift"))->setPosition(V2f(5.0f, 3.5f));
        const Pixels plainMoved = frame();
        unloadLevel();

        loadLevel(true);
        Node* soupNode = Node::find(Symbol("soupNode_21"));
        Node* lift = Node::find(Symbol("lift"));
        if (!soupNode || !soupNode->getComponent<TriangleSoupRenderer>())
            return problems.check(false, "no soup for the main layer");
        if (!lift || !lift->getComponent<TriangleSoupRenderer>())
            return problems.check(false, "no soup on the lift");
        problems.check(!Node::find(Symbol("ground.slab"))->active(), "the baked slab's node is still on");
        const Pixels baked = frame();
        lift->setPosition(V2f(5.0f, 3.5f));
        const Pixels bakedMoved = frame();

        // The probes: inside each piece, in the rock's overlap, and empty
        // sky.
        struct Probe {
            const char* what;
            f32 x, y;
            u8 r, g, b;
        } probes[] = {{"slab", -7.0f, -5.0f, 255, 0, 0},     {"ell foot", 8.0f, -5.0f, 0, 255, 0},
                      {"ell stem", 3.0f, -1.0f, 0, 255, 0},  {"peak", -7.0f, 2.0f, 0, 0, 255},
                      {"rock", -1.0f, -1.0f, 128, 128, 128}, {"plank", 4.0f, 3.7f, 255, 255, 0},
                      {"sky", 10.0f, 5.0f, 0, 0, 0}};
        for (const Probe& probe : probes) {
            const u8* p = plain.at(px(probe.x), py(probe.y));
            const int off = std::abs(p[0] - probe.r) + std::abs(p[1] - probe.g) + std::abs(p[2] - probe.b);
            problems.check(off <= 6, std::string("the ") + probe.what + " is not its colour without soups");
        }
        int differing = 0, differingMoved = 0;
        for (std::size_t i = 0; i < plain.rgba.size(); ++i) {
            differing += std::abs(plain.rgba[i] - baked.rgba[i]) > 2;
            differingMoved += std::abs(plainMoved.rgba[i] - bakedMoved.rgba[i]) > 2;
        }
        problems.check(differing == 0,
                       std::to_string(differing) + " colour values differ between plain and baked fills");
        problems.check(differingMoved == 0,
                       std::to_string(differingMoved) + " colour values differ once the lift moved");
        const u8* moved = bakedMoved.at(px(6.5f), py(4.7f));
        problems.check(moved[0] > 250 && moved[1] > 250 && moved[2] < 4, "the baked plank did not move with its lift");
    });
}
