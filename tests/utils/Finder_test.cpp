/*
 * Checks the search index behind Finder: how queries are scored and ordered, which entries they
 * skip, and how the index follows nodes and templates. The index is shared by all tests and
 * reached through static calls, so the fixture rebuilds it before each test and clears it
 * afterwards. Most tests put entries in by hand and compare the results of a search through the
 * helpers hits and texts; the later ones index real nodes, components and templates. Clearing
 * marks the index stale: nodes added then are dropped, and the next search rebuilds it from the
 * live scene and the template manager.
 */
#include "utils/Finder.h"

#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "core/NodeTestSupport.h"
#include "core/PropertyPath.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::NodeFixture;

namespace {

using Kind = Finder::Kind;

// A result reduced to what the tests compare; the equality operator lets whole vectors be checked
// at once, order included.
struct Hit {
    std::string text;
    i32 score;
    bool operator==(const Hit& other) const { return text == other.text && score == other.score; }
};

// GoogleTest finds this through the namespace of Hit and prints a failed comparison as "axb (6)"
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Hit& hit) { return os << hit.text << " (" << hit.score << ")"; }

// A null excluded string hides nothing and a maxResults of 0 sets no limit. The count receives
// what search returns, the number of matches before any cut, which can be more than the hits
// handed back.
std::vector<Hit> hits(const char* query, const char* excluded = nullptr, u32 maxResults = 0, u32* count = nullptr) {
    std::vector<Finder::Result> results;
    const u32 found = Finder::search(query, excluded, results, maxResults);
    if (count) *count = found;
    std::vector<Hit> out;
    for (const Finder::Result& r : results) out.push_back(Hit{r.text, r.score});
    return out;
}

// For tests in which the order matters but the exact scores don't.
std::vector<std::string> texts(const char* query, const char* excluded = nullptr) {
    std::vector<std::string> out;
    for (const Hit& hit : hits(query, excluded)) out.push_back(hit.text);
    return out;
}

class FinderTest : public NodeFixture {
protected:
    void SetUp() override {
        // The scene must be set up first, because the rebuild reads it. The rebuild also ends the
        // stale state.
        NodeFixture::SetUp();
        // An index of the (empty) live scene, to which the tests add.
        Finder::rebuild();
    }
    void TearDown() override {
        // Emptied while the scene still exists, before the base class takes it down.
        Finder::clear();
        NodeFixture::TearDown();
    }
};

} // namespace

TEST_F(FinderTest, ScoresFollowPositionsAndGaps) {
    Finder::addEntry("axb", Kind::Node);
    Finder::addEntry("ab", Kind::Node);
    // Lower is better. An unbroken match at the start costs just the entry's length, 2 for ab; axb
    // has length 3 and pays 3 more for the gap.
    EXPECT_EQ(hits("ab"), (std::vector<Hit>{{"ab", 2}, {"axb", 6}}));
    // The second 'a' is found again at position 0.
    EXPECT_EQ(hits("aab"), (std::vector<Hit>{{"ab", 5}, {"axb", 7}}));
    // Case doesn't matter; position / 4 adds up.
    Finder::addEntry("xxxxxxxxAB", Kind::Node);
    // The length is 10, and positions 8 and 9 each give 2 in whole-number division by 4. Results
    // are sorted by rising score, so the worst match is at the back.
    EXPECT_EQ(hits("AB").back(), (Hit{"xxxxxxxxAB", 10 + 2 + 2 + 2}));
    // Every character of the query has to occur in the entry; no entry here has a c.
    EXPECT_TRUE(hits("abc").empty());
}

TEST_F(FinderTest, FindAndFilterAreNoQuery) {
    Finder::addEntry("Find", Kind::Node);
    Finder::addEntry("filter", Kind::Node);
    // Starts at a value other than 0, so that the 0 below must come from the search.
    u32 count = 7;
    EXPECT_TRUE(hits("Find", nullptr, 0, &count).empty());
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(hits("filter").empty());
    EXPECT_TRUE(hits("").empty());
    EXPECT_TRUE(hits(nullptr).empty());
    // The two reserved words are compared with their case, unlike entries: in lower case this is
    // an ordinary query and finds the entry at its length, 4.
    EXPECT_EQ(hits("find"), (std::vector<Hit>{{"Find", 4}}));
}

