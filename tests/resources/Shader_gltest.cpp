// Shader programs built from definitions over small GLSL 1.20 files on a
// real context (Xvfb with Mesa).
#include <gtest/gtest.h>
#include "support/GlWindow.h"

#include <GL/glew.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tinyxml.h>

#include "platform/OpenGL/GL.h"
#include "platform/SFML/RenderContext.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/TestPaths.h"

using namespace TUL;

namespace {

const std::string shaderFixtures = KestraneTest::fixturesDir() + "/shaders/";

class ShaderGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(KestraneTest::openTestWindow(context, V2u(64, 64)));
    }
    void TearDown() override {
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        context.closeWindow();
    }

    // A shader from its definition element, as a resource file gives it.
    static Shader* shaderFrom(const char* xml) {
        TiXmlDocument doc;
        doc.Parse(xml);
        std::unique_ptr<Shader::Definition> definition(
            ShaderManager::parseDefinition(*doc.RootElement(), shaderFixtures.c_str(), shaderFixtures.c_str()));
        const char* name = doc.RootElement()->Attribute("name");
        return ShaderManager::instance().create(FixedSymbol(name), *definition);
    }

    static i32 linkStatus(u32 program) {
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        return status;
    }

    RenderContext context;
};

// The link puts the three attributes at 0, 1 and 2 (absent ones are -1),
// finds the fixed uniforms a program uses and gives -1 for the others.
TEST_F(ShaderGL, ProgramsLinkWithTheFixedLocations) {
    Shader* tinted = shaderFrom("<shader name=\"glTinted\" vertexProgram=\"quad.vsh\" fragmentProgram=\"tinted.fsh\""
                                " tint=\"color4f\" weights=\"f32Array\"/>");
    Shader* flat = shaderFrom("<shader name=\"glFlat\" vertexProgram=\"flat.vsh\" fragmentProgram=\"flat.fsh\"/>");
    ASSERT_NE(nullptr, tinted);
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(GL_TRUE, linkStatus(tinted->program()));
    EXPECT_EQ(GL_TRUE, linkStatus(flat->program()));
    struct Row {
        const char* what;
        i32 tinted, flat;
    } rows[] = {
        {"a_position", tinted->positionLocation(), flat->positionLocation()},
        {"a_texcoord", tinted->texcoordLocation(), flat->texcoordLocation()},
        {"a_color", tinted->colorLocation(), flat->colorLocation()},
    };
    const i32 expected[3][2] = {{0, 0}, {1, -1}, {2, -1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i][0], rows[i].tinted) << rows[i].what;
        EXPECT_EQ(expected[i][1], rows[i].flat) << rows[i].what;
        // The driver agrees.
        EXPECT_EQ(expected[i][0], glGetAttribLocation(tinted->program(), rows[i].what)) << rows[i].what;
    }
    EXPECT_GE(tinted->mvpMatrixLocation(), 0);
    EXPECT_GE(tinted->blendColorLocation(), 0);
    EXPECT_EQ(-1, tinted->screenSizeLocation());
    EXPECT_EQ(-1, tinted->idLocation());
    EXPECT_GE(flat->mvpMatrixLocation(), 0);
    EXPECT_GE(flat->blendColorLocation(), 0);
    EXPECT_GE(flat->screenSizeLocation(), 0);
    EXPECT_GE(flat->idLocation(), 0);
    EXPECT_NE(flat->blendColorLocation(), flat->screenSizeLocation());
}

// Declared parameters start at the table's values and sit at their
// uniforms; a value uploaded on the program in use reads back from it.
TEST_F(ShaderGL, DeclaredParametersStartAtTheirValuesAndUploadIntoTheProgram) {
    Shader* shader = shaderFrom("<shader name=\"glTinted\" vertexProgram=\"quad.vsh\" fragmentProgram=\"tinted.fsh\""
                                " tint=\"color4f\" weights=\"f32Array\"/>");
    ASSERT_NE(nullptr, shader);
    auto* tint = dynamic_cast<Shader::Parameter<V4f>*>(shader->parameter(FixedSymbol("tint")));
    auto* weights = dynamic_cast<Shader::Parameter<f32Array>*>(shader->parameter(FixedSymbol("weights")));
    ASSERT_NE(nullptr, tint);
    ASSERT_NE(nullptr, weights);
    EXPECT_EQ(V4f(1.0f, 1.0f, 1.0f, 1.0f), tint->value);
    EXPECT_EQ(f32Array{1.0f}, weights->value);
    EXPECT_EQ(glGetUniformLocation(shader->program(), "tint"), tint->location);
    EXPECT_GE(tint->location, 0);
    EXPECT_GE(weights->location, 0);

    GL::useProgram(shader->program());
    tint->fromString("0.25 0.5 0.75 0.125");
    tint->upload();
    weights->fromString("2.5");
    weights->upload();
    GLfloat read[4] = {0, 0, 0, 0};
    glGetUniformfv(shader->program(), tint->location, read);
    EXPECT_EQ(0.25f, read[0]);
    EXPECT_EQ(0.5f, read[1]);
    EXPECT_EQ(0.75f, read[2]);
    EXPECT_EQ(0.125f, read[3]);
    GLfloat weight = 0.0f;
    glGetUniformfv(shader->program(), weights->location, &weight);
    EXPECT_EQ(2.5f, weight);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    GL::useProgram(0);
}

// A fragment file with an error: the failed link is logged once with the
// driver's text, and the shader is registered all the same.
TEST_F(ShaderGL, AFragmentFileWithAnErrorIsLoggedOnceAndStillRegistered) {
    ::testing::internal::CaptureStdout();
    Shader* shader =
        shaderFrom("<shader name=\"glBroken\" vertexProgram=\"flat.vsh\" fragmentProgram=\"broken.fsh\"/>");
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(shader, ShaderManager::instance().find(FixedSymbol("glBroken")));
    EXPECT_EQ(GL_FALSE, linkStatus(shader->program()));
    const std::size_t at = out.find("Link log: ");
    ASSERT_NE(std::string::npos, at) << out;
    EXPECT_EQ(std::string::npos, out.find("Link log", at + 1)) << out;
    // The driver's text follows the prefix.
    EXPECT_GT(out.find('\n', at), at + std::strlen("Link log: ")) << out;
}

} // namespace
