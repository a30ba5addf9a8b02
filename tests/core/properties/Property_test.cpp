#include <gtest/gtest.h>
#include "support/Enumerations.h"
#include <cinttypes>
#include <cmath>
#include <limits>
#include <string>
#include "core/Layer.h"
#include "core/Symbol.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "components/audio/SoundEvent.h"
#include "Kestrane/GameEnums.h"
#include "core/properties/ValueType.h"
#include "resources/Animation.h"

using namespace TUL;

namespace {

template <class T> struct Holder {
    T value{};
    int writes = 0;
    T get() const { return value; }
    void set(const T& v) {
        value = v;
        ++writes;
    }
};

template <class T> T namespaceValue{};
template <class T> T getNamespaceValue() { return namespaceValue<T>; }
template <class T> void setNamespaceValue(T v) { namespaceValue<T> = v; }

// Reads the text through every kind that can read, writes it back through
// every kind that can write, and expects the very same text.
template <class T> void roundTripEveryKind(u32 code, const char* text) {
    using H = Holder<T>;
    std::string owner = "RoundTrip" + std::to_string(code);
    const char* o = owner.c_str();
    Property<H, T> member(code, o, "member", "", true, &H::value, T{});
    RwProperty<H, T, &H::get, &H::set> rw(code, o, "rw", "", true, T{});
    RoProperty<H, T, &H::get> ro(code, o, "ro", "", false);
    WoProperty<H, T, &H::set> wo(code, o, "wo", "", false);
    NamespaceProperty<T, &getNamespaceValue<T>, &setNamespaceValue<T>> ns(code, o, "ns", "", true, T{});
    ASSERT_EQ(code, member.typeCode) << "the table rejected the type of code " << code;

    std::string out;
    H a;
    member.fromText(&a, text);
    EXPECT_TRUE(member.toText(&a, out));
    EXPECT_EQ(text, out) << "Property, code " << code;

    H b;
    rw.fromText(&b, text);
    EXPECT_EQ(1, b.writes) << "one setter call per read";
    EXPECT_TRUE(rw.toText(&b, out));
    EXPECT_EQ(text, out) << "RwProperty, code " << code;
    EXPECT_TRUE(member.equals(&a, &b));

    EXPECT_TRUE(ro.toText(&a, out));
    EXPECT_EQ(text, out) << "RoProperty, code " << code;

    H c;
    wo.fromText(&c, text);
    EXPECT_TRUE(member.toText(&c, out));
    EXPECT_EQ(text, out) << "WoProperty, code " << code;
    EXPECT_TRUE(wo.toText(&c, out));
    EXPECT_EQ("", out);

    ns.fromText(nullptr, text);
    EXPECT_TRUE(ns.toText(nullptr, out));
    EXPECT_EQ(text, out) << "NamespaceProperty, code " << code;
    namespaceValue<T> = T{};
}

enum class TestLayer : u32 { Back = 0, Main = 21, Front = 38 };

struct RoundTripCase {
    u32 code;
    const char* text;
    void (*run)(u32, const char*);
};

} // namespace