TEST_F(FinderTest, StarSearchesTemplatesOnlyShortestFirst) {
    Finder::addTemplate("Boulder");
    Finder::addTemplate("Rock");
    Finder::addTemplate("Bush");
    // A node and a material that would match by text, to show that the star leaves out other
    // kinds.
    Finder::addEntry("Bush", Kind::Node);
    Finder::addMaterial("Bushes");
    // Equal scores: list order (byte order) decides, the later one is raised.
    EXPECT_EQ(hits("*"), (std::vector<Hit>{{"Bush", 4}, {"Rock", 5}, {"Boulder", 7}}));
    // Text after the star filters as usual: Boulder has a b and a later u, Rock has neither.
    EXPECT_EQ(texts("*bu"), (std::vector<std::string>{"Bush", "Boulder"}));
}

TEST_F(FinderTest, ExcludedCharactersSkipPathsUnlessTheQueryHasThem) {
    // The four entries cover each mix of the excluded characters: neither, the colon, the slash
    // and both. With ":/" excluded, door scores its length 4 less 2 for the two it lacks.
    Finder::addEntry("door", Kind::Node);
    Finder::addEntry("door:Sprite", Kind::Component);
    Finder::addEntry("door/position", Kind::Property);
    Finder::addEntry("door:Sprite/alpha", Kind::Property);
    // Each excluded character the entry lacks takes one off.
    EXPECT_EQ(hits("door", ":/"), (std::vector<Hit>{{"door", 2}}));
    // The slash in the query lifts the exclusion of the slash alone; door:Sprite/alpha still falls
    // out for its colon.
    EXPECT_EQ(texts("door/", ":/"), (std::vector<std::string>{"door/position"}));
    EXPECT_EQ(texts("door:", ":/"), (std::vector<std::string>{"door:Sprite"}));
    EXPECT_EQ(texts("door").size(), 4u);
}

TEST_F(FinderTest, ScoresOver999AreDroppedAndMaxResultsCuts) {
    // With an unbroken match the length is the score, so these two entries lie on either side of
    // the limit.
    Finder::addEntry(std::string(999, 'q').c_str(), Kind::Node);
    Finder::addEntry(std::string(1000, 'q').c_str(), Kind::Node);
    u32 count = 0;
    auto found = hits("q", nullptr, 50, &count);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].score, 999);
    EXPECT_EQ(count, 1u);

    for (const char* name : {"qa", "qb", "qc"}) Finder::addEntry(name, Kind::Node);
    found = hits("q", nullptr, 2, &count);
    EXPECT_EQ(count, 4u);  // all matches, before the cut
    // All three score 2 and ties are raised in list order to 2, 3 and 4; the cut then keeps the
    // first two.
    EXPECT_EQ(found, (std::vector<Hit>{{"qa", 2}, {"qb", 3}}));
}

TEST_F(FinderTest, EqualEntriesAreBothKept) {
    Finder::addEntry("crate", Kind::Node);
    Finder::addEntry("crate", Kind::Node);
    // Length 5 less 2 for the absent characters gives 3, and the second of the equal pair is
    // raised to 4.
    EXPECT_EQ(hits("crate", ":/"), (std::vector<Hit>{{"crate", 3}, {"crate", 4}}));
}

// A node added again (named while the scene runs, then added by the edit
// that made it or brought it back) is listed once, with its components as
// they are now; what lies below it stays listed.
TEST_F(FinderTest, ANodeAddedAgainIsListedOnceAndItsChildrenStay) {
    Node* crate = make("crate");
    Node* lid = make("lid", crate);
    crate->initialize(nullptr);
    Finder::addNode(crate);
    Finder::addNode(lid);
    Finder::addNode(crate);
    Finder::addNode(crate);
    // Excluding both separators hides component and property entries, so a doubled node would
    // stand out as a second crate.
    EXPECT_EQ(texts("crate", ":/"), (std::vector<std::string>{"crate", "crate.lid"}));
}

TEST_F(FinderTest, RemoveNodeTakesTheNodeAndEverythingBelowIt) {
    Node* a = make("a");
    Node* b = make("b", a);
    a->initialize(nullptr);
    // The entries below are typed by hand and removal goes by the full name, so the test means
    // nothing unless the name is exactly this.
    ASSERT_STREQ(b->fullName().c_str(), "a.b");
    Finder::addEntry("a", Kind::Node);
    Finder::addEntry("a.b", Kind::Node);
    Finder::addEntry("a.b.c", Kind::Node);
    Finder::addEntry("a.bc", Kind::Node);
    Finder::addEntry("a.b:T", Kind::Component);
    Finder::addEntry("a.b:T/p", Kind::Property);
    Finder::addEntry("a.b_001", Kind::Node);
    Finder::addEntry("a.b_001:T", Kind::Component);
    Finder::addTemplate("a.b");  // templates are not node entries
    // Takes four of the nine entries: a.b itself, a.b.c, a.b:T and a.b:T/p. A name belongs to the
    // node if it ends there or goes on with a separator, which neither a.bc nor a.b_001 does.
    Finder::removeNode(b);
    // Nodes that only share the beginning of the name stay.
    EXPECT_EQ(texts("a"), (std::vector<std::string>{"a", "a.b", "a.bc", "a.b_001", "a.b_001:T"}));
    // This is the template of the same text; the node entry is gone.
    EXPECT_EQ(hits("a")[1].text, "a.b");
    EXPECT_EQ(Finder::entryCount(), 5u);
    EXPECT_TRUE(Finder::contains("a", Kind::Node));
    EXPECT_TRUE(Finder::contains("a.b", Kind::Template));
    EXPECT_FALSE(Finder::contains("a.b:", Kind::Component));
    EXPECT_FALSE(Finder::contains(nullptr, Kind::Node));
}

