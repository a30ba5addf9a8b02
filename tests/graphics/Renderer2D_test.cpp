#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Layer.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"

using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

class RenderQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Layer::registerModule();
        Renderer2D::resetSlots();
        RenderManager::instance().reset();
        gl.activeAttributes = {"a_position", "a_texcoord", "a_color"};
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "u_id"};
        Shader::Definition shader;
        ShaderManager::instance().create(FixedSymbol("defaultShader"), shader);
        Material::Def def;
        material = MaterialManager::instance().create(FixedSymbol("mtQueue"), def);
        ASSERT_NE(nullptr, material);
        camera = std::make_unique<Camera2D>("camera1");
    }
    void TearDown() override {
        camera.reset();
        RenderManager::instance().reset();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        Renderer2D::resetSlots();
        Layer::registerModule();
    }

    // A key on the layer with the fixture's material.
    u64 key(u32 layer) const {
        u64 k = 0;
        Renderer2D::setKeyMaterial(k, material);
        Renderer2D::setKeyField(k, Renderer2D::LayerField, layer);
        Renderer2D::setKeyField(k, Renderer2D::PrimitiveField, GL_TRIANGLES);
        return k;
    }
    // One draw of `vertices` vertices in the key's batch, queued on the
    // fixture camera only; the draw's first vertex tells it apart later.
    void queue(u64 sortKey, f32 alpha, u32 vertices = 1) {
        RenderQueueEntry entry;
        entry.sortKey = sortKey;
        entry.colour.a = alpha;
        VertexBatch& batch = *RenderManager::instance().findBatch(sortKey);
        batch.drawStarts.push_back(batch.drawStarts.back() + static_cast<i32>(vertices));
        batch.vertices.resize(batch.vertices.size() + vertices * batch.floatsPerVertex);
        camera->renderer->add(QueuedDraw(static_cast<u32>(batch.drawStarts.size()) - 2, entry));
    }
    // The first vertex of every drawn array, with "depth on" / "depth off"
    // marks where depth writes switch.
    std::vector<std::string> drawOrder() const {
        std::vector<std::string> order;
        for (const Call& call : gl.calls) {
            if (call.function == "glDrawArrays")
                order.push_back(std::to_string(static_cast<int>(call.args[1])));
            else if (call.function == "glDepthMask")
                order.push_back(call.args[0] != 0.0 ? "depth on" : "depth off");
        }
        return order;
    }

    GL::RecordingBackend gl;
    Material* material = nullptr;
    std::unique_ptr<Camera2D> camera;
};

// Fields: a value above the maximum is clamped and the neighbours keep
// theirs; vertex strides follow the attribute bits.
TEST_F(RenderQueueTest, KeyFieldsClampAndKeepNeighbours) {
    u64 k = 0;
    Renderer2D::setKeyField(k, Renderer2D::ProgramField, 255);
    Renderer2D::setKeyField(k, Renderer2D::MaterialField, 2047);
    Renderer2D::setKeyField(k, Renderer2D::TextureField, 5000);
    EXPECT_EQ(1023u, Renderer2D::keyField(k, Renderer2D::TextureField));
    EXPECT_EQ(255u, Renderer2D::keyField(k, Renderer2D::ProgramField));
    EXPECT_EQ(2047u, Renderer2D::keyField(k, Renderer2D::MaterialField));
    EXPECT_EQ(0u, Renderer2D::keyField(k, Renderer2D::LayerField));
    Renderer2D::setKeyField(k, Renderer2D::TextureField, 3);
    EXPECT_EQ(3u, Renderer2D::keyField(k, Renderer2D::TextureField));
    EXPECT_EQ(255u, Renderer2D::keyField(k, Renderer2D::ProgramField));
    EXPECT_EQ(2047u, Renderer2D::keyField(k, Renderer2D::MaterialField));
    // Field positions: the layer at bits 41-46, the separate batch at bit 0.
    u64 layer = 0;
    Renderer2D::setKeyField(layer, Renderer2D::LayerField, 63);
    EXPECT_EQ(u64(63) << 41, layer);
    u64 separate = 0;
    Renderer2D::setKeyField(separate, Renderer2D::SeparateBatchField, 1);
    EXPECT_EQ(u64(1), separate);

    struct Row {
        u32 colour, texcoord, stride;
    } rows[] = {{0, 0, 3}, {0, 1, 5}, {1, 0, 7}, {1, 1, 9}};
    for (const Row& row : rows) {
        u64 key = 0;
        Renderer2D::setKeyField(key, Renderer2D::ColourField, row.colour);
        Renderer2D::setKeyField(key, Renderer2D::TexcoordField, row.texcoord);
        EXPECT_EQ(row.stride, Renderer2D::vertexStride(key)) << row.colour << row.texcoord;
    }
}

// Alpha below 1 or the transparent bit: blended; otherwise opaque.
TEST_F(RenderQueueTest, DrawClassComesFromAlphaAndTransparentBit) {
    struct Row {
        f32 alpha;
        u32 transparent, drawClass;
    } rows[] = {{0.5f, 0, 1}, {1.0f, 1, 1}, {1.0f, 0, 2}};
    for (const Row& row : rows) {
        RenderQueueEntry entry;
        entry.colour.a = row.alpha;
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::TransparentField, row.transparent);
        EXPECT_EQ(row.drawClass, Renderer2D::drawClass(QueuedDraw(0, entry))) << row.alpha << row.transparent;
    }
}

