// The demo data's shaders, built by the shader manager in a real GL context
// (Xvfb with Mesa): every shader a material uses links with an empty log,
// each has the attributes its materials' vertex format needs, and every
// uniform the engine writes by name is live in its program. Then the
// pictures: the data's gradient, moving-texture and colour-grade materials
// drawn through the engine's renderer and read back from the window.
//
// As in the other drawn tests, the drawing runs in a child process under
// AddressSanitizer: Mesa's software driver keeps a few blocks from its
// generated code past the leak report, allocated from nameless code no
// library suppression can name.
#include <gtest/gtest.h>
#include "support/GlWindow.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "components/rendering/Exposure.h"
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/MovingTextureRenderer.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "graphics/PostProcessingChain.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "resources/FontManager.h"
#include "resources/Material.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"
#include "support/EmulatedCpu.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;

const std::string globalFolder = KestraneTest::sourceDir() + "/data/global/";

class DemoShaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(KestraneTest::openTestWindow(context, V2u(64, 64)));
    }
    void TearDown() override {
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
    }
    RenderContext context;
};

TEST_F(DemoShaders, EveryMaterialsShaderLinksWithAnEmptyLog) {
    TiXmlDocument resources;
    ASSERT_TRUE(resources.LoadFile((globalFolder + "levels/resources.xml").c_str()));
    const TiXmlElement* root = resources.RootElement();
    ASSERT_TRUE(root);
    std::set<std::string> used;
    for (const TiXmlElement* m = root->FirstChildElement("material"); m; m = m->NextSiblingElement("material"))
        used.insert(m->Attribute("shader") ? m->Attribute("shader") : "defaultShader");
    ASSERT_FALSE(used.empty());

    // What the materials draw: position only, with texture coordinates, or
    // with a colour per vertex.
    struct Expect {
        bool texcoord, colour;
    };
    const std::map<std::string, Expect> formats = {
        {"defaultShader", {false, false}},       {"texturedShader", {true, false}},
        {"vertexColorShader", {false, true}},    {"gradientShader", {true, false}},
        {"movingTextureShader", {true, false}},  {"colorAndLightShader", {true, false}},
        {"particlesShader", {true, true}},       {"psStatelessShader", {false, false}},
        {"psStatelessExtShader", {false, false}}, {"psStatelessFGShader", {false, false}},
        {"psStatelessPathShader", {false, false}}, {"lightningLinesShader", {false, false}},
        {"psWindStreamsSimulationShader", {false, false}}, {"psWindStreamsDrawShader", {false, false}},
        {"psWindStreamsParticleDrawShader", {false, false}}, {"fluidSimulationMaterial", {false, false}},
        {"psFluidDrawShader", {false, false}}};
    // Solver programs draw one quad over their own target: no camera
    // matrix and no blend colour.
    const std::set<std::string> solvers = {"psWindStreamsSimulationShader", "fluidSimulationMaterial"};

    const std::string shaderFolder = globalFolder + "shaders/";
    std::set<std::string> built;
    for (const TiXmlElement* s = root->FirstChildElement("shader"); s; s = s->NextSiblingElement("shader")) {
        const std::string name = s->Attribute("name") ? s->Attribute("name") : "";
        SCOPED_TRACE(name);
        std::unique_ptr<Shader::Definition> definition(
            ShaderManager::parseDefinition(*s, shaderFolder.c_str(), shaderFolder.c_str()));
        ASSERT_TRUE(definition);
        testing::internal::CaptureStdout();
        Shader* shader = ShaderManager::instance().create(FixedSymbol(name.c_str()), *definition);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(std::string::npos, out.find("Link log")) << out;

        const GLuint program = shader->program();
        ASSERT_NE(0u, program);
        GLint linked = GL_FALSE, logLength = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
        std::string log(static_cast<std::size_t>(logLength > 0 ? logLength : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        EXPECT_EQ(GL_TRUE, linked);
        EXPECT_STREQ("", log.c_str());

        EXPECT_EQ(0, shader->positionLocation());
        if (!solvers.count(name)) {
            EXPECT_GE(shader->mvpMatrixLocation(), 0);
            EXPECT_GE(shader->blendColorLocation(), 0);
        }
        const auto format = formats.find(name);
        ASSERT_NE(format, formats.end()) << "a shader this test does not know";
        EXPECT_EQ(format->second.texcoord, shader->texcoordLocation() >= 0);
        EXPECT_EQ(format->second.colour, shader->colorLocation() >= 0);
        built.insert(name);
    }
    for (const std::string& name : used) EXPECT_TRUE(built.count(name)) << "no shader " << name;
}


// The shaders and materials of the global resources file, made by the
// managers as a project load makes them; "" or what went wrong.
std::string loadGlobalResources() {
    TiXmlDocument resources;
    if (!resources.LoadFile((globalFolder + "levels/resources.xml").c_str()) || !resources.RootElement())
        return "can't read the global resources file";
    const TiXmlElement* root = resources.RootElement();
    const std::string shaderFolder = globalFolder + "shaders/";
    std::string problems;
    for (const TiXmlElement* s = root->FirstChildElement("shader"); s; s = s->NextSiblingElement("shader")) {
        std::unique_ptr<Shader::Definition> definition(
            ShaderManager::parseDefinition(*s, shaderFolder.c_str(), shaderFolder.c_str()));
        if (!ShaderManager::instance().create(FixedSymbol(s->Attribute("name")), *definition))
            problems += std::string("no shader ") + s->Attribute("name") + "\n";
    }
    for (const TiXmlElement* m = root->FirstChildElement("material"); m; m = m->NextSiblingElement("material")) {
        std::unique_ptr<Material::Def> definition(MaterialManager::parseDefinition(*m));
        if (!MaterialManager::instance().create(FixedSymbol(m->Attribute("name")), *definition))
            problems += std::string("no material ") + m->Attribute("name") + "\n";
    }
    return problems;
}

// What the colour grade's material holds before any component or the
// player's settings write to it: the neutral values, and the tone curve of
// a tone-map component with its defaults.
const std::vector<std::pair<const char*, f32>> neutralGrade = {
    {"exposure", 1.0f},    {"offset", 0.0f},        {"gamma", 1.0f},     {"applyHSL", 0.0f},
    {"saturation", 0.0f},  {"ligthness", 0.0f},     {"noiseFactor", 0.0f}, {"noiseStrength", 0.4f},
    {"tonemap", 0.0f},     {"userExposure", 1.0f},  {"userOffset", 0.0f}, {"userGamma", 1.0f},
    {"filmicTMShoulderStrength", 0.22f}, {"filmicTMLinearStrength", 0.3f}, {"filmicTMLinearAngle", 0.1f},
    {"filmicTMToeStrength", 0.2f},       {"filmicTMToeNumerator", 0.01f},  {"filmicTMToeDenominator", 0.3f},
    {"filmicTMLinearWhitePoint", 11.2f},
};

// Every uniform that a component or the player's settings reach by name is
// live in the linked program (a name the program lacks, or one it never
// uses, has no location and the value would silently go nowhere), and the
// materials that hold values in parameters hold them under the type the
// engine writes.
TEST_F(DemoShaders, EveryUniformTheEngineWritesByNameIsLive) {
    const std::string problems = [] {
        ::testing::internal::CaptureStdout();
        const std::string made = loadGlobalResources();
        ::testing::internal::GetCapturedStdout();
        return made;
    }();
    ASSERT_EQ("", problems);
    struct Use {
        const char* material;
        // Type code 0: uploaded straight to the program by its renderer, so
        // only the program's uniform counts.
        std::vector<std::pair<const char*, u32>> uniforms;
    };
    std::vector<std::pair<const char*, u32>> grade = {{"shiftColor", ValueType::Vec3f}, {"time", ValueType::F32}};
    for (const auto& [name, value] : neutralGrade) grade.emplace_back(name, ValueType::F32);
    const Use uses[] = {
        {"gradient", {{"scale", 0}, {"blendcolorTop", 0}, {"blendcolorBottom", 0}}},
        {"movingTextureAlpha", {{"scale", ValueType::Vec2f}, {"speed", ValueType::Vec2f}, {"time", ValueType::F32}}},
        {"pp_colorandlight", grade},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.material);
        const Material* material = MaterialManager::instance().find(FixedSymbol(use.material));
        ASSERT_NE(nullptr, material);
        ASSERT_NE(nullptr, material->shader());
        const GLuint program = material->shader()->program();
        ASSERT_NE(0u, program);
        for (const auto& [name, type] : use.uniforms) {
            EXPECT_GE(glGetUniformLocation(program, name), 0) << "uniform " << name << " is not live";
            if (type == 0) continue;
            const Shader::ParameterBase* parameter = material->parameter(FixedSymbol(name));
            ASSERT_NE(nullptr, parameter) << "no parameter " << name;
            EXPECT_EQ(type, parameter->typeCode) << name;
            EXPECT_GE(parameter->location, 0) << name;
        }
    }

    const Material* grading = MaterialManager::instance().find(FixedSymbol("pp_colorandlight"));
    for (const auto& [name, value] : neutralGrade) {
        const auto* parameter = dynamic_cast<const Shader::Parameter<f32>*>(grading->parameter(FixedSymbol(name)));
        ASSERT_NE(nullptr, parameter) << name;
        EXPECT_FLOAT_EQ(value, parameter->value) << name;
    }
    const auto* shift = dynamic_cast<const Shader::Parameter<V3f>*>(grading->parameter(FixedSymbol("shiftColor")));
    ASSERT_NE(nullptr, shift);
    EXPECT_EQ(V3f(1.0f, 1.0f, 1.0f), shift->value);
}

// ---- Pictures -------------------------------------------------------------

using KestraneTest::Pixels;
using KestraneTest::Problems;
using KestraneTest::colourAt;
using KestraneTest::image;
using KestraneTest::near;
using KestraneTest::probe;
using KestraneTest::Rgb;

const Rgb demoRed{255, 0, 0}, demoGreen{0, 255, 0}, demoBlue{0, 0, 255}, demoWhite{255, 255, 255}, demoBlack{0, 0, 0};

// The game's global resources in a window of 256 x 144 pixels showing
// 25.6 x 14.4 world units around the origin, ten pixels to a unit.
class DemoPictures : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        std::string made;
        quietly([&made] { made = loadGlobalResources(); });
        if (!made.empty()) {
            problems.check(false, made);
            return false;
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        addCamera();
        return true;
    }

    static Node* node(const char* name) {
        Node* made = Node::create(name, Symbol());
        made->setLayer(Layer::main);
        return made;
    }
};

