#pragma once
// What the path renderer and soup tests share on top of the render
// fixture: the materials the path family falls back to ("flat",
// "flatVColored", a position-and-colour material), paths made from point
// lists, frames run as the engine runs them, and the queued draws read
// back with their vertices from the batches.
#include <gtest/gtest.h>
#include <vector>
#include "components/motion/Path.h"
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"

namespace KestraneTest {

class PathRenderFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        shader("prColourShader", {"a_position", "a_color"});
        material("flat", "rtFlatShader");
        material("flatVColored", "prColourShader");
        material("prVColour", "prColourShader");
    }

    // A path of the points on the node, loaded as a level loads it.
    static TUL::Path* addPath(TUL::Node* node, const TUL::V2fArray& points, bool closed = true,
                              const char* name = nullptr) {
        TUL::Path::Def def;
        def.points = points;
        def.closed = closed;
        if (name)
            def.name = TUL::Symbol(name);
        TUL::Path* path = load<TUL::Path>(node, def);
        // A path loaded without points gets a default triangle: tests of
        // empty paths want none.
        if (path && points.empty())
            path->points.clear();
        return path;
    }

    // One frame's drawing part: the node pass, phase 2048; the queues stay
    // for the test to read (clear them with endFrame).
    static void frame() {
        TUL::Node::processPendingChanges();
        TUL::ComponentManager::update(static_cast<TUL::i32>(TUL::UpdatePhase::FrameRender));
    }
    // What the drawing at the end of a frame leaves: empty queues and
    // stream batches.
    void endFrame() {
        camera->renderer->clear();
        for (const auto& [key, batch] : TUL::RenderManager::instance().batches())
            if (!TUL::Renderer2D::keyField(key, TUL::Renderer2D::StaticField))
                batch->empty();
    }

    struct Drawn {
        TUL::QueuedDraw draw;
        TUL::u32 mode = 0;
        TUL::u32 stride = 0;
        TUL::u32 count = 0;
        std::vector<TUL::f32> floats;
        // Component c of vertex i.
        TUL::f32 at(TUL::u32 i, TUL::u32 c) const { return floats[i * stride + c]; }
        TUL::V2f xy(TUL::u32 i) const { return TUL::V2f(at(i, 0), at(i, 1)); }
    };
    // The draws the camera holds, in queue order, with their vertices.
    std::vector<Drawn> drawn() const {
        using namespace TUL;
        std::vector<Drawn> out;
        for (const auto& [key, bucket] : camera->renderer->buckets())
            for (std::size_t i = 0; i < bucket.fill; ++i) {
                Drawn d;
                d.draw = bucket.draws[i];
                d.mode = Renderer2D::keyField(d.draw.sortKey, Renderer2D::PrimitiveField);
                VertexBatch* batch = RenderManager::instance().findBatch(d.draw.sortKey);
                d.stride = batch->floatsPerVertex;
                if (d.draw.drawIndex + 1 < batch->drawStarts.size()) {
                    const i32 first = batch->drawStarts[d.draw.drawIndex];
                    d.count = static_cast<u32>(batch->drawStarts[d.draw.drawIndex + 1] - first);
                    const f32* data = batch->vertices.data() + static_cast<std::size_t>(first) * d.stride;
                    d.floats.assign(data, data + static_cast<std::size_t>(d.count) * d.stride);
                }
                out.push_back(d);
            }
        return out;
    }
};

} // namespace KestraneTest
