// The demo data's shaders, built by the shader manager in a real GL context
// (Xvfb with Mesa): every shader a material uses links with an empty log,
// and each has the attributes its materials' vertex format needs.
#include <gtest/gtest.h>
#include "support/GlWindow.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include "platform/SFML/RenderContext.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/TempDir.h"

namespace {

using namespace TUL;

const std::string globalFolder = std::string(KESTRANE_SOURCE_DIR) + "/data/global/";

class DemoShaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(KestraneTest::openTestWindow(context, V2u(64, 64)));
    }
    void TearDown() override {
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
        {"defaultShader", {false, false}}, {"texturedShader", {true, false}}, {"vertexColorShader", {false, true}}};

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
        EXPECT_GE(shader->mvpMatrixLocation(), 0);
        EXPECT_GE(shader->blendColorLocation(), 0);
        const auto format = formats.find(name);
        ASSERT_NE(format, formats.end()) << "a shader this test does not know";
        EXPECT_EQ(format->second.texcoord, shader->texcoordLocation() >= 0);
        EXPECT_EQ(format->second.colour, shader->colorLocation() >= 0);
        built.insert(name);
    }
    for (const std::string& name : used) EXPECT_TRUE(built.count(name)) << "no shader " << name;
}

} // namespace
