// The value stores: each typed store's default, its "value" read and
// written through the property system, the Def it writes back, and its
// trip through a level file.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tinyxml.h>
#include "components/logic/Store.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/StringConversions.h"

namespace KestraneTest {
namespace {

using namespace TUL;

class ValueStoreTest : public NodeFixture {
protected:
    // The node a level file's element makes, at the stages of a running
    // scene.
    static Node* fromXml(const std::string& xml) {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << xml;
        Node* node = document.Error() ? nullptr : Node::createFromXml(document.RootElement(), Symbol());
        if (node) {
            SceneState::setLoadState(SceneState::Running);
            node->initialize(nullptr);
        }
        return node;
    }
    static std::string savedXml(Node* node) {
        TiXmlDocument out;
        EXPECT_TRUE(node->save(&out, true, false));
        TiXmlPrinter printer;
        out.Accept(&printer);
        return printer.CStr();
    }
    // The text of the store's live "value".
    static std::string valueText(Component* store) {
        const PropertyBase* value = store->findProperty("value");
        std::string text;
        EXPECT_TRUE(value && value->toText(store, text));
        return text;
    }
};

// One row per store class: the element name, the text of the default and a
// value that differs from it.
struct StoreCase {
    const char* type;
    const char* defaultText;
    const char* otherText;
};
const StoreCase storeCases[] = {
    {"StoreBool", "false", "true"},
    {"StoreF32", nullptr, "2.5"},
    {"StoreU32", "0", "4000000000"},
    {"StoreV2f", nullptr, "3 -4.5"},
    {"StoreSymbol", "", "gateOpen"},
};

TEST_F(ValueStoreTest, WithoutAValueAttributeEachStoreHoldsItsDefault) {
    Node* node = fromXml("<node name=\"vault\"><StoreBool /><StoreF32 /><StoreU32 /><StoreV2f /><StoreSymbol />"
                         "</node>");
    ASSERT_NE(nullptr, node);
    auto* flag = node->getComponent<StoreBool>();
    auto* number = node->getComponent<StoreF32>();
    auto* count = node->getComponent<StoreU32>();
    auto* point = node->getComponent<StoreV2f>();
    auto* name = node->getComponent<StoreSymbol>();
    ASSERT_TRUE(flag && number && count && point && name);
    EXPECT_FALSE(flag->value);
    EXPECT_EQ(0.0f, number->value);
    EXPECT_EQ(0u, count->value);
    EXPECT_EQ(V2f(0.0f, 0.0f), point->value);
    EXPECT_TRUE(name->value.empty());
    // The same defaults as the classes' shared Defs, and nothing to save.
    EXPECT_EQ(V2f(0.0f, 0.0f), static_cast<const StoreV2f::Def*>(point->defaultDef())->value);
    EXPECT_FALSE(static_cast<const StoreBool::Def*>(flag->defaultDef())->value);
    const std::string saved = savedXml(node);
    EXPECT_EQ(std::string::npos, saved.find("value=")) << saved;
    for (const StoreCase& c : storeCases)
        EXPECT_NE(std::string::npos, saved.find(std::string("<") + c.type + " />")) << c.type << "\n" << saved;
}

TEST_F(ValueStoreTest, TheValueTravelsThroughTheLevelFile) {
    for (const StoreCase& c : storeCases) {
        SCOPED_TRACE(c.type);
        const std::string xml =
            std::string("<node name=\"vault\"><") + c.type + " name=\"kept\" value=\"" + c.otherText + "\" /></node>";
        Node* node = fromXml(xml);
        ASSERT_NE(nullptr, node);
        Component* store = node->findComponent(static_cast<u16>(ComponentManager::getTypeId(Symbol(c.type))), false,
                                               Symbol("kept"), false, false);
        ASSERT_NE(nullptr, store);
        const std::string loaded = valueText(store);
        if (c.defaultText) {
            EXPECT_NE(std::string(c.defaultText), loaded);
        }

        // Saved, loaded again and saved again: the same value, the same file.
        const std::string saved = savedXml(node);
        EXPECT_NE(std::string::npos, saved.find("value=\"" + loaded + "\"")) << saved;
        Node::destroyAll();
        Node* again = fromXml(saved);
        ASSERT_NE(nullptr, again);
        Component* reloaded = again->findComponent(static_cast<u16>(ComponentManager::getTypeId(Symbol(c.type))),
                                                   false, Symbol("kept"), false, false);
        ASSERT_NE(nullptr, reloaded);
        EXPECT_EQ(loaded, valueText(reloaded));
        EXPECT_EQ(saved, savedXml(again));
        Node::destroyAll();
    }
}

TEST_F(ValueStoreTest, WritingTheValueOfAPointStoreReplacesBothParts) {
    Node* node = fromXml("<node name=\"vault\"><StoreV2f value=\"1 2\" /></node>");
    ASSERT_NE(nullptr, node);
    auto* point = node->getComponent<StoreV2f>();
    ASSERT_NE(nullptr, point);
    EXPECT_EQ(V2f(1.0f, 2.0f), point->value);

    // What links and setters do: write through the registered property.
    const PropertyBase* value = PropertyManager::instance().findProperty("StoreV2f", "value");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(static_cast<u32>(ValueType::Vec2f), value->typeCode);
    ASSERT_TRUE(value->setValue(point, V2f(-7.0f, 0.25f)));
    EXPECT_EQ(V2f(-7.0f, 0.25f), point->value);
    V2f read(0.0f, 0.0f);
    ASSERT_TRUE(value->getValue(point, read));
    EXPECT_EQ(V2f(-7.0f, 0.25f), read);

    std::unique_ptr<Component::Def> def(point->createDef());
    EXPECT_EQ(V2f(-7.0f, 0.25f), static_cast<StoreV2f::Def*>(def.get())->value);
    // A Def read back gives the store the pair at once.
    static_cast<StoreV2f::Def*>(def.get())->value = V2f(5.0f, 6.0f);
    point->readDef(def.get(), false);
    EXPECT_EQ(V2f(5.0f, 6.0f), point->value);
}

TEST_F(ValueStoreTest, AStoreIsFoundByItsBaseType) {
    Node* node = fromXml("<node name=\"vault\"><StoreU32 name=\"visits\" value=\"3\" /></node>");
    ASSERT_NE(nullptr, node);
    // Abstract: no pool of its own, but the typed stores derive from it.
    const u32 base = ComponentManager::getTypeId(Symbol("Store"));
    EXPECT_EQ(nullptr, ComponentManager::getPool(base));
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, node->addComponentByName(Symbol("Store"), nullptr));
    testing::internal::GetCapturedStdout();
    Component* found = node->findComponent(static_cast<u16>(base), true, Symbol("visits"), false, false);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(3u, static_cast<StoreU32*>(found)->value);
}

} // namespace
} // namespace KestraneTest
