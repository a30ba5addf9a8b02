// The prioritizer: ranking candidates by component types and by tag sets,
// the fallback to all candidates, and the announcements of its tags.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "NodeChoiceTestSupport.h"
#include "components/logic/Prioritizer.h"
#include "utils/StringConversions.h"

namespace KestraneTest {
namespace {

class PrioritizerTest : public NodeChoiceFixture {
protected:
    void SetUp() override {
        NodeChoiceFixture::SetUp();
        owner = make("owner");
        m_stale = make("stale");
    }

    Prioritizer* prioritizer(std::vector<FixedSymbol> list, std::vector<Symbol> tags = {}) {
        Prioritizer::Def def;
        def.priorityList = std::move(list);
        def.priorityTags = std::move(tags);
        return load<Prioritizer>(owner, def);
    }

    // A candidate described as "name:Type,Type" (components) or
    // "name#tag,tag" (tags); "name/Type" puts the component on a child.
    static Node* candidate(const std::string& description) {
        const std::size_t mark = description.find_first_of(":#/");
        Node* node = make(description.substr(0, mark).c_str());
        if (mark == std::string::npos) return node;
        std::vector<FixedSymbol> names;
        StringUtils::fromStringFixedSymbolArray(names, description.substr(mark + 1).c_str(), ',');
        Node* holder = node;
        if (description[mark] == '/') holder = make("child", node);
        for (const FixedSymbol name : names) {
            if (description[mark] == '#')
                node->addTags(bit(name.c_str()), false);
            else
                holder->addComponentByName(name, nullptr);
        }
        return node;
    }

    // The names the selection keeps, for the candidates in this order
    // (several entries may name the same node).
    std::string select(const Prioritizer* p, const std::vector<std::string>& descriptions) {
        std::vector<Node*> candidates;
        std::vector<Node*> made;
        for (const std::string& description : descriptions) {
            Node* existing = nullptr;
            for (Node* node : made)
                if (description == node->name().c_str()) existing = node;
            Node* node = existing ? existing : candidate(description);
            if (!existing) made.push_back(node);
            candidates.push_back(node);
        }
        std::vector<Node*> result{m_stale};  // overwritten by the selection
        p->selectByPriority(candidates, result);
        const std::string names = joined(result);
        for (Node* node : made) Node::destroy(node, false);
        return names;
    }

