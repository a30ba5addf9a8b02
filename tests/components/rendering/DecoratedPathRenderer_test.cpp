// Decorations along a path: counts, placement and jitter, their own random
// generator, the material and texture, and rebuilding.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "components/rendering/DecoratedPathRenderer.h"
#include "components/rendering/PathRenderTestSupport.h"
#include "resources/Texture.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

class DecoratedPathRendererTest : public PathRenderFixture {
protected:
    DecoratedPathRenderer* decorate(Node* node, const V2fArray& points, bool closed = false,
                                    const DecoratedPathRenderer::Def& def = {}) {
        addPath(node, points, closed);
        DecoratedPathRenderer* renderer = load<DecoratedPathRenderer>(node, def);
        if (renderer)
            renderer->rebuildDecorations();
        return renderer;
    }
    static u32 decorations(const DecoratedPathRenderer& r) { return r.vertexCount() / 6; }
    // Corner c (0 base, 1 base + across, 2 base + across + along, 5 base +
    // along) of decoration k.
    static V2f corner(const DecoratedPathRenderer& r, u32 k, u32 c) {
        const f32* v = r.vertices().data() + (6 * k + c) * r.builtStride();
        return V2f(v[0], v[1]);
    }
    static V2f uv(const DecoratedPathRenderer& r, u32 k, u32 c) {
        const f32* v = r.vertices().data() + (6 * k + c) * r.builtStride();
        return V2f(v[3], v[4]);
    }
};

