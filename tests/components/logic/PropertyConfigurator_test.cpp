// The property configurators: which components of a subtree they write
// (types and derived types, named instances, nested configurators, the own
// node, inactive nodes), what each class writes (text form, bool, a float
// weakened with depth, a callback), and how their paths are reported.
#include <gtest/gtest.h>
#include <string>
#include "PropertySetterTestSupport.h"
#include "components/logic/PropertyConfigurator.h"
#include "core/properties/PropertyRegistrar.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace KestraneTest {

// A target with a value of each kind the configurators write, and a derived
// type of it.
class ConfiguredPart : public Component {
    TUL_COMPONENT(ConfiguredPart, Component)
public:
    ConfiguredPart() : Component(&s_componentType) {}
    explicit ConfiguredPart(const ComponentType* type) : Component(type) {}
    Component::Def* createDef() const override { return new Component::Def(); }
    void poke() { ++pokes; }

    f32 amount = 0.0f;
    bool flag = false;
    V2f offset{0.0f, 0.0f};
    Symbol label;
    u32 pokes = 0;
};

class ConfiguredPartVariant : public ConfiguredPart {
    TUL_COMPONENT(ConfiguredPartVariant, ConfiguredPart)
public:
    ConfiguredPartVariant() : ConfiguredPart(&s_componentType) {}
};

TUL_REGISTER_COMPONENT(ConfiguredPart, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ConfiguredPartVariant, UpdatePhase::None)

void ConfiguredPart::registerProperties() {
    const PropertyRegistrar<ConfiguredPart> live{"ConfiguredPart"};
    live.field<f32>(ValueType::F32, "amount", "", &ConfiguredPart::amount, 0.0f);
    live.field<bool>(ValueType::Bool, "flag", "", &ConfiguredPart::flag, false);
    live.field<V2f>(ValueType::Vec2f, "offset", "", &ConfiguredPart::offset, V2f{0.0f, 0.0f});
    live.field<Symbol>(ValueType::SymbolName, "label", "", &ConfiguredPart::label, Symbol());
    PropertyManager::instance().registerProperty(
        new CallbackProperty<ConfiguredPart, &ConfiguredPart::poke>("ConfiguredPart", "poke", ""));
}

void ConfiguredPartVariant::registerProperties() {}

namespace {

class PropertyConfiguratorTest : public PropertySetterFixture {
protected:
    void SetUp() override {
        PropertySetterFixture::SetUp();
        KestraneTest::clearEditorRows();
    }
    void TearDown() override {
        KestraneTest::clearEditorRows();
        PropertySetterFixture::TearDown();
    }
    static GUIManager& gui() { return GUIManager::instance(); }

