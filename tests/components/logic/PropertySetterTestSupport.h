#pragma once
// What the setter and link tests share: a sink component with one property
// of each value type the setters and links write, each reachable as a plain
// member ("f32") and through a counting setter ("f32Set"), plus a
// write-only property, a read-only one and a callback; and a fixture that
// loads nodes from level XML with a fresh reference group per test.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <type_traits>
#include <utility>
#include <vector>
#include <box2d/box2d.h>
#include "../motion/MotionTestSupport.h"
#include "core/Layer.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyManager.h"
#include "support/XmlText.h"

namespace KestraneTest {

class PropertySink : public Component {
    TUL_COMPONENT(PropertySink, Component)
public:
    PropertySink() : Component(&s_componentType) {}
    Component::Def* createDef() const override { return new Component::Def(); }

    template <auto Member> auto read() const { return this->*Member; }
    template <auto Member>
    void write(const std::remove_cvref_t<decltype(std::declval<PropertySink&>().*Member)>& value) {
        this->*Member = value;
        ++setterCalls;
    }
    void setWriteOnly(f32 value) {
        writeOnlyValue = value;
        ++setterCalls;
    }
    f32 readOnly() const { return 7.0f; }
    void poke() { ++pokes; }

    f32 f32v = 0.0f;
    f64 f64v = 0.0;
    u64 u64v = 0;
    i64 i64v = 0;
    u32 u32v = 0;
    i32 i32v = 0;
    u16 u16v = 0;
    i16 i16v = 0;
    u8 u8v = 0;
    i8 i8v = 0;
    bool boolv = false;
    Symbol symbolv;
    FixedSymbol fixedSymbolv;
    Symbol namev;
    V2f v2fv{0.0f, 0.0f};
    V3f v3fv{0.0f, 0.0f, 0.0f};
    V4f v4fv{0.0f, 0.0f, 0.0f, 0.0f};
    color4f colorv{0.0f, 0.0f, 0.0f, 0.0f};
    f32Array f32Arrayv;
    u8Array u8Arrayv;
    V2fArray v2fArrayv;
    SymbolArray symbolArrayv;
    FixedSymbolArray fixedSymbolArrayv;
    Layer::Value layerv = Layer::main;
    b2BodyType bodyTypev = b2_staticBody;
    std::string textv;
    f32 writeOnlyValue = 0.0f;

    u32 setterCalls = 0;
    u32 pokes = 0;
};

class PropertySetterFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        TemplateManager::instance().clear();
        refs().init();
        refs().releaseAll(FixedSymbol("temp"));
    }
    void TearDown() override {
        MotionFixture::TearDown();
        refs().releaseAll(FixedSymbol("temp"));
        TemplateManager::instance().clear();
        m_documents.clear();
    }
    static PropertyReferenceManager& refs() { return PropertyReferenceManager::instance(); }

    // The node an element describes, loaded as a level loads it.
    Node* loadNode(const std::string& xml) {
        m_documents.push_back(std::make_unique<TiXmlDocument>());
        m_documents.back()->Parse(xml.c_str());
        EXPECT_FALSE(m_documents.back()->Error()) << xml;
        Node* node = Node::createFromXml(m_documents.back()->RootElement(), Sym::level);
        if (node)
            startScene(node);
        return node;
    }
    static std::string saved(Node* node) {
        TiXmlElement holder("holder");
        node->save(&holder, false, false);
        return xmlText(*holder.FirstChildElement(), false);
    }
    static PropertyBase* live(Component* component, const char* property) {
        PropertyBase* found = component ? component->findProperty(property) : nullptr;
        EXPECT_NE(found, nullptr) << property;
        return found;
    }
    // The property's text form on the component.
    static std::string text(Component* component, const char* property) {
        std::string out;
        if (PropertyBase* found = live(component, property))
            found->toText(component, out);
        return out;
    }
    static void setText(Component* component, const char* property, const char* value) {
        if (PropertyBase* found = live(component, property))
            found->fromText(component, value);
    }
    static void invoke(Component* component, const char* property) {
        if (PropertyBase* found = live(component, property))
            found->invoke(component);
    }
    static void send(Node* node, const char* event) {
        static int payload = 0;
        EventManager::instance().send(node, event, &payload);
    }
    template <class C> static C* first(Node* node) { return node ? node->getComponent<C>() : nullptr; }

private:
    std::vector<std::unique_ptr<TiXmlDocument>> m_documents;
};

} // namespace KestraneTest