TEST(Property, EveryCodeWithATextFormRoundTripsThroughEveryKind) {
    EnumDescriptor::registerEngineEnums();
    SoundEvent::registerSoundEnumerations();
    ForceGrid::registerForceType();
    MusicManager::registerTimingEnumeration();
    Layer::registerEnumeration();
    Box2dFixture::registerShapeType();
    Snap::registerStretchMode();
    Renderer2D::registerWrapMode();
    TulvarGames::registerGameEnums();
    Animation::registerTypes();
    const RoundTripCase cases[] = {
        {1, "true", roundTripEveryKind<bool>},
        {1, "false", roundTripEveryKind<bool>},
        {6, "-100", roundTripEveryKind<i8>},
        {7, "200", roundTripEveryKind<u8>},
        {8, "-30000", roundTripEveryKind<i16>},
        {9, "60000", roundTripEveryKind<u16>},
        {10, "-2000000000", roundTripEveryKind<i32>},
        {11, "4000000000", roundTripEveryKind<u32>},
        {12, "2.5", roundTripEveryKind<f32>},
        {12, "-0.0", roundTripEveryKind<f32>},
        {13, "0.125", roundTripEveryKind<f64>},
        {15, "0.25 0.5 1.0", roundTripEveryKind<color3f>},
        {16, "0.25 0.5 1.0 0.0", roundTripEveryKind<color4f>},
        {17, "hello world, again", roundTripEveryKind<std::string>},
        {20, "1.0 -2.5 3.125", roundTripEveryKind<V3f>},
        {23, "1.5 -2.0", roundTripEveryKind<V2f>},
        {24, "1.0 2.0 3.0 4.0", roundTripEveryKind<V4f>},
        {29, "4000000000 7", roundTripEveryKind<V2u>},
        {30, "-3 4", roundTripEveryKind<V2i>},
        {31, "1 2 3", roundTripEveryKind<V3u>},
        {32, "-1 -2 -3", roundTripEveryKind<V3i>},
        {33, "true false", roundTripEveryKind<V2bool>},
        {34, "false true false", roundTripEveryKind<V3bool>},
        {35, "true true false true", roundTripEveryKind<V4bool>},
        {37, "-9000000000", roundTripEveryKind<i64>},
        {38, "18000000000000000000", roundTripEveryKind<u64>},
        {39, "someNode", roundTripEveryKind<Symbol>},
        {40, "someLevel", roundTripEveryKind<FixedSymbol>},
        {41, "a,b,c", roundTripEveryKind<SymbolArray>},
        {42, "tagA,tagB", roundTripEveryKind<FixedSymbolArray>},
        {44, "1, 2, 255", roundTripEveryKind<u8Array>},
        {45, "-1, 0, 7", roundTripEveryKind<i32Array>},
        {46, "1.0 2.0, 3.5 -4.0", roundTripEveryKind<V2fArray>},
        {47, "0.5, 1.0, -2.25", roundTripEveryKind<f32Array>},
        {48, "root.child", roundTripEveryKind<Symbol>},
        {49, "owner.parent:Sprite(x)/alpha", roundTripEveryKind<Symbol>},
        {50, "idle", roundTripEveryKind<Symbol>},
        {51, "textures/a.png", roundTripEveryKind<Symbol>},
        {52, "defaultMaterial", roundTripEveryKind<Symbol>},
        {53, "flap", roundTripEveryKind<Symbol>},
        {54, "90.0", roundTripEveryKind<f32>},
        {54, "-12.5", roundTripEveryKind<f32>},
        {55, "kinematic", roundTripEveryKind<i32>},
        {56, "polygon", roundTripEveryKind<i32>},
        {57, "inertia", roundTripEveryKind<i32>},
        {58, "Forcegrid", roundTripEveryKind<i32>},
        {59, "WiiUGamePad", roundTripEveryKind<i32>},
        {60, "main", roundTripEveryKind<i32>},
        {60, "UI design 2", roundTripEveryKind<TestLayer>},
        {62, "clampToEdge", roundTripEveryKind<u32>},
        {63, "1 - src alpha", roundTripEveryKind<i32>},
        {64, "relative", roundTripEveryKind<i32>},
        {65, "Property", roundTripEveryKind<i32>},
        {66, "positional", roundTripEveryKind<i32>},
        {67, "chunk", roundTripEveryKind<i32>},
        {68, "drc + tv", roundTripEveryKind<i32>},
        {69, "bottom right", roundTripEveryKind<i32>},
        {70, "position y", roundTripEveryKind<i32>},
        {71, "water", roundTripEveryKind<i32>},
        {72, "not equal", roundTripEveryKind<i32>},
        {73, "PS", roundTripEveryKind<i32>},
        {74, "AccXZ", roundTripEveryKind<i32>},
        {75, "XButton2", roundTripEveryKind<i32>},
        {76, "F15", roundTripEveryKind<i32>},
        {77, "player", roundTripEveryKind<i32>},
        // 64-bit enumerators keep their values in a 64-bit property.
        {77, "dontFlip", roundTripEveryKind<u64>},
        {77, "softcollision", roundTripEveryKind<i64>},
        {77, "orb", roundTripEveryKind<u64>},
        {80, "dynamicForce", roundTripEveryKind<i32>},
        {82, "Stun", roundTripEveryKind<i32>},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(std::string("code ") + std::to_string(c.code) + " text '" + c.text + "'");
        c.run(c.code, c.text);
    }
}

