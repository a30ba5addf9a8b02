#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"

using namespace TUL;

namespace {

struct FakeNodeDef {
    bool active = true;
    Symbol name;
    V2f position{0.0f};
    f32 rotation = 0.0f;
    V2f scale{1.0f};
};

struct FakeSpatial {
    V2f value{1.0f};
    V2f size() const { return value; }
    void setSize(const V2f& s) { value = s; }
};

// Each test uses owner names of its own: the manager is one per process.
std::vector<std::string> propertyNames(const std::vector<PropertyBase*>& list) {
    std::vector<std::string> out;
    for (const PropertyBase* p : list) out.emplace_back(p->name.c_str());
    return out;
}

} // namespace

TEST(PropertyManager, ClassListingsComeInRegistrationOrder) {
    auto& pm = PropertyManager::instance();
    const char* owner = "ListingTest::Def";
    using D = FakeNodeDef;
    // Registered in an order that is neither alphabetical nor by address.
    pm.registerProperty(new Property<D, bool>(ValueType::Bool, owner, "active", "", true, &D::active, true));
    pm.registerProperty(new Property<D, Symbol>(ValueType::ObjectName, owner, "name", "", true, &D::name, Symbol()));
    pm.registerProperty(new Property<D, V2f>(ValueType::Vec2f, owner, "position", "", true, &D::position, V2f(0)));
    pm.registerProperty(new Property<D, f32>(ValueType::F32, owner, "rotation", "step=0.1 ", true, &D::rotation, 0));
    pm.registerProperty(new Property<D, V2f>(ValueType::Vec2f, owner, "scale", "", true, &D::scale, V2f(1)));
    pm.registerProperty(new Property<D, f32>(ValueType::F32, "ListingTest::Other", "rotation", "", true, &D::rotation, 0));

    std::vector<PropertyBase*> list{nullptr};
    pm.getClassProperties(list, FixedSymbol(owner));
    ASSERT_EQ(6u, list.size()) << "appends without clearing";
    EXPECT_EQ(nullptr, list[0]);
    list.erase(list.begin());
    EXPECT_EQ((std::vector<std::string>{"active", "name", "position", "rotation", "scale"}), propertyNames(list));
    EXPECT_EQ(5u, pm.countClassProperties(FixedSymbol(owner)));
    EXPECT_EQ(0u, pm.countClassProperties(FixedSymbol("ListingTest::Nothing")));
    std::vector<PropertyBase*> none;
    pm.getClassProperties(none, FixedSymbol("ListingTest::Nothing"));
    EXPECT_TRUE(none.empty());
}

TEST(PropertyManager, ADuplicatePathKeepsTheFirst) {
    auto& pm = PropertyManager::instance();
    using D = FakeNodeDef;
    // The registry keeps what it was given for the process: an owner of its
    // own each run, so a repeated run finds nothing registered under it.
    static int run = 0;
    const std::string owner = "DuplicateTest" + std::to_string(run++);
    auto* first = new Property<D, V2f>(ValueType::Vec2f, owner.c_str(), "position", "", true, &D::position, V2f(0));
    auto* second = new Property<D, V2f>(ValueType::Vec2f, owner.c_str(), "position", "", true, &D::scale, V2f(1));
    EXPECT_EQ(first, pm.registerProperty(first));
    testing::internal::CaptureStderr();
    EXPECT_EQ(first, pm.registerProperty(second));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(owner + ".position")) << err;
    EXPECT_EQ(first, pm.findProperty(owner.c_str(), "position"));
    std::vector<PropertyBase*> list;
    pm.getClassProperties(list, FixedSymbol(owner.c_str()));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(first, list[0]);
    // The refused one is still a live object for whoever created it.
    EXPECT_EQ(owner + ".position", second->path.c_str());
}