// Runs the work in a child process that may take at most `cap` bytes more
// memory than it holds at the fork, and tells whether the work finished
// with exit code 0. An allocation past the cap fails in the child (the
// sanitizer's allocator reports it and exits, a plain build throws and
// aborts), so a regression that asks for gigabytes fails the test instead
// of eating the machine's memory. (Under the user-mode emulator of the
// 32-bit build the limit is not enforced; there such a request can't be
// met at all and fails by itself.)
bool finishesWithinMemory(rlim_t cap, const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        long dataKiB = -1;
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmData: %ld kB", &dataKiB) == 1)
                    break;
            std::fclose(status);
        }
        if (dataKiB < 0)
            ::_exit(3);
        const unsigned long long wanted = static_cast<unsigned long long>(dataKiB) * 1024u + cap;
        const rlim_t limit = wanted >= static_cast<unsigned long long>(RLIM_INFINITY) ? RLIM_INFINITY
                                                                                      : static_cast<rlim_t>(wanted);
        const rlimit data{limit, limit};
        if (::setrlimit(RLIMIT_DATA, &data) != 0)
            ::_exit(4);
        const int code = work();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(DecoratedPathRendererTest, KeepsATexturedMaterialAndTheTextureInTheKey) {
    struct Case {
        const char* material;
        const char* kept;
    } cases[] = {{"textured", "textured"},
                 {"rtGlyphs", "rtGlyphs"},
                 {"defaultMaterial", "textured"},
                 {"flat", "textured"},
                 {"rtColoured", "textured"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        DecoratedPathRenderer::Def def;
        def.material = Symbol(c.material);
        def.texture = Symbol("rtStrip4");
        DecoratedPathRenderer* renderer = decorate(make("grass"), {V2f(0, 0), V2f(10, 0)}, false, def);
        EXPECT_EQ(Symbol(c.kept), renderer->material());
        EXPECT_EQ(5u, renderer->builtStride());
        EXPECT_EQ(Symbol("rtStrip4"), renderer->texture());
        const u32 glName = TextureManager::instance().find(FixedSymbol("rtStrip4"))->glName();
        EXPECT_EQ(Renderer2D::textureSlot(glName),
                  Renderer2D::keyField(renderer->drawEntry.sortKey, Renderer2D::TextureField));
    }
    // An unknown texture is the default one.
    DecoratedPathRenderer::Def unknown;
    unknown.texture = Symbol("prNoSuchTexture");
    EXPECT_EQ(Symbol("defaultTexture"), decorate(make("bare"), {V2f(0, 0), V2f(3, 0)}, false, unknown)->texture());
}

TEST_F(DecoratedPathRendererTest, RebuildsRepeatThemselvesAndSlotsDiffer) {
    const V2fArray points = {V2f(0, 0), V2f(12, 0), V2f(12, 9)};
    DecoratedPathRenderer* first = decorate(make("one"), points);
    ASSERT_GT(first->vertexCount(), 0u);
    const std::vector<f32> before = first->vertices();
    first->rebuildDecorations();
    EXPECT_EQ(before, first->vertices());

    DecoratedPathRenderer* second = decorate(make("two"), points);
    ASSERT_NE(first->getNode()->handle().index(), second->getNode()->handle().index());
    ASSERT_EQ(first->vertexCount(), second->vertexCount());
    EXPECT_NE(before, second->vertices()) << "another slot, another jitter";
}

// The jitter must not reseed the generator everybody else draws from.
TEST_F(DecoratedPathRendererTest, RebuildingLeavesTheProcessRandomNumbersAlone) {
    DecoratedPathRenderer* renderer = decorate(make("moss"), {V2f(0, 0), V2f(30, 0)});
    std::srand(4711);
    const int first = std::rand();
    const int expected = std::rand();
    std::srand(4711);
    EXPECT_EQ(first, std::rand());
    renderer->rebuildDecorations();
    EventManager::instance().send(renderer->getNode(), "pathChanged", nullptr);
    EXPECT_EQ(expected, std::rand());
}

TEST_F(DecoratedPathRendererTest, ASegmentCarriesOneDecorationPerDensityOfItsLength) {
    DecoratedPathRenderer* renderer = decorate(make("counted"), {V2f(0, 0), V2f(4.4f, 0), V2f(4.4f, 1.4f)});
    ASSERT_EQ(2u, decorations(*renderer)) << "floor(4.4 / 1.5) and floor(1.4 / 1.5)";
    EXPECT_EQ(V2f(0.0f, 0.0f), corner(*renderer, 0, 0)) << "the first sits on the segment's start";
    const V2f second = corner(*renderer, 1, 0);
    EXPECT_FLOAT_EQ(0.0f, second.y);
    EXPECT_GE(second.x, 0.9f);
    EXPECT_LE(second.x, 1.5f);

    // Segments all shorter than the spacing: nothing at all.
    DecoratedPathRenderer* bare = decorate(make("short"), {V2f(0, 0), V2f(1, 0), V2f(1, 1)});
    EXPECT_EQ(0u, bare->vertexCount());
    frame();
    EXPECT_EQ(1u, queued(*camera)) << "only the first renderer draws";
}

TEST_F(DecoratedPathRendererTest, ClosingThePathDecoratesTheWayBack) {
    Node* node = make("rim");
    DecoratedPathRenderer* renderer = decorate(node, {V2f(0, 0), V2f(3, 0), V2f(3, 3)});
    EXPECT_EQ(4u, decorations(*renderer)) << "two segments of two";
    node->getComponent<Path>()->closed = true;
    EventManager::instance().send(node, "pathChanged", nullptr);
    EXPECT_EQ(6u, decorations(*renderer)) << "the closing segment is 4.24 long";
}

TEST_F(DecoratedPathRendererTest, AHorizontalSegmentGetsUprightQuadsOfJitteredSize) {
    DecoratedPathRenderer* renderer = decorate(make("fence"), {V2f(0, 0), V2f(30, 0)});
    ASSERT_EQ(20u, decorations(*renderer));
    for (u32 k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const V2f base = corner(*renderer, k, 0);
        const V2f across = corner(*renderer, k, 1) - base;
        const V2f along = corner(*renderer, k, 5) - base;
        EXPECT_NEAR(0.0f, across.x, 1e-5f);
        EXPECT_GE(across.y, 4.25f - 1e-5f);
        EXPECT_LE(across.y, 5.75f + 1e-5f);
        EXPECT_GE(along.x, 4.0f - 1e-5f);
        EXPECT_LE(along.x, 5.0f + 1e-5f);
        EXPECT_NEAR(0.0f, along.y, 1e-5f);
        EXPECT_EQ(corner(*renderer, k, 2), corner(*renderer, k, 4)) << "two triangles sharing the diagonal";
        EXPECT_EQ(V2f(0.0f, 1.0f), uv(*renderer, k, 0));
        EXPECT_EQ(V2f(1.0f, 0.0f), uv(*renderer, k, 2));
    }
}

TEST_F(DecoratedPathRendererTest, ATextureOffsetShowsAfterThePathChanged) {
    Node* node = make("offset");
    DecoratedPathRenderer* renderer = decorate(node, {V2f(0, 0), V2f(6, 0)});
    renderer->textureOffset = 0.25f;
    frame();
    ASSERT_EQ(1u, drawn().size());
    EXPECT_FLOAT_EQ(1.0f, drawn()[0].at(0, 4));
    endFrame();
    EventManager::instance().send(node, "pathChanged", nullptr);
    frame();
    ASSERT_EQ(1u, drawn().size());
    EXPECT_FLOAT_EQ(1.25f, drawn()[0].at(0, 4));
    EXPECT_FLOAT_EQ(0.25f, drawn()[0].at(1, 4));
    EXPECT_EQ(4u, drawn()[0].mode);
}

TEST_F(DecoratedPathRendererTest, SpacingsThatAreNotPositiveDecorateNothing) {
    for (f32 density : {0.0f, -1.5f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::denorm_min()}) {
        SCOPED_TRACE(density);
        DecoratedPathRenderer::Def def;
        def.density = density;
        DecoratedPathRenderer* renderer;
        ::testing::internal::CaptureStderr();
        renderer = decorate(make("spaced"), {V2f(0, 0), V2f(10, 0), V2f(10, 10)}, true, def);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, renderer->vertexCount());
        Node::destroy(renderer->getNode(), false);
    }
    frame();
    EXPECT_EQ(0u, queued(*camera));
}