// The sky's material: the top colour along the quad's upper edge, the
// bottom colour along its lower edge, the texture multiplied in, and
// "scale" squeezing the run towards the top.
TEST_F(DemoPictures, GradientRunsFromTheTopColourToTheBottomColour) {
    run([this](Problems& problems) {
        const std::vector<u8> whitePixels = image(4, 4, [](i32, i32) { return demoWhite; });
        const std::vector<u8> greyPixels = image(4, 4, [](i32, i32) { return Rgb{128, 128, 128}; });
        if (!texture("dsWhite", 4, 4, whitePixels) || !texture("dsGrey", 4, 4, greyPixels))
            return problems.check(false, "no texture");
        struct Probe {
            f32 y;
            Rgb expected;
        };
        struct Case {
            const char* what;
            const char* texture;
            f32 scale;
            std::vector<Probe> probes;
        } cases[] = {
            {"scale 1", "dsWhite", 1.0f, {{4.8f, demoRed}, {0.05f, {128, 0, 128}}, {-4.8f, demoBlue}, {6.0f, demoBlack}}},
            {"scale 2", "dsWhite", 2.0f, {{4.8f, demoRed}, {2.5f, {128, 0, 128}}, {-0.5f, demoBlue}, {-4.8f, demoBlue}}},
            {"grey texture", "dsGrey", 1.0f, {{4.8f, {128, 0, 0}}, {-4.8f, {0, 0, 128}}}},
        };
        for (const Case& c : cases) {
            Node* sky = node("dsSky");
            GradientRenderer::Def def;
            def.texture = Symbol(c.texture);
            def.size = V2f(20.0f, 10.0f);
            def.scale = c.scale;
            def.blendcolorTop = color4f(1.0f, 0.0f, 0.0f, 1.0f);
            def.blendcolorBottom = color4f(0.0f, 0.0f, 1.0f, 1.0f);
            const GradientRenderer* gradient = load<GradientRenderer>(sky, def);
            problems.check(gradient->material() == Symbol("gradient"), std::string(c.what) + ": material " +
                                                                           gradient->material().c_str());
            const Pixels pixels = frame();
            for (const Probe& p : c.probes)
                probe(problems, pixels, 0.0f, p.y, p.expected, c.what, 16);
            Node::destroyAll();
        }
    });
}