TEST(PropertyManager, LookupsByPathByNamesAndDefTwin) {
    auto& pm = PropertyManager::instance();
    using S = FakeSpatial;
    auto* live = pm.registerProperty(new RwProperty<S, V2f, &S::size, &S::setSize>(
        ValueType::Vec2f, "LookupSpatial", "size", "", true, V2f(1.0f)));
    auto* def = pm.registerProperty(
        new Property<S, V2f>(ValueType::Vec2f, "LookupSpatial::Def", "size", "", true, &S::value, V2f(1.0f)));
    auto* glVersion = pm.registerProperty(new RoProperty<S, V2f, &S::size>(
        ValueType::Vec2f, "LookupRenderManager", "glVersion", "", false));

    EXPECT_EQ(live, pm.findPropertyByPath(FixedSymbol("LookupSpatial.size")));
    EXPECT_EQ(live, pm.findProperty("LookupSpatial", "size"));
    EXPECT_EQ(live, pm.getProperty("LookupSpatial", "size"));
    EXPECT_EQ(def, pm.findDefPropertyOf(live));
    EXPECT_EQ(nullptr, pm.findDefPropertyOf(glVersion));
    EXPECT_EQ(glVersion, pm.findProperty("LookupRenderManager", "glVersion"));
    EXPECT_EQ(nullptr, pm.findPropertyByPath(FixedSymbol("LookupRenderManager::Def.glVersion")));
    EXPECT_EQ(nullptr, pm.findProperty("LookupSpatial", "sizeX"));
    EXPECT_EQ(nullptr, pm.findProperty(nullptr, nullptr));

    // Lookups of unknown paths don't intern them.
    EXPECT_TRUE(FixedSymbol::find("LookupNever.there").empty());
    EXPECT_EQ(nullptr, pm.findProperty("LookupNever", "there"));
    EXPECT_TRUE(FixedSymbol::find("LookupNever.there").empty());
}

// Clearing is the engine's shutdown step: it forgets the properties that
// every component type registered at start-up, which the other tests of
// this program use, so it runs in a forked child.
TEST(PropertyManager, ClearForgetsEverything) {
    EXPECT_EXIT(
        {
            auto& pm = PropertyManager::instance();
            using D = FakeNodeDef;
            pm.registerProperty(
                new Property<D, f32>(ValueType::F32, "ClearTest", "rotation", "", true, &D::rotation, 0));
            bool ok = pm.findProperty("ClearTest", "rotation") != nullptr;
            pm.clear();
            ok = ok && pm.findProperty("ClearTest", "rotation") == nullptr;
            ok = ok && pm.countClassProperties(FixedSymbol("ClearTest")) == 0u;
            // Usable again afterwards.
            pm.registerProperty(
                new Property<D, f32>(ValueType::F32, "ClearTest", "rotation", "", true, &D::rotation, 0));
            ok = ok && pm.findProperty("ClearTest", "rotation") != nullptr;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PropertyManager, ValueTypeNames) {
    PropertyManager::registerValueTypes();
    const auto& table = PropertyManager::valueTypeNames();
    EXPECT_EQ(24u, table.size());
    struct Case {
        const char* name;
        u32 code;
    } cases[] = {{"bool", 1},    {"i8", 6},      {"i16", 8},     {"i32", 10},      {"i64", 37},     {"u8", 7},
                 {"u16", 9},     {"u32", 11},    {"u64", 38},    {"f32", 12},      {"f64", 13},     {"V2f", 23},
                 {"V3f", 20},    {"V4f", 24},    {"V2bool", 33}, {"V3bool", 34},   {"V4bool", 35},  {"color4f", 16},
                 {"M23f", 25},   {"M32f", 26},   {"M33f", 27},   {"M44f", 28},     {"V2fArray", 46}, {"f32Array", 47}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, PropertyManager::valueTypeCode(c.name)) << c.name;
        EXPECT_STREQ(c.name, ValueType::name(c.code));
    }
    EXPECT_EQ(0u, PropertyManager::valueTypeCode("Symbol"));
    EXPECT_EQ(0u, PropertyManager::valueTypeCode("nonsenseType"));
    EXPECT_STREQ("%.3f", ValueType::defaultFormat(12));
    EXPECT_STREQ("%.6lf", ValueType::defaultFormat(19));
    EXPECT_STREQ("%p", ValueType::defaultFormat(36));
    EXPECT_STREQ("", ValueType::defaultFormat(81));
}