// Draws that differ in texture share a bucket and keep their order, with
// one program bind and a texture bind each; the next bucket binds its first
// texture again although it is the same.
TEST_F(RenderQueueTest, TextureOnlyDifferenceSharesBucketInSubmissionOrder) {
    u64 first = key(21), second = key(21);
    Renderer2D::setKeyTexture(first, 7);
    Renderer2D::setKeyTexture(second, 9);
    queue(first, 1.0f, 2);
    queue(second, 1.0f, 3);
    EXPECT_EQ(1u, camera->renderer->buckets().size());
    gl.clear();
    camera->renderer->render(camera.get(), 0, 38, 3);
    EXPECT_EQ(1u, gl.count("glUseProgram"));
    EXPECT_EQ(gl.callsOf("glDrawArrays"), (Calls{{"glDrawArrays", {GL_TRIANGLES, 0, 2}},
                                                 {"glDrawArrays", {GL_TRIANGLES, 2, 3}}}));
    EXPECT_EQ(gl.callsOf("glBindTexture"), (Calls{{"glBindTexture", {GL_TEXTURE_2D, 7}},
                                                  {"glBindTexture", {GL_TEXTURE_2D, 9}}}));
    EXPECT_EQ(2u, camera->renderer->maxTextureChanges);

    // A second bucket (another layer) whose first draw has the texture the
    // first bucket ended with.
    camera->renderer->clear();
    queue(second, 1.0f);
    u64 other = key(22);
    Renderer2D::setKeyTexture(other, 9);
    queue(other, 1.0f);
    gl.clear();
    camera->renderer->render(camera.get(), 0, 38, 3);
    EXPECT_EQ(2u, gl.count("glBindTexture"));
}

// A normal camera: opaque front to back with depth writes, blended back to
// front without, then the editor layers; frame-buffer layers never; a
// hidden layer in no pass. A secondary camera: one pass in key order,
// without depth and without the editor layers.
TEST_F(RenderQueueTest, CamerasDrawLayersInPassOrder) {
    // Draw 2n (first vertex 2n) is the opaque draw of layer n, 2n + 1 the
    // blended one.
    for (u32 layer = 0; layer < 54; ++layer) {
        queue(key(layer), 1.0f);
        queue(key(layer), 0.5f);
    }
    Layer::visible[20] = false;
    auto opaque = [](u32 layer) { return std::to_string(2 * layer); };
    auto blended = [](u32 layer) { return std::to_string(2 * layer + 1); };
    std::vector<std::string> expected{"depth on"};
    auto add = [&](int from, int to, auto name) {
        for (int l = from;; l += from <= to ? 1 : -1) {
            if (l != 20)
                expected.push_back(name(static_cast<u32>(l)));
            if (l == to)
                break;
        }
    };
    add(38, 0, opaque);
    add(42, 42, opaque);
    add(51, 43, opaque);
    expected.push_back("depth off");
    add(0, 38, blended);
    add(42, 42, blended);
    add(43, 51, blended);
    for (u32 l : {52u, 53u}) {
        expected.push_back(opaque(l));
        expected.push_back(blended(l));
    }
    gl.clear();
    camera->renderer->draw(camera.get());
    EXPECT_EQ(expected, drawOrder());
    // Drawn and cleared.
    gl.clear();
    camera->renderer->draw(camera.get());
    EXPECT_EQ(0u, gl.count("glDrawArrays"));

    std::vector<std::string> secondaryExpected;
    for (u32 l = 0; l <= 51; ++l) {
        if (l == 20 || (l >= 39 && l <= 41))
            continue;
        secondaryExpected.push_back(opaque(l));
        secondaryExpected.push_back(blended(l));
    }
    RenderManager::instance().resetBatches();
    for (u32 layer = 0; layer < 54; ++layer) {
        queue(key(layer), 1.0f);
        queue(key(layer), 0.5f);
    }
    camera->secondary = true;
    gl.clear();
    camera->renderer->draw(camera.get());
    EXPECT_EQ(secondaryExpected, drawOrder());
    EXPECT_EQ(0u, gl.count("glDepthMask"));
}