    // root "r" (configurator, two parts, a variant, a named part)
    //   child "a" (a part)      grandchild "a.g" (a part)
    //   child "b" (a part, nested configurator given)
    //                           grandchild "b.h" (a part)
    Node* tree(const std::string& configurator, const std::string& nested = "") {
        return loadNode("<node name='r'>" + configurator +
                        "<ConfiguredPart/><ConfiguredPart/><ConfiguredPartVariant/><ConfiguredPart name='x'/>"
                        "<node name='a'><ConfiguredPart/><node name='g'><ConfiguredPart/></node></node>"
                        "<node name='b'>" +
                        nested + "<ConfiguredPart/><node name='h'><ConfiguredPart/></node></node></node>");
    }
    static std::vector<ConfiguredPart*> parts(Node* node) {
        std::vector<ConfiguredPart*> out;
        for (Component* component : node->components())
            if (auto* part = dynamic_cast<ConfiguredPart*>(component))
                out.push_back(part);
        return out;
    }
    static Node* child(Node* node, size_t index) { return node->children().at(index); }
    static PropertyConfiguratorBase* configurator(Node* node) {
        for (Component* component : node->components())
            if (auto* found = dynamic_cast<PropertyConfiguratorBase*>(component))
                return found;
        return nullptr;
    }
    // The amounts of the root's four parts, then a, a.g, b, b.h.
    static std::vector<f32> amounts(Node* root) {
        std::vector<f32> out;
        for (ConfiguredPart* part : parts(root))
            out.push_back(part->amount);
        for (Node* node : {child(root, 0), child(child(root, 0), 0), child(root, 1), child(child(root, 1), 0)})
            out.push_back(parts(node).at(0)->amount);
        return out;
    }
};

TEST_F(PropertyConfiguratorTest, UnsetPathDoesNothingAndReportsNothing) {
    Node* root = tree("<PropertyConfiguratorF32 event='go' value='3'/>");
    send(root, "go");
    EXPECT_EQ(amounts(root), (std::vector<f32>(8, 0.0f)));
    EXPECT_EQ(KestraneTest::editorRowCount(), 0u);
}

TEST_F(PropertyConfiguratorTest, UnresolvedPathsGiveBothWarningsAndWriteNothing) {
    struct Case {
        const char* path;
        const char* lastWarning;
        u32 count;
    };
    const Case cases[] = {
        {"amount", "Property  not registered!", 2},
        {"/amount", "Property amount not registered!", 2},
        {":NoSuchPart/amount", "Property amount not registered!", 2},
        {":ConfiguredPart/noSuchValue", "Property noSuchValue not registered!", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KestraneTest::clearEditorRows();
        Node* root = tree(std::string("<PropertyConfiguratorF32 event='go' value='3' path='") + c.path + "'/>");
        EXPECT_EQ(KestraneTest::editorRowCount(), c.count);
        EXPECT_EQ(KestraneTest::lastEditorRowText(), c.lastWarning);
        EXPECT_EQ(KestraneTest::lastEditorRowLevel(), 1u);
        send(root, "go");
        EXPECT_EQ(amounts(root), (std::vector<f32>(8, 0.0f)));
        // Written again at run time, the path is reported again.
        KestraneTest::clearEditorRows();
        setText(configurator(root), "path", c.path);
        EXPECT_EQ(KestraneTest::editorRowCount(), c.count);
        Node::destroyAll();
    }
}

TEST_F(PropertyConfiguratorTest, UnnamedPathWritesEveryPartAndDerivedPartOfTheSubtreeWithFallOff) {
    Node* root = tree("<PropertyConfiguratorF32 event='go' path=':ConfiguredPart/amount' value='1' fallOff='1'/>");
    child(root, 1)->setActive(false);
    send(root, "go");
    // Own node 1, children 0.5, grandchildren 0.25; the inactive "b" too.
    EXPECT_EQ(amounts(root), (std::vector<f32>{1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.5f, 0.25f}));
}

TEST_F(PropertyConfiguratorTest, NamedPathWritesOnlyThatInstance) {
    Node* root = tree("<PropertyConfiguratorF32 event='go' path=':ConfiguredPart(x)/amount' value='2'/>");
    configurator(root)->trigger();
    EXPECT_EQ(amounts(root), (std::vector<f32>{0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(PropertyConfiguratorTest, ExcludeOwnerLeavesTheOwnNode) {
    Node* root = tree("<PropertyConfiguratorF32 event='go' path=':ConfiguredPart/amount' value='2' excludeOwner='true'/>");
    configurator(root)->trigger();
    EXPECT_EQ(amounts(root), (std::vector<f32>{0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 2.0f}));
}

TEST_F(PropertyConfiguratorTest, ChildConfiguratorOfTheSamePathKeepsItsSubtree) {
    struct Case {
        const char* nested;
        bool stop;
        std::vector<f32> expected;
    };
    const Case cases[] = {
        {"<PropertyConfiguratorBool path=':ConfiguredPart/amount'/>", true,
         {2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0.0f}},
        {"<PropertyConfiguratorBool path=':ConfiguredPart/flag'/>", true,
         {2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f}},
        {"<PropertyConfiguratorBool path=':ConfiguredPart/amount'/>", false,
         {2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nested);
        Node* root = tree(std::string("<PropertyConfiguratorF32 path=':ConfiguredPart/amount' value='2' "
                                      "stopAtChildConfigurator='") +
                              (c.stop ? "true" : "false") + "'/>",
                          c.nested);
        configurator(root)->trigger();
        EXPECT_EQ(amounts(root), c.expected);
        Node::destroyAll();
    }
}

TEST_F(PropertyConfiguratorTest, TextClassWritesByThePropertysTextForm) {
    Node* root = loadNode("<node name='r'><ConfiguredPart/>"
                          "<PropertyConfigurator path=':ConfiguredPart/amount' value='2.5'/>"
                          "<PropertyConfigurator path=':ConfiguredPart/offset' value='3 -4'/>"
                          "<PropertyConfigurator path=':ConfiguredPart/label' value='hawk'/>"
                          "<PropertyConfigurator path=':ConfiguredPart/flag' value='1'/>"
                          "<node name='c'><ConfiguredPart flag='true'/></node></node>");
    ConfiguredPart* part = parts(root).at(0);
    part->flag = true;
    for (Component* component : root->components())
        if (auto* each = dynamic_cast<PropertyConfigurator*>(component))
            each->trigger();
    EXPECT_EQ(part->amount, 2.5f);
    EXPECT_EQ(part->offset.x, 3.0f);
    EXPECT_EQ(part->offset.y, -4.0f);
    EXPECT_EQ(part->label, Symbol("hawk"));
    // The bool text form knows "true" only.
    EXPECT_FALSE(part->flag);
    // The child has no configurator of its own, so it is written too.
    EXPECT_EQ(parts(child(root, 0)).at(0)->amount, 2.5f);
}

TEST_F(PropertyConfiguratorTest, BoolAndCallbackClasses) {
    Node* root = loadNode("<node name='r'><ConfiguredPart/>"
                          "<PropertyConfiguratorBool path=':ConfiguredPart/flag' value='true'/>"
                          "<node name='c'><ConfiguredPart/></node></node>");
    configurator(root)->trigger();
    EXPECT_TRUE(parts(root).at(0)->flag);
    EXPECT_TRUE(parts(child(root, 0)).at(0)->flag);

    Node* calls = loadNode("<node name='k'><ConfiguredPart/><PropertyConfiguratorCallback path=':ConfiguredPart/poke'/>"
                           "<node name='c'><ConfiguredPart/></node></node>");
    configurator(calls)->trigger();
    configurator(calls)->trigger();
    EXPECT_EQ(parts(calls).at(0)->pokes, 2u);
    EXPECT_EQ(parts(child(calls, 0)).at(0)->pokes, 2u);

    // Aimed at a value, the callback class changes nothing.
    Node* value = loadNode("<node name='v'><ConfiguredPart amount='4'/>"
                           "<PropertyConfiguratorCallback path=':ConfiguredPart/amount'/></node>");
    parts(value).at(0)->amount = 4.0f;
    configurator(value)->trigger();
    EXPECT_EQ(parts(value).at(0)->amount, 4.0f);
    EXPECT_EQ(parts(value).at(0)->pokes, 0u);
}

TEST_F(PropertyConfiguratorTest, MismatchedTypedTargetIsRefusedWithOneLine) {
    testing::internal::CaptureStderr();
    Node* root = loadNode("<node name='r'><ConfiguredPart/>"
                          "<PropertyConfiguratorF32 path=':ConfiguredPart/flag' value='1'/></node>");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(configurator(root)->property(), nullptr);
    // One line when the path resolves (the Def's path, applied once).
    size_t lines = 0;
    for (size_t at = log.find("can't write"); at != std::string::npos; at = log.find("can't write", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_EQ(KestraneTest::editorRowCount(), 0u);
    configurator(root)->trigger();
    EXPECT_FALSE(parts(root).at(0)->flag);

    Node* boolRoot = loadNode("<node name='s'><ConfiguredPart/>"
                              "<PropertyConfiguratorBool path=':ConfiguredPart/offset' value='true'/></node>");
    EXPECT_EQ(configurator(boolRoot)->property(), nullptr);
    configurator(boolRoot)->trigger();
    EXPECT_EQ(parts(boolRoot).at(0)->offset.x, 0.0f);
}

TEST_F(PropertyConfiguratorTest, ClearingThePathDropsTheResolution) {
    Node* root = tree("<PropertyConfiguratorF32 path=':ConfiguredPart/amount' value='2'/>");
    configurator(root)->setPath(Symbol());
    configurator(root)->trigger();
    EXPECT_EQ(amounts(root), (std::vector<f32>(8, 0.0f)));
    EXPECT_EQ(KestraneTest::editorRowCount(), 0u);
}

} // namespace
} // namespace KestraneTest