// The clouds' material: with the renderer's default scale (0, 0) the
// texture shows once across the quad; a scale of 2 across repeats it twice.
TEST_F(DemoPictures, MovingTextureShowsItsTextureOnceOrRepeatedByScale) {
#if defined(__i386__)
    // Under the emulator's default processor identity the 32-bit software
    // driver's AVX2 code samples a repeating texture wrongly (it blends the
    // wrong neighbour into every texel of its right half) (see
    // support/EmulatedCpu.h); with AVX2 off the emulated processor, as the
    // test command runs it, the picture is right.
    if (KestraneTest::emulatedAthlonWithAvx2())
        GTEST_SKIP() << "the emulated processor (AuthenticAMD family 6 with AVX2) makes the 32-bit GL driver sample "
                        "repeating textures wrongly; run with QEMU_CPU=max,-avx2 to draw it";
#endif
    run([this](Problems& problems) {
        if (!texture("dsHalves", 32, 32, image(32, 32, [](i32 x, i32) { return x < 16 ? demoRed : demoGreen; })))
            return problems.check(false, "no texture");
        struct Case {
            const char* what;
            V2f scale;
            std::vector<std::pair<f32, Rgb>> probes;  // x, colour
        } cases[] = {
            {"default scale", V2f(0.0f, 0.0f), {{-6.4f, demoRed}, {6.4f, demoGreen}}},
            {"scale 2 across", V2f(2.0f, 1.0f), {{-9.6f, demoRed}, {-3.2f, demoGreen}, {3.2f, demoRed}, {9.6f, demoGreen}}},
        };
        for (const Case& c : cases) {
            Node* clouds = node("dsClouds");
            MovingTextureRenderer::Def def;
            def.texture = Symbol("dsHalves");
            def.size = V2f(25.6f, 14.4f);
            def.scale = c.scale;
            load<MovingTextureRenderer>(clouds, def);
            const Pixels pixels = frame();
            for (const auto& [x, colour] : c.probes)
                probe(problems, pixels, x, 0.0f, colour, c.what, 16);
            Node::destroyAll();
        }
    });
}

