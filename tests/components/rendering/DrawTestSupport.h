#pragma once
// What the tests of the rectangle, mesh, curve, clone and marker renderers
// share on top of RenderFixture: flat and vertex-coloured materials, a
// frame's phases as the engine runs them, and the vertices and indices a
// queued draw names in its batch.
#include <vector>
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "support/QueuedDraws.h"

namespace KestraneTest {

class DrawFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        shader("dtVColourShader", {"a_position", "a_color"});
        material("flat", "rtFlatShader");
        material("dtFlat2", "rtFlatShader");
        material("flatVColored", "dtVColourShader");
    }

    // The frame's phases from 512 to 4096 with the node pass (which writes
    // the render-dirty nodes' transforms into their draw records) after 1024;
    // queues and per-frame batches are emptied first, as the last frame's
    // drawing leaves them.
    void frame() {
        using namespace TUL;
        // The fixture's camera is listed but not filed by name, so the
        // manager's reset does not reach its queue.
        camera->renderer->clear();
        RenderManager::instance().resetBatches();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameLate));
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRenderLate));
    }

    // Every draw queued with the camera, in bucket order.
    std::vector<TUL::QueuedDraw> draws() const { return KestraneTest::eachQueuedDraw(*camera); }

    // The floats of the draw's vertex range in its batch.
    static std::vector<TUL::f32> vertices(const TUL::QueuedDraw& draw) {
        TUL::VertexBatch* batch = TUL::RenderManager::instance().findBatch(draw.sortKey);
        if (draw.drawIndex + 1 >= batch->drawStarts.size())
            return {};
        const std::size_t first = static_cast<std::size_t>(batch->drawStarts[draw.drawIndex]) * batch->floatsPerVertex;
        const std::size_t end = static_cast<std::size_t>(batch->drawStarts[draw.drawIndex + 1]) * batch->floatsPerVertex;
        return std::vector<TUL::f32>(batch->vertices.at(first), batch->vertices.at(end));
    }
    static std::vector<TUL::u16> indices(const TUL::QueuedDraw& draw) {
        TUL::VertexBatch* batch = TUL::RenderManager::instance().findBatch(draw.sortKey);
        const TUL::u16* first = batch->indices.at(static_cast<std::size_t>(draw.firstIndex));
        return std::vector<TUL::u16>(first, first + draw.indexCount);
    }
    static TUL::i32 firstVertex(const TUL::QueuedDraw& draw) {
        return TUL::RenderManager::instance().findBatch(draw.sortKey)->drawStarts[draw.drawIndex];
    }
};

} // namespace KestraneTest
