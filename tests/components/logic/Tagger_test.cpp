// The tagger: tags from its Def for a node or a subtree, single tags added
// and removed at run time, and what stays on the node.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "NodeChoiceTestSupport.h"
#include "components/logic/Tagger.h"

namespace KestraneTest {
namespace {

// These tests build a small node tree, put a tagger on its top node and compare three things: the
// tag bits on each node, the tagger's own list, and the count of tagsChanged sends. The bits on
// the nodes and the list in the tagger are separate state, and several tests drive them apart on
// purpose. Logs count from the moment they are attached. A test that wants the sends of the def
// attaches them before it creates the tagger, and one that wants later changes attaches them
// after.
class TaggerTest : public NodeChoiceFixture {
protected:
    void SetUp() override {
        NodeChoiceFixture::SetUp();
        top = make("top");
        middle = make("middle", top);
        bottom = make("bottom", middle);
        side = make("side", top);
        // The order matters: recordTree returns its logs in this order, so logs[i] belongs to
        // tree[i] and index 0 is the tagger's own node.
        tree = {top, middle, bottom, side};
    }

    Tagger* tagger(std::vector<FixedSymbol> tags, bool recursive) {
        Tagger::Def def;
        def.tags = std::move(tags);
        def.recursive = recursive;
        return load<Tagger>(top, def);
    }
    std::vector<SendLog*> recordTree() {
        std::vector<SendLog*> logs;
        for (Node* node : tree) logs.push_back(&record(node, "tagsChanged"));
        return logs;
    }
    static void write(Tagger* t, const char* property, const char* text) {
        // Goes through the property's text form, so a test covers the parsing of the name and the
        // property's setter as well as the tagger's method.
        prop("Tagger", property)->fromText(t, text);
    }

    Node* top = nullptr;
    Node* middle = nullptr;
    Node* bottom = nullptr;
    Node* side = nullptr;
    std::vector<Node*> tree;
};

TEST_F(TaggerTest, ARecursiveDefTagsTheWholeSubtreeAtOnce) {
    const std::vector<SendLog*> logs = recordTree();
    tagger(fixedList({"robin", "bird"}), true);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i]->tags(), bit("robin") | bit("bird")) << tree[i]->name().c_str();
        ASSERT_EQ(logs[i]->count(), 1u) << tree[i]->name().c_str();
        // Each node is the sender of its own event; the top node does not announce on behalf of
        // its subtree.
        EXPECT_EQ(logs[i]->senders[0], tree[i]);
    }
}

TEST_F(TaggerTest, WithoutRecursiveOnlyTheOwnNodeIsTagged) {
    const std::vector<SendLog*> logs = recordTree();
    tagger(fixedList({"robin"}), false);
    EXPECT_EQ(top->tags(), bit("robin"));
    EXPECT_EQ(logs[0]->count(), 1u);
    for (std::size_t i = 1; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i]->tags(), 0u);
        EXPECT_EQ(logs[i]->count(), 0u);
    }
}

TEST_F(TaggerTest, AnEmptyListChangesNoBitButStillAnnounces) {
    // Tagged before the logs are attached, so this change is not among the sends counted below.
    middle->addTags(bit("fox"), false);
    const std::vector<SendLog*> logs = recordTree();
    tagger({}, true);
    EXPECT_EQ(middle->tags(), bit("fox"));
    EXPECT_EQ(top->tags(), 0u);
    for (const SendLog* log : logs) EXPECT_EQ(log->count(), 1u);
}

TEST_F(TaggerTest, SingleTagsChangeOnlyTheOwnNode) {
    Tagger* t = tagger(fixedList({"robin"}), true);
    // Attached after the recursive def has run, so the two sends expected on the top node come
    // from the two writes alone.
    const std::vector<SendLog*> logs = recordTree();
    write(t, "addTag", "bird");
    EXPECT_EQ(top->tags(), bit("robin") | bit("bird"));
    EXPECT_EQ(t->tags(), fixedList({"robin", "bird"}));
    write(t, "removeTag", "robin");
    EXPECT_EQ(top->tags(), bit("bird"));
    EXPECT_EQ(t->tags(), fixedList({"bird"}));
    // The def had given robin to the whole subtree, and removing it at the top does not take it
    // back from the nodes below.
    for (Node* node : {middle, bottom, side}) EXPECT_EQ(node->tags(), bit("robin")) << node->name().c_str();
    EXPECT_EQ(logs[0]->count(), 2u);
    for (std::size_t i = 1; i < logs.size(); ++i) EXPECT_EQ(logs[i]->count(), 0u);
}