// Four patches of colour drawn through the colour grade's material; the
// patches' centres lie at x = -9.6, -3.2, 3.2 and 9.6.
const Rgb patches[4] = {{200, 60, 30}, {30, 120, 220}, {128, 128, 128}, {250, 240, 20}};
constexpr f32 patchX[4] = {-9.6f, -3.2f, 3.2f, 9.6f};

struct Colour {
    double r, g, b;
};
Colour unit(const Rgb& c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0}; }
Rgb bytes(const Colour& c) {
    auto channel = [](double v) { return static_cast<i32>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}
Colour each(const Colour& c, const std::function<double(double)>& f) { return {f(c.r), f(c.g), f(c.b)}; }

// The tone curve with a tone-map component's defaults, normalised by its
// value at the white point.
double filmic(double x) {
    const double A = 0.22, B = 0.3, C = 0.1, D = 0.2, E = 0.01, F = 0.3;
    return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F;
}

Node* patchSprite(const char* material) {
    Node* made = Node::create("dsPicture", Symbol());
    made->setLayer(Layer::main);
    SpriteRenderer::Def def;
    def.texture = Symbol("dsPatches");
    def.material = Symbol(material);
    def.size = V2f(25.6f, 14.4f);
    auto* sprite = static_cast<SpriteRenderer*>(
        made->addComponent(static_cast<u16>(SpriteRenderer::s_componentType.id), nullptr));
    sprite->readDef(&def, true);
    for (u32 stage = 2; stage <= 4; ++stage)
        sprite->setInitStage(stage);
    return made;
}

void setGrade(Material* material, const char* name, f32 value) {
    PostProcessingChain::writeParameter(material, FixedSymbol(name), value);
}

// The grade's values as components and the player's settings write them,
// each case from the neutral material: the picture is the source exactly
// when every value is neutral (or only values that stay unused while their
// switch is off have changed), and changes as the value says otherwise.
TEST_F(DemoPictures, ColourGradeLeavesThePictureAloneUntilAValueChangesIt) {
    run([this](Problems& problems) {
        if (!texture("dsPatches", 64, 16, image(64, 16, [](i32 x, i32) { return patches[x / 16]; })))
            return problems.check(false, "no texture");
        Material* grade = MaterialManager::instance().find(FixedSymbol("pp_colorandlight"));
        if (!grade)
            return problems.check(false, "no material pp_colorandlight");
        patchSprite("pp_colorandlight");

        const double white = filmic(11.2);
        struct Case {
            const char* what;
            std::vector<std::pair<const char*, f32>> writes;
            V3f shift;
            std::function<Colour(const Colour&)> expected;
        } cases[] = {
            {"neutral", {}, V3f(1.0f), [](const Colour& c) { return c; }},
            {"exposure 2", {{"exposure", 2.0f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return 2.0 * v; }); }},
            {"offset 0.1", {{"offset", 0.1f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return v + 0.1; }); }},
            {"gamma 2", {{"gamma", 2.0f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return std::sqrt(v); }); }},
            {"gamma 0 is held just above zero", {{"gamma", 0.0f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return std::pow(v, 1000.0); }); }},
            {"temperature colour", {}, V3f(1.0f, 0.5f, 0.25f),
             [](const Colour& c) { return Colour{c.r, c.g * 0.5, c.b * 0.25}; }},
            {"saturation 0 while applyHSL is on", {{"applyHSL", 1.0f}, {"saturation", 0.0f}, {"ligthness", 1.0f}},
             V3f(1.0f),
             [](const Colour& c) {
                 const double luma = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
                 return Colour{luma, luma, luma};
             }},
            {"saturation and lightness 1 while applyHSL is on",
             {{"applyHSL", 1.0f}, {"saturation", 1.0f}, {"ligthness", 1.0f}}, V3f(1.0f),
             [](const Colour& c) { return c; }},
            {"lightness 0.5 while applyHSL is on", {{"applyHSL", 1.0f}, {"saturation", 1.0f}, {"ligthness", 0.5f}},
             V3f(1.0f), [](const Colour& c) { return each(c, [](double v) { return 0.5 * v; }); }},
            {"saturation and lightness 0 while applyHSL is off", {{"saturation", 0.0f}, {"ligthness", 0.0f}},
             V3f(1.0f), [](const Colour& c) { return c; }},
            {"noise strength without noise factor", {{"noiseStrength", 1.0f}}, V3f(1.0f),
             [](const Colour& c) { return c; }},
            {"tone map on", {{"tonemap", 1.0f}}, V3f(1.0f),
             [white](const Colour& c) { return each(c, [white](double v) { return filmic(v) / white; }); }},
            {"tone map off with a curve of zeros",
             {{"filmicTMShoulderStrength", 0.0f}, {"filmicTMLinearStrength", 0.0f}, {"filmicTMLinearAngle", 0.0f},
              {"filmicTMToeStrength", 0.0f}, {"filmicTMToeNumerator", 0.0f}, {"filmicTMToeDenominator", 0.0f},
              {"filmicTMLinearWhitePoint", 0.0f}},
             V3f(1.0f), [](const Colour& c) { return c; }},
            {"player's exposure 0.5", {{"userExposure", 0.5f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return 0.5 * v; }); }},
            {"player's offset -0.1", {{"userOffset", -0.1f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return v - 0.1; }); }},
            {"player's gamma 2.2", {{"userGamma", 2.2f}}, V3f(1.0f),
             [](const Colour& c) { return each(c, [](double v) { return std::pow(v, 1.0 / 2.2); }); }},
            // The player's setting comes after the level's and nothing is
            // cut in between: even the bright patches come back.
            {"level exposure 2, player's 0.5", {{"exposure", 2.0f}, {"userExposure", 0.5f}}, V3f(1.0f),
             [](const Colour& c) { return c; }},
        };
        auto* shift = dynamic_cast<Shader::Parameter<V3f>*>(grade->parameter(FixedSymbol("shiftColor")));
        if (!shift)
            return problems.check(false, "no parameter shiftColor");
        for (const Case& c : cases) {
            for (const auto& [name, value] : neutralGrade) setGrade(grade, name, value);
            for (const auto& [name, value] : c.writes) setGrade(grade, name, value);
            shift->value = c.shift;
            const Pixels pixels = frame();
            for (int i = 0; i < 4; ++i)
                probe(problems, pixels, patchX[i], 0.0f, bytes(c.expected(unit(patches[i]))),
                               std::string(c.what) + ", patch " + std::to_string(i), 3);
        }

        // Grain: the grey patch scatters around its colour.
        for (const auto& [name, value] : neutralGrade) setGrade(grade, name, value);
        shift->value = V3f(1.0f);
        setGrade(grade, "noiseFactor", 1.0f);
        const Pixels grainy = frame();
        i32 low = 255, high = 0, sum = 0, count = 0;
        for (f32 x = 0.6f; x < 5.8f; x += 0.1f) {
            const i32 v = colourAt(grainy, x, 0.0f).g;
            low = std::min(low, v);
            high = std::max(high, v);
            sum += v;
            ++count;
        }
        problems.check(high - low > 30, "grain spreads the grey patch by only " + std::to_string(high - low));
        problems.check(std::abs(sum / count - 128) < 16, "grain moves the grey patch to " + std::to_string(sum / count));
    });
}

