// The unique-object records: consumption, containers, the checkpoint, the
// order of container identities, and "uo.xml" as saved and loaded in the
// active package's sync folder.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/ProgressTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Symbol;
using TUL::UniqueObjectIdentity;
using TUL::UniqueObjectManager;

// Two container identities whose texts hash alike under FNV-1.
const char* const collidingA = "npcqfmzj";
// The pair collides as part of the full text "K.forest*...*pedestal", the form in which the test
// hashes it. The level name in front sets the state from which these letters are hashed, so
// another level name needs a new pair. The text behind them may change, because equal states
// followed by equal bytes stay equal.
const char* const collidingB = "bwvdkebh";

class UniqueObjectRecordsTest : public ProgressFixture {
protected:
    // A process-wide singleton, so what one test records would still be there in the next; the
    // tests count from an empty state and need it emptied in between.
    UniqueObjectManager& records = UniqueObjectManager::instance();

    // The records the file fixture holds: a checkpoint, a sliver consumed
    // in two levels, a pedestal holding a shard and an empty jar for slivers
    // (registered first, yet written second: containers go in hash order).
    void fillRecords() {
        records.checkpoint = identity("K.a", "checkpoints.first", "checkpoint");
        // The same path and template in two levels: only the level name keeps the two entries
        // apart, in memory and in the file.
        records.consume(identity("K.a", "slivers.s1", "sliver"));
        records.consume(identity("K.b", "slivers.s1", "sliver"));
        const UniqueObjectIdentity jar = identity("K.b", "jar", "jar");
        const UniqueObjectIdentity pedestal = identity("K.a", "pedestal", "pedestal");
        records.registerContainer("sliver", jar);
        records.registerContainer("shard", pedestal);
        // Storing has to follow the registration of the pedestal for "shard"; before it the call
        // would store nothing.
        records.storeInContainer(pedestal, identity("K.a", "shards.s2", "shard"));
    }
};

TEST_F(UniqueObjectRecordsTest, IdentitiesHashWithFnv1OverTheirText) {
    // Multiply, then exclusive-or: "a" and "foobar" tell FNV-1 from FNV-1a.
    const struct {
        const char* text;
        TUL::u32 hash;
    } cases[] = {{"", 2166136261u}, {"a", 0x050c5d7eu}, {"foobar", 0x31f0b262u}};
    // Traced for "a": the start value 0x811c9dc5 times the prime 0x01000193 gives 0x050c5d1f in 32
    // bits, and exclusive-or with 0x61 gives 0x050c5d7e. FNV-1a does the two steps the other way
    // round and ends elsewhere.
    for (const auto& c : cases)
        EXPECT_EQ(c.hash, TUL::fnv1Hash(c.text)) << '"' << c.text << '"';

    // The hash runs over the joined text, so another separator or order of the parts would change
    // the hashes and with them the order of containers in a saved file.
    const UniqueObjectIdentity id = identity("K.a", "slivers.s1", "sliver");
    EXPECT_EQ("K.a*slivers.s1*sliver", id.text());
    EXPECT_EQ(TUL::fnv1Hash("K.a*slivers.s1*sliver"), id.hash());
    EXPECT_EQ("**", UniqueObjectIdentity().text());
}

