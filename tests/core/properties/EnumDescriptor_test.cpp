#include <gtest/gtest.h>
#include <string>
#include "core/Symbol.h"
#include "core/Layer.h"
#include "resources/Animation.h"
#include "support/Enumerations.h"
#include "core/properties/EnumDescriptor.h"
#include "components/audio/SoundEvent.h"
#include "Kestrane/GameEnums.h"
#include "core/properties/ValueType.h"

using namespace TUL;

namespace {
// Each test starts from an empty registry and leaves it as the engine's
// init list fills it, which the other tests of the program rely on.
struct EnumDescriptorTest : ::testing::Test {
    void SetUp() override { EnumDescriptor::destroyAll(); }
    void TearDown() override { TestSupport::restoreStartupEnumerations(); }
};
} // namespace

TEST_F(EnumDescriptorTest, TheGameAddsItsTagsToTheEnginesDescriptor) {
    EnumDescriptor::destroyAll();
    EnumDescriptor::registerEngineEnums();
    EnumDescriptor* engineTags = EnumDescriptor::find(ValueType::Tags);
    ASSERT_NE(nullptr, engineTags);
    TulvarGames::registerGameEnums();
    EXPECT_EQ(engineTags, EnumDescriptor::find(ValueType::Tags));
    EXPECT_EQ(u64(1) << 63, engineTags->valueOf("softcollision"));
    EXPECT_EQ(u64(1) << 59, engineTags->valueOf("dontFlip"));
    EXPECT_EQ(u64(1) << 24, engineTags->valueOf("canopy"));
    EXPECT_EQ(u64(1) << 40, engineTags->valueOf("grabbedAnchor"));
    EXPECT_EQ(5u + 38u, engineTags->entries().size());
    EXPECT_STREQ("Tags", engineTags->name().c_str());

    EnumDescriptor* categories = EnumDescriptor::find(ValueType::CollisionCategory);
    ASSERT_NE(nullptr, categories);
    EXPECT_EQ(256u, categories->valueOf("canopy"));
    EXPECT_EQ(16u, categories->valueOf("shard"));
    EXPECT_EQ(8u, categories->valueOf("creature"));
    EXPECT_EQ(0u, categories->valueOf("nothingLikeThis"));
    EnumDescriptor* damage = EnumDescriptor::find(ValueType::DamageKind);
    ASSERT_NE(nullptr, damage);
    EXPECT_EQ(7u, damage->valueOf("Stun"));
    EXPECT_EQ(6u, damage->valueOf("Suffocation"));
    EXPECT_STREQ("Suffocation", damage->nameOf(6).c_str());
}

TEST_F(EnumDescriptorTest, WithoutTheEngineTheGameCreatesTags) {
    EnumDescriptor::destroyAll();
    EXPECT_EQ(nullptr, EnumDescriptor::find(ValueType::Tags));
    TulvarGames::registerGameEnums();
    EnumDescriptor* tags = EnumDescriptor::find(ValueType::Tags);
    ASSERT_NE(nullptr, tags);
    EXPECT_EQ(38u, tags->entries().size());
    EXPECT_FALSE(tags->has("softcollision"));
}

TEST_F(EnumDescriptorTest, RegistryKeepsTheFirstDescriptorOfACode) {
    EnumDescriptor::destroyAll();
    auto* first = new EnumDescriptor("FirstOfCode", 61);
    auto* second = new EnumDescriptor("SecondOfCode", 61);
    EXPECT_EQ(first, EnumDescriptor::find(61));
    EXPECT_EQ(first, EnumDescriptor::obtain("Whatever", 61));
    second->addValue(1, "x");
    first->addValue(3, "a");
    first->addValue(4, "b");
    first->addValue(5, "a");  // a name present takes the new value
    EXPECT_EQ(5u, first->valueOf("a"));
    EXPECT_EQ(2u, first->entries().size());
    EXPECT_TRUE(first->nameOf(3).empty());
    EXPECT_STREQ("b", first->nameOf(4).c_str());
    EnumDescriptor::destroyAll();
    EXPECT_EQ(nullptr, EnumDescriptor::find(61));

    // findOrFirst never answers null.
    testing::internal::CaptureStderr();
    EnumDescriptor* made = EnumDescriptor::findOrFirst(ValueType::CollisionCategory);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0u, made->valueOf("player"));
    EXPECT_NE(std::string::npos, err.find("CollisionCategory")) << err;
}