// The real thing a level designer uses: an Exposure on any node grades the
// picture drawn with the material while it is active, and deactivating it
// gives the picture back.
TEST_F(DemoPictures, AnExposureOnANodeGradesThePictureWhileActive) {
    run([this](Problems& problems) {
        if (!texture("dsPatches", 64, 16, image(64, 16, [](i32 x, i32) { return patches[x / 16]; })))
            return problems.check(false, "no texture");
        patchSprite("pp_colorandlight");
        auto expectScaled = [&](const Pixels& pixels, double factor, const std::string& what) {
            for (int i = 0; i < 4; ++i)
                probe(problems, pixels, patchX[i], 0.0f,
                               bytes(each(unit(patches[i]), [factor](double v) { return factor * v; })),
                               what + ", patch " + std::to_string(i), 3);
        };
        expectScaled(frame(), 1.0, "before the exposure");

        Node* grade = node("dsGrade");
        Exposure::Def def;
        def.exposure = 1.5f;
        Exposure* exposure = load<Exposure>(grade, def);
        expectScaled(frame(), 1.5, "exposure 1.5");
        exposure->setActive(false);
        expectScaled(frame(), 1.0, "exposure deactivated");
        exposure->setActive(true);
        exposure->setExposure(0.5f);
        expectScaled(frame(), 0.5, "exposure 0.5");
    });
}

} // namespace