TEST(Property, FloatDefaultsCompareExactlyAndNaNIsNeverDefault) {
    using H = Holder<f32>;
    Property<H, f32> plain(ValueType::F32, "DefaultsTest", "plain", "", true, &H::value, 0.1f);
    H a;
    plain.fromText(&a, "0.1");
    EXPECT_TRUE(plain.isDefault(&a));
    plain.fromText(&a, "0.1001");
    EXPECT_FALSE(plain.isDefault(&a));
    a.value = std::numeric_limits<f32>::quiet_NaN();
    EXPECT_FALSE(plain.isDefault(&a));
    EXPECT_FALSE(plain.equals(&a, &a));

    Property<H, f32> nanDefault(ValueType::F32, "DefaultsTest", "nanDefault", "", true, &H::value,
                                std::numeric_limits<f32>::quiet_NaN());
    H b;
    nanDefault.resetToDefault(&b);
    EXPECT_TRUE(std::isnan(b.value));
    EXPECT_FALSE(nanDefault.isDefault(&b));

    using HV = Holder<V2f>;
    Property<HV, V2f> vec(ValueType::Vec2f, "DefaultsTest", "vec", "", true, &HV::value, V2f(1.0f, 2.0f));
    HV v;
    v.value = V2f(1.0f, std::numeric_limits<f32>::quiet_NaN());
    EXPECT_FALSE(vec.isDefault(&v));
    EXPECT_FALSE(vec.equals(&v, &v));
    vec.resetToDefault(&v);
    EXPECT_TRUE(vec.isDefault(&v));

    using HL = Holder<f32Array>;
    Property<HL, f32Array> list(ValueType::F32List, "DefaultsTest", "list", "", true, &HL::value, f32Array{1.0f});
    HL l1, l2;
    l1.value = {1.0f, 2.0f};
    l2.value = {1.0f};
    EXPECT_FALSE(list.equals(&l1, &l2));
    EXPECT_TRUE(list.isDefault(&l2));
    list.copy(&l1, &l2);
    EXPECT_TRUE(list.equals(&l1, &l2));
}

TEST(Property, HintsAreFoundBySubstringAndDriveFormatAndFlags) {
    using HF = Holder<f32>;
    using HI = Holder<i32>;
    Property<HF, f32> stepped(ValueType::F32, "HintTest", "stepped", "step=0.1 min=0", true, &HF::value, 0.0f);
    EXPECT_EQ(99999.0f, stepped.maximum());
    EXPECT_EQ(0.0f, stepped.minimum());
    EXPECT_EQ(3, stepped.precision());
    EXPECT_FLOAT_EQ(0.1f, stepped.step());
    EXPECT_EQ("%.3f", stepped.format);
    EXPECT_TRUE(stepped.visible);
    EXPECT_TRUE(stepped.sync);

    Property<HI, i32> count(ValueType::I32, "HintTest", "count", "step=0.1 min=0", true, &HI::value, 0);
    EXPECT_EQ(0, count.precision());
    EXPECT_EQ("%.1i", count.format);

    Property<HF, f32> precise(ValueType::F32, "HintTest", "precise", "precision=5 step=0.01", true, &HF::value, 0.0f);
    EXPECT_EQ("%.5f", precise.format);
    HF h;
    h.value = 1.23456f;
    std::string out;
    precise.toText(&h, out);
    EXPECT_EQ("1.23456", out);
    // Precision is rounded half away from zero for the format, cut for the
    // editor.
    Property<HF, f32> half(ValueType::F32, "HintTest", "half", "precision=2.5", true, &HF::value, 0.0f);
    EXPECT_EQ("%.3f", half.format);
    EXPECT_EQ(2, half.precision());
    Property<HF, f32> negative(ValueType::F32, "HintTest", "negative", "precision=-4", true, &HF::value, 0.0f);
    EXPECT_EQ("%.0f", negative.format);

    using H64 = Holder<u64>;
    Property<H64, u64> big(ValueType::U64, "HintTest", "big", "", true, &H64::value, 0);
    EXPECT_EQ(std::string("%.1") + PRIu64, big.format);

    Property<HF, f32> hidden(ValueType::F32, "HintTest", "hidden", "visible=false sync=false", true, &HF::value, 0.0f);
    EXPECT_FALSE(hidden.visible);
    EXPECT_FALSE(hidden.sync);
    Property<HF, f32> zero(ValueType::F32, "HintTest", "zero", "visible=0", true, &HF::value, 0.0f);
    EXPECT_FALSE(zero.visible);
    Property<HF, f32> shown(ValueType::F32, "HintTest", "shown", "visible=true", true, &HF::value, 0.0f);
    EXPECT_TRUE(shown.visible);
    // Plain substring search: "invisible=false" also hides.
    Property<HF, f32> sub(ValueType::F32, "HintTest", "sub", "invisible=false", true, &HF::value, 0.0f);
    EXPECT_FALSE(sub.visible);

    Property<HF, f32> tooltip(ValueType::F32, "HintTest", "tooltip", "step=2 hint='The texture to render' max=3",
                              true, &HF::value, 0.0f);
    EXPECT_EQ("The texture to render", tooltip.hintText());
    EXPECT_EQ(3.0f, tooltip.maximum());
    EXPECT_EQ(2.0f, tooltip.step());
    EXPECT_EQ("", stepped.hintText());
    Property<HF, f32> dangling(ValueType::F32, "HintTest", "dangling", "max", true, &HF::value, 0.0f);
    EXPECT_EQ(0.0f, dangling.maximum());

    using HR = Holder<f32>;
    Property<HR, f32> rotation(ValueType::Rotation, "HintTest", "rotation", "", true, &HR::value, 0.0f);
    EXPECT_EQ(1.0f, rotation.step());
    EXPECT_EQ(3, rotation.precision());
}

