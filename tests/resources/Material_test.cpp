/*
 * Checks materials from XML text to OpenGL calls: an element is parsed into a definition, the
 * manager builds a live material from it, and the tests look at its state, its parameters, its id,
 * the XML it saves back and the calls it issues. The managers, the property table and the
 * enumerations are shared by the whole process, so each test starts from what the fixture
 * registers and must leave no extra names behind. Shaders have to exist before a material is
 * created, since the material takes its parameters from the shader's declared uniforms. No
 * graphics context is involved: a recording backend keeps the calls for comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "support/Enumerations.h"
#include "support/XmlText.h"

using TUL::FixedSymbol;
using TUL::Material;
using TUL::MaterialManager;
using TUL::PoolHandle;
using TUL::Shader;
using TUL::ShaderManager;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

// Gives each test a default shader and its own call recorder. The tests reach the managers through
// their singletons, so whatever they create there lives until TearDown clears it.
class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names of blend factors and wrap modes, and the material's
        // properties, as the engine's start-up registers them.
        TUL::EnumDescriptor::registerEngineEnums();
        TUL::Renderer2D::registerWrapMode();
        // The property table outlives a single test, so one known property serves as the probe for
        // whether registration has already happened in this process.
        if (!TUL::PropertyManager::instance().findProperty("Material::Def", "shader"))
            Material::registerProperties();
        // A default shader with a few uniforms, built from no files.
        auto definition = std::make_unique<Shader::Definition>();
        // Later expectations depend on these types: the two f32 uniforms make two glUniform1f
        // calls and the single V2f makes one glUniform2f call. A uniform added here changes those
        // counts.
        definition->declarations[FixedSymbol("glow")] = FixedSymbol("f32");
        definition->declarations[FixedSymbol("u_screensize")] = FixedSymbol("V2f");
        definition->declarations[FixedSymbol("time")] = FixedSymbol("f32");
        ShaderManager::instance().create(FixedSymbol("defaultShader"), *definition);
    }
    // Materials are cleared before shaders because a material holds a pointer to its shader; in
    // this order no material is left pointing at a shader already gone.
    void TearDown() override {
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
    }

    // Takes ownership of the raw definition the manager returns. The text must be well formed with
    // a root element, because the root is dereferenced without a check. The definition outlives
    // the document, which ends with this call.
    static std::unique_ptr<Material::Def> parse(const char* xml) {
        TiXmlDocument doc;
        doc.Parse(xml);
        return std::unique_ptr<Material::Def>(MaterialManager::parseDefinition(*doc.RootElement()));
    }
    // The text is parsed twice: parse() yields the definition, and the document here supplies only
    // the name. The element therefore needs a name attribute. The scope is not in the XML, so it
    // is set by hand; "level" is the scope the saving tests ask for.
    Material* load(const char* xml, const char* scope = "level") {
        TiXmlDocument doc;
        doc.Parse(xml);
        std::unique_ptr<Material::Def> definition = parse(xml);
        definition->scope = FixedSymbol(scope);
        return MaterialManager::instance().create(FixedSymbol(doc.RootElement()->Attribute("name")), *definition);
    }

    // Also records whatever loading a material or shader issues, so tests that compare calls clear
    // it just before the step they measure.
    TUL::GL::RecordingBackend gl;
};

// Only a name: every default, the default shader, saved back as the name.
TEST_F(MaterialTest, NameOnlyElementReadsDefaultsAndSavesAsName) {
    Material* material = load("<material name=\"mtPlain\"/>");
    ASSERT_NE(nullptr, material);
    EXPECT_TRUE(material->state.enableBlending);
    // 770 and 771 are the factors the bindState test sees arrive as GL_SRC_ALPHA and
    // GL_ONE_MINUS_SRC_ALPHA, and 0x2900 arrives there as GL_CLAMP.
    EXPECT_EQ(770u, material->state.srcBlendFactor);
    EXPECT_EQ(771u, material->state.dstBlendFactor);
    EXPECT_EQ(TUL::V2f(1.0f, 1.0f), material->state.textureScale);
    EXPECT_EQ(0x2900, material->state.wrapMode);
    EXPECT_EQ(1.0f, material->state.lineWidth);
    EXPECT_FALSE(material->state.rtt);
    // The fallback shader shows up on the live material but not in the saved element below, which
    // has no shader attribute. Saving follows the definition, where no shader was named.
    EXPECT_EQ(FixedSymbol("defaultShader"), material->shaderName());
    TiXmlElement root("root");
    MaterialManager::instance().saveDefinitions(root, FixedSymbol("level"));
    EXPECT_EQ("<root><material name=\"mtPlain\" /></root>", KestraneTest::xmlText(root, false));
}

// Attribute texts: exact "true" only; blend and wrap names, unknown ones 0;
// other attributes are parameter texts.
TEST_F(MaterialTest, AttributeTextsAreReadByName) {
    // Expected values after parsing alone; no material is created. An absent attribute keeps its
    // default, while one that is present but not understood does not: enableBlending="TRUE" gives
    // false although the default is true, and dstBlendFactor="SRC_ALPHA" gives 0, not 771.
    struct Row {
        const char* xml;
        bool blending, rtt;
        unsigned src, dst, wrap;
    } rows[] = {
        {"<material enableBlending=\"TRUE\"/>", false, false, 770, 771, 0x2900},
        {"<material enableBlending=\"1\" rtt=\"true\"/>", false, true, 770, 771, 0x2900},
        {"<material srcBlendFactor=\"src alpha saturate\" dstBlendFactor=\"SRC_ALPHA\"/>", true, false, 776, 0, 0x2900},
        {"<material srcBlendFactor=\"one\" dstBlendFactor=\"one\" wrapMode=\"repeat\"/>", true, false, 1, 1, 0x2901},
        {"<material wrapMode=\"mirror\"/>", true, false, 770, 771, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        std::unique_ptr<Material::Def> d = parse(row.xml);
        EXPECT_EQ(row.blending, d->enableBlending);
        EXPECT_EQ(row.rtt, d->rtt);
        EXPECT_EQ(row.src, d->srcBlendFactor);
        EXPECT_EQ(row.dst, d->dstBlendFactor);
        EXPECT_EQ(row.wrap, d->wrapMode);
    }
}

// A full definition: parameters reach the clones, pointSize is kept but not
// saved, and the element saves byte for byte.
TEST_F(MaterialTest, FullDefinitionSavesByteExact) {
    // The attributes are deliberately out of saving order. The saved element lists the properties
    // in registration order, then the parameters by name (a, b, glow). dstBlendFactor is absent
    // because it kept its default, and "2 1" comes back as "2.0 1.0".
    Material* material = load("<material name=\"mtFull\" glow=\"0.5\" b=\"x\" a=\"y\" pointSize=\"4\" rtt=\"true\""
                              " textureScale=\"2 1\" wrapMode=\"repeat\" srcBlendFactor=\"one\" lineWidth=\"2.5\""
                              " enableBlending=\"false\" shader=\"defaultShader\"/>");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(4.0f, material->pointSize);
    char text[64];
    EXPECT_STREQ("0.5", material->parameter(FixedSymbol("glow"))->toString(text));
    // The shader declares no uniform "a", so the live material has no such parameter. The
    // definition still keeps the text, which is why a and b appear in the saved element.
    EXPECT_EQ(nullptr, material->parameter(FixedSymbol("a")));
    TiXmlElement root("root");
    MaterialManager::instance().saveDefinitions(root, FixedSymbol("level"));
    EXPECT_EQ("<root>\n\t<material name=\"mtFull\" shader=\"defaultShader\" srcBlendFactor=\"one\""
              " enableBlending=\"false\" textureScale=\"2.0 1.0\" wrapMode=\"repeat\" lineWidth=\"2.5\" rtt=\"true\""
              " a=\"y\" b=\"x\" glow=\"0.5\" />\n</root>\n",
              KestraneTest::xmlText(root, true));
}

// "Material" (the live material) and "Material::Def" carry the same eight
// properties in one order, with their codes; the live material's shader is
// read and set through its shader name, and its enumerations by name.
TEST_F(MaterialTest, BothOwnersRegisterTheEightPropertiesInOrder) {
    // The order is part of the contract, as saved elements write their attributes in it. Moving a
    // registration would change the bytes of saved files.
    const std::vector<std::pair<std::string, TUL::u32>> expected = {
        {"shader", 39},   {"srcBlendFactor", 63}, {"dstBlendFactor", 63}, {"enableBlending", 1},
        {"textureScale", 23}, {"wrapMode", 62},   {"lineWidth", 12},      {"rtt", 1}};
    for (const char* owner : {"Material", "Material::Def"}) {
        SCOPED_TRACE(owner);
        // Declared inside the loop so that the second owner starts with an empty list and its
        // properties are not counted on top of the first's.
        std::vector<TUL::PropertyBase*> properties;
        TUL::PropertyManager::instance().getClassProperties(properties, FixedSymbol(owner));
        std::vector<std::pair<std::string, TUL::u32>> found;
        for (const TUL::PropertyBase* property : properties) {
            found.emplace_back(property->name.c_str(), property->typeCode);
            EXPECT_TRUE(property->serialisable) << property->name.c_str();
            EXPECT_EQ(property->hint, "") << property->name.c_str();
            EXPECT_FALSE(property->readOnly) << property->name.c_str();
        }
        // Comparing the whole list catches a missing, extra or reordered property as well as a
        // wrong code.
        EXPECT_EQ(found, expected);
    }

    // Declares a uniform the default shader lacks, so finding "shine" on the material later proves
    // that the parameters were rebuilt for the new shader, not just the name changed.
    auto definition = std::make_unique<Shader::Definition>();
    definition->declarations[FixedSymbol("shine")] = FixedSymbol("f32");
    ShaderManager::instance().create(FixedSymbol("mtShiny"), *definition);
    Material* material = load("<material name=\"mtLive\"/>");
    ASSERT_NE(nullptr, material);
    TUL::PropertyManager& pm = TUL::PropertyManager::instance();
    const TUL::PropertyBase* shader = pm.findProperty("Material", "shader");
    std::string text;
    shader->toText(material, text);
    EXPECT_EQ("defaultShader", text);
    shader->fromText(material, "mtShiny");
    EXPECT_EQ(FixedSymbol("mtShiny"), material->shaderName());
    EXPECT_NE(nullptr, material->parameter(FixedSymbol("shine")));
    pm.findProperty("Material", "srcBlendFactor")->fromText(material, "one");
    EXPECT_EQ(1u, material->state.srcBlendFactor);
    // The string still holds "defaultShader" from the earlier call, so an exact "clamp" also shows
    // that toText replaces the text and does not append to it.
    pm.findProperty("Material", "wrapMode")->toText(material, text);
    EXPECT_EQ("clamp", text);
}

// Blend factors and wrap modes are read and written by the names the
// enumerations hold, and only by those: a name added to an enumeration is
// understood at once.
TEST_F(MaterialTest, BlendAndWrapNamesAreTheRegisteredEnumerations) {
    // Undoes the added names in a destructor, so it also happens when an ASSERT leaves the test
    // early. Otherwise the names would stay in the shared enumerations and reach later tests.
    struct Restore {
        ~Restore() { TestSupport::restoreStartupEnumerations(); }
    } restore;
    TUL::EnumDescriptor::find(TUL::ValueType::WrapMode)->addValue(0x8370, FixedSymbol("mirroredRepeat"));
    TUL::EnumDescriptor::find(TUL::ValueType::BlendFactor)->addValue(0x8001, FixedSymbol("constant color"));
    Material* material =
        load("<material name=\"mtNamed\" wrapMode=\"mirroredRepeat\" dstBlendFactor=\"constant color\"/>");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(0x8370, material->state.wrapMode);
    EXPECT_EQ(0x8001u, material->state.dstBlendFactor);
    TiXmlElement root("root");
    MaterialManager::instance().saveDefinitions(root, FixedSymbol("level"));
    EXPECT_EQ("<root><material name=\"mtNamed\" dstBlendFactor=\"constant color\" wrapMode=\"mirroredRepeat\" />"
              "</root>",
              KestraneTest::xmlText(root, false));
}

// Ids: (index 0, serial 1) first, (0, 2) after an unload; isValid follows.
TEST_F(MaterialTest, IdsComeFromThePoolWithASerial) {
    MaterialManager& manager = MaterialManager::instance();
    Material* first = load("<material name=\"mtId\"/>");
    ASSERT_NE(nullptr, first);
    // Kept by value, because the material it came from is destroyed by the unload below while the
    // stale handle is still to be tested.
    const PoolHandle firstId = first->id();
    EXPECT_EQ(PoolHandle(0, 0, 1), firstId);
    EXPECT_EQ(first, manager.byIndex(0));
    EXPECT_TRUE(manager.isValid(firstId));
    manager.unload(FixedSymbol("mtId"));
    EXPECT_FALSE(manager.isValid(firstId));
    EXPECT_EQ(nullptr, manager.byIndex(0));
    Material* second = load("<material name=\"mtId\"/>");
    // The freed slot 0 is used again with a higher serial. An old handle (0, 0, 1) therefore
    // cannot be mistaken for the new material, although both carry index 0.
    EXPECT_EQ(PoolHandle(0, 0, 2), second->id());

    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.isValid(PoolHandle(10000, 0, 2)));
    // With 2048 slots the valid indices run from 0 to 2047, so 2048 is the first one outside. Such
    // handles are answered with false and a report on standard error.
    EXPECT_FALSE(manager.isValid(PoolHandle(2048, 0, 2)));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("PoolHandle out of range, probably due to an uninitialised handle"));
}

// The id table has room for 2048 (the sort key's 11 bits); the next one is
// refused with the pool's report.
TEST_F(MaterialTest, MaterialPastTheIdTableIsRefused) {
    MaterialManager& manager = MaterialManager::instance();
    Material::Def definition;
    // Fills the slots with mtMany0 to mtMany2047. This only fits because the fixture itself
    // creates no material; one made in SetUp would make the last create here fail.
    for (unsigned i = 0; i < MaterialManager::idCapacity; ++i) {
        ASSERT_NE(nullptr, manager.create(FixedSymbol("mtMany" + std::to_string(i)), definition));
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, manager.create(FixedSymbol("mtOneTooMany"), definition));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("Pool is full (size: 2048)!!! Make it bigger!!!"));
    // The refusal must leave no half-made entry: the name is not findable and the number of loaded
    // materials stays at the capacity.
    EXPECT_EQ(nullptr, manager.find(FixedSymbol("mtOneTooMany")));
    EXPECT_EQ(MaterialManager::idCapacity, manager.resources().size());
}

// An instance starts from the shader's values, not the source's, and gets
// its own id; a redefined material is a new object with a new id.
TEST_F(MaterialTest, InstancesAndRedefinitions) {
    MaterialManager& manager = MaterialManager::instance();
    Material* source = load("<material name=\"mtSource\" glow=\"0.5\" srcBlendFactor=\"one\"/>");
    ASSERT_NE(nullptr, source);
    Material* instance = manager.createInstance(FixedSymbol("mtSource"), FixedSymbol("mtSource.node.3"));
    ASSERT_NE(nullptr, instance);
    char text[64];
    // The source has glow at 0.5, yet the copy reads 0.0, the shader's own value. The render state
    // is treated differently: the source's blend factor of 1 does carry over.
    EXPECT_STREQ("0.0", instance->parameter(FixedSymbol("glow"))->toString(text));
    EXPECT_EQ(1u, instance->state.srcBlendFactor);
    EXPECT_NE(source->id(), instance->id());

    auto again = std::make_unique<Material::Def>();
    again->scope = FixedSymbol("level");
    manager.addDefinition(FixedSymbol("mtSource"), std::move(again));
    auto keepInstance = std::make_unique<Material::Def>();
    manager.addDefinition(FixedSymbol("mtSource.node.3"), std::move(keepInstance));
    // Must be read before the refresh, which destroys the source because its name is defined
    // again. After that the source pointer may no longer be used; only the copied id can be
    // checked.
    const PoolHandle oldId = source->id();
    testing::internal::CaptureStdout();
    manager.refresh();
    testing::internal::GetCapturedStdout();
    Material* rebuilt = manager.find(FixedSymbol("mtSource"));
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_NE(oldId, rebuilt->id());
    EXPECT_FALSE(manager.isValid(oldId));
    // The new definition names no blend factor, so the default 770 returns; nothing of the old
    // material's factor of 1 survives the redefinition.
    EXPECT_EQ(770u, rebuilt->state.srcBlendFactor);
}

// An instance belongs to no resource file: saving the source's scope
// writes the source alone, while the instance keeps the rest of the
// source's definition.
TEST_F(MaterialTest, AnInstanceIsNeverSavedWithItsSourcesScope) {
    MaterialManager& manager = MaterialManager::instance();
    Material* source = load("<material name=\"mtSaved\" glow=\"0.5\" srcBlendFactor=\"one\"/>");
    ASSERT_NE(nullptr, source);
    Material* instance = manager.createInstance(FixedSymbol("mtSaved"), FixedSymbol("mtSaved.root.tree.7"));
    ASSERT_NE(nullptr, instance);
    // The empty scope is what keeps the instance out of the file, since saving picks materials by
    // scope. The source must keep "level", or it would vanish from its own file.
    EXPECT_TRUE(instance->definition()->scope.empty());
    EXPECT_EQ(FixedSymbol("level"), source->definition()->scope);
    EXPECT_EQ(1u, instance->definition()->srcBlendFactor);
    EXPECT_EQ("0.5", instance->definition()->parameters.at(FixedSymbol("glow")));

    TiXmlElement level("root");
    manager.saveDefinitions(level, FixedSymbol("level"));
    EXPECT_EQ("<root>\n\t<material name=\"mtSaved\" srcBlendFactor=\"one\" glow=\"0.5\" />\n</root>\n",
              KestraneTest::xmlText(level, true));
    // Unloading the instance leaves the source and its file as they were.
    manager.unload(FixedSymbol("mtSaved.root.tree.7"));
    EXPECT_EQ(source, manager.find(FixedSymbol("mtSaved")));
    // A fresh root is needed because saving adds children to the element it is given, and the
    // earlier one already holds the source.
    TiXmlElement again("root");
    manager.saveDefinitions(again, FixedSymbol("level"));
    EXPECT_EQ(KestraneTest::xmlText(level, true), KestraneTest::xmlText(again, true));
}

// No shader at all: the material is made without parameters and nothing
// touches a shader.
TEST_F(MaterialTest, MaterialWithoutAnyShaderHasNoParameters) {
    // Removes the default shader as well, so neither the name "gone" nor the fallback resolves and
    // the material ends up with a null shader.
    ShaderManager::instance().clear();
    Material* material = load("<material name=\"mtBare\" shader=\"gone\" glow=\"1\"/>");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(nullptr, material->shader());
    EXPECT_TRUE(material->parameters().empty());
    gl.clear();
    TUL::Camera2D camera("camera1");
    material->applyParameters(camera);
    EXPECT_TRUE(gl.calls.empty());
}

// bindState: texture matrix, blending with the factors or the render-to-
// texture function, line state, wrap mode; blending off skips the lines.
TEST_F(MaterialTest, BindStateIssuesBlendLineAndWrapCalls) {
    // Calls are compared in order and in full, so an extra or missing state change fails the row.
    // The names differ because the materials of earlier rows are still loaded.
    struct Row {
        const char* xml;
        Calls expected;
    };
    // In the second row rtt replaces the material's own blend factors with a fixed set. In the
    // third, rtt has no effect: with blending off neither the blend function nor the line calls
    // are issued, but the wrap mode is still set.
    const Row rows[] = {
        {"<material name=\"mtBlend\" lineWidth=\"2\" wrapMode=\"repeat\"/>",
         {{"glMatrixMode", {GL_TEXTURE}}, {"glLoadIdentity"}, {"glScalef", {1, 1, 1}}, {"glEnable", {GL_BLEND}},
          {"glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE}},
          {"glEnable", {GL_LINE_SMOOTH}}, {"glLineWidth", {2}},
          {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}},
          {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}}}},
        {"<material name=\"mtRtt\" rtt=\"true\" textureScale=\"2 3\"/>",
         {{"glMatrixMode", {GL_TEXTURE}}, {"glLoadIdentity"}, {"glScalef", {2, 3, 1}}, {"glEnable", {GL_BLEND}},
          {"glBlendFuncSeparate", {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_SRC_ALPHA}},
          {"glEnable", {GL_LINE_SMOOTH}}, {"glLineWidth", {1}},
          {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}},
          {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}}}},
        {"<material name=\"mtOpaque\" enableBlending=\"false\" rtt=\"true\"/>",
         {{"glMatrixMode", {GL_TEXTURE}}, {"glLoadIdentity"}, {"glScalef", {1, 1, 1}}, {"glDisable", {GL_BLEND}},
          {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}},
          {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        Material* material = load(row.xml);
        ASSERT_NE(nullptr, material);
        gl.clear();
        material->bindState();
        EXPECT_EQ(row.expected, gl.calls);
    }
}

// applyParameters fills "u_screensize" from the camera and uploads every
// parameter to its location.
TEST_F(MaterialTest, ApplyParametersUploadsScreenSizeFromTheCamera) {
    Material* material = load("<material name=\"mtScreen\" glow=\"0.25\"/>");
    ASSERT_NE(nullptr, material);
    TUL::Camera2D camera("camera1");
    camera.resolution = TUL::V2u(640, 360);
    gl.clear();
    material->applyParameters(camera);
    Calls twoFloats = gl.callsOf("glUniform2f");
    ASSERT_EQ(1u, twoFloats.size());
    // Argument 0 of glUniform2f is the uniform's location, so the width and height are found at 1
    // and 2.
    EXPECT_EQ(640.0, twoFloats[0].args.at(1));
    EXPECT_EQ(360.0, twoFloats[0].args.at(2));
    // The two calls are for glow and time. The material gives no value for time, yet it is
    // uploaded too.
    EXPECT_EQ(2u, gl.count("glUniform1f"));
}

} // namespace