TEST_F(UniqueObjectRecordsTest, ConsumedObjectsAreCountedQueriedAndGivenBack) {
    std::vector<std::string> heard;
    TUL::Event* event = TUL::EventManager::instance().getEvent(Symbol("consumedUniqueObject"));
    event->connect(&heard, [](void* listener, void* payload) {
        // The lambda captures nothing and reaches the vector through the listener pointer. It
        // takes the text at once and keeps no pointer to the payload.
        static_cast<std::vector<std::string>*>(listener)->push_back(
            static_cast<const UniqueObjectIdentity*>(payload)->text());
    });

    const UniqueObjectIdentity first = identity("K.a", "slivers.s1", "sliver");
    const UniqueObjectIdentity second = identity("K.b", "slivers.s7", "sliver");
    records.consume(first);
    records.consume(first);
    records.consume(second);
    EXPECT_EQ((std::vector<std::string>{"K.a*slivers.s1*sliver", "K.a*slivers.s1*sliver", "K.b*slivers.s7*sliver"}),
              heard);
    // The address of `heard` is also the key for disconnecting. The connection has to go before
    // the vector does, since the event belongs to a manager singleton that outlasts this test.
    event->disconnect(&heard);

    // No duplicate test: consumed twice counts twice.
    EXPECT_EQ(3u, records.getConsumedCount("sliver"));
    EXPECT_EQ(0u, records.getConsumedCount("shard"));
    EXPECT_EQ(0u, records.getConsumedCount("noSuchTemplateAnywhere"));
    EXPECT_TRUE(records.isConsumed(first));
    EXPECT_FALSE(records.isConsumed(identity("K.b", "slivers.s1", "sliver")));
    // The path alone, in whatever level.
    EXPECT_TRUE(records.isPathConsumed(Symbol("slivers.s7"), Symbol("sliver")));
    EXPECT_FALSE(records.isPathConsumed(Symbol("slivers.s7"), Symbol("shard")));

    // Given back last first; nothing left gives the null identity.
    EXPECT_EQ(second, records.popConsumed("sliver"));
    // Consumed as first, first, second, the list empties from its end, so the repeated identity
    // comes back twice before the null one.
    EXPECT_EQ(first, records.popConsumed("sliver"));
    EXPECT_EQ(first, records.popConsumed("sliver"));
    EXPECT_TRUE(records.popConsumed("sliver").isNull());
    EXPECT_TRUE(records.popConsumed("noSuchTemplateAnywhere").isNull());

    records.consume(first);
    records.clearConsumed();
    EXPECT_FALSE(records.isConsumed(first));
}

TEST_F(UniqueObjectRecordsTest, ContainersStoreOnlyUnderTheTemplatesTheyRegistered) {
    const UniqueObjectIdentity pedestal = identity("K.a", "pedestal", "pedestal");
    const UniqueObjectIdentity shard = identity("K.a", "shards.s2", "shard");
    const UniqueObjectIdentity sliver = identity("K.a", "slivers.s1", "sliver");

    records.storeInContainer(pedestal, shard);  // not registered yet
    EXPECT_EQ(0u, records.getStoredCount("shard", pedestal));
    EXPECT_TRUE(records.stored.empty());

    records.registerContainer("shard", pedestal);
    records.storeInContainer(pedestal, shard);
    records.storeInContainer(pedestal, sliver);  // no list for slivers
    // Registering again must not replace the existing list, or the count below would fall from 1
    // to 0.
    records.registerContainer("shard", pedestal);  // the list stays
    EXPECT_EQ(1u, records.getStoredCount("shard", pedestal));
    EXPECT_EQ(0u, records.getStoredCount("sliver", pedestal));
    EXPECT_TRUE(records.isStored(shard));
    EXPECT_FALSE(records.isStored(sliver));

    // Cleared, it stays registered but takes nothing until it registers
    // its template again.
    records.clearContainer(pedestal);
    EXPECT_EQ(1u, records.stored.size());
    records.storeInContainer(pedestal, shard);
    EXPECT_EQ(0u, records.getStoredCount("shard", pedestal));
    EXPECT_FALSE(records.isStored(shard));
    records.registerContainer("shard", pedestal);
    records.storeInContainer(pedestal, shard);
    EXPECT_EQ(1u, records.getStoredCount("shard", pedestal));
}

