/*
 * Checks how shaders are built from XML definitions, which text and values they hand to OpenGL,
 * and how they are saved again. The GL calls go to a recording backend, so sources, uniform
 * uploads and link counts are read from its list and no context is needed. Most tests run a
 * definition through the shared ShaderManager, while the parameter tests also create parameters
 * directly from their type codes. The recorder keeps adding calls, so a test clears it before the
 * step whose calls it counts or indexes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "platform/OpenGL/RecordingBackend.h"
#include "platform/System.h"
#include "resources/ShaderManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"

using TUL::FixedSymbol;
using TUL::Shader;
using TUL::ShaderManager;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

// Members are destroyed after TearDown has run, so the manager drops its shaders while the
// recording backend is still alive and GL calls made on the way out still reach it.
class ShaderTest : public ::testing::Test {
protected:
    void TearDown() override { ShaderManager::instance().clear(); }

    // The shader is filed under the name argument, not the name attribute in the XML, so callers
    // keep the two equal. The text needs a root element, as it is dereferenced unchecked. The
    // scope is set to "level" by hand, which the saving test relies on.
    Shader* createFrom(const char* xml, const char* name) {
        TiXmlDocument doc;
        doc.Parse(xml);
        std::unique_ptr<Shader::Definition> definition(
            ShaderManager::parseDefinition(*doc.RootElement(), package.c_str(), data.c_str()));
        definition->scope = FixedSymbol("level");
        return ShaderManager::instance().create(FixedSymbol(name), *definition);
    }
    // The texts of a recorded glShaderSource, joined.
    std::string sourceOf(std::size_t index) const { return gl.callsOf("glShaderSource").at(index).text; }

    // Has to stay the first member: the two folder strings below are initialised from it, and
    // members are built in the order they are declared.
    KestraneTest::TempDir dir;
    std::string package = dir.file("package/shaders/");
    std::string data = dir.file("data/shaders/");
    TUL::GL::RecordingBackend gl;
};

TEST_F(ShaderTest, PreludeIsTheFixed137Bytes) {
    // The eight lines add up as 13 + 13 + 16 + 14 + 37 + 18 + 10 + 16 = 137. The length is passed
    // to GL next to the text, so a change to the text must change both.
    EXPECT_EQ(137, Shader::preludeLength);
    EXPECT_EQ(std::string("#version 120\n#define lowp\n#define mediump\n#define highp\n"
                          "#define texture2DLodEXT texture2DLod\n#define precision\n#line 1 0\n#define PC_GLSL\n"),
              std::string(Shader::prelude));
}

// Fragment: prelude then file. Vertex: the file, then the lib when it has
// text. Paths resolve package first, then data; sub-folders are kept.
TEST_F(ShaderTest, SourcesHandedToGLAndPathsResolvedPerFolder) {
    TUL::System::createDirectory((package + "water").c_str());
    TUL::System::createDirectory((data + "water").c_str());
    // The fragment file exists in the package folder alone and the vertex file in the data folder
    // alone, so one shader shows both outcomes of the lookup.
    KestraneTest::writeAll(package + "water/wave.fsh", "void main(){}\n");
    KestraneTest::writeAll(data + "water/wave.vsh", "attribute vec3 a_position;\n");
    KestraneTest::writeAll(data + "lib.glsl", "float helper(){return 1.0;}\n");
    KestraneTest::writeAll(data + "empty.glsl", "");
    const char* withLib = "<shader name=\"shWave\" vertexProgram=\"water/wave.vsh\" fragmentProgram=\"water/wave.fsh\""
                          " lib=\"lib.glsl\"/>";
    Shader* shader = createFrom(withLib, "shWave");
    ASSERT_NE(nullptr, shader);
    // The definition holds the resolved full path, not the text of the attribute; saving has to
    // cut it back.
    EXPECT_EQ(FixedSymbol(package + "water/wave.fsh"), shader->definition()->fragmentProgram);
    EXPECT_EQ(FixedSymbol(data + "water/wave.vsh"), shader->definition()->vertexProgram);

    const Calls sources = gl.callsOf("glShaderSource");
    ASSERT_EQ(2u, sources.size());
    // Fragment first: two strings, the prelude's length then the file's.
    EXPECT_EQ(std::string(Shader::prelude) + "void main(){}\n", sourceOf(0));
    // The vertex stage gets no prelude, so its text begins directly with the file.
    EXPECT_EQ(std::string("attribute vec3 a_position;\nfloat helper(){return 1.0;}\n"), sourceOf(1));

    // Empties the record so that indices 0 and 1 mean the fragment and vertex stage of the second
    // shader.
    gl.clear();
    Shader* plain = createFrom("<shader name=\"shPlain\" vertexProgram=\"water/wave.vsh\""
                               " fragmentProgram=\"missing.fsh\" lib=\"empty.glsl\"/>",
                               "shPlain");
    ASSERT_NE(nullptr, plain);
    // A fragment file found in neither folder does not stop the build: the stage is compiled from
    // the prelude alone.
    EXPECT_EQ(std::string(Shader::prelude), sourceOf(0));
    EXPECT_EQ(std::string("attribute vec3 a_position;\n"), sourceOf(1));
    // One source for the vertex stage when the lib is empty.
    EXPECT_EQ(1.0, gl.callsOf("glShaderSource").at(1).args.at(1));
    // Argument 1 of glShaderSource is the number of strings. The fragment stage passes two even
    // here, where the file contributes no text.
    EXPECT_EQ(2.0, gl.callsOf("glShaderSource").at(0).args.at(1));
}

// A failed link is logged once with the driver's text; the shader stays.
TEST_F(ShaderTest, FailedLinkIsLoggedOnceAndTheShaderIsStillFound) {
    // Set before the shader is created, because creation links the program and asks for the status
    // at once.
    gl.linkStatus = GL_FALSE;
    gl.infoLog = "no main";
    testing::internal::CaptureStdout();
    Shader* shader = createFrom("<shader name=\"shBroken\" vertexProgram=\"none.vsh\" fragmentProgram=\"none.fsh\"/>",
                                "shBroken");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(nullptr, shader);
    EXPECT_EQ(shader, ShaderManager::instance().find(FixedSymbol("shBroken")));
    const std::size_t at = out.find("Link log: no main");
    EXPECT_NE(std::string::npos, at);
    // The search resumes one character past the first match, so it finds a second message and not
    // the same one again.
    EXPECT_EQ(std::string::npos, out.find("Link log", at + 1));
}

// Declared parameters by type name: the kinds with their initial values;
// names without a kind and unknown names make nothing; the first
// declaration of a name wins.
TEST_F(ShaderTest, DeclarationsMakeParametersOfTheirKind) {
    // Attributes other than the fixed ones are read as declarations: the attribute name becomes
    // the parameter name and its value picks the type.
    Shader* shader = createFrom("<shader name=\"shParams\" tint=\"color4f\" weights=\"f32Array\" flag=\"bool\""
                                " count=\"i32\" offsets=\"V2fArray\" scale=\"V2f\" mtx=\"M44f\" small=\"u8\""
                                " odd=\"nothing\"/>",
                                "shParams");
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(nullptr, shader->parameter(FixedSymbol("small")));
    EXPECT_EQ(nullptr, shader->parameter(FixedSymbol("odd")));
    char text[64];
    struct Row {
        const char* name;
        const char* text;
    } rows[] = {{"tint", "1.0 1.0 1.0 1.0"}, {"weights", "1.0"}, {"flag", "false"},
                {"count", "0"},              {"offsets", "0.0 0.0"}, {"scale", "1.0 1.0"}};
    // The text goes into the caller's buffer, which toString also returns. Scalars start at zero
    // or false, while vectors and colours start at ones; the V2f list is the exception, with one
    // element of zeros.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shader::ParameterBase* parameter = shader->parameter(FixedSymbol(row.name));
        ASSERT_NE(nullptr, parameter);
        EXPECT_STREQ(row.text, parameter->toString(text));
    }
    EXPECT_EQ(16u, shader->parameter(FixedSymbol("tint"))->typeCode);
    // A name already filed keeps its first parameter.
    shader->addParameter(FixedSymbol("tint"), 12);
    // Code 12 is f32, so a replaced parameter would now report 12 instead of the 16 of color4f.
    EXPECT_EQ(16u, shader->parameter(FixedSymbol("tint"))->typeCode);
    // A 4x4 matrix has no text form: the buffer stays as it was.
    std::strcpy(text, "untouched");
    // Since the buffer itself is returned, a kind without a text form hands back whatever was
    // there. Callers can't tell this from the result alone.
    EXPECT_STREQ("untouched", shader->parameter(FixedSymbol("mtx"))->toString(text));
}

// Every kind of parameter starts at its own value and uploads it with its
// own call: one row per kind, read through the upload (which every kind
// has, unlike a text form).
TEST_F(ShaderTest, EveryParameterKindStartsAtItsValue) {
    // An identity matrix reads the same by rows and by columns, so these rows say nothing about
    // the storage order.
    const std::vector<double> identity3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<double> identity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Row {
        const char* type;
        TUL::u32 code;
        const char* call;
        std::vector<double> args;  // after the location
    } rows[] = {
        {"bool", 1, "glUniform1i", {0}},
        {"i32", 10, "glUniform1i", {0}},
        {"u32", 11, "glUniform1i", {0}},
        {"f32", 12, "glUniform1f", {0}},
        {"color4f", 16, "glUniform4f", {1, 1, 1, 1}},
        {"V4f", 24, "glUniform4f", {1, 1, 1, 1}},
        {"V3f", 20, "glUniform3f", {1, 1, 1}},
        {"V2f", 23, "glUniform2f", {1, 1}},
        // count, not transposed, the matrix
        {"M33f", 27, "glUniformMatrix3fv", {}},
        {"M44f", 28, "glUniformMatrix4fv", {}},
        // count, the elements
        {"V2fArray", 46, "glUniform2fv", {1, 0, 0}},
        {"f32Array", 47, "glUniform1fv", {1, 1}},
    };
    // The matrix rows are completed by position, 8 for M33f and 9 for M44f, so a row inserted
    // above them means changing these indices. The leading 1, 0 are the count and the transpose
    // flag.
    rows[8].args = {1, 0};
    rows[8].args.insert(rows[8].args.end(), identity3.begin(), identity3.end());
    rows[9].args = {1, 0};
    rows[9].args.insert(rows[9].args.end(), identity4.begin(), identity4.end());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Goes from type name to code, and the next line from code to object, so both halves of
        // the lookup are tied to the same row.
        EXPECT_EQ(row.code, Shader::typeCodeOf(row.type));
        std::unique_ptr<Shader::ParameterBase> parameter(Shader::createParameter(row.code));
        ASSERT_NE(nullptr, parameter);
        EXPECT_EQ(row.code, parameter->typeCode);
        // No program is linked here, so the location is set by hand. It must come back as the
        // first argument of the upload.
        parameter->location = 9;
        gl.clear();
        parameter->upload();
        ASSERT_EQ(1u, gl.calls.size());
        EXPECT_EQ(row.call, gl.calls[0].function);
        // The location goes in front of the row's values: V2f expects 9, 1, 1, and V2fArray
        // expects 9, 1, 0, 0, which is one element holding two zeros.
        std::vector<double> expected{9};
        expected.insert(expected.end(), row.args.begin(), row.args.end());
        EXPECT_EQ(expected, gl.calls[0].args);
    }
}

// Text forms round-trip; clones are independent; uploads use the kind's call.
TEST_F(ShaderTest, ParameterTextCloneAndUpload) {
    // Code 24 is V4f in the table of the test above; 46 and 1 below are V2fArray and bool.
    std::unique_ptr<Shader::ParameterBase> v4(Shader::createParameter(24));
    v4->location = 7;
    // These values are exact in binary, so both the text and the recorded doubles can be compared
    // without a tolerance.
    v4->fromString("0.5 2.0 -1.0 3.25");
    char text[64];
    EXPECT_STREQ("0.5 2.0 -1.0 3.25", v4->toString(text));
    std::unique_ptr<Shader::ParameterBase> copy(v4->clone());
    // The original is changed after cloning; a clone sharing its value would now read as zeros.
    v4->fromString("0 0 0 0");
    EXPECT_STREQ("0.5 2.0 -1.0 3.25", copy->toString(text));
    // The clone takes the location along with the value, so it can upload into the same program.
    EXPECT_EQ(7, copy->location);

    std::unique_ptr<Shader::ParameterBase> list(Shader::createParameter(46));
    list->location = 3;
    // The comma separates elements and the space separates components, so this makes two V2f
    // values, and the upload below reports a count of 2.
    list->fromString("1.0 2.0, 3.0 4.0");
    std::unique_ptr<Shader::ParameterBase> flag(Shader::createParameter(1));
    flag->location = 4;
    flag->fromString("true");
    gl.clear();
    // Uploads the clone, not the original, so the recorded call must carry the values from before
    // the reset.
    copy->upload();
    list->upload();
    flag->upload();
    ASSERT_EQ(3u, gl.calls.size());
    EXPECT_EQ("glUniform4f", gl.calls[0].function);
    EXPECT_EQ((std::vector<double>{7, 0.5, 2.0, -1.0, 3.25}), gl.calls[0].args);
    EXPECT_EQ("glUniform2fv", gl.calls[1].function);
    EXPECT_EQ(3.0, gl.calls[1].args.at(0));
    EXPECT_EQ(2.0, gl.calls[1].args.at(1));
    EXPECT_EQ("glUniform1i", gl.calls[2].function);
    EXPECT_EQ((std::vector<double>{4, 1}), gl.calls[2].args);
    // A code without a parameter kind gives null instead of a default kind, so callers have to
    // check the result.
    EXPECT_EQ(nullptr, Shader::createParameter(7));
    EXPECT_EQ(nullptr, Shader::createParameter(13));
}

// A shader defined again keeps its first build.
TEST_F(ShaderTest, RedefinedShaderIsNotRebuilt) {
    ShaderManager& manager = ShaderManager::instance();
    auto first = std::make_unique<Shader::Definition>();
    first->vertexProgram = FixedSymbol(data + "a.vsh");
    first->scope = FixedSymbol("project");
    manager.addDefinition(FixedSymbol("shKeep"), std::move(first));
    testing::internal::CaptureStdout();
    // Definitions take effect on refresh, which is why it is called after each of the two
    // addDefinition calls.
    manager.refresh();
    Shader* before = manager.find(FixedSymbol("shKeep"));
    // Forgets the first build, so a link counted below would have to come from the second
    // definition.
    gl.clear();
    // Differs from the first in both path and scope, which shows which of the two fields is taken
    // over.
    auto second = std::make_unique<Shader::Definition>();
    second->vertexProgram = FixedSymbol(data + "b.vsh");
    second->scope = FixedSymbol("level");
    manager.addDefinition(FixedSymbol("shKeep"), std::move(second));
    manager.refresh();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(before, manager.find(FixedSymbol("shKeep")));
    EXPECT_EQ(0u, gl.count("glLinkProgram"));
    EXPECT_EQ(FixedSymbol(data + "a.vsh"), before->definition()->vertexProgram);
    // The scope does follow the later definition, although the program path does not. As saving
    // goes by scope, the kept shader is now saved with the level.
    EXPECT_EQ(FixedSymbol("level"), before->definition()->scope);
}

// Saving: name, the set paths after "/shaders/" (sub-folders kept), then
// the declarations in byte order of their names.
TEST_F(ShaderTest, SavedElementIsByteExact) {
    // The attributes are deliberately out of order: byte order puts upper case first, so Beta
    // (0x42) comes before alpha (0x61), and zeta is last.
    createFrom("<shader name=\"shSaved\" zeta=\"f32\" fragmentProgram=\"water/deep.fsh\" alpha=\"V2f\""
               " vertexProgram=\"plain.vsh\" Beta=\"color4f\"/>",
               "shSaved");
    TiXmlElement root("root");
    ShaderManager::instance().saveDefinitions(root, FixedSymbol("level"));
    // The stored path ends in data/shaders/water/deep.fsh and is written back as water/deep.fsh.
    // No lib was set, so no lib attribute appears.
    EXPECT_EQ("<root>\n\t<shader name=\"shSaved\" vertexProgram=\"plain.vsh\" fragmentProgram=\"water/deep.fsh\""
              " Beta=\"color4f\" alpha=\"V2f\" zeta=\"f32\" />\n</root>\n",
              KestraneTest::xmlText(root, true));
}

} // namespace