TEST_F(FinderTest, AddNodeIndexesTheNodeItsComponentsAndTheirProperties) {
    auto& properties = PropertyManager::instance();
    // The property manager is shared by the whole process, so a repeated run must not register the
    // probes twice.
    if (!properties.findProperty("Node", "finderProbe")) {
        // Apart from the name, the two probes differ in the last argument: with true the property
        // is indexed, with false it is left out.
        properties.registerProperty(
            new RoProperty<Node, Symbol, &Node::name>(ValueType::SymbolName, "Node", "finderProbe", "", true));
        properties.registerProperty(
            new RoProperty<Node, Symbol, &Node::name>(ValueType::SymbolName, "Node", "finderHidden", "", false));
    }
    Node* crate = make("crate");
    // Added before the node is indexed, since addNode lists the components the node has at that
    // moment.
    KestraneTest::addTo<KestraneTest::NodeProbe>(crate);
    Finder::addNode(crate);

    EXPECT_TRUE(Finder::contains("crate", Kind::Node));
    EXPECT_TRUE(Finder::contains("crate/finderProbe", Kind::Property));
    EXPECT_FALSE(Finder::contains("crate/finderHidden", Kind::Property));
    EXPECT_TRUE(Finder::contains("crate:NodeProbe", Kind::Component));
    std::vector<PropertyBase*> componentProperties;
    // Asking the manager keeps the check in step with whatever properties the component type has.
    ComponentManager::getProperties(componentProperties, Symbol("NodeProbe"));
    for (const PropertyBase* p : componentProperties)
        EXPECT_TRUE(Finder::contains(("crate:NodeProbe/" + std::string(p->name.c_str())).c_str(), Kind::Property))
            << p->name.c_str();

    // updateNode replaces the entries, it doesn't double them.
    const u32 before = Finder::entryCount();
    Finder::updateNode(crate);
    EXPECT_EQ(Finder::entryCount(), before);
}

TEST_F(FinderTest, AfterClearNothingIsAddedUntilTheFirstSearchRebuilds) {
    Finder::clear();
    EXPECT_TRUE(Finder::isIndexStale());
    Node* rock = make("rock");
    KestraneTest::addTo<KestraneTest::NodeProbe>(rock);
    Finder::addNode(rock);  // dropped: the index is stale
    Finder::removeNode(rock);
    // Asking for the count does not rebuild a stale index; a search does.
    EXPECT_EQ(Finder::entryCount(), 0u);

    // The rebuild reads the living node from the scene, so neither the dropped addition nor the
    // removal above has left a trace.
    EXPECT_EQ(texts("rock", ":/"), (std::vector<std::string>{"rock"}));
    EXPECT_FALSE(Finder::isIndexStale());
    EXPECT_EQ(texts("rock:", "/"), (std::vector<std::string>{"rock:NodeProbe"}));
}

TEST_F(FinderTest, RebuildTakesTheTemplatesOfTheTemplateManager) {
    // Templates left in the shared manager by earlier tests would appear in the star search below.
    TemplateManager::instance().clear();
    TiXmlDocument document;
    document.Parse("<templates><node templateName=\"Hedge\" /><node templateName=\"HedgeCorner\" /></templates>");
    ASSERT_FALSE(document.Error());
    // Given the first node element, load goes on through its siblings; both names turn up below.
    ASSERT_EQ(TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Symbol("level")), 0u);

    Finder::clear();
    EXPECT_EQ(texts("*"), (std::vector<std::string>{"Hedge", "HedgeCorner"}));
    EXPECT_TRUE(Finder::contains("HedgeCorner", Kind::Template));
    // Templates also answer a query without a star.
    EXPECT_TRUE(texts("hedge", ":/").size() == 2u);
    // The manager outlives this test, and the next rebuild would list these templates among
    // another test's results.
    TemplateManager::instance().clear();
}
