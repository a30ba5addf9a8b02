// The player's brightness: its options, its properties and when it
// reaches the post-processing material.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "components/rendering/Exposure.h"
#include "components/rendering/RenderTestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/PostProcessingTestSupport.h"
#include "graphics/UserBrightnessConfig.h"
#include "platform/System.h"
#include "resources/Shader.h"
#include "support/TempDir.h"

using namespace TUL;

namespace {

class UserBrightnessConfigTest : public KestraneTest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        System::setGameName("Kestrane", "Wings of Kestrane");
        ConfigurationManager::instance().shutdown();
        ASSERT_TRUE(KestraneTest::loadPostProcessingMaterials());
        grade = MaterialManager::instance().find(FixedSymbol("pp_colorandlight"));
    }
    void TearDown() override {
        UserBrightnessConfig::instance().clearMaterial();
        ConfigurationManager::instance().shutdown();
        RenderFixture::TearDown();
    }

    void writeOptions(const std::string& xml) const {
        System::createDirectory((home.path() + ".wings-of-kestrane/").c_str());
        KestraneTest::writeAll(home.path() + ".wings-of-kestrane/Options.xml", xml);
    }
    static void start() {
        ::testing::internal::CaptureStdout();
        ConfigurationManager::instance().load();
        UserBrightnessConfig::instance().init();
        ::testing::internal::GetCapturedStdout();
    }
    f32 value(const char* name) const {
        auto* p = dynamic_cast<Shader::Parameter<f32>*>(grade->parameter(FixedSymbol(name)));
        return p ? p->value : NAN;
    }
    static std::string option(const char* name) {
        ConfigurationManager& config = ConfigurationManager::instance();
        return config.getValueText(config.findValue(name, "brightness"));
    }

    KestraneTest::TempHome home;
    Material* grade = nullptr;
};

// Without a "brightness" section: 1, 1 and 0, whatever was set before; a
// stored value is in effect right after start, before any level.
TEST_F(UserBrightnessConfigTest, StartTakesTheStoredValuesOrTheDefaults) {
    UserBrightnessConfig& user = UserBrightnessConfig::instance();
    user.setGamma(3.0f);
    user.setOffset(0.2f);
    start();
    EXPECT_EQ(1.0f, user.exposure());
    EXPECT_EQ(1.0f, user.gamma());
    EXPECT_EQ(0.0f, user.offset());
    EXPECT_EQ(nullptr, user.boundMaterial());

    ConfigurationManager::instance().shutdown();
    writeOptions("<root><brightness><gamma value=\"2.2\" /></brightness></root>");
    start();
    EXPECT_FLOAT_EQ(2.2f, user.gamma());
    EXPECT_EQ(1.0f, user.exposure());
    // The properties reach it by path, as menus and links do.
    PropertyBase* gamma = PropertyManager::instance().findProperty("UserBrightnessConfig", "gamma");
    ASSERT_NE(nullptr, gamma);
    f32 read = 0.0f;
    gamma->get(&user, &read);
    EXPECT_FLOAT_EQ(2.2f, read);
}

// Unbound, a set changes the value and the option only; binding writes
// all three at once; a level unload unbinds again.
TEST_F(UserBrightnessConfigTest, SetsReachTheMaterialOnlyWhileBound) {
    start();
    UserBrightnessConfig& user = UserBrightnessConfig::instance();
    user.setExposure(3.0f);
    user.setOffset(0.1f);
    user.setGamma(2.0f);
    EXPECT_EQ(3.0f, user.exposure());
    EXPECT_NE(std::string::npos, option("exposure").find("3")) << option("exposure");
    EXPECT_EQ(1.0f, value("userExposure"));
    EXPECT_EQ(0.0f, value("userOffset"));
    EXPECT_EQ(1.0f, value("userGamma"));

    user.bindMaterial();
    EXPECT_EQ(grade, user.boundMaterial());
    EXPECT_EQ(3.0f, value("userExposure"));
    EXPECT_EQ(0.1f, value("userOffset"));
    EXPECT_EQ(2.0f, value("userGamma"));
    user.setGamma(1.5f);
    EXPECT_EQ(1.5f, value("userGamma"));

    // The level goes: its materials are made anew by the next one.
    EventManager::instance().sendKey(Symbol("unloadLevel"), nullptr);
    EXPECT_EQ(nullptr, user.boundMaterial());
    user.setGamma(1.8f);
    EXPECT_EQ(1.5f, value("userGamma"));
    EXPECT_EQ(1.8f, user.gamma());
}

// The render manager binds it whenever it builds the pictures, which it
// does at the first frame of every level.
TEST_F(UserBrightnessConfigTest, TheFirstFrameOfALevelBindsIt) {
    start();
    UserBrightnessConfig& user = UserBrightnessConfig::instance();
    user.setExposure(2.0f);
    Camera2D::setWindowSizeSource([] { return V2u(320, 180); });
    ::testing::internal::CaptureStdout();
    RenderManager::instance().setupCameras();
    RenderManager::instance().update();
    RenderManager::instance().clearCameras();
    ::testing::internal::GetCapturedStdout();
    Camera2D::setWindowSizeSource(nullptr);
    EXPECT_EQ(grade, user.boundMaterial());
    EXPECT_EQ(2.0f, value("userExposure"));
}

// The player's values and the level's exposure are separate uniforms.
TEST_F(UserBrightnessConfigTest, PlayerAndLevelExposureStayApart) {
    start();
    UserBrightnessConfig& user = UserBrightnessConfig::instance();
    user.bindMaterial();
    Node* node = make("level");
    Exposure::Def def;
    def.exposure = 4.0f;
    def.gamma = 2.0f;
    Exposure* level = load<Exposure>(node, def);
    ASSERT_NE(nullptr, level);
    RenderFixture::start(level);
    EXPECT_EQ(4.0f, value("exposure"));
    EXPECT_EQ(1.0f, value("userExposure"));
    user.setExposure(5.0f);
    user.setGamma(3.0f);
    EXPECT_EQ(4.0f, value("exposure"));
    EXPECT_EQ(2.0f, value("gamma"));
    EXPECT_EQ(5.0f, value("userExposure"));
    level->setActive(false);
    EXPECT_EQ(5.0f, value("userExposure"));
    EXPECT_EQ(3.0f, value("userGamma"));
}

} // namespace