    Node* owner = nullptr;
    Node* m_stale = nullptr;
};

TEST_F(PrioritizerTest, RankingByComponentTypes) {
    struct Case {
        std::vector<FixedSymbol> list;
        std::vector<std::string> candidates;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {fixedList({"NodeProbe", "NodeBox"}), {"P:NodeBox", "Q:NodeProbe", "R:NodeProbe"}, "Q"},
        {fixedList({"NodeProbe", "NodeSprite", "NodeBox"}), {"P:NodeProbe,NodeBox", "Q:NodeSprite"}, "P"},
        {fixedList({"NodeProbe", "NodeSprite", "NodeBox"}), {"Q:NodeSprite", "P:NodeProbe,NodeBox"}, "P"},
        // Equal ranks: the earliest candidate stays.
        {fixedList({"NodeProbe", "NodeBox"}), {"P:NodeBox", "Q:NodeBox"}, "P"},
        // A derived type counts as its base; a child's component does not.
        {fixedList({"NodeProbe"}), {"P:NodeBox", "Q:NodeProbeChild"}, "Q"},
        {fixedList({"NodeProbe"}), {"P:NodeBox", "Q/NodeProbe"}, "P,Q"},
        // None holds a listed type: every candidate, in order.
        {fixedList({"NodeSprite"}), {"P:NodeBox", "Q:NodeProbe", "R"}, "P,Q,R"},
        // The same node twice.
        {fixedList({"NodeBox"}), {"P:NodeBox", "P"}, "P"},
        {fixedList({"NodeSprite"}), {"P:NodeBox", "P"}, "P,P"},
        // A misspelt or unknown type matches nothing and yields its rank.
        {fixedList({"NodeProbo", "NodeBox"}), {"P:NodeProbe", "Q:NodeBox"}, "Q"},
        {fixedList({"NodeProbo"}), {"P:NodeProbe", "Q:NodeBox"}, "P,Q"},
        // An empty entry stops each walk while no best exists, as the
        // current best does: the types behind it are never reached.
        {fixedList({"NodeProbe", "", "NodeBox"}), {"P:NodeBox", "Q"}, "P,Q"},
        {fixedList({"NodeProbe", "", "NodeBox"}), {"P:NodeBox", "Q:NodeProbe"}, "Q"},
        // No candidates, whatever the lists.
        {fixedList({"NodeProbe"}), {}, ""},
        {{}, {}, ""},
        // Both lists empty: the candidates as they are.
        {{}, {"P", "Q:NodeBox"}, "P,Q"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const FixedSymbol entry : c.list) what += std::string("[") + entry.c_str() + "]";
        for (const std::string& description : c.candidates) what += " " + description;
        Prioritizer* p = prioritizer(c.list);
        EXPECT_EQ(select(p, c.candidates), c.expected) << what;
        owner->removeComponent(p, true);
    }
}

TEST_F(PrioritizerTest, RankingByTagSets) {
    struct Case {
        std::vector<FixedSymbol> list;
        std::vector<Symbol> tags;
        std::vector<std::string> candidates;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{}, symbolList({"robin+male", "robin"}), {"P#robin", "Q#robin,male"}, "Q"},
        {{}, symbolList({"robin+male", "robin"}), {"R#male"}, "R"},
        {{}, symbolList({"robin+male", "robin"}), {"P#robin", "R#male"}, "P"},
        // Blanks around names and '+' change nothing.
        {{}, symbolList({" robin + male ", "robin"}), {"P#robin", "Q#robin,male"}, "Q"},
        // An entry of names that are no tags is dropped: the next one ranks.
        {{}, symbolList({"nosuch+neither", "male", "robin"}), {"P#robin", "Q#male"}, "Q"},
        // A priority list decides alone, even when no candidate holds a type.
        {fixedList({"NodeSprite"}), symbolList({"robin"}), {"P", "Q#robin"}, "P,Q"},
        {{}, symbolList({"robin"}), {"P", "Q#robin"}, "Q"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const Symbol entry : c.tags) what += std::string("[") + entry.c_str() + "]";
        for (const std::string& description : c.candidates) what += " " + description;
        Prioritizer* p = prioritizer(c.list, c.tags);
        EXPECT_EQ(select(p, c.candidates), c.expected) << what;
        owner->removeComponent(p, true);
    }
}

TEST_F(PrioritizerTest, TagEntriesBecomeMasks) {
    Prioritizer* p = prioritizer({}, symbolList({" robin + male ", "nosuch", "bird", "robin+male"}));
    EXPECT_EQ(p->priorityTagMasks(),
              (std::vector<u64>{bit("robin") | bit("male"), bit("bird"), bit("robin") | bit("male")}));
    // The entries stay as they were given.
    EXPECT_EQ(p->priorityTags().size(), 4u);
}

TEST_F(PrioritizerTest, EveryApplicationOfTagsIsAnnounced) {
    SendLog& log = record(owner, "prioritiesChanged");
    Prioritizer* p = prioritizer(fixedList({"NodeBox"}), symbolList({"robin"}));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.senders[0], p);

    // The list, through its property or replaced by a user: no event.
    prop("Prioritizer", "priorityList")->fromText(p, "NodeProbe, NodeBox");
    EXPECT_EQ(p->priorityList(), fixedList({"NodeProbe", "NodeBox"}));
    p->replacePriorityList(fixedList({"NodeSprite"}));
    EXPECT_EQ(p->priorityList(), fixedList({"NodeSprite"}));
    EXPECT_EQ(log.count(), 1u);