TEST(Property, KindsBehaveAsTheirAccessAllows) {
    using H = Holder<f32>;
    RwProperty<H, f32, &H::get, &H::set> rw(ValueType::F32, "KindTest", "rw", "", true, 1.0f);
    H h;
    rw.resetToDefault(&h);
    EXPECT_EQ(1.0f, h.value);
    EXPECT_EQ(1, h.writes) << "reset goes through the setter";
    H other;
    other.value = 7.0f;
    rw.copy(&other, &h);
    EXPECT_EQ(7.0f, h.value);
    EXPECT_EQ(2, h.writes);
    EXPECT_FALSE(rw.isDefault(&h));

    RoProperty<H, f32, &H::get> ro(ValueType::F32, "KindTest", "ro", "step=1", false);
    EXPECT_TRUE(ro.readOnly);
    EXPECT_EQ("step=1 readonly=true ", ro.hint);
    // A caller that already gives the mark keeps it once.
    RoProperty<H, f32, &H::get> marked(ValueType::F32, "KindTest", "marked", "step=1 readonly=true ", false);
    EXPECT_EQ("step=1 readonly=true ", marked.hint);
    ro.fromText(&h, "3.5");
    EXPECT_EQ(7.0f, h.value);
    EXPECT_FALSE(ro.setValue(&h, 2.0f));
    EXPECT_EQ(7.0f, h.value);
    f32 read = 0.0f;
    EXPECT_TRUE(ro.getValue(&h, read));
    EXPECT_EQ(7.0f, read);

    using HS = Holder<std::string>;
    WoProperty<HS, std::string, &HS::set> wo(ValueType::String, "KindTest", "wo", "", false);
    EXPECT_TRUE(wo.writeOnly);
    HS s;
    wo.fromText(&s, "command");
    EXPECT_EQ("command", s.value);
    std::string out = "untouched";
    EXPECT_FALSE(wo.get(&s, &out));
    EXPECT_EQ("untouched", out) << "a write-only get must not touch the caller's value";
    EXPECT_TRUE(wo.toText(&s, out));
    EXPECT_EQ("", out);

    struct Button {
        int presses = 0;
        void press() { ++presses; }
    } button;
    CallbackProperty<Button, &Button::press> callback("KindTest", "press", "");
    EXPECT_EQ(u32(ValueType::Callback), callback.typeCode);
    EXPECT_FALSE(callback.serialisable);
    EXPECT_TRUE(callback.isCallback());
    EXPECT_FALSE(rw.isCallback());
    callback.invoke(&button);
    rw.invoke(&h);
    EXPECT_EQ(1, button.presses);
    EXPECT_TRUE(callback.toText(&button, out));
    EXPECT_EQ("", out);

    EXPECT_EQ("KindTest.rw", std::string(rw.path.c_str()));
    EXPECT_EQ(FixedSymbol("KindTest"), rw.ownerClass);
    EXPECT_EQ(FixedSymbol("rw"), rw.name);
}