// A tiny positive spacing asks for more vertices than the limit (1e-6 on a
// path of 100 units would be 600 million, 12 GB): the rebuild builds
// nothing and says so once, however often the renderer is drawn or
// rebuilt, until a rebuild fits again.
TEST_F(DecoratedPathRendererTest, ARebuildPastTheVertexLimitBuildsNothingAndLogsOnce) {
    Node* node = make("meadow");
    DecoratedPathRenderer* renderer = decorate(node, {V2f(0, 0), V2f(100, 0)});
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(66u, decorations(*renderer));
    // Under a cap of 256 MB, a rebuild with the fine spacing.
    EXPECT_TRUE(finishesWithinMemory(256u << 20, [renderer] {
        renderer->density = 1e-6f;
        ::testing::internal::CaptureStderr();
        renderer->rebuildDecorations();
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (renderer->vertexCount() != 0)
            return 10;
        return log.find("vertices, more than 1048576; none are drawn") == std::string::npos ? 11 : 0;
    })) << "the rebuild allocated past the cap, built vertices or did not say why";

    // Just past the limit (a few megabytes, safe to try here): nothing is
    // built, and frames and rebuilds say it once.
    const u32 perSegment = DecoratedPathRenderer::maxVertices / 6 + 1;
    const f32 pastTheLimit = 100.0f / static_cast<f32>(perSegment) * 0.9999f;
    renderer->density = pastTheLimit;
    ::testing::internal::CaptureStderr();
    renderer->rebuildDecorations();
    frame();
    endFrame();
    EventManager::instance().send(node, "pathChanged", nullptr);
    frame();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, renderer->vertexCount());
    EXPECT_EQ(0u, queued(*camera));
    const std::size_t first = log.find("none are drawn");
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_EQ(first, log.rfind("none are drawn")) << log;
    endFrame();

    // A spacing that fits builds again; going past the limit later says so
    // again.
    renderer->density = 1.5f;
    renderer->rebuildDecorations();
    EXPECT_EQ(6u * 66u, renderer->vertexCount());
    renderer->density = pastTheLimit;
    ::testing::internal::CaptureStderr();
    renderer->rebuildDecorations();
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("none are drawn"));
    EXPECT_EQ(0u, renderer->vertexCount());
}

// Vertices are handed over in the format they were built in: a material
// of another format set later makes the renderer build them again.
TEST_F(DecoratedPathRendererTest, ANewMaterialFormatRebuildsTheDecorations) {
    DecoratedPathRenderer* renderer = decorate(make("reformed"), {V2f(0, 0), V2f(6, 0)});
    const std::vector<f32> textured = renderer->vertices();
    const u32 count = renderer->vertexCount();
    ASSERT_EQ(5u, renderer->builtStride());
    renderer->setMaterial(Symbol("rtColoured"));
    frame();
    const auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    ASSERT_EQ(9u, draws[0].stride);
    ASSERT_EQ(count, draws[0].count);
    for (u32 i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        for (u32 c = 0; c < 5; ++c)
            EXPECT_FLOAT_EQ(textured[i * 5 + c], draws[0].at(i, c));
        EXPECT_FLOAT_EQ(1.0f, draws[0].at(i, 8));
    }
    endFrame();
    renderer->setMaterial(Symbol("flat"));
    frame();
    ASSERT_EQ(1u, drawn().size());
    EXPECT_EQ(3u, drawn()[0].stride);
    EXPECT_FLOAT_EQ(textured[5], drawn()[0].at(1, 0));
}
