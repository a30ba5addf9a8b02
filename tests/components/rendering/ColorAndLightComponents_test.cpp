// The colour-and-light components writing into "pp_colorandlight": the
// temperature table, the activation rules and the neutral values.
#include <gtest/gtest.h>

#include <cmath>

#include "components/rendering/ColorTemperature.h"
#include "components/rendering/Exposure.h"
#include "components/rendering/HueShiftLigthness.h"
#include "components/rendering/Noise.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/TonemapFilmic.h"
#include "graphics/PostProcessingTestSupport.h"
#include "resources/Shader.h"

using namespace TUL;

namespace {

class ColorAndLightComponentsTest : public KestraneTest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ASSERT_TRUE(KestraneTest::loadPostProcessingMaterials());
        grade = MaterialManager::instance().find(FixedSymbol("pp_colorandlight"));
        ASSERT_NE(nullptr, grade);
    }

    f32 value(const char* name) const {
        auto* p = dynamic_cast<Shader::Parameter<f32>*>(grade->parameter(FixedSymbol(name)));
        return p ? p->value : NAN;
    }
    void set(const char* name, f32 v) const {
        if (auto* p = dynamic_cast<Shader::Parameter<f32>*>(grade->parameter(FixedSymbol(name))))
            p->value = v;
    }
    V3f shift() const {
        return static_cast<Shader::Parameter<V3f>*>(grade->parameter(FixedSymbol("shiftColor")))->value;
    }
    void setShift(const V3f& v) const {
        static_cast<Shader::Parameter<V3f>*>(grade->parameter(FixedSymbol("shiftColor")))->value = v;
    }

    // A component loaded and started on a node of its own; an inactive
    // node makes it deactivate at stage 3.
    template <class C> C* place(const typename C::Def& def, bool nodeActive = true) {
        Node* node = make("graded");
        if (!nodeActive)
            node->setActive(false);
        C* component = load<C>(node, def);
        if (component)
            start(component);
        return component;
    }

    Material* grade = nullptr;
};

::testing::AssertionResult near3(const V3f& expected, const V3f& actual, f32 tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(expected[i] - actual[i]) > tolerance)
            return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                                 << ") is not (" << expected.x << ", " << expected.y << ", "
                                                 << expected.z << ")";
    return ::testing::AssertionSuccess();
}

// The table's telling rows and the interpolation between them; a
// temperature outside the table takes the end row and is kept as given.
TEST_F(ColorAndLightComponentsTest, KelvinGivesTheTableColour) {
    const struct Row {
        f32 kelvin;
        V3f colour;
    } rows[] = {
        {5000.0f, V3f(1.0f, 0.7792f, 0.6180f)},   {6550.0f, V3f(0.99585f, 0.94515f, 0.99265f)},
        {1000.0f, V3f(1.0f, 0.0401f, 0.0f)},      {1500.0f, V3f(1.0f, 0.1515f, 0.0f)},
        {2000.0f, V3f(1.0f, 0.2484f, 0.0061f)},   {6600.0f, V3f(0.9917f, 0.9458f, 1.0f)},
        {10000.0f, V3f(0.6033f, 0.7106f, 1.0f)},  {40000.0f, V3f(0.3277f, 0.5022f, 1.0f)},
        {500.0f, V3f(1.0f, 0.0401f, 0.0f)},       {50000.0f, V3f(0.3277f, 0.5022f, 1.0f)},
    };
    ColorTemperature* temperature = place<ColorTemperature>(ColorTemperature::Def());
    ASSERT_NE(nullptr, temperature);
    EXPECT_TRUE(near3(V3f(1.0f, 0.7792f, 0.6180f), shift()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kelvin);
        temperature->setKelvin(row.kelvin);
        EXPECT_EQ(row.kelvin, temperature->kelvin());
        EXPECT_TRUE(near3(row.colour, temperature->color()));
        EXPECT_TRUE(near3(row.colour, shift()));
    }
    temperature->setKelvin(1050.0f);
    EXPECT_NEAR(0.0516f, temperature->color().y, 1e-4f);

    // Red is 1 up to 6500 K, blue 0 up to 1900 K and 1 from 6600 K on, and
    // green peaks at 6600 K.
    u32 greenPeak = 0;
    for (u32 r = 0; r < ColorTemperature::kelvinRows; ++r) {
        const f32* row = ColorTemperature::kelvinTable[r];
        const u32 kelvin = 1000 + 100 * r;
        EXPECT_EQ(kelvin <= 6500, row[0] == 1.0f) << kelvin;
        EXPECT_EQ(kelvin <= 1900, row[2] == 0.0f) << kelvin;
        EXPECT_EQ(kelvin >= 6600, row[2] == 1.0f) << kelvin;
        if (row[1] > ColorTemperature::kelvinTable[greenPeak][1])
            greenPeak = r;
    }
    EXPECT_EQ(56u, greenPeak);
}

