#pragma once
// A level for the wind painters: a grid of 20 x 10 cells of edge 6 over
// (-60, -30) to (60, 30) on the node "forceGrid", the camera seeing all of
// it (so the grid fades every cell), the engine clock driven frame by
// frame, the task manager run at the end of every frame on the engine's
// game time, and the C library generator seeded.
//
// The cell of column c and row r is centred on (6c - 60, 6r - 30): the cell
// (10, 5) is the one around the origin.
#include <gtest/gtest.h>

#include <string>

#include "components/box2d/ForceTestSupport.h"
#include "components/fluid/ForceGrid.h"
#include "components/motion/MotionSupport.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "utils/Random.h"

namespace KestraneTest {

class WindPaintFixture : public ForceWorldFixture {
protected:
    void SetUp() override {
        ForceWorldFixture::SetUp();
        auto* camera = new TUL::Camera2D("camera1");
        camera->setWorldFrame(TUL::V4f(-60.0f, -30.0f, 120.0f, 60.0f));
        camera->viewBounds = TUL::V4f(-60.0f, -30.0f, 60.0f, 30.0f);
        TUL::RenderManager::instance().registerCamera(camera);
        TUL::RenderManager::instance().cameraList().push_back(camera);
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.init(256);
        tasks.setTimeSource([this] { return engine.gameTime(); });
        TUL::setRandomSeed(seed);
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TUL::TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        TUL::RenderManager::instance().clearCameras();
        ForceWorldFixture::TearDown();
    }

    // One frame of 1/60 s, then the frame's task pass.
    void tick() {
        frame();
        TUL::TaskManager::instance().update();
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) tick();
    }
    // Frames until the predicate holds, at most that many; whether it held.
    template <class Done> bool tickUntil(Done&& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) tick();
        return done();
    }
    // The engine time the painters read in this frame.
    TUL::f32 now() const { return engine.currentTime(); }

    TUL::ForceGrid* makeGrid() {
        TUL::Node* node = TUL::Node::create("forceGrid", TUL::Symbol());
        refreshPaths(node);
        TUL::ForceGrid* made = nullptr;
        quietly([&] { made = attach<TUL::ForceGrid>(node, TUL::ForceGrid::Def()); });
        return made;
    }
    static TUL::ForceGrid::Cell& cellOf(TUL::ForceGrid* grid, TUL::u32 column, TUL::u32 row) {
        return grid->cells[static_cast<std::size_t>(row) * grid->columns + column];
    }
    static TUL::u32 indexOf(TUL::ForceGrid* grid, TUL::u32 column, TUL::u32 row) {
        return row * grid->columns + column;
    }
    static void setStaticWind(TUL::ForceGrid::Cell& cell, TUL::V2f wind) {
        cell.staticForce = wind;
        cell.staticMagnitude = length(wind);
    }
    // A body of the kind with a square fixture of that half size, on a
    // node of its own, placed at the position.
    static TUL::Node* paintBody(const char* name, TUL::V2f at, TUL::f32 half, b2BodyType type = b2_staticBody) {
        TUL::Box2dBody* body = box(name, at, TUL::V2f(half, half), type);
        return body->getNode();
    }
    static void moveTo(TUL::Node* node, TUL::V2f at) { TUL::placeNode(node, at); }

    // Runs the work with the console captured; what it wrote to stderr.
    template <class F> static std::string quietly(F&& work) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        work();
        std::string errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return errors;
    }
    static int count(const std::string& text, const std::string& what) {
        int found = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++found;
        return found;
    }

    static constexpr TUL::u32 seed = 4711;
};

} // namespace KestraneTest