TEST_F(UniqueObjectRecordsTest, ContainersWhoseHashesCollideKeepTheirOwnContents) {
    const UniqueObjectIdentity a = identity("K.forest", collidingA, "pedestal");
    const UniqueObjectIdentity b = identity("K.forest", collidingB, "pedestal");
    // Checked as a precondition: without a real collision the rest would pass and prove nothing.
    ASSERT_EQ(a.hash(), b.hash());
    records.registerContainer("shard", a);
    records.storeInContainer(a, identity("K.a", "shards.s1", "shard"));
    EXPECT_EQ(1u, records.stored.size());
    // Only `a` is registered here. A lookup by hash alone would find its entry for `b` and answer
    // 1.
    EXPECT_EQ(0u, records.getStoredCount("shard", b));

    records.registerContainer("shard", b);
    records.storeInContainer(b, identity("K.a", "shards.s2", "shard"));
    records.storeInContainer(b, identity("K.a", "shards.s3", "shard"));
    EXPECT_EQ(2u, records.stored.size());
    EXPECT_EQ(1u, records.getStoredCount("shard", a));
    EXPECT_EQ(2u, records.getStoredCount("shard", b));

    // They stay two through the file as well.
    ASSERT_TRUE(records.save());
    // Loading replaces what is in memory, which still holds the same records: adding to them would
    // give 2 and 4 instead of 1 and 2.
    records.load();
    EXPECT_EQ(1u, records.getStoredCount("shard", a));
    EXPECT_EQ(2u, records.getStoredCount("shard", b));
}

TEST_F(UniqueObjectRecordsTest, TheFileHoldsTheRecordsAndReadsBackTheSame) {
    fillRecords();
    ASSERT_TRUE(records.save());
    const std::string expected = fixture("progress/uo.xml");
    EXPECT_EQ(expected, syncFile("user.uo.xml"));

    // Unlike reset, clear empties only the memory; the saved file must survive it for the load to
    // have something to read.
    records.clear();
    EXPECT_TRUE(records.checkpoint.isNull());
    records.load();
    EXPECT_EQ(identity("K.a", "checkpoints.first", "checkpoint"), records.checkpoint);
    EXPECT_STREQ("K.a", TUL::SavegameManager::instance().getCheckpointLevel().c_str());
    EXPECT_EQ(2u, records.getConsumedCount("sliver"));
    // The jar's empty list came back registered: it takes slivers again.
    const UniqueObjectIdentity jar = identity("K.b", "jar", "jar");
    // Two entries, the pedestal and the jar. If the empty list were left out of the file, the jar
    // would not be registered and the sliver stored next would be dropped.
    EXPECT_EQ(2u, records.stored.size());
    records.storeInContainer(jar, identity("K.b", "slivers.s9", "sliver"));
    EXPECT_EQ(1u, records.getStoredCount("sliver", jar));
    // From here the records are brought back to what was saved. The pop takes out the K.b sliver
    // and the later consume puts it back at the end, which gives the old file only if loading kept
    // the order. The jar is registered after its clearing because a cleared container has no list,
    // and its empty one must be written again.
    records.popConsumed("sliver");
    records.clearContainer(jar);
    records.registerContainer("sliver", jar);
    records.consume(identity("K.b", "slivers.s1", "sliver"));
    ASSERT_TRUE(records.save());
    EXPECT_EQ(expected, syncFile("user.uo.xml"));
}

TEST_F(UniqueObjectRecordsTest, NothingRecordedSavesAnEmptyRoot) {
    ASSERT_TRUE(records.save());
    EXPECT_EQ("<root />\n", syncFile("user.uo.xml"));
    records.checkpoint = identity("K.b", "checkpoints.second", "checkpoint");
    ASSERT_TRUE(records.save());
    EXPECT_EQ("<root>\n\t<checkpoint levelName=\"K.b\" path=\"checkpoints.second\" templateName=\"checkpoint\" />\n"
              "</root>\n",
              syncFile("user.uo.xml"));
    // Without a path there is no checkpoint to write.
    records.checkpoint.path = FixedSymbol();
    ASSERT_TRUE(records.save());
    EXPECT_EQ("<root />\n", syncFile("user.uo.xml"));
}