// Uploads: a static batch once after it was marked dirty, a stream batch
// every frame, and the stream batch is empty after the frame.
TEST_F(RenderQueueTest, StaticBatchUploadsOnceStreamBatchEveryFrame) {
    RenderManager& rm = RenderManager::instance();
    u64 streamKey = key(21);
    u64 staticKey = key(21);
    Renderer2D::setKeyField(staticKey, Renderer2D::StaticField, 1);
    RenderQueueEntry staticEntry;
    staticEntry.sortKey = staticKey;
    const f32 vertices[27] = {};
    rm.addVertices(RenderManager::allCameras, staticEntry, vertices, 3);
    auto uploads = [&](u64 k) {
        const u32 name = rm.findBatch(k)->buffer.name;
        std::size_t count = 0;
        u32 bound = 0;
        for (const Call& call : gl.calls) {
            if (call.function == "glBindBuffer")
                bound = static_cast<u32>(call.args[1]);
            if (call.function == "glBufferData" && call.args[2] == 1.0 && bound == name)
                ++count;
        }
        return count;
    };
    for (int frame = 0; frame < 3; ++frame) {
        RenderQueueEntry streamEntry;
        streamEntry.sortKey = streamKey;
        rm.addVertices(RenderManager::allCameras, streamEntry, vertices, 3);
        rm.render();
        EXPECT_EQ(1u, rm.findBatch(streamKey)->drawStarts.size());
        EXPECT_TRUE(rm.findBatch(streamKey)->vertices.empty());
        EXPECT_EQ(2u, rm.findBatch(staticKey)->drawStarts.size());
    }
    EXPECT_EQ(1u, uploads(staticKey));
    EXPECT_EQ(3u, uploads(streamKey));
    rm.markBatchDirty(staticKey);
    rm.render();
    EXPECT_EQ(2u, uploads(staticKey));
}

// GL texture names past the field's width keep their own texture: the key
// holds a slot that binds back to the name, and a slot is reused after the
// texture is gone.
TEST_F(RenderQueueTest, LargeTextureNamesBindTheirOwnTexture) {
    u64 first = key(21), second = key(21);
    ASSERT_TRUE(Renderer2D::setKeyTexture(first, 5000));
    ASSERT_TRUE(Renderer2D::setKeyTexture(second, 6023));
    EXPECT_NE(Renderer2D::keyField(first, Renderer2D::TextureField),
              Renderer2D::keyField(second, Renderer2D::TextureField));
    queue(first, 1.0f);
    queue(second, 1.0f);
    gl.clear();
    camera->renderer->render(camera.get(), 0, 38, 3);
    EXPECT_EQ(gl.callsOf("glBindTexture"), (Calls{{"glBindTexture", {GL_TEXTURE_2D, 5000}},
                                                  {"glBindTexture", {GL_TEXTURE_2D, 6023}}}));

    const u32 slot = Renderer2D::textureSlot(5000);
    Renderer2D::releaseTextureSlot(5000);
    EXPECT_EQ(slot, Renderer2D::textureSlot(7000));
    EXPECT_EQ(7000u, Renderer2D::textureName(slot));

    // Program names beyond 255 likewise.
    const u32 a = Renderer2D::programSlot(300), b = Renderer2D::programSlot(556);
    EXPECT_NE(a, b);
    EXPECT_EQ(300u, Renderer2D::programName(a));
    EXPECT_EQ(556u, Renderer2D::programName(b));
}

// When every texture slot is taken, a further texture's draw is refused
// rather than drawn with another texture.
TEST_F(RenderQueueTest, TextureWithoutSlotIsNotDrawn) {
    for (u32 name = 1; name < Renderer2D::textureOverflowSlot; ++name)
        ASSERT_TRUE(Renderer2D::setKeyTexture(*std::make_unique<u64>(0), 10000 + name));
    u64 refused = key(21);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Renderer2D::setKeyTexture(refused, 99999));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("no texture slot left")) << log;
    queue(refused, 1.0f);
    gl.clear();
    camera->renderer->render(camera.get(), 0, 38, 3);
    EXPECT_EQ(0u, gl.count("glDrawArrays"));
    EXPECT_EQ(0u, gl.count("glBindTexture"));
}

// When every program slot is taken, a material whose program has none is
// refused with one log line: its key carries the overflow slot, and its
// draws are skipped rather than drawn with another program.
TEST_F(RenderQueueTest, ProgramWithoutSlotIsNotDrawn) {
    for (u32 name = 1; name < Renderer2D::programOverflowSlot; ++name)
        ASSERT_NE(Renderer2D::programOverflowSlot, Renderer2D::programSlot(10000 + name));
    u64 refused = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Renderer2D::setKeyMaterial(refused, material));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("no program slot left")) << log;
    EXPECT_EQ(Renderer2D::programOverflowSlot, Renderer2D::keyField(refused, Renderer2D::ProgramField));
    Renderer2D::setKeyField(refused, Renderer2D::LayerField, 21);
    Renderer2D::setKeyField(refused, Renderer2D::PrimitiveField, GL_TRIANGLES);
    queue(refused, 1.0f);
    gl.clear();
    camera->renderer->render(camera.get(), 0, 38, 3);
    EXPECT_EQ(0u, gl.count("glDrawArrays"));
    EXPECT_EQ(0u, gl.count("glUseProgram"));
}

// The statistics go to the log when the renderer goes with its camera.
TEST_F(RenderQueueTest, DestroyedRendererReportsItsMaxima) {
    queue(key(21), 1.0f);
    queue(key(22), 1.0f);
    camera->renderer->draw(camera.get());
    ::testing::internal::CaptureStdout();
    camera.reset();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("**** Render Stats ****\nMax Buckets: 2\nMax Texture changes: 0")) << out;
}

} // namespace