TEST(Property, CheckedAccessRefusesOtherTypes) {
    using H = Holder<V2f>;
    Property<H, V2f> size(ValueType::Vec2f, "CheckedTest", "size", "", true, &H::value, V2f(0.0f));
    H h;
    EXPECT_TRUE(size.setValue(&h, V2f(2.0f, 3.0f)));
    EXPECT_FALSE(size.setValue(&h, 5.0f));
    V3f wrong(9.0f);
    EXPECT_FALSE(size.getValue(&h, wrong));
    EXPECT_EQ(V3f(9.0f), wrong);
    V2f right;
    EXPECT_TRUE(size.getValue(&h, right));
    EXPECT_EQ(V2f(2.0f, 3.0f), right);
    EXPECT_TRUE(size.holdsType<V2f>());
    EXPECT_FALSE(size.holdsType<V3f>());
}

TEST(Property, AValueTypeThatDoesNotMatchItsCodeIsRefused) {
    using H = Holder<f32>;
    // A f32 registered as a V4f would otherwise read 16 bytes from a 4-byte
    // member.
    Property<H, f32> wrong(ValueType::Vec4f, "MismatchTest", "wrong", "", true, &H::value, 0.0f);
    EXPECT_EQ(u32(ValueType::None), wrong.typeCode);
    H h;
    h.value = 4.0f;
    wrong.fromText(&h, "1 2 3 4");
    EXPECT_EQ(4.0f, h.value);
    std::string out;
    EXPECT_TRUE(wrong.toText(&h, out));
    EXPECT_EQ("", out);
    // Enumerations take any 32- or 64-bit integer or enum type, and nothing else.
    using HB = Holder<bool>;
    Property<HB, bool> notAnEnum(ValueType::Layer, "MismatchTest", "notAnEnum", "", true, &HB::value, false);
    EXPECT_EQ(u32(ValueType::None), notAnEnum.typeCode);
    using HE = Holder<TestLayer>;
    Property<HE, TestLayer> layer(ValueType::Layer, "MismatchTest", "layer", "", true, &HE::value, TestLayer::Main);
    EXPECT_EQ(u32(ValueType::Layer), layer.typeCode);
    using H16 = Holder<u16>;
    Property<H16, u16> narrow(ValueType::Layer, "MismatchTest", "narrow", "", true, &H16::value, u16(0));
    EXPECT_EQ(u32(ValueType::None), narrow.typeCode);
}

// "Tags" holds bits up to 63: a 64-bit property reads and writes them whole,
// a 32-bit one keeps the values that fit and reads the others as 0.
TEST(Property, SixtyFourBitEnumeratorsKeepTheirValues) {
    TestSupport::restoreStartupEnumerations();
    TulvarGames::registerGameEnums();
    using H = Holder<u64>;
    Property<H, u64> tags(ValueType::Tags, "EnumWidthTest", "tags", "", true, &H::value, 0);
    H h;
    tags.fromText(&h, "dontFlip");
    EXPECT_EQ(u64(1) << 59, h.value);
    std::string out;
    EXPECT_TRUE(tags.toText(&h, out));
    EXPECT_EQ("dontFlip", out);
    h.value = u64(1) << 32;
    EXPECT_TRUE(tags.toText(&h, out));
    EXPECT_EQ("orb", out);

    using H32 = Holder<i32>;
    Property<H32, i32> narrow(ValueType::Tags, "EnumWidthTest", "narrow", "", true, &H32::value, 0);
    H32 n;
    narrow.fromText(&n, "canopy");
    EXPECT_EQ(1 << 24, n.value);
    narrow.fromText(&n, "dontFlip");
    EXPECT_EQ(0, n.value);
    // A 32-bit value is not widened with its sign: -1 is 0xFFFFFFFF, no bit's name.
    n.value = -1;
    EXPECT_TRUE(narrow.toText(&n, out));
    EXPECT_EQ("", out);
}

TEST(Property, EnumerationPropertiesByName) {
    Layer::registerEnumeration();
    using H = Holder<TestLayer>;
    Property<H, TestLayer> layer(ValueType::Layer, "EnumPropertyTest", "layer", "", true, &H::value, TestLayer::Main);
    H h;
    layer.resetToDefault(&h);
    std::string out;
    EXPECT_TRUE(layer.toText(&h, out));
    EXPECT_EQ("main", out);
    layer.fromText(&h, "front");
    EXPECT_EQ(TestLayer::Front, h.value);
    layer.fromText(&h, "Front");
    EXPECT_EQ(TestLayer::Back, h.value);
    EXPECT_TRUE(layer.toText(&h, out));
    EXPECT_EQ("back", out);
}
