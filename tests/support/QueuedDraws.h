#pragma once
// A camera's queue one draw at a time. The render manager queues a run of
// sprites of one kind as a single record that covers several draws of the
// batch; tests that count or inspect what was queued see each draw of such
// a record as a record of its own, with its own draw index.
#include <vector>
#include "graphics/Camera2D.h"
#include "graphics/Renderer2D.h"

namespace KestraneTest {

inline std::vector<TUL::QueuedDraw> eachQueuedDraw(const TUL::Camera2D& camera) {
    std::vector<TUL::QueuedDraw> out;
    for (const auto& [key, bucket] : camera.renderer->buckets())
        for (std::size_t i = 0; i < bucket.fill; ++i) {
            TUL::QueuedDraw draw = bucket.draws[i];
            const TUL::u32 count = draw.drawCount;
            draw.drawCount = 1;
            for (TUL::u32 k = 0; k < count; ++k, ++draw.drawIndex)
                out.push_back(draw);
        }
    return out;
}

inline TUL::u32 queuedDrawCount(const TUL::Camera2D& camera) {
    TUL::u32 n = 0;
    for (const auto& [key, bucket] : camera.renderer->buckets())
        for (std::size_t i = 0; i < bucket.fill; ++i)
            n += bucket.draws[i].drawCount;
    return n;
}

} // namespace KestraneTest