TEST_F(UniqueObjectRecordsTest, AMissingFileStartsEmptyAndADamagedOneIsKeptAside) {
    records.consume(identity("K.a", "slivers.s1", "sliver"));
    testing::internal::CaptureStdout();
    records.load();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, records.getConsumedCount("sliver"));
    // Loading a missing file writes an empty one at once, without a call to save.
    EXPECT_EQ("<root />\n", syncFile("user.uo.xml"));

    // A damaged file is the player's progress all the same: it is moved
    // aside, never replaced by an empty one.
    const std::string damaged = "<root>\n\t<consumedUO>\n\t\t<template name=\"sliver\">\n\t\t\t<uo levelName=";
    putAt(sync() + "user.uo.xml", damaged);
    records.consume(identity("K.a", "slivers.s1", "sliver"));
    testing::internal::CaptureStderr();
    records.load();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(sync() + "user.uo.xml.damaged")) << err;
    EXPECT_EQ(0u, records.getConsumedCount("sliver"));
    EXPECT_EQ(damaged, syncFile("user.uo.xml.damaged"));
    EXPECT_FALSE(syncHas("user.uo.xml"));
    ASSERT_TRUE(records.save());
    // Saving after the damage writes a new user.uo.xml and must leave the copy set aside byte for
    // byte as it was.
    EXPECT_EQ(damaged, syncFile("user.uo.xml.damaged"));
}

TEST_F(UniqueObjectRecordsTest, ResetForgetsTheRecordsAndDeletesTheFile) {
    fillRecords();
    ASSERT_TRUE(records.save());
    records.reset();
    EXPECT_TRUE(records.consumed.empty());
    EXPECT_TRUE(records.stored.empty());
    EXPECT_TRUE(records.checkpoint.isNull());
    EXPECT_FALSE(syncHas("user.uo.xml"));
}

TEST_F(UniqueObjectRecordsTest, FindingAnObjectMatchesItsPathInAnyLevelUnlessALevelIsGiven) {
    struct Placed {
        const char* node;
        const char* level;
        const char* path;
    } placed[] = {{"first", "K.a", "shards.s1"}, {"second", "K.b", "shards.s1"}, {"third", "K.b", "shards.s2"}};
    for (const Placed& p : placed) {
        TUL::Node* node = TUL::Node::create(p.node, Symbol("level"));
        auto* object = addTo<TUL::UniqueObject>(node);
        ASSERT_NE(nullptr, object);
        object->originalLevel = FixedSymbol(p.level);
        object->originalPath = FixedSymbol(p.path);
    }
    // A null level becomes a null symbol, which the search takes as any level.
    const auto found = [&](const char* level, const char* path) -> std::string {
        TUL::Node* node = records.findUniqueObject(Symbol(level), Symbol(path));
        return node ? node->name().c_str() : "(none)";
    };
    // The first in the component pool's order: "first" was made first.
    EXPECT_EQ("first", found(nullptr, "shards.s1"));
    // "first" has the same path and comes earlier in the pool, so only the level check can skip
    // it.
    EXPECT_EQ("second", found("K.b", "shards.s1"));
    EXPECT_EQ("third", found(nullptr, "shards.s2"));
    // Both the level and the path occur, but in different objects; a match needs them in one.
    EXPECT_EQ("(none)", found("K.a", "shards.s2"));
    EXPECT_EQ("(none)", found(nullptr, "shards.s9"));

    // Its identity takes the node's template name (none here).
    TUL::Node* node = records.findUniqueObject(Symbol(), Symbol("shards.s2"));
    // The overload for a component builds the identity from its original level and path, so the
    // object counts as consumed whether asked for by that identity or by the component itself.
    auto* object = node->getComponent<TUL::UniqueObject>();
    records.consume(object);
    EXPECT_TRUE(records.isConsumed(identity("K.b", "shards.s2", "")));
    EXPECT_TRUE(records.isConsumed(object));
}

} // namespace
} // namespace KestraneTest