// All fourteen rows the temperature table is known by, to the four places
// it keeps, straight from the table and through setKelvin.
TEST_F(ColorAndLightComponentsTest, TheTablesTellingRows) {
    const struct Row {
        u32 kelvin;
        f32 red, green, blue;
    } rows[] = {
        {1000, 1.0000f, 0.0401f, 0.0000f},  {1500, 1.0000f, 0.1515f, 0.0000f},  {1900, 1.0000f, 0.2272f, 0.0000f},
        {2000, 1.0000f, 0.2484f, 0.0061f},  {3000, 1.0000f, 0.4589f, 0.1483f},  {4000, 1.0000f, 0.6354f, 0.3684f},
        {5000, 1.0000f, 0.7792f, 0.6180f},  {6000, 1.0000f, 0.8952f, 0.8666f},  {6500, 1.0000f, 0.9445f, 0.9853f},
        {6600, 0.9917f, 0.9458f, 1.0000f},  {7000, 0.9102f, 0.9000f, 1.0000f},  {10000, 0.6033f, 0.7106f, 1.0000f},
        {20000, 0.3928f, 0.5565f, 1.0000f}, {40000, 0.3277f, 0.5022f, 1.0000f},
    };
    ColorTemperature* temperature = place<ColorTemperature>(ColorTemperature::Def());
    ASSERT_NE(nullptr, temperature);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kelvin);
        const f32* entry = ColorTemperature::kelvinTable[(row.kelvin - 1000) / 100];
        EXPECT_FLOAT_EQ(row.red, entry[0]);
        EXPECT_FLOAT_EQ(row.green, entry[1]);
        EXPECT_FLOAT_EQ(row.blue, entry[2]);
        temperature->setKelvin(static_cast<f32>(row.kelvin));
        EXPECT_TRUE(near3(V3f(row.red, row.green, row.blue), temperature->color()));
    }
}

// Inactive, a new temperature is kept but neither applied nor written;
// activation applies it; the first deactivation writes white, a second
// one nothing.
TEST_F(ColorAndLightComponentsTest, TemperatureWritesOnlyWhileActive) {
    ColorTemperature* temperature = place<ColorTemperature>(ColorTemperature::Def());
    ASSERT_NE(nullptr, temperature);
    temperature->setActive(false);
    EXPECT_TRUE(near3(V3f(1.0f, 1.0f, 1.0f), shift()));
    EXPECT_TRUE(near3(V3f(1.0f, 1.0f, 1.0f), temperature->color()));
    setShift(V3f(0.5f, 0.5f, 0.5f));
    temperature->setActive(false);
    EXPECT_TRUE(near3(V3f(0.5f, 0.5f, 0.5f), shift()));

    temperature->setKelvin(1000.0f);
    EXPECT_EQ(1000.0f, temperature->kelvin());
    EXPECT_TRUE(near3(V3f(1.0f, 1.0f, 1.0f), temperature->color()));
    EXPECT_TRUE(near3(V3f(0.5f, 0.5f, 0.5f), shift()));
    temperature->setActive(true);
    EXPECT_TRUE(near3(V3f(1.0f, 0.0401f, 0.0f), shift()));

    // A component of an inactive node writes nothing from stage 3 on.
    setShift(V3f(0.25f, 0.25f, 0.25f));
    ColorTemperature::Def def;
    def.kelvin = 3000.0f;
    ColorTemperature* dormant = place<ColorTemperature>(def, false);
    ASSERT_NE(nullptr, dormant);
    EXPECT_FALSE(dormant->isActive());
    EXPECT_TRUE(near3(V3f(0.25f, 0.25f, 0.25f), shift()));
    dormant->setActive(true);
    EXPECT_TRUE(near3(V3f(1.0f, 0.4589f, 0.1483f), shift()));
}

// Exposure writes its own values on activation and 1, 0, 1 on
// deactivation; two of them: the last writer wins, and deactivating
// either writes the neutral values.
TEST_F(ColorAndLightComponentsTest, ExposureLastWriterWinsAndDeactivationIsNeutral) {
    Exposure::Def def;
    def.exposure = 2.0f;
    def.offset = 0.1f;
    def.gamma = 2.2f;
    Exposure* first = place<Exposure>(def);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2.0f, value("exposure"));
    EXPECT_EQ(0.1f, value("offset"));
    EXPECT_EQ(2.2f, value("gamma"));
    def.exposure = 3.0f;
    Exposure* second = place<Exposure>(def);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(3.0f, value("exposure"));
    first->setExposure(2.5f);
    EXPECT_EQ(2.5f, value("exposure"));

    second->setActive(false);
    EXPECT_EQ(1.0f, value("exposure"));
    EXPECT_EQ(0.0f, value("offset"));
    EXPECT_EQ(1.0f, value("gamma"));
    second->setExposure(4.0f);
    EXPECT_EQ(1.0f, value("exposure"));
    second->setActive(true);
    EXPECT_EQ(4.0f, value("exposure"));
    EXPECT_EQ(0.1f, value("offset"));
    EXPECT_EQ(2.2f, value("gamma"));
    // The player's own uniforms are not the level's.
    EXPECT_EQ(1.0f, value("userExposure"));
    EXPECT_EQ(0.0f, value("userOffset"));
    EXPECT_EQ(1.0f, value("userGamma"));
}

