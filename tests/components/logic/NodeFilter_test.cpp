// The node filter over a small scene: tagged nodes, nodes with component
// types, nodes made from a template and from one derived from it, a child
// and roots, judged by every rule and combination.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "NodeChoiceTestSupport.h"
#include "components/logic/NodeFilter.h"
#include "core/TemplateManager.h"

namespace KestraneTest {
namespace {

// Asks one filter after another about a fixed scene of nine nodes and compares the names it admits
// with a written list. An entry of the rule table edits a default definition, which admitted loads
// as a filter on a separate node, puts to every scene node and removes again. The results follow
// one pattern: the rules are joined by any or all, and exclude then turns the answer round. The
// other tests keep a filter alive and change its lists, apply a second definition, pass it null or
// look at its registered properties.
const char* const kFilterTemplates =
    "<root><node templateName='FilterB' ref='FilterA'/><node templateName='FilterA'/></root>";

class NodeFilterTest : public NodeChoiceFixture {
protected:
    // A fatal failure in here makes the test body be skipped, so tests can count on both templates
    // and the whole scene being present.
    void SetUp() override {
        NodeChoiceFixture::SetUp();
        m_templates.Parse(kFilterTemplates);
        ASSERT_FALSE(m_templates.Error());
        // B refers to A, which comes later in the file: a second pass
        // resolves it, as the scene loader's passes do.
        TemplateManager& templates = TemplateManager::instance();
        // The loading happens in the condition, so the body is empty. It stops as soon as load
        // returns 0 and after three passes at the latest, so a reference that can't be resolved
        // ends in the assertions below and not in an endless loop.
        for (int pass = 0; pass < 3 && templates.load(m_templates.RootElement()->FirstChildElement(), Symbol()) != 0;
             ++pass) {
        }
        ASSERT_NE(templates.getNodeTemplate(Symbol("FilterA")), nullptr);
        ASSERT_NE(templates.getNodeTemplate(Symbol("FilterB")), nullptr);

        plain = make("plain");
        tagged = make("tagged");
        tagged->addTags(bit("robin"), false);
        flock = make("flock");
        flock->addTags(bit("robin") | bit("bird"), false);
        duo = make("duo");
        addTo<NodeProbe>(duo);
        addTo<NodeBox>(duo);
        probe = make("probe");
        addTo<NodeProbe>(probe);
        fromA = templates.getNodeTemplate(Symbol("FilterA"))->instantiate("fromA", Symbol());
        fromB = templates.getNodeTemplate(Symbol("FilterB"))->instantiate("fromB", Symbol());
        // A root made from A with a tag and a component, and a plain child.
        home = templates.getNodeTemplate(Symbol("FilterA"))->instantiate("home", Symbol());
        // This root has a tag, a component and a template at once, so it is the one node that
        // meets combined rules, and its child can show what applyToRoot changes.
        home->addTags(bit("bird"), false);
        addTo<NodeBox>(home);
        kid = make("kid", home);
        // Filters compare full paths, so the child's has to be brought up to date as "home.kid"
        // before a test asks for it.
        kid->refreshFullName(true);
        // The expected strings list names in this order, so a node moved here changes the texts in
        // the table. The judging node is left out and never shows up in a result.
        all = {plain, tagged, flock, duo, probe, fromA, fromB, home, kid};
        judge = make("judge");
    }

    // The names of the scene's nodes that a filter of this Def admits.
    std::string admitted(const NodeFilter::Def& def) {
        auto* filter = load<NodeFilter>(judge, def);
        std::vector<Node*> passed;
        for (Node* node : all)
            if (filter->accepts(node)) passed.push_back(node);
        // The filter is gone after this, so the next definition starts on a node without one. The
        // result holds scene nodes only and stays valid.
        judge->removeComponent(filter, true);
        return joined(passed);
    }