TEST_F(EnumDescriptorTest, EngineAndSubsystemTables) {
    EnumDescriptor::destroyAll();
    EnumDescriptor::registerEngineEnums();
    EnumDescriptor::registerEngineEnums();  // twice is harmless
    SoundEvent::registerSoundEnumerations();
    ForceGrid::registerForceType();
    MusicManager::registerTimingEnumeration();
    Layer::registerEnumeration();
    Box2dFixture::registerShapeType();
    Snap::registerStretchMode();
    Renderer2D::registerWrapMode();

    EnumDescriptor* keys = EnumDescriptor::find(ValueType::Keys);
    ASSERT_NE(nullptr, keys);
    EXPECT_EQ(81u, keys->entries().size());
    struct Case {
        u32 code;
        const char* name;
        u64 value;
    } cases[] = {
        {ValueType::Keys, "A", 97},          {ValueType::Keys, "Z", 122},       {ValueType::Keys, "NUM0", 48},
        {ValueType::Keys, "NUM9", 57},       {ValueType::Keys, "F1", 282},      {ValueType::Keys, "F15", 296},
        {ValueType::Keys, "NONE", 305},      {ValueType::Keys, "ANY", 9999},    {ValueType::Keys, "RBRACKET", 304},
        {ValueType::JoyAxis, "Unknown4", 4}, {ValueType::JoyAxis, "Unknown9", 9}, {ValueType::JoyAxis, "None", 43},
        {ValueType::JoyButton, "PS", 16},    {ValueType::MouseButton, "None", 5}, {ValueType::BlendFactor, "src alpha saturate", 776},
        {ValueType::Layer, "back", 0},       {ValueType::Layer, "backParallax10", 1}, {ValueType::Layer, "backParallax01", 10},
        {ValueType::Layer, "back10", 11},    {ValueType::Layer, "back01", 20},  {ValueType::Layer, "main", 21},
        {ValueType::Layer, "front01", 24},   {ValueType::Layer, "front10", 33}, {ValueType::Layer, "frontParallax03", 36},
        {ValueType::Layer, "TulvarDirectorsCam.fb0", 39}, {ValueType::Layer, "UI design 2", 48}, {ValueType::Layer, "none", 54},
        {ValueType::WrapMode, "clampToEdge", 33071}, {ValueType::StretchMode, "none", 5}, {ValueType::ShapeType, "polygon", 2},
        {ValueType::SoundType, "video", 6}, {ValueType::MusicTiming, "chunk", 3},
        {ValueType::SpeakerType, "drc + tv", 3}, {ValueType::ForceType, "dynamicForce", 2}, {ValueType::Geometry, "bottom right", 8},
        {ValueType::ControllerType, "None", 7}, {ValueType::Shape, "Forcegrid", 9}, {ValueType::PulserKind, "scale", 3},
        {ValueType::Conditional, "not equal", 3}, {ValueType::BodyType, "dynamic", 2}, {ValueType::ForceAdaption, "inertia", 2},
    };
    for (const Case& c : cases) {
        EnumDescriptor* d = EnumDescriptor::find(c.code);
        ASSERT_NE(nullptr, d) << c.code;
        EXPECT_STREQ(ValueType::name(c.code), d->name().c_str());
        EXPECT_EQ(c.value, d->valueOf(c.name)) << c.name;
        EXPECT_STREQ(c.name, d->nameOf(c.value).c_str());
    }
    EXPECT_EQ(55u, EnumDescriptor::find(ValueType::Layer)->entries().size());
    EXPECT_EQ(26u, EnumDescriptor::find(ValueType::JoyAxis)->entries().size());
}