TEST_F(TaggerTest, AHeldTagAddedAgainKeepsTheListAndAnnouncesAgain) {
    Tagger* t = tagger(fixedList({"robin"}), false);
    SendLog& log = record(top, "tagsChanged");
    t->addTag(FixedSymbol("robin"));
    EXPECT_EQ(t->tags(), fixedList({"robin"}));
    EXPECT_EQ(top->tags(), bit("robin"));
    EXPECT_EQ(log.count(), 1u);
    // A name that is no tag joins the list at each call and sets nothing.
    t->addTag(FixedSymbol("nosuchtag"));
    t->addTag(FixedSymbol("nosuchtag"));
    EXPECT_EQ(t->tags(), fixedList({"robin", "nosuchtag", "nosuchtag"}));
    EXPECT_EQ(top->tags(), bit("robin"));
    EXPECT_EQ(log.count(), 3u);
}

TEST_F(TaggerTest, AForeignTagRemovedClearsTheNodeAndLeavesTheList) {
    Tagger* t = tagger(fixedList({"robin"}), false);
    // Set on the node directly, so the tagger's list never held bird; removeTag clears the node's
    // bit without needing an entry in the list.
    top->addTags(bit("bird"), false);
    t->removeTag(FixedSymbol("bird"));
    EXPECT_EQ(top->tags(), bit("robin"));
    EXPECT_EQ(t->tags(), fixedList({"robin"}));
}

TEST_F(TaggerTest, AShorterListLeavesTheOldTagUntilItIsRemoved) {
    Tagger* t = tagger(fixedList({"robin", "bird"}), false);
    // Writing the list replaces the list and its bits but takes nothing off the node. Robin
    // therefore stays on the node until removeTag names it, although the list no longer holds it.
    write(t, "tags", "bird");
    EXPECT_EQ(t->tags(), fixedList({"bird"}));
    EXPECT_EQ(t->tagBits(), bit("bird"));
    EXPECT_EQ(top->tags(), bit("robin") | bit("bird"));
    write(t, "removeTag", "robin");
    EXPECT_EQ(top->tags(), bit("bird"));
    EXPECT_EQ(t->tags(), fixedList({"bird"}));
}

TEST_F(TaggerTest, ReleaseLeavesTheTags) {
    Tagger* t = tagger(fixedList({"robin", "bird"}), true);
    top->removeComponent(t, true);
    EXPECT_TRUE(top->components().empty());
    for (Node* node : tree) EXPECT_EQ(node->tags(), bit("robin") | bit("bird"));
    // The slot's next tagger starts without the bits.
    auto* next = addTo<Tagger>(side);
    EXPECT_EQ(next->tagBits(), 0u);
    EXPECT_TRUE(next->tags().empty());
}

TEST_F(TaggerTest, ADefAppliedAgainWithReinitEndsAtStageOne) {
    Tagger* t = tagger(fixedList({"robin"}), false);
    // A stage well past 1, so that the check below shows the second def setting the stage back.
    t->setInitStage(4);
    Tagger::Def again;
    again.tags = fixedList({"bird"});
    again.recursive = true;
    t->readDef(&again, true);
    EXPECT_EQ(t->initStage(), 1u);
    EXPECT_TRUE(t->recursive);
    // The first def's robin survives the second def on the top node. The bottom node has bird
    // alone, because the first def was not recursive and the second one is.
    EXPECT_EQ(top->tags(), bit("robin") | bit("bird"));
    EXPECT_EQ(bottom->tags(), bit("bird"));
}

TEST_F(TaggerTest, TheWriteOnlyPropertiesHaveNoText) {
    Tagger* t = tagger(fixedList({"robin"}), false);
    for (const char* name : {"addTag", "removeTag"}) {
        const PropertyBase* p = prop("Tagger", name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->writeOnly);
        EXPECT_EQ(p->hint, "show=false");
        EXPECT_EQ(p->typeCode, static_cast<u32>(ValueType::FixedSymbolName));
        // Starts non-empty so that the check proves toText overwrites the string with nothing
        // rather than leaving it untouched.
        std::string text = "unchanged";
        p->toText(t, text);
        EXPECT_EQ(text, "") << name;
    }
    std::string text;
    prop("Tagger", "tags")->toText(t, text);
    EXPECT_EQ(text, "robin");
}

} // namespace
} // namespace KestraneTest