    TiXmlDocument m_templates;
    Node* plain = nullptr;
    Node* tagged = nullptr;
    Node* flock = nullptr;
    Node* duo = nullptr;
    Node* probe = nullptr;
    Node* fromA = nullptr;
    Node* fromB = nullptr;
    Node* home = nullptr;
    Node* kid = nullptr;
    Node* judge = nullptr;
    std::vector<Node*> all;
};

TEST_F(NodeFilterTest, TheSceneIsWhatTheCasesAssume) {
    EXPECT_STREQ(kid->fullName().c_str(), "home.kid");
    EXPECT_STREQ(fromB->templateName().c_str(), "FilterB");
    EXPECT_STREQ(home->templateName().c_str(), "FilterA");
    // A tag without a bit would turn the tag cases into cases without a rule, and their results
    // would mean something else.
    EXPECT_NE(bit("robin"), 0u);
    EXPECT_NE(bit("bird"), 0u);
}

TEST_F(NodeFilterTest, RulesAndTheirCombinationsOverTheScene) {
    // The table stores plain pointers into this string, so it has to outlive the cases and stay
    // unchanged.
    const std::string everyone = "plain,tagged,flock,duo,probe,fromA,fromB,home,kid";
    struct Case {
        const char* what;
        // Changes a definition that starts with its defaults, among them exclude being true. An
        // entry that doesn't touch exclude therefore lists the nodes that did not match.
        std::function<void(NodeFilter::Def&)> rules;
        const char* expected;
    };
    // Returns its argument unchanged; it only turns the lambda into the function type that the
    // table holds.
    const auto set = [](std::function<void(NodeFilter::Def&)> f) { return f; };
    // The excludeNodes entry turns twice: its rule matches every node except "fromA", and exclude
    // then keeps all of those out, which leaves "fromA" alone.
    const std::vector<Case> cases = {
        // No rules: what each exclude / allRules pair leaves.
        {"no rules", set([](NodeFilter::Def&) {}), everyone.c_str()},
        {"no rules, exclude off", set([](NodeFilter::Def& d) { d.exclude = false; }), ""},
        {"no rules, allRules", set([](NodeFilter::Def& d) { d.allRules = true; }), ""},
        {"no rules, allRules, exclude off",
         set([](NodeFilter::Def& d) {
             // With no rules, "all of them hold" is true and "any of them holds" is false. Here
             // that true is kept because exclude is off, so everyone passes; with exclude on, the
             // same filter admits nobody.
             d.allRules = true;
             d.exclude = false;
         }),
         everyone.c_str()},
        // Only roots, whatever exclude says and also when judged by the root.
        {"onlyRootNodes", set([](NodeFilter::Def& d) { d.onlyRootNodes = true; }),
         "plain,tagged,flock,duo,probe,fromA,fromB,home"},
        {"onlyRootNodes with applyToRoot",
         set([](NodeFilter::Def& d) {
             d.onlyRootNodes = true;
             // The child is judged as "home" under this flag and still stays out, so the root
             // check looks at the node itself.
             d.applyToRoot = true;
         }),
         "plain,tagged,flock,duo,probe,fromA,fromB,home"},
        // Tags: any or all of them; to keep out or to let through.
        {"tags", set([](NodeFilter::Def& d) {
             // One shared tag is enough: "tagged" has robin, "home" has bird and "flock" has both.
             d.tags = fixedList({"robin", "bird"});
             d.exclude = false;
         }),
         "tagged,flock,home"},
        {"allTags", set([](NodeFilter::Def& d) {
             d.tags = fixedList({"robin", "bird"});
             // Both bits have to be present now, which leaves "flock" alone.
             d.allTags = true;
             d.exclude = false;
         }),
         "flock"},
        {"tags keep out", set([](NodeFilter::Def& d) { d.tags = fixedList({"robin"}); }),
         "plain,duo,probe,fromA,fromB,home,kid"},
        // Excluded tags: a node holding some but not all of them.
        {"excludeTags", set([](NodeFilter::Def& d) {
             // This rule matches nodes that hold none of the listed tags, so "tagged", "flock" and
             // "home" fail it. With exclude off, the matches are let through.
             d.excludeTags = fixedList({"robin", "bird"});
             d.exclude = false;
         }),
         "plain,duo,probe,fromA,fromB,kid"},
        {"allExcludeTags", set([](NodeFilter::Def& d) {
             d.excludeTags = fixedList({"robin", "bird"});
             // Now a node fails only if it holds both tags. "tagged" and "home" hold one each and
             // pass, and "flock" is the only one left out.
             d.allExcludeTags = true;
             d.exclude = false;
         }),
         "plain,tagged,duo,probe,fromA,fromB,home,kid"},
        // Components by exact type, one of them or all.
        {"components", set([](NodeFilter::Def& d) {
             d.components = fixedList({"NodeProbe", "NodeBox"});
             d.exclude = false;
         }),
         "duo,probe,home"},
        {"allComponents", set([](NodeFilter::Def& d) {
             d.components = fixedList({"NodeProbe", "NodeBox"});
             d.allComponents = true;
             d.exclude = false;
         }),
         "duo"},
        {"a base type does not stand for a derived one", set([](NodeFilter::Def& d) {
             // The type is compared by name alone, and no node in the scene has a component of
             // exactly this type.
             d.components = fixedList({"Spatial2d"});
             d.exclude = false;
         }),
         ""},
        // Templates: B is made from A, which counts only through the chain.
        {"templates", set([](NodeFilter::Def& d) {
             d.templates = symbolList({"FilterA"});
             d.exclude = false;
         }),
         "fromA,home"},
        {"checkTemplateHierarchy", set([](NodeFilter::Def& d) {
             d.templates = symbolList({"FilterA"});
             // "fromB" joins the result because its template refers to FilterA. The child of
             // "home" doesn't, as a parent's template isn't its own.
             d.checkTemplateHierarchy = true;
             d.exclude = false;
         }),
         "fromA,fromB,home"},
        {"a derived template does not match its base", set([](NodeFilter::Def& d) {
             // The chain is followed from the node's template to what it was made from, not the
             // other way, so nodes made from FilterA don't match.
             d.templates = symbolList({"FilterB"});
             d.checkTemplateHierarchy = true;
             d.exclude = false;
         }),
         "fromB"},
        // Nodes by full path only.
        {"a short name matches no child", set([](NodeFilter::Def& d) {
             d.nodes = symbolList({"kid"});
             d.exclude = false;
         }),
         ""},
        {"a full path", set([](NodeFilter::Def& d) {
             d.nodes = symbolList({"home.kid"});
             d.exclude = false;
         }),
         "kid"},
        {"excludeNodes with exclude admits only the listed node",
         set([](NodeFilter::Def& d) { d.excludeNodes = symbolList({"fromA"}); }), "fromA"},
        // A child judged by its root's tags, components, template and path.
        {"applyToRoot tags", set([](NodeFilter::Def& d) {
             // The child has no tag, but it is judged as "home", which has bird. The other nodes
             // are their own roots, so nothing changes for them.
             d.applyToRoot = true;
             d.tags = fixedList({"bird"});
             d.allTags = true;
             d.exclude = false;
         }),
         "flock,home,kid"},
        {"applyToRoot components", set([](NodeFilter::Def& d) {
             d.applyToRoot = true;
             d.components = fixedList({"NodeBox"});
             d.exclude = false;
         }),
         "duo,home,kid"},
        {"applyToRoot templates", set([](NodeFilter::Def& d) {
             d.applyToRoot = true;
             d.templates = symbolList({"FilterA"});
             d.exclude = false;
         }),
         "fromA,home,kid"},
        {"applyToRoot nodes", set([](NodeFilter::Def& d) {
             d.applyToRoot = true;
             // The list names the root's path, and the child's own path "home.kid" isn't looked
             // at.
             d.nodes = symbolList({"home"});
             d.exclude = false;
         }),
         "home,kid"},
        // Several rules: any one of them, or all of them.
        {"any rule", set([](NodeFilter::Def& d) {
             // "flock" passes by its tag, "duo" by its component and "home" by both. The child
             // passes by neither, as applyToRoot is off.
             d.tags = fixedList({"bird"});
             d.components = fixedList({"NodeBox"});
             d.exclude = false;
         }),
         "flock,duo,home"},
        {"all rules", set([](NodeFilter::Def& d) {
             d.tags = fixedList({"bird"});
             d.components = fixedList({"NodeBox"});
             d.allRules = true;
             d.exclude = false;
         }),
         "home"},
        {"all rules keep out", set([](NodeFilter::Def& d) {
             d.tags = fixedList({"bird"});
             d.components = fixedList({"NodeBox"});
             // Only "home" meets both rules, so it is the only one kept out. Nodes that meet one
             // of them, such as "flock" and "duo", stay in.
             d.allRules = true;
         }),
         "plain,tagged,flock,duo,probe,fromA,fromB,kid"},
        // Names that are no tags make no rule: the node rule alone decides.
        {"unknown tag names are an absent rule", set([](NodeFilter::Def& d) {
             // With allRules on, an unknown tag counted as a failed rule would keep out every
             // node, so "plain" passes only if the rule isn't counted at all.
             d.tags = fixedList({"nosuchtag", "neitherthis"});
             d.excludeTags = fixedList({"nosuchtag"});
             d.nodes = symbolList({"plain"});
             d.allRules = true;
             d.exclude = false;
         }),
         "plain"},
    };
    for (const Case& c : cases) {
        NodeFilter::Def def;
        c.rules(def);
        EXPECT_EQ(admitted(def), c.expected) << c.what;
    }
}

TEST_F(NodeFilterTest, ANullNodeIsNeverAdmitted) {
    // Without rules, two of these four combinations admit every real node: exclude without
    // allRules, and allRules without exclude. Null has to be refused there too, so the rules can't
    // be what decides it.
    for (const bool exclude : {true, false})
        for (const bool allRules : {true, false}) {
            NodeFilter::Def def;
            def.exclude = exclude;
            def.allRules = allRules;
            auto* filter = load<NodeFilter>(judge, def);
            EXPECT_FALSE(filter->accepts(nullptr)) << exclude << allRules;
            judge->removeComponent(filter, true);
        }
}

TEST_F(NodeFilterTest, ListsChangedAtRunTimeCountAtTheNextQuestion) {
    NodeFilter::Def def;
    def.exclude = false;
    auto* filter = load<NodeFilter>(judge, def);
    EXPECT_FALSE(filter->accepts(kid));
    // The list is changed directly, with no setter to tell the filter, so the answer has to come
    // from the list as it stands at the time of the call.
    filter->nodes.push_back(kid->fullName());
    EXPECT_TRUE(filter->accepts(kid));
    EXPECT_FALSE(filter->accepts(home));

    // The tag lists keep their masks, through the setters and the
    // properties' text alike.
    filter->setTags(fixedList({"robin"}));
    // Tag names are turned into a mask when the list is set, unlike the node list above. A new way
    // to change tags has to renew the mask with them.
    EXPECT_EQ(filter->tagsMask(), bit("robin"));
    EXPECT_TRUE(filter->accepts(tagged));
    prop("NodeFilter", "excludeTags")->fromText(filter, "robin, bird");
    EXPECT_EQ(filter->excludeTagsMask(), bit("robin") | bit("bird"));
    std::string text;
    prop("NodeFilter", "excludeTags")->toText(filter, text);
    // The blank after the comma in the text read above isn't written back.
    EXPECT_EQ(text, "robin,bird");
    // Empty text gives an empty list, not a list with one empty name, and the mask goes back to 0.
    prop("NodeFilter", "tags")->fromText(filter, "");
    EXPECT_EQ(filter->tagsMask(), 0u);
    EXPECT_TRUE(filter->tags().empty());
}

TEST_F(NodeFilterTest, ADefAppliedAgainReplacesTheRulesAndReinitialises) {
    NodeFilter::Def first;
    first.tags = fixedList({"robin"});
    first.exclude = false;
    auto* filter = load<NodeFilter>(judge, first);
    EXPECT_TRUE(filter->accepts(tagged));
    // Moves the filter on to a later stage, so that the return to 1 below can only come from the
    // second definition.
    filter->setInitStage(4);

    NodeFilter::Def second;
    second.components = fixedList({"NodeProbe"});
    second.exclude = false;
    // The second definition leaves tags empty, and that emptiness has to replace "robin". If lists
    // were merged, "tagged" would still pass.
    filter->readDef(&second, true);
    EXPECT_EQ(filter->initStage(), 1u);
    EXPECT_EQ(filter->tagsMask(), 0u);
    EXPECT_FALSE(filter->accepts(tagged));
    EXPECT_TRUE(filter->accepts(probe));

    // What it writes back is what it holds now.
    Component::Def* written = filter->createDef();
    const auto* def = static_cast<const NodeFilter::Def*>(written);
    EXPECT_TRUE(def->tags.empty());
    EXPECT_EQ(def->components, fixedList({"NodeProbe"}));
    EXPECT_FALSE(def->exclude);
    // The caller owns the created definition and deletes it through the base type.
    delete written;
}

TEST_F(NodeFilterTest, ItsTypeAndPropertiesAreRegisteredInOrder) {
    const ComponentType* type = ComponentManager::findType(Symbol("NodeFilter"));
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->parentName.empty());
    // The order counts as well as the names: the comparison is on whole lists, so a property added
    // or moved has to be changed here too, and in the same place for the definition and the live
    // class.
    const std::vector<std::string> names = {"tags",          "excludeTags",    "components",    "templates",
                                            "nodes",         "excludeNodes",   "applyToRoot",   "onlyRootNodes",
                                            "exclude",       "allTags",        "allExcludeTags", "allComponents",
                                            "allRules",      "checkTemplateHierarchy"};
    for (const char* owner : {"NodeFilter::Def", "NodeFilter"}) {
        std::vector<PropertyBase*> found;
        PropertyManager::instance().getClassProperties(found, FixedSymbol(owner));
        std::vector<std::string> registered;
        // Copies the names as strings, so that text is compared and not pointers.
        for (const PropertyBase* p : found) registered.push_back(p->name.c_str());
        EXPECT_EQ(registered, names) << owner;
    }
    const NodeFilter::Def defaults;
    EXPECT_TRUE(defaults.exclude);
}

} // namespace
} // namespace KestraneTest
