/*
 * Checks how a component definition becomes XML and is read back, at two levels: writeXml called
 * straight on a TestAlpha::Def with a hand-built template record, and saveXml, loadDef,
 * writeDefXml and readDefXml called on components from a pool. Results are compared as printed
 * text, as a missing child or against a stored fixture. Type registration comes first in each
 * test, and a pool is initialised before anything is allocated from it. The pools and the
 * TemplateManager are shared by the tests.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tinyxml.h>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/TemplateManager.h"
#include "support/TempDir.h"
#include "utils/XmlUtils.h"
#include "support/XmlText.h"
#include "support/TestPaths.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// A definition that differs from its defaults in speed and in secret (which
// is never part of the save-game form), with a name.
TestAlpha::Def namedDef() {
    TestAlpha::Def def;
    def.typeName = Symbol("TestAlpha");
    def.name = Symbol("body");
    def.speed = 2.5f;
    def.secret = 7;
    return def;
}

std::string print(const TiXmlNode& node) { return xmlText(node, false); }

// Gives the property's descriptor, the form in which a template record lists its overrides.
const PropertyBase* defProperty(const char* name) { return ComponentManager::findDefProperty(Symbol("TestAlpha"), name); }

} // namespace

TEST(ComponentXml, FourWriterModesMatchTheFixture) {
    registerTestTypes();
    const TestAlpha::Def def = namedDef();

    // The template the instance was made from: same speed, another secret
    // and another offset.
    auto* templ = new ComponentTemplate();
    templ->typeName = FixedSymbol("TestAlpha");
    auto* templateDef = new TestAlpha::Def();
    templateDef->speed = 2.5f;
    templateDef->secret = 3;
    templateDef->offset = V2f(1.0f, 1.0f);
    templ->def = templateDef;
    TemplateInstanceRecord record;
    record.templ = templ;
    record.kind = 1;
    // The list and the values disagree: speed is listed though both sides hold 2.5, and offset
    // differs but is not listed. Writing by the list and writing by comparison would therefore
    // give different text.
    record.overrides = {defProperty("speed"), defProperty("secret")};

    TempDir dir;
    const std::string path = dir.file("modes.xml");
    // The path goes in here because saveDocument is passed the document alone.
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    // Linking hands the element to its parent, so neither root nor the sections below are deleted
    // here.
    document.LinkEndChild(root);
    struct Mode {
        const char* section;
        const TemplateInstanceRecord* record;
        bool syncForm;
    };
    const Mode modes[] = {{"overrideForm", nullptr, false},
                          {"syncForm", nullptr, true},
                          {"templateOverrideForm", &record, false},
                          {"templateSyncForm", &record, true}};
    for (const Mode& mode : modes) {
        auto* section = new TiXmlElement(mode.section);
        root->LinkEndChild(section);
        EXPECT_TRUE(def.writeXml(section, mode.record, mode.syncForm)) << mode.section;
    }
    // An assertion, since the comparison below reads the file this writes.
    ASSERT_TRUE(XmlUtils::saveDocument(&document));
    // Compares the whole text, so the order of sections and attributes counts as well as their
    // values.
    EXPECT_EQ(readAll(path), readAll(KestraneTest::fixturesDir() + "/componentsystem/def_writer_modes.xml"));
    // The record points at templ, so templ has to last until the final writeXml.
    delete templ;
}

// With an empty override list, writeXml returns false in both forms and adds no child. One parent
// serves all three calls, so the last check covers them together.
TEST(ComponentXml, UnchangedTemplateInstanceWritesNothing) {
    registerTestTypes();
    TestAlpha::Def def;
    def.typeName = Symbol("TestAlpha");
    ComponentTemplate templ;
    templ.typeName = FixedSymbol("TestAlpha");
    templ.def = new TestAlpha::Def();
    TemplateInstanceRecord record;
    record.templ = &templ;
    record.kind = 1;

    TiXmlElement parent("node");
    EXPECT_FALSE(def.writeXml(&parent, &record, false));
    EXPECT_FALSE(def.writeXml(&parent, &record, true));
    // A name alone is no override either.
    def.name = Symbol("body");
    EXPECT_FALSE(def.writeXml(&parent, &record, false));
    EXPECT_EQ(parent.FirstChild(), nullptr);
}

// Unlike an unchanged template instance, a Def written without a record gives an element and true
// even when it has no attribute to show.
TEST(ComponentXml, DefaultsWithoutTemplateWriteAnEmptyElement) {
    registerTestTypes();
    TestAlpha::Def def;
    def.typeName = Symbol("TestAlpha");
    TiXmlElement parent("node");
    EXPECT_TRUE(def.writeXml(&parent, nullptr, false));
    def.name = Symbol("body");
    EXPECT_TRUE(def.writeXml(&parent, nullptr, true));
    EXPECT_EQ(print(parent), "<node><TestAlpha /><TestAlpha name=\"body\" /></node>");

    // A sync=false property is written in the override form only.
    def.name = Symbol();
    // With the name cleared, secret is the only difference left: the first call writes secret="5",
    // the second a bare element.
    def.secret = 5;
    TiXmlElement second("node");
    def.writeXml(&second, nullptr, false);
    def.writeXml(&second, nullptr, true);
    EXPECT_EQ(print(second), "<node><TestAlpha secret=\"5\" /><TestAlpha /></node>");
}

// NaN is unequal to every number, itself included, so it must count as differing from the default.
// Only the attribute's presence is checked, not its text.
TEST(ComponentXml, NaNIsNeverDefault) {
    registerTestTypes();
    TestAlpha::Def def;
    def.typeName = Symbol("TestAlpha");
    def.speed = std::numeric_limits<f32>::quiet_NaN();
    TiXmlElement parent("node");
    def.writeXml(&parent, nullptr, false);
    ASSERT_NE(parent.FirstChildElement(), nullptr);
    EXPECT_NE(parent.FirstChildElement()->Attribute("speed"), nullptr);
}

TEST(ComponentXml, SaveXmlWritesTheOwnDef) {
    registerTestTypes();
    TestAlpha::pool()->init(2);
    TestAlpha* component = TestAlpha::pool()->allocate(nullptr, nullptr);
    TiXmlElement parent("node");
    // Not loaded from XML: nothing to write.
    EXPECT_FALSE(component->saveXml(&parent, false));

    TiXmlElement source("TestAlpha");
    source.SetAttribute("speed", "3");
    // Gives the component its own Def, which saveXml needs; the text "3" comes back as "3.0".
    component->loadDef(&source);
    // The Def is written, not the live values.
    component->speed = 10.0f;
    EXPECT_TRUE(component->saveXml(&parent, false));
    EXPECT_EQ(print(parent), "<node><TestAlpha speed=\"3.0\" /></node>");

    // Made from a template with no overrides: no element; ignoring the
    // template writes the differences from the defaults.
    auto* record = new TemplateInstanceRecord();
    record->kind = 1;
    // The record is now found through the component pointer. It lists no overrides, which is why
    // the plain save below returns false.
    TemplateManager::instance().addInstance(component, record);
    TiXmlElement instance("node");
    EXPECT_FALSE(component->saveXml(&instance, false));
    EXPECT_TRUE(component->saveXml(&instance, true));
    EXPECT_EQ(print(instance), "<node><TestAlpha speed=\"3.0\" /></node>");

    // Outranks the second argument: the same call with true wrote an element just above.
    component->setNoSave(true);
    TiXmlElement none("node");
    EXPECT_FALSE(component->saveXml(&none, true));
    EXPECT_EQ(none.FirstChild(), nullptr);
    // Freeing must also drop the template entry, or a later component in the same slot could be
    // taken for this instance.
    TestAlpha::pool()->free(component->handle());
    EXPECT_EQ(TemplateManager::instance().getInstanceInfo(component), nullptr);
}

TEST(ComponentXml, WriteDefXmlIsUnfilteredAndReadsBack) {
    registerTestTypes();
    TestBeta::pool()->init(2);
    TestBeta* component = TestBeta::pool()->allocate(nullptr, nullptr);
    TestBeta::Def def;
    def.weight = 4.0f;
    TiXmlElement element("TestBeta");
    component->writeDefXml(&def, &element);
    // Values at their defaults are written too, and so are secret and defOnly; only weight was
    // changed.
    EXPECT_EQ(print(element), "<TestBeta name=\"\" active=\"true\" weight=\"4.0\" speed=\"1.0\" secret=\"0\" "
                              "offset=\"0.0 0.0\" defOnly=\"0\" />");

    TestBeta::Def back;
    // Moved off its default so that the 4 checked below can only come from the element.
    back.weight = 0.0f;
    component->readDefXml(&element, &back);
    EXPECT_EQ(back.weight, 4.0f);
    EXPECT_TRUE(back.name.empty());
}