    // Each write of the tags, an override and a reset: one event each.
    prop("Prioritizer", "priorityTags")->fromText(p, "bird, robin+male");
    EXPECT_EQ(log.count(), 2u);
    prop("Prioritizer", "overridePriorityTags")->fromText(p, "male");
    EXPECT_EQ(log.count(), 3u);
    EXPECT_EQ(p->priorityTags(), symbolList({"male"}));
    std::string text = "unchanged";
    prop("Prioritizer", "overridePriorityTags")->toText(p, text);
    EXPECT_EQ(text, "");

    // What is written during the override is the override and the list a
    // user put in place.
    Component::Def* written = p->createDef();
    EXPECT_EQ(static_cast<Prioritizer::Def*>(written)->priorityTags, symbolList({"male"}));
    EXPECT_EQ(static_cast<Prioritizer::Def*>(written)->priorityList, fixedList({"NodeSprite"}));
    delete written;

    // The reset returns to the last tags written, not to the Def's.
    prop("Prioritizer", "resetPriorityTags")->invoke(p);
    EXPECT_EQ(log.count(), 4u);
    EXPECT_EQ(p->priorityTags(), symbolList({"bird", "robin+male"}));
    EXPECT_EQ(p->priorityTagMasks(), (std::vector<u64>{bit("bird"), bit("robin") | bit("male")}));
    for (void* sender : log.senders) EXPECT_EQ(sender, p);
}

TEST_F(PrioritizerTest, ADefAppliedAgainAnnouncesAndReinitialises) {
    SendLog& log = record(owner, "prioritiesChanged");
    Prioritizer* p = prioritizer(fixedList({"NodeBox"}), symbolList({"robin"}));
    p->setInitStage(4);
    p->setPriorityTags(symbolList({"male"}));
    p->replacePriorityList({});
    Prioritizer::Def again;
    again.priorityList = fixedList({"NodeProbe"});
    again.priorityTags = symbolList({"bird"});
    p->readDef(&again, true);
    EXPECT_EQ(p->initStage(), 1u);
    EXPECT_EQ(log.count(), 3u);
    EXPECT_EQ(p->priorityList(), fixedList({"NodeProbe"}));
    p->resetPriorityTags();
    EXPECT_EQ(p->priorityTags(), symbolList({"bird"}));
}

TEST_F(PrioritizerTest, ItsPropertiesAreRegisteredAsUsersExpect) {
    const ComponentType* type = ComponentManager::findType(Symbol("Prioritizer"));
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->parentName.empty());
    struct Expected {
        const char* owner;
        const char* name;
        u32 code;
        const char* hint;
        bool serialisable;
    };
    const Expected expected[] = {
        {"Prioritizer::Def", "priorityList", ValueType::FixedSymbolList, "", true},
        {"Prioritizer::Def", "priorityTags", ValueType::SymbolList, "", true},
        {"Prioritizer", "priorityList", ValueType::FixedSymbolList, "", true},
        {"Prioritizer", "priorityTags", ValueType::SymbolList, "", true},
        {"Prioritizer", "overridePriorityTags", ValueType::SymbolList, "visible=false", true},
        {"Prioritizer", "resetPriorityTags", ValueType::Callback, "visible=false", false},
    };
    for (const Expected& e : expected) {
        const PropertyBase* p = prop(e.owner, e.name);
        ASSERT_NE(p, nullptr) << e.owner << "." << e.name;
        EXPECT_EQ(p->typeCode, e.code) << e.name;
        EXPECT_EQ(p->hint, e.hint) << e.name;
        EXPECT_EQ(p->serialisable, e.serialisable) << e.name;
    }
    EXPECT_TRUE(prop("Prioritizer", "overridePriorityTags")->writeOnly);
    EXPECT_FALSE(prop("Prioritizer", "overridePriorityTags")->visible);
}

} // namespace
} // namespace KestraneTest
