#pragma once
// Reads back what the debug-draw functions queued: a camera listed in the
// render manager receives every debug draw of its layers, and each queued
// draw is returned with its key fields and the vertices its batch holds.
//
//   KestraneTest::DebugDrawScene scene;   // recording GL, materials, one camera
//   TUL::drawLine(V2f(0, 0), V2f(1, 0), color4f(1, 0, 0, 1));
//   std::vector<KestraneTest::QueuedDebugDraw> draws = scene.queued();
//   EXPECT_EQ(GL_LINE_STRIP, draws[0].mode);
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "core/Layer.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"

namespace KestraneTest {

struct QueuedDebugDraw {
    TUL::u64 sortKey = 0;
    TUL::u32 drawIndex = 0;
    TUL::u32 mode = 0;
    TUL::u32 layer = 0;
    TUL::M23f transform{};
    TUL::color4f colour{};
    TUL::u32 stride = 0;
    TUL::i32 colourOffset = 3;
    std::vector<TUL::f32> vertices;
    // Indexed draws: the indices as the batch stores them.
    std::vector<TUL::u16> indices;

    TUL::u32 vertexCount() const { return stride ? static_cast<TUL::u32>(vertices.size()) / stride : 0; }
    TUL::V3f position(TUL::u32 i) const {
        const TUL::f32* v = &vertices.at(std::size_t(i) * stride);
        return TUL::V3f(v[0], v[1], v[2]);
    }
    TUL::V2f point(TUL::u32 i) const { return TUL::V2f(position(i)); }
    TUL::V2f uv(TUL::u32 i) const {
        const TUL::f32* v = &vertices.at(std::size_t(i) * stride);
        return TUL::V2f(v[3], v[4]);
    }
    TUL::color4f vertexColour(TUL::u32 i) const {
        const TUL::f32* v = &vertices.at(std::size_t(i) * stride + static_cast<std::size_t>(colourOffset));
        return TUL::color4f(v[0], v[1], v[2], v[3]);
    }
    TUL::u32 field(TUL::u32 f) const { return TUL::Renderer2D::keyField(sortKey, f); }
};

// The draws in a camera's queue, in submission order within each vertex
// batch (batches in key order).
inline std::vector<QueuedDebugDraw> queuedDraws(const TUL::Camera2D& camera) {
    using TUL::Renderer2D;
    std::vector<QueuedDebugDraw> out;
    TUL::RenderManager& rm = TUL::RenderManager::instance();
    for (const auto& [bucketKey, bucket] : camera.renderer->buckets()) {
        for (std::size_t i = 0; i < bucket.fill; ++i) {
            const TUL::QueuedDraw& draw = bucket.draws[i];
            const TUL::VertexBatch& batch = *rm.findBatch(draw.sortKey);
            QueuedDebugDraw q;
            q.sortKey = draw.sortKey;
            q.drawIndex = draw.drawIndex;
            q.mode = Renderer2D::keyField(draw.sortKey, Renderer2D::PrimitiveField);
            q.layer = Renderer2D::keyField(draw.sortKey, Renderer2D::LayerField);
            q.transform = draw.transform;
            q.colour = draw.colour;
            q.stride = batch.floatsPerVertex;
            q.colourOffset = batch.colourOffset;
            const std::size_t first = std::size_t(batch.drawStarts.at(draw.drawIndex)) * batch.floatsPerVertex;
            const std::size_t end = std::size_t(batch.drawStarts.at(draw.drawIndex + 1)) * batch.floatsPerVertex;
            q.vertices.assign(batch.vertices.at(first), batch.vertices.at(end));
            if (draw.indexCount > 0) {
                const TUL::u16* indices = batch.indices.at(static_cast<std::size_t>(draw.firstIndex));
                q.indices.assign(indices, indices + draw.indexCount);
            }
            out.push_back(std::move(q));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const QueuedDebugDraw& a, const QueuedDebugDraw& b) {
        const TUL::u64 batchA = a.sortKey & Renderer2D::batchKeyMask, batchB = b.sortKey & Renderer2D::batchKeyMask;
        return batchA != batchB ? batchA < batchB : a.drawIndex < b.drawIndex;
    });
    return out;
}

// What the debug-draw functions need, made and taken down again: the
// recording GL, the engine's debug materials over shaders with the
// attributes the game's have ("flatVColored" and "defaultEditorMaterial"
// with colours, "textured" and "font" with texture coordinates), and one
// used camera at index 0 in the render manager's list.
class DebugDrawScene {
public:
    explicit DebugDrawScene(bool withMaterials = true) {
        // The layer names and tables as at start-up (cameras hide layers by name).
        TUL::Layer::registerModule();
        TUL::Renderer2D::resetSlots();
        TUL::RenderManager::instance().reset();
        if (withMaterials) {
            material("flatVColored", "shFlatColoured", {"a_position", "a_color"});
            material("defaultEditorMaterial", "shEditor", {"a_position", "a_color"});
            material("textured", "shTextured", {"a_position", "a_texcoord"});
            material("font", "shFont", {"a_position", "a_texcoord"});
        }
        camera = new TUL::Camera2D("camera1");
        camera->used = true;
        camera->index = 0;
        TUL::RenderManager& rm = TUL::RenderManager::instance();
        rm.registerCamera(camera);
        rm.cameraList().push_back(camera);
    }
    ~DebugDrawScene() {
        ::testing::internal::CaptureStdout();
        TUL::RenderManager::instance().reset();
        TUL::FontManager::instance().clear();
        TUL::TextureManager::instance().clear();
        TUL::MaterialManager::instance().clear();
        TUL::ShaderManager::instance().clear();
        TUL::Renderer2D::resetSlots();
        TUL::Layer::registerModule();
        ::testing::internal::GetCapturedStdout();
    }
    DebugDrawScene(const DebugDrawScene&) = delete;
    DebugDrawScene& operator=(const DebugDrawScene&) = delete;

    // A material of that name over a shader whose program has the attributes.
    TUL::Material* material(const char* name, const char* shaderName, std::vector<std::string> attributes) {
        gl.activeAttributes = std::move(attributes);
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "u_id"};
        TUL::ShaderManager::instance().create(TUL::FixedSymbol(shaderName), TUL::Shader::Definition());
        TUL::Material::Def def;
        def.shader = TUL::FixedSymbol(shaderName);
        return TUL::MaterialManager::instance().create(TUL::FixedSymbol(name), def);
    }

    std::vector<QueuedDebugDraw> queued() const { return queuedDraws(*camera); }
    // Empties the queues and batches, as the end of a frame does.
    void nextFrame() const { TUL::RenderManager::instance().resetBatches(); }

    TUL::GL::RecordingBackend gl;
    // Owned by the render manager.
    TUL::Camera2D* camera = nullptr;
};

} // namespace KestraneTest