// Inactive at stage 3: "applyHSL", "saturation" and "ligthness" are 0; a
// saturation set afterwards is written raw while "applyHSL" stays 0.
TEST_F(ColorAndLightComponentsTest, HueShiftInactiveAtStartWritesZeros) {
    HueShiftLigthness::Def def;
    def.saturation = 2.0f;
    def.ligthness = 1.5f;
    set("applyHSL", 0.7f);
    HueShiftLigthness* hsl = place<HueShiftLigthness>(def, false);
    ASSERT_NE(nullptr, hsl);
    EXPECT_FALSE(hsl->isActive());
    EXPECT_EQ(0.0f, value("applyHSL"));
    EXPECT_EQ(0.0f, value("saturation"));
    EXPECT_EQ(0.0f, value("ligthness"));
    hsl->setSaturation(3.0f);
    EXPECT_EQ(3.0f, value("saturation"));
    EXPECT_EQ(0.0f, value("applyHSL"));
    hsl->setActive(true);
    EXPECT_EQ(1.0f, value("applyHSL"));
    EXPECT_EQ(3.0f, value("saturation"));
    EXPECT_EQ(1.5f, value("ligthness"));
}

// Noise and tone mapping write their switch values on deactivation and
// leave the rest; curve values are written active or not, the apply
// factor only while active.
TEST_F(ColorAndLightComponentsTest, NoiseAndTonemapDeactivateOnlyTheirSwitches) {
    Noise::Def noiseDef;
    noiseDef.noiseFactor = 0.5f;
    noiseDef.noiseStrength = 0.7f;
    Noise* noise = place<Noise>(noiseDef);
    ASSERT_NE(nullptr, noise);
    EXPECT_EQ(0.5f, value("noiseFactor"));
    EXPECT_EQ(0.7f, value("noiseStrength"));
    noise->setActive(false);
    EXPECT_EQ(0.0f, value("noiseFactor"));
    EXPECT_EQ(0.7f, value("noiseStrength"));
    noise->setNoiseStrength(0.9f);
    EXPECT_EQ(0.7f, value("noiseStrength"));

    TonemapFilmic::Def toneDef;
    toneDef.applyFactor = 0.8f;
    toneDef.shoulderStrength = 0.5f;
    TonemapFilmic* tone = place<TonemapFilmic>(toneDef);
    ASSERT_NE(nullptr, tone);
    EXPECT_EQ(0.8f, value("tonemap"));
    EXPECT_EQ(0.5f, value("filmicTMShoulderStrength"));
    EXPECT_EQ(0.3f, value("filmicTMToeDenominator"));
    EXPECT_EQ(11.2f, value("filmicTMLinearWhitePoint"));
    tone->setActive(false);
    EXPECT_EQ(0.0f, value("tonemap"));
    EXPECT_EQ(0.5f, value("filmicTMShoulderStrength"));
    tone->setLinearAngle(0.45f);
    EXPECT_EQ(0.45f, value("filmicTMLinearAngle"));
    tone->setApplyFactor(0.6f);
    EXPECT_EQ(0.0f, value("tonemap"));

    // Releasing the components leaves the material as it was.
    Node::destroyAll();
    EXPECT_EQ(0.45f, value("filmicTMLinearAngle"));
    EXPECT_EQ(0.0f, value("noiseFactor"));
}

// Values from a level file reach the component and its properties; the
// Def written back holds the current values.
TEST_F(ColorAndLightComponentsTest, LevelValuesRoundTripThroughTheDef) {
    TiXmlDocument document;
    document.Parse("<node name=\"grading\"><ColorTemperature kelvin=\"3000\" /><Exposure gamma=\"2.2\" />"
                   "<TonemapFilmic toeDenimonator=\"0.4\" /></node>");
    SceneState::setLoadState(SceneState::Running);
    Node* node = Node::createFromXml(document.RootElement(), Symbol());
    ASSERT_NE(nullptr, node);
    node->initialize(nullptr);
    EXPECT_TRUE(near3(V3f(1.0f, 0.4589f, 0.1483f), shift()));
    EXPECT_EQ(2.2f, value("gamma"));
    EXPECT_EQ(0.4f, value("filmicTMToeDenominator"));

    auto* temperature = node->getComponent<ColorTemperature>();
    ASSERT_NE(nullptr, temperature);
    temperature->setKelvin(4000.0f);
    std::unique_ptr<Component::Def> def(temperature->createDef());
    EXPECT_EQ(4000.0f, static_cast<ColorTemperature::Def*>(def.get())->kelvin);
    f32 kelvin = 0.0f;
    EXPECT_TRUE(node->getComponentProperty("ColorTemperature", "kelvin", &kelvin));
    EXPECT_EQ(4000.0f, kelvin);
    V3f colour;
    EXPECT_TRUE(node->getComponentProperty("ColorTemperature", "color", &colour));
    EXPECT_TRUE(near3(V3f(1.0f, 0.6354f, 0.3684f), colour));
}

} // namespace
