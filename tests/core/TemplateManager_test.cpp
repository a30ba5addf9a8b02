/*
 * Loads node templates from XML, turns them into nodes and derived templates, and saves both back.
 * The tests follow the records that tie a template, node or component to the template part it came
 * from and list which properties it overrides. They share one global manager, so the fixture
 * empties it before and after each test. Most tests run the same path: parse text or a fixture
 * file, load it in passes until nothing more resolves, apply or instantiate a template, then
 * compare values, records or saved text. Templates must be loaded before an element can refer to
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "componentsystem/TestComponents.h"
#include "core/NodeTestSupport.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"
#include "utils/XmlUtils.h"
#include "support/TestPaths.h"
#include "support/EditorRows.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// The trailing slash lets callers append a bare file name.
const std::string kFixtures = KestraneTest::fixturesDir() + "/templates/";
constexpr Layer::Value kMainLayer = 21;

// Override sets hold property pointers, so an expected set has to be built from the registered
// property objects that these two lookups return. A property of the same name made by hand would
// not compare equal.
const PropertyBase* templateDefProperty(const char* name) { return PropertyManager::instance().findProperty("Node::Def", name); }
const PropertyBase* alphaProperty(const char* name) {
    return ComponentManager::findDefProperty(Symbol("TestAlpha"), name);
}

// The manager is a singleton: whatever one test loads is still there for the next one unless it is
// cleared.
TemplateManager& templates() { return TemplateManager::instance(); }
// Gives null for a name that isn't loaded, which several tests check on purpose. Check the result
// before using it where a load may have failed.
NodeTemplate* nodeTemplate(const char* name) { return templates().getNodeTemplate(Symbol(name)); }

// Joins the names with commas in list order, so one string comparison checks both which children
// exist and their order. Two children give "lid,latch", an empty list gives "".
std::string templateNames(const std::vector<Node*>& nodes) {
    std::string out;
    for (const Node* node : nodes)
        out += (out.empty() ? "" : ",") + std::string(node->name().c_str());
    return out;
}

// Writes each component as type, colon, name. An unnamed one keeps its colon, so a body followed
// by an unnamed probe reads "TestAlpha:body,NodeProbe:".
std::string componentNames(const Node* node) {
    std::string out;
    for (const Component* component : node->components())
        out += (out.empty() ? "" : ",") + std::string(component->getType()->name.c_str()) + ":" +
               component->name().c_str();
    return out;
}

// The cast isn't checked at run time, so pass only a template whose component type is TestAlpha.
// Crate's second component is a NodeProbe, and its definition would be misread here.
const TestAlpha::Def* alphaDef(const ComponentTemplate* templ) { return static_cast<const TestAlpha::Def*>(templ->def); }

// Compares each axis with an absolute tolerance of 0.00001, and a NaN on either side makes it
// false. From 128 up, neighbouring floats lie farther apart than that, so there the test amounts
// to plain equality.
bool nearly(const V2f& a, const V2f& b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f; }

// Adds an empty template manager and the XML documents of the running test to the node fixture.
class TemplateFixture : public NodeFixture {
protected:
    // The missing names need a clear of their own because the manager's clear() keeps them. Left
    // in place, names from an earlier test would turn up in this test's checks.
    void SetUp() override {
        NodeFixture::SetUp();
        templates().clear();
        templates().missingTemplates.clear();
    }
    // The base fixture is torn down before the templates are dropped, the reverse of SetUp. The
    // parsed documents are members, so they outlive this method and go with the fixture object.
    void TearDown() override {
        NodeFixture::TearDown();
        templates().clear();
        templates().missingTemplates.clear();
    }

    // Parses the text (or the fixture file) and returns the root element.
    TiXmlElement* parse(const char* xml) {
        // Only the root is returned, but an element belongs to its document, so the document is
        // kept in the fixture for as long as the test runs. The check is an EXPECT because gtest's
        // fatal ASSERT can't be used in a function that returns a value. After a parse error the
        // test therefore goes on with whatever root there is.
        documents.emplace_back(new TiXmlDocument());
        documents.back()->Parse(xml);
        EXPECT_FALSE(documents.back()->Error()) << xml;
        return documents.back()->RootElement();
    }
    TiXmlElement* loadFixture(const char* name) {
        documents.emplace_back(new TiXmlDocument());
        EXPECT_TRUE(XmlUtils::loadDocument(documents.back().get(), (kFixtures + name).c_str(), true));
        return documents.back()->RootElement();
    }

    // The scene loader's loop: passes until nothing is unresolved or a pass
    // resolves nothing more. The counts of each pass.
    std::vector<u32> loadInPasses(const TiXmlElement* root, Symbol scope) {
        // The result holds one unresolved count per pass. With counts 4, 3, 3 the loop ends after
        // the third pass, because it equals the second. A first pass that returns 0 gives just
        // {0}. A null root still makes one pass, with no elements.
        std::vector<u32> counts;
        while (true) {
            const u32 count = templates().load(root ? root->FirstChildElement() : nullptr, scope);
            // This has to be worked out before the new count is pushed: afterwards back() would be
            // the count itself, and every first pass would look stalled.
            const bool stalled = !counts.empty() && counts.back() == count;
            counts.push_back(count);
            if (count == 0 || stalled)
                return counts;
        }
    }

    // A node made from the template with the instance element.
    Node* applyElement(const char* templateName, const char* xml) {
        // The element needs a name attribute, since TinyXML returns null for an absent one and
        // that goes straight into Node::create. The template is picked by templateName, not by the
        // element's ref, and must already be loaded because the pointer isn't checked.
        const TiXmlElement* element = parse(xml);
        Node* node = Node::create(element->Attribute("name"), Sym::level);
        nodeTemplate(templateName)->applyTo(node, element, Sym::level);
        return node;
    }

    // Growing the vector moves the unique_ptrs, not the documents they own, so element pointers
    // from earlier parse calls stay valid.
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
};

// ---- Loading ----------------------------------------------------------------------

TEST_F(TemplateFixture, FixtureLoadsIntoTheExpectedTemplates) {
    // BigCrate stands before the Crate it derives from: the first pass
    // counts it, the second takes it.
    EXPECT_EQ(loadInPasses(loadFixture("roundtrip.xml"), Sym::level), (std::vector<u32>{1, 0}));
    // A template that had to wait for a later pass must not leave a missing name behind once it
    // has loaded.
    EXPECT_TRUE(templates().missingTemplates.empty());
    // The four are Crate, BigCrate, HeavyCrate and Rock. Children such as the lid are parts of
    // their template and don't count.
    EXPECT_EQ(templates().templates().size(), 4u);

    const NodeTemplate* crate = nodeTemplate("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->scope, Sym::level);
    EXPECT_TRUE(nearly(crate->def.position, V2f(1.0f, 2.0f)));
    EXPECT_NEAR(crate->def.rotation, 1.571f, 1e-6f);
    EXPECT_TRUE(nearly(crate->def.scale, V2f(2.0f, 2.0f)));
    EXPECT_EQ(crate->def.layer, kMainLayer);
    // Records are looked up by plain address; another test even passes the address of an int. A
    // base subobject can lie at a different address from the whole object, so the cast makes clear
    // that the TemplateBase address is the key. Crate derives from nothing, hence no record.
    EXPECT_EQ(templates().getInstanceInfo(static_cast<const TemplateBase*>(crate)), nullptr);
    ASSERT_EQ(crate->children.size(), 2u);
    EXPECT_STREQ(crate->children[0]->def.name.c_str(), "lid");
    EXPECT_TRUE(nearly(crate->children[0]->def.position, V2f(0.0f, 1.0f)));
    ASSERT_EQ(crate->children[0]->components.size(), 1u);
    EXPECT_TRUE(nearly(alphaDef(crate->children[0]->components[0])->offset, V2f(1.0f, 1.0f)));
    EXPECT_STREQ(crate->children[1]->def.name.c_str(), "latch");
    EXPECT_FALSE(crate->children[1]->def.active);
    ASSERT_EQ(crate->components.size(), 2u);
    EXPECT_STREQ(crate->components[0]->typeName.c_str(), "TestAlpha");
    EXPECT_STREQ(crate->components[0]->def->name.c_str(), "body");
    EXPECT_FLOAT_EQ(alphaDef(crate->components[0])->speed, 3.0f);
    EXPECT_STREQ(crate->components[1]->typeName.c_str(), "NodeProbe");

    // HeavyCrate: the base's values, its own scale, a changed lid, the
    // body with a secret, and an extra component after the base's.
    const NodeTemplate* heavy = nodeTemplate("HeavyCrate");
    ASSERT_NE(heavy, nullptr);
    const auto* record = templates().getInstanceInfo(static_cast<const TemplateBase*>(heavy));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 2u);
    EXPECT_EQ(record->templ, crate);
    // The sets are compared whole, so an inherited value that was wrongly marked would fail here
    // too. Position and layer, checked next, come from Crate and must not be listed.
    EXPECT_EQ(record->overrides, (std::set<const PropertyBase*>{templateDefProperty("scale")}));
    EXPECT_TRUE(nearly(heavy->def.position, V2f(1.0f, 2.0f)));
    EXPECT_TRUE(nearly(heavy->def.scale, V2f(3.0f, 3.0f)));
    EXPECT_EQ(heavy->def.layer, kMainLayer);
    ASSERT_EQ(heavy->children.size(), 2u);
    const auto* lidRecord = templates().getInstanceInfo(static_cast<const TemplateBase*>(heavy->children[0]));
    ASSERT_NE(lidRecord, nullptr);
    // Derivation links part to part: the lid of HeavyCrate follows the lid of Crate, not Crate
    // itself. Each part thus has its own record and its own overrides.
    EXPECT_EQ(lidRecord->templ, crate->children[0]);
    EXPECT_EQ(lidRecord->overrides, (std::set<const PropertyBase*>{templateDefProperty("position")}));
    EXPECT_TRUE(nearly(heavy->children[0]->def.position, V2f(0.0f, 2.0f)));
    ASSERT_EQ(heavy->children[0]->components.size(), 1u);
    EXPECT_TRUE(nearly(alphaDef(heavy->children[0]->components[0])->offset, V2f(1.0f, 1.0f)));
    EXPECT_FALSE(heavy->children[1]->def.active);
    ASSERT_EQ(heavy->components.size(), 3u);
    EXPECT_FLOAT_EQ(alphaDef(heavy->components[0])->speed, 3.0f);
    EXPECT_EQ(alphaDef(heavy->components[0])->secret, 4);
    const auto* bodyRecord = templates().getInstanceInfo(static_cast<const TemplateBase*>(heavy->components[0]));
    ASSERT_NE(bodyRecord, nullptr);
    EXPECT_EQ(bodyRecord->templ, crate->components[0]);
    // "name" counts as an override of a component part.
    EXPECT_EQ(bodyRecord->overrides, (std::set<const PropertyBase*>{alphaProperty("name"), alphaProperty("secret")}));
    EXPECT_STREQ(heavy->components[1]->typeName.c_str(), "NodeProbe");
    EXPECT_STREQ(heavy->components[2]->def->name.c_str(), "ballast");
    // Crate has no component called ballast, so this one belongs to HeavyCrate alone and follows
    // nothing.
    EXPECT_EQ(templates().getInstanceInfo(static_cast<const TemplateBase*>(heavy->components[2])), nullptr);

    // Both derived templates are listed in their base.
    std::vector<const TemplateBase*> derived(crate->derived.begin(), crate->derived.end());
    // Both lists are sorted by address because the order in which derived templates register with
    // their base is no part of what is checked.
    std::sort(derived.begin(), derived.end());
    std::vector<const TemplateBase*> expected{nodeTemplate("BigCrate"), heavy};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(derived, expected);
    EXPECT_TRUE(nodeTemplate("Rock")->def.dynamic);
    EXPECT_STREQ(nodeTemplate("Rock")->def.name.c_str(), "rock");
}

TEST_F(TemplateFixture, PassesStopWhenNothingMoreResolvesAndReportWhatIsMissing) {
    const TiXmlElement* root = loadFixture("passes.xml");
    // Pass 1: Derived, LoopA, LoopB and Holder's slot wait. Pass 2: Derived
    // resolves. Pass 3 resolves nothing more.
    EXPECT_EQ(loadInPasses(root, Sym::global), (std::vector<u32>{4, 3, 3}));
    std::vector<std::string> missing;
    // The names are copied out as text and sorted as text, since symbols order by pointer and that
    // order can differ between runs.
    for (Symbol name : templates().missingTemplates)
        missing.push_back(name.c_str());
    std::sort(missing.begin(), missing.end());
    // What is collected are the names that are waited for, not the templates that wait. Holder
    // itself is absent and Nowhere, which its slot refers to, is listed. LoopA and LoopB appear
    // because each is the other's reference.
    EXPECT_EQ(missing, (std::vector<std::string>{"LoopA", "LoopB", "Nowhere"}));

    // The first template of a name wins; non-node elements are no templates.
    EXPECT_TRUE(nearly(nodeTemplate("Base")->def.scale, V2f(2.0f, 2.0f)));
    EXPECT_TRUE(nearly(nodeTemplate("Derived")->def.scale, V2f(2.0f, 2.0f)));
    EXPECT_TRUE(nearly(nodeTemplate("Derived")->def.position, V2f(1.0f, 0.0f)));
    EXPECT_EQ(templates().getTemplate(Symbol("NotANode")), nullptr);
    EXPECT_EQ(nodeTemplate("LoopA"), nullptr);
    // One unresolved child holds back the whole template, so no half-built Holder can be found in
    // the meantime.
    EXPECT_EQ(nodeTemplate("Holder"), nullptr);
    EXPECT_EQ(templates().getComponentTemplate(Symbol("Base")), nullptr);
    EXPECT_EQ(templates().getNodeTemplate(Symbol()), nullptr);

    // An unregistered component is skipped with a message; the rest loads.
    const NodeTemplate* odd = nodeTemplate("Odd");
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->components.size(), 1u);
    EXPECT_FLOAT_EQ(alphaDef(odd->components[0])->speed, 2.0f);
    ASSERT_FALSE(TUL::GwenManager::instance().notifications.empty());
    EXPECT_EQ(TUL::GwenManager::instance().notifications.back().text, "Component NoSuchComponent does not exist!");
    EXPECT_EQ(TUL::GwenManager::instance().notifications.back().level, 2u);

    // A later file of another scope can supply what was missing.
    const TiXmlElement* more = parse("<root><node templateName=\"LoopA\" /><node templateName=\"Nowhere\" /></root>");
    // This LoopA has no reference, which breaks the circle. On the next load of the first file
    // LoopB finds it and Holder's slot finds Nowhere, so a single pass is enough. LoopB keeps the
    // scope of its own load although its base belongs to another scope.
    EXPECT_EQ(loadInPasses(more, Sym::project), (std::vector<u32>{0}));
    EXPECT_EQ(loadInPasses(root, Sym::global), (std::vector<u32>{0}));
    EXPECT_EQ(templates().missingTemplates.count(Symbol("Nowhere")), 0u);
    EXPECT_NE(nodeTemplate("Holder"), nullptr);
    EXPECT_EQ(nodeTemplate("LoopB")->scope, Sym::global);
    EXPECT_EQ(templates().getInstanceInfo(static_cast<const TemplateBase*>(nodeTemplate("LoopB")))->templ,
              nodeTemplate("LoopA"));
}

TEST_F(TemplateFixture, MissingNamesSurviveClearAndTheLevelSymbolTable) {
    // A waits for a name that never comes, so the load stops after two equal passes and leaves
    // "Later" as the only missing name.
    loadInPasses(parse("<root><node templateName=\"A\" ref=\"Later\" /></root>"), Sym::level);
    templates().clear();
    EXPECT_TRUE(templates().templates().empty());
    // What a scene unload does last; the kept names must still read.
    Symbol::clearLevelTable();
    // Clearing the level table frees level texts. A name kept as a plain level symbol would now
    // point at freed memory, so the kept names have to be fixed symbols.
    ASSERT_EQ(templates().missingTemplates.size(), 1u);
    EXPECT_STREQ(templates().missingTemplates.begin()->c_str(), "Later");
    // Symbols compare by pointer. Interning "Later" after the table was cleared gives the same
    // pointer only because the text is in the fixed table.
    EXPECT_EQ(*templates().missingTemplates.begin(), Symbol("Later"));
}

// ---- Merging and matching -------------------------------------------------------------

TEST_F(TemplateFixture, MergedChildrenKeepUnmatchedElementsInTheirDocumentPlace) {
    loadInPasses(parse("<root><node templateName=\"T\"><node name=\"a\" /><node name=\"b\" /><node name=\"c\" />"
                       "</node><node templateName=\"Empty\" /></root>"),
                 Sym::level);
    // "a=": template a with its element; "a": without; "+x": element only.
    struct Case {
        const char* templ;
        const char* children;
        const char* expected;
    };
    // The rule behind the expected strings: template children keep the template's order, and an
    // unmatched element follows the matched one it came after in the document. In the fourth case
    // x and y come after c, and z after a, which gives "a= +z b c= +x +y". Unmatched elements
    // before any match go first. A repeated name matches once and then counts as unmatched, and
    // elements that aren't nodes are left out.
    const Case cases[] = {
        {"T", "", "a b c"},
        {"T", "<node name='a'/><node name='x'/><node name='b'/>", "a= +x b= c"},
        {"T", "<node name='x'/><node name='c'/>", "+x a b c="},
        {"T", "<node name='c'/><node name='x'/><node name='y'/><node name='a'/><node name='z'/>", "a= +z b c= +x +y"},
        {"T", "<node name='b'/><node name='b'/>", "a b= +b c"},
        {"T", "<node/><TestAlpha name='a'/><node name='x'/>", "+ +x a b c"},
        {"Empty", "<node name='x'/><node name='y'/>", "+x +y"},
    };
    for (const Case& c : cases) {
        const TiXmlElement* element = parse((std::string("<node>") + c.children + "</node>").c_str());
        std::string got;
        for (const auto& [childElement, childTemplate] : templates().mergeChildren(nodeTemplate(c.templ), element)) {
            if (!got.empty())
                got += " ";
            // Either half of a pair can be null, but not both: the branch without a template reads
            // the element without checking it.
            if (childTemplate) {
                got += childTemplate->def.name.c_str();
                if (childElement)
                    got += "=";
            } else {
                got += std::string("+") + (childElement->Attribute("name") ? childElement->Attribute("name") : "");
            }
        }
        EXPECT_EQ(got, c.expected) << c.templ << " " << c.children;
    }
    EXPECT_TRUE(templates().mergeChildren(nullptr, nullptr).empty());
}

TEST_F(TemplateFixture, ComponentElementsMatchByTypeAndNameOnce) {
    loadInPasses(parse("<root><node templateName=\"T\"><TestAlpha /><TestAlpha name=\"body\" /><NodeProbe />"
                       "</node></root>"),
                 Sym::level);
    const NodeTemplate* templ = nodeTemplate("T");
    const TiXmlElement* element = parse("<node><TestAlpha name='body' id='1'/><node name='body'/><TestAlpha id='2'/>"
                                        "<TestAlpha id='3'/><TestAlpha name='other' id='4'/><NodeProbe name='x' id='5'/>"
                                        "<NodeProbe id='6'/></node>");
    // Both containers collect across calls, one call per child element. A template already in the
    // map counts as taken, so they must start empty for each parent element, and they are cleared
    // before the second half of the test.
    std::map<const ComponentTemplate*, const TiXmlElement*> matches;
    std::vector<const TiXmlElement*> extras;
    // Traced by id: 1 takes the template named body, 2 the unnamed TestAlpha, and 6 the unnamed
    // NodeProbe. 3 finds its template taken, while 4 and 5 carry names no template of their type
    // has. The node element has no id and must land in neither container, or reading its id would
    // build a string from null.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        templates().matchComponent(templ, child, matches, extras);
    auto id = [](const TiXmlElement* e) { return std::string(e->Attribute("id")); };
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(id(matches.at(templ->components[0])), "2");
    EXPECT_EQ(id(matches.at(templ->components[1])), "1");
    EXPECT_EQ(id(matches.at(templ->components[2])), "6");
    std::string extraIds;
    for (const TiXmlElement* extra : extras)
        extraIds += id(extra);
    // A second unnamed TestAlpha finds its template taken: it becomes an
    // extra instead of being dropped.
    EXPECT_EQ(extraIds, "345");

    // An unnamed element never takes a named template, even a free one.
    loadInPasses(parse("<root><node templateName=\"Named\"><TestAlpha name=\"body\" /></node></root>"), Sym::level);
    matches.clear();
    extras.clear();
    templates().matchComponent(nodeTemplate("Named"), parse("<TestAlpha id='7'/>"), matches, extras);
    EXPECT_TRUE(matches.empty());
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(id(extras[0]), "7");
}

// ---- Instantiation --------------------------------------------------------------------

TEST_F(TemplateFixture, InstanceElementGivesMergedChildrenOverridesAndExtraComponents) {
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    // Drops whatever loading the fixture reported, so that the count of one at the end covers only
    // the instance's own message.
    TUL::GwenManager::instance().notifications.clear();
    Node* crate = applyElement("Crate", "<node name='crate1' ref='Crate' position='7 8'>"
                                        "<node name='lid' scale='0.5 0.5'/><node name='handle' dynamic='true'/>"
                                        "<node name='latch'/>"
                                        "<TestAlpha name='body' speed='9'/><TestAlpha name='extra' speed='4'/>"
                                        "<Bogus/></node>");
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->name().c_str(), "crate1");
    EXPECT_EQ(templateNames(crate->children()), "lid,handle,latch");
    EXPECT_TRUE(nearly(crate->position(), V2f(7.0f, 8.0f)));
    EXPECT_TRUE(nearly(crate->scale(), V2f(2.0f, 2.0f)));
    EXPECT_NEAR(crate->rotation(), 1.571f, 1e-6f);
    EXPECT_EQ(crate->ownLayer(), kMainLayer);
    ASSERT_NE(crate->def(), nullptr);
    EXPECT_TRUE(nearly(crate->def()->position, V2f(7.0f, 8.0f)));
    EXPECT_STREQ(crate->def()->name.c_str(), "crate1");
    EXPECT_TRUE(templates().isInstance(crate));
    EXPECT_EQ(crate->templateInstanceInfo(), nodeTemplate("Crate"));
    // Only position is listed. The element's name and ref don't count as overrides of a node,
    // whereas a component part does list its name.
    EXPECT_EQ(templates().getInstanceInfo(crate)->overrides, (std::set<const PropertyBase*>{templateDefProperty("position")}));
    const auto& instances = nodeTemplate("Crate")->instances;
    EXPECT_NE(std::find(instances.begin(), instances.end(), crate), instances.end());
    // A root is initialised; its children follow it.
    EXPECT_GE(crate->initStage(), 2);

    Node* lid = crate->children()[0];
    EXPECT_TRUE(nearly(lid->scale(), V2f(0.5f, 0.5f)));
    EXPECT_TRUE(nearly(lid->position(), V2f(0.0f, 1.0f)));
    EXPECT_EQ(templates().getInstanceInfo(lid)->templ, nodeTemplate("Crate")->children[0]);
    EXPECT_EQ(templates().getInstanceInfo(lid)->overrides, (std::set<const PropertyBase*>{templateDefProperty("scale")}));
    // A child template has no name, so its node is no named instance.
    EXPECT_FALSE(templates().isInstance(lid));
    EXPECT_EQ(componentNames(lid), "TestAlpha:");
    Node* handle = crate->children()[1];
    EXPECT_TRUE(handle->dynamic());
    // No child of Crate is called handle, so the node is built from the element alone and has
    // nothing to follow.
    EXPECT_EQ(templates().getInstanceInfo(handle), nullptr);
    EXPECT_FALSE(crate->children()[2]->def()->active);

    // The template's components, then the element's extra one; the
    // unregistered one is skipped with a message on the node.
    EXPECT_EQ(componentNames(crate), "TestAlpha:body,NodeProbe:,TestAlpha:extra");
    const auto* body = static_cast<const TestAlpha*>(crate->components()[0]);
    EXPECT_FLOAT_EQ(body->speed, 9.0f);
    ASSERT_NE(templates().getInstanceInfo(body), nullptr);
    EXPECT_EQ(templates().getInstanceInfo(body)->kind, 1u);
    EXPECT_EQ(templates().getInstanceInfo(body)->overrides,
              (std::set<const PropertyBase*>{alphaProperty("name"), alphaProperty("speed")}));
    ASSERT_NE(body->ownDef(), nullptr);
    // The overridden speed has to reach both the running component and its own definition.
    EXPECT_FLOAT_EQ(static_cast<const TestAlpha::Def*>(body->ownDef())->speed, 9.0f);
    const auto* extra = static_cast<const TestAlpha*>(crate->components()[2]);
    EXPECT_FLOAT_EQ(extra->speed, 4.0f);
    EXPECT_EQ(templates().getInstanceInfo(extra), nullptr);
    ASSERT_EQ(TUL::GwenManager::instance().notifications.size(), 1u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].text, "Component Bogus does not exist!");
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].node, crate->handle());
}

TEST_F(TemplateFixture, DeletedElementsBecomeStubsThatKeepTheirMarker) {
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    Node* gone = applyElement("Crate", "<node name='gone' ref='Crate' deleted='true' position='3 3'>"
                                       "<node name='lid'/><TestAlpha name='body'/></node>");
    EXPECT_TRUE(gone->deleted());
    EXPECT_TRUE(gone->children().empty());
    EXPECT_TRUE(gone->components().empty());
    // A deleted element reads neither its own position of 3 3 nor the template's values: the stub
    // has the default position and scale, where Crate would have given 1 2 and 2 2.
    EXPECT_TRUE(nearly(gone->position(), V2f(0.0f, 0.0f)));
    EXPECT_TRUE(nearly(gone->scale(), V2f(1.0f, 1.0f)));
    ASSERT_NE(gone->def(), nullptr);
    EXPECT_TRUE(gone->def()->deleted);
    EXPECT_STREQ(gone->def()->name.c_str(), "gone");
    // The stub still has a record, so it stays tied to Crate, with the deleted mark as its only
    // override.
    EXPECT_EQ(templates().getInstanceInfo(gone)->overrides, (std::set<const PropertyBase*>{templateDefProperty("deleted")}));

    // A template child deleted in the instance stays a stub.
    Node* crate = applyElement("Crate", "<node name='crate' ref='Crate'><node name='lid' deleted='true'/></node>");
    // The deleted child keeps its place in the list, so the latch is still the second child.
    EXPECT_EQ(templateNames(crate->children()), "lid,latch");
    Node* lid = crate->children()[0];
    EXPECT_TRUE(lid->deleted());
    EXPECT_TRUE(lid->components().empty());
    EXPECT_STREQ(lid->def()->name.c_str(), "lid");
}

TEST_F(TemplateFixture, RootTemplateChangesReachNewInstancesOfDerivedTemplates) {
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    NodeTemplate* crate = nodeTemplate("Crate");
    // What the editor's template inspector does to the root template.
    crate->def.scale = V2f(4.0f, 4.0f);
    // BigCrate and HeavyCrate were loaded before these edits and took their values from the old
    // Crate. New instances must therefore look values up along the chain to the root instead of
    // trusting the derived template's copy. The const_cast is needed only because alphaDef returns
    // a const pointer.
    crate->children[0]->def.position = V2f(0.0f, 6.0f);
    const_cast<TestAlpha::Def*>(alphaDef(crate->components[0]))->speed = 5.0f;

    Node* big = nodeTemplate("BigCrate")->instantiate("big", Sym::level);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(nearly(big->scale(), V2f(4.0f, 4.0f)));
    EXPECT_TRUE(nearly(big->position(), V2f(5.0f, 0.0f)));
    EXPECT_TRUE(nearly(big->children()[0]->position(), V2f(0.0f, 6.0f)));
    EXPECT_FLOAT_EQ(static_cast<const TestAlpha*>(big->components()[0])->speed, 5.0f);

    // Whatever a template of the chain overrides stays its own.
    Node* heavy = nodeTemplate("HeavyCrate")->instantiate("heavy", Sym::level);
    EXPECT_TRUE(nearly(heavy->scale(), V2f(3.0f, 3.0f)));
    EXPECT_TRUE(nearly(heavy->position(), V2f(1.0f, 2.0f)));
    EXPECT_TRUE(nearly(heavy->children()[0]->position(), V2f(0.0f, 2.0f)));
    const auto* body = static_cast<const TestAlpha*>(heavy->components()[0]);
    // HeavyCrate changed only the secret of its body, so the speed still comes from Crate and
    // follows the edit from 3 to 5.
    EXPECT_FLOAT_EQ(body->speed, 5.0f);
    EXPECT_EQ(body->secret, 4);
    EXPECT_EQ(componentNames(heavy), "TestAlpha:body,NodeProbe:,TestAlpha:ballast");

    // getInstances reaches the instances of derived templates.
    std::vector<const void*> all;
    // Without the flag only direct instances are collected, and Crate has none here: both nodes
    // were made from templates derived from it.
    crate->getInstances(all, false);
    EXPECT_TRUE(all.empty());
    crate->getInstances(all, true);
    std::sort(all.begin(), all.end());
    std::vector<const void*> expected{big, heavy};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

// Along a chain of templates each overriding one value, the template
// nearest the instance wins; one that doesn't override it takes the value
// of the nearest one towards the root that does.
TEST_F(TemplateFixture, TheNearestOverrideOfAChainWins) {
    loadInPasses(parse("<root><node templateName='A' position='1 0' scale='2 2' /><node templateName='B' ref='A' "
                       "position='2 0' /><node templateName='C' ref='B' position='3 0' />"
                       "<node templateName='D' ref='C' scale='5 5' /></root>"),
                 Sym::level);
    // D shows both halves of the rule: its scale of 5 5 is its own, while its position comes from
    // C, the nearest template that sets one. For C the scale passes through B, which sets none,
    // and comes from A.
    const struct {
        const char* templ;
        V2f position;
        V2f scale;
    } cases[] = {{"A", {1, 0}, {2, 2}}, {"B", {2, 0}, {2, 2}}, {"C", {3, 0}, {2, 2}}, {"D", {3, 0}, {5, 5}}};
    for (const auto& c : cases) {
        Node* node = nodeTemplate(c.templ)->instantiate(c.templ, Sym::level);
        ASSERT_NE(node, nullptr) << c.templ;
        EXPECT_TRUE(nearly(node->position(), c.position)) << c.templ;
        EXPECT_TRUE(nearly(node->scale(), c.scale)) << c.templ;
    }
}

TEST_F(TemplateFixture, InstantiateMakesAnInitialisedRootNamedAsAsked) {
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    Node* crate = nodeTemplate("Crate")->instantiate("crate", Sym::level);
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->name().c_str(), "crate");
    EXPECT_STREQ(crate->def()->name.c_str(), "crate");
    EXPECT_EQ(crate->parent(), nullptr);
    EXPECT_EQ(crate->scope(), Sym::level);
    EXPECT_EQ(templateNames(crate->children()), "lid,latch");
    EXPECT_EQ(crate->children()[0]->scope(), Sym::level);
    EXPECT_GE(crate->initStage(), 2);
    EXPECT_GE(crate->children()[0]->initStage(), 2);
    // The name passed to instantiate isn't recorded as an override, so a fresh instance starts
    // with an empty set.
    EXPECT_TRUE(templates().getInstanceInfo(crate)->overrides.empty());
    // A template that names its node names the instance.
    EXPECT_STREQ(nodeTemplate("Rock")->instantiate("stone", Sym::level)->name().c_str(), "rock");
}

// ---- Saving ---------------------------------------------------------------------------

TEST_F(TemplateFixture, FixtureSavesBackByteForByte) {
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    TempDir dir;
    TiXmlDocument document(dir.file("templates.xml").c_str());
    // LinkEndChild hands the element over to the document, which deletes it, so it has to come
    // from new and must not be deleted here.
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    templates().save(root, Sym::level);
    ASSERT_TRUE(XmlUtils::saveDocument(&document));
    // The comparison covers attribute order, number format and white space as well as content. A
    // fixture edited by hand must therefore be written exactly as the saver writes it, with its
    // templates in name order.
    EXPECT_EQ(readAll(dir.file("templates.xml")), readAll(kFixtures + "roundtrip.xml"));

    TiXmlElement other("root");
    templates().save(&other, Sym::global);
    EXPECT_EQ(other.FirstChild(), nullptr);
}

// Templates that refer to each other (or to a template that never comes)
// can't load; saved, they go back as they were read, among the others in
// name order, each with a line naming it and what it waits for.
TEST_F(TemplateFixture, TemplatesThatNeverLoadedAreSavedAsReadWithALine) {
    loadInPasses(parse("<root><node templateName='loopA' ref='loopB' scale='2 2' />"
                       "<node templateName='plain' />"
                       "<node templateName='loopB' ref='loopA'><node name='kid' /></node>"
                       "<node templateName='holder'><node name='slot' ref='nowhere' /></node></root>"),
                 Sym::level);
    ASSERT_EQ(nodeTemplate("loopA"), nullptr);
    ASSERT_EQ(nodeTemplate("loopB"), nullptr);
    TiXmlElement level("root");
    testing::internal::CaptureStderr();
    templates().save(&level, Sym::level);
    const std::string said = testing::internal::GetCapturedStderr();
    // "As read" concerns elements, attributes and their order. The quotes are written anew, so the
    // single quotes of the input come back as double ones. The unloaded templates are sorted in
    // among the loaded one, plain.
    EXPECT_EQ(KestraneTest::xmlText(level, false),
              "<root><node templateName=\"holder\"><node name=\"slot\" ref=\"nowhere\" /></node>"
              "<node templateName=\"loopA\" ref=\"loopB\" scale=\"2 2\" />"
              "<node templateName=\"loopB\" ref=\"loopA\"><node name=\"kid\" /></node>"
              "<node templateName=\"plain\" /></root>");
    EXPECT_NE(said.find("template loopA in scope level was never loaded: it refers to 'loopB'"), std::string::npos)
        << said;
    EXPECT_NE(said.find("template loopB in scope level was never loaded: it refers to 'loopA'"), std::string::npos)
        << said;
    EXPECT_NE(said.find("template holder in scope level was never loaded: it refers to 'nowhere'"), std::string::npos)
        << said;
    // Other scopes keep none of them; once what was missing loads, the
    // template saves as a template again, and clear() forgets the rest.
    TiXmlElement other("root");
    templates().save(&other, Sym::global);
    EXPECT_EQ(other.FirstChild(), nullptr);
    loadInPasses(parse("<root><node templateName='nowhere' /></root>"), Sym::global);
    // The holder element is loaded again here, now that its slot can find the template it refers
    // to.
    loadInPasses(parse("<root><node templateName='holder'><node name='slot' ref='nowhere' /></node></root>"),
                 Sym::level);
    ASSERT_NE(nodeTemplate("holder"), nullptr);
    TiXmlElement again("root");
    testing::internal::CaptureStderr();
    templates().save(&again, Sym::level);
    // Only holder is searched for, because loopA and loopB still wait for each other and may still
    // be reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("holder"), std::string::npos);
    templates().clear();
    TiXmlElement cleared("root");
    templates().save(&cleared, Sym::level);
    EXPECT_EQ(cleared.FirstChild(), nullptr);
}

TEST_F(TemplateFixture, ScopesSaveInByteOrderAndDerivedTemplatesOnlyTheirChanges) {
    // Byte order puts capitals before the underscore and the underscore before small letters,
    // hence B, Plain, _x, a, b. It also places templates without regard to derivation, so _x is
    // written before b, which it refers to.
    loadInPasses(parse("<root><node templateName='b' /><node templateName='B' /><node templateName='a' />"
                       "<node templateName='_x' ref='b' /><node templateName='Plain' ref='b'>"
                       "<node name='kid' /></node></root>"),
                 Sym::level);
    loadInPasses(parse("<root><node templateName='Z' /></root>"), Sym::global);
    TiXmlElement level("root");
    templates().save(&level, Sym::level);
    std::vector<std::string> order;
    for (const TiXmlElement* e = level.FirstChildElement(); e; e = e->NextSiblingElement())
        order.push_back(e->Attribute("templateName"));
    EXPECT_EQ(order, (std::vector<std::string>{"B", "Plain", "_x", "a", "b"}));

    // A derived template that changes nothing still writes its name and
    // reference; a new child of it is its own and written whole.
    EXPECT_EQ(KestraneTest::xmlText(level, false),
              "<root><node templateName=\"B\" /><node templateName=\"Plain\" ref=\"b\"><node name=\"kid\" /></node>"
              "<node templateName=\"_x\" ref=\"b\" /><node templateName=\"a\" /><node templateName=\"b\" /></root>");
}

TEST_F(TemplateFixture, InstancesInALevelSaveBackOnlyTheirOverrides) {
    // The templates have to be loaded first: each instance finds its template through the ref in
    // its element.
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    const TiXmlElement* level = loadFixture("instances.xml");
    std::vector<Node*> roots;
    for (const TiXmlElement* e = level->FirstChildElement(); e; e = e->NextSiblingElement())
        roots.push_back(Node::createFromXml(e, Sym::level));
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(templateNames(roots[0]->children()), "lid,handle,latch");
    EXPECT_TRUE(roots[0]->children()[0]->deleted());
    // The element names the instance, also where the template names its node.
    EXPECT_STREQ(roots[1]->name().c_str(), "rock1");
    EXPECT_TRUE(nearly(roots[2]->children()[0]->position(), V2f(4.0f, 4.0f)));

    TempDir dir;
    TiXmlDocument document(dir.file("objects.xml").c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    for (Node* node : roots)
        node->save(root, false, false);
    ASSERT_TRUE(XmlUtils::saveDocument(&document));
    // If an inherited value were written out, or the stub of the deleted lid left out, the saved
    // file would differ from the one read.
    EXPECT_EQ(readAll(dir.file("objects.xml")), readAll(kFixtures + "instances.xml"));
}

// ---- Records --------------------------------------------------------------------------

TEST_F(TemplateFixture, RecordsFollowTheirObjectsAndChains) {
    loadInPasses(loadFixture("roundtrip.xml"), Sym::level);
    NodeTemplate* crate = nodeTemplate("Crate");
    NodeTemplate* heavy = nodeTemplate("HeavyCrate");

    // The chain from a derived template's child to the root's child.
    TemplateManager::Chain chain;
    const TemplateBase* heavyLid = heavy->children[0];
    EXPECT_EQ(templates().getRootTemplate(heavyLid, &chain), crate->children[0]);
    // The chain lists the steps from the object that was asked about towards the root and leaves
    // the root out. One step from the heavy lid reaches Crate's lid.
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].first, heavyLid);
    EXPECT_EQ(templates().getRootTemplate(crate, nullptr), crate);

    Node* node = heavy->instantiate("heavy", Sym::level);
    // Emptied first so that the size counts only the next walk. That walk has two steps, the node
    // and then HeavyCrate, before it reaches Crate.
    chain.clear();
    EXPECT_EQ(templates().getRootTemplate(node, &chain), crate);
    EXPECT_EQ(chain.size(), 2u);

    // Overrides are kept per object; objects without a record ignore them.
    const PropertyBase* position = templateDefProperty("position");
    EXPECT_FALSE(templates().isOverridden(node, position));
    templates().setOverridden(node, position, true);
    EXPECT_TRUE(templates().isOverridden(node, position));
    templates().setOverridden(node, position, false);
    EXPECT_FALSE(templates().isOverridden(node, position));
    int unrelated = 0;
    templates().setOverridden(&unrelated, position, true);
    EXPECT_EQ(templates().getInstanceInfo(&unrelated), nullptr);

    // Destroying an instance forgets it and its template's listing of it.
    Node* lid = node->children()[0];
    Component* body = node->components()[0];
    ASSERT_NE(templates().getInstanceInfo(body), nullptr);
    Node::destroy(node, false);
    EXPECT_EQ(templates().getInstanceInfo(lid), nullptr);
    EXPECT_EQ(templates().getInstanceInfo(body), nullptr);
    EXPECT_TRUE(heavy->instances.empty());
    EXPECT_TRUE(heavy->children[0]->instances.empty());

    // removeInstanceRecursive: the nodes stop following their templates.
    Node* other = heavy->instantiate("other", Sym::level);
    templates().removeInstanceRecursive(other);
    EXPECT_EQ(templates().getInstanceInfo(other), nullptr);
    EXPECT_EQ(templates().getInstanceInfo(other->children()[0]), nullptr);
    EXPECT_EQ(templates().getInstanceInfo(other->components()[0]), nullptr);
    EXPECT_TRUE(heavy->instances.empty());

    // A second record for an object replaces the first everywhere.
    auto* first = new TemplateInstanceRecord{crate, {}, 0};
    auto* second = new TemplateInstanceRecord{heavy, {}, 0};
    templates().addInstance(other, first);
    templates().addInstance(other, second);
    EXPECT_TRUE(crate->instances.empty());
    EXPECT_EQ(heavy->instances, (std::vector<const void*>{other}));

    // clear() drops every template and record but keeps the missing names.
    templates().missingTemplates.insert(FixedSymbol("StillMissing"));
    templates().clear();
    EXPECT_TRUE(templates().templates().empty());
    EXPECT_EQ(templates().getInstanceInfo(other), nullptr);
    EXPECT_EQ(templates().missingTemplates.size(), 1u);
}

TEST_F(TemplateFixture, ATemplateThatGoesLeavesNoDanglingRecords) {
    // Templates made by hand, as the editor and tests do.
    auto* base = new NodeTemplate();
    base->name = Symbol("Base");
    base->def.scale = V2f(2.0f, 2.0f);
    NodeTemplate* derived = templates().parseNodeTemplate(parse("<node templateName='D' position='1 1'/>"), base);
    Node* node = Node::create("n", Sym::level);
    base->applyTo(node, nullptr, Sym::level);
    // Both links must exist before the delete, otherwise the null records afterwards would prove
    // nothing.
    ASSERT_EQ(base->derived.size(), 1u);
    ASSERT_EQ(base->instances.size(), 1u);

    delete base;
    // The derived template and the node keep their values and follow nothing.
    EXPECT_EQ(templates().getInstanceInfo(static_cast<const TemplateBase*>(derived)), nullptr);
    EXPECT_EQ(templates().getInstanceInfo(node), nullptr);
    EXPECT_EQ(templates().getRootTemplate(derived, nullptr), derived);
    Node* again = derived->instantiate("again", Sym::level);
    // With the base gone there is no chain to look through. The position is the derived template's
    // own, and the scale of 2 2 is the copy it took from the base when it was parsed.
    EXPECT_TRUE(nearly(again->position(), V2f(1.0f, 1.0f)));
    EXPECT_TRUE(nearly(again->scale(), V2f(2.0f, 2.0f)));
    TiXmlElement out("root");
    EXPECT_TRUE(derived->save(&out));
    delete derived;
    EXPECT_EQ(templates().getInstanceInfo(again), nullptr);
}

TEST_F(TemplateFixture, NullAndMismatchedInputsAreHarmless) {
    EXPECT_EQ(templates().load(nullptr, Sym::level), 0u);
    EXPECT_EQ(templates().countUnresolved(nullptr), 0u);
    EXPECT_EQ(templates().parseComponentTemplate(nullptr, nullptr), nullptr);
    // Unlike a component template, a node template parsed from a null element is a real, empty
    // object, and the caller has to delete it.
    NodeTemplate* empty = templates().parseNodeTemplate(nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->children.empty());
    empty->applyTo(nullptr, nullptr, Sym::level);
    EXPECT_FALSE(empty->save(nullptr));
    delete empty;

    // A component template never reads its definition into a component of
    // another type.
    loadInPasses(parse("<root><node templateName='T'><TestAlpha speed='7'/></node></root>"), Sym::level);
    Node* node = Node::create("n", Sym::level);
    // The probe is a NodeProbe while the template is for TestAlpha. Applying it must leave the
    // component without a definition and without a record, since a definition of the wrong type
    // would later be read through the wrong cast.
    Component* probe = addTo<NodeProbe>(node);
    nodeTemplate("T")->components[0]->applyTo(probe, nullptr);
    EXPECT_EQ(probe->ownDef(), nullptr);
    EXPECT_EQ(templates().getInstanceInfo(probe), nullptr);
    nodeTemplate("T")->components[0]->applyTo(nullptr, nullptr);
}

} // namespace
