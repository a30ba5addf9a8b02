// The flat table behind the symbol tables and the node path registry:
// entries found by text or by identity through growth, removal and reuse of
// removed places, and clearing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/PointerTable.h"

namespace KestraneTest {
namespace {

using namespace TUL;

TEST(PointerTable, FindsEveryEntryThroughGrowthRemovalAndReuse) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back("node." + std::to_string(i));
    PointerTable<const char*, int, TextContent> byText;
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(byText.insert(texts[i].c_str(), i).second);
    // An equal text at another address finds the entry and adds nothing.
    const std::string copy = "node.1234";
    EXPECT_FALSE(byText.insert(copy.c_str(), -1).second);
    ASSERT_NE(byText.find(copy.c_str()), nullptr);
    EXPECT_EQ(byText.find(copy.c_str())->second, 1234);
    EXPECT_EQ(byText.find(copy.c_str())->first, texts[1234].c_str());

    // Every other entry goes; the rest stay findable across the removed
    // places, and new entries reuse them.
    for (int i = 0; i < 3000; i += 2)
        EXPECT_TRUE(byText.erase(texts[i].c_str()));
    EXPECT_FALSE(byText.erase(texts[0].c_str()));
    EXPECT_EQ(byText.size(), 1500u);
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(byText.find(texts[i].c_str()) != nullptr, i % 2 == 1) << i;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 3000; i += 2)
            byText.insert(texts[i].c_str(), round);
        for (int i = 0; i < 3000; i += 2)
            byText.erase(texts[i].c_str());
    }
    EXPECT_EQ(byText.size(), 1500u);
    int visited = 0;
    byText.forEach([&](const std::pair<const char*, int>& entry) {
        ++visited;
        EXPECT_EQ(std::stoi(std::string(entry.first).substr(5)) % 2, 1);
    });
    EXPECT_EQ(visited, 1500);

    byText.clear();
    EXPECT_TRUE(byText.empty());
    EXPECT_EQ(byText.find(texts[1].c_str()), nullptr);
    EXPECT_TRUE(byText.insert(texts[1].c_str(), 7).second);
    EXPECT_EQ(byText.find(texts[1].c_str())->second, 7);
}

TEST(PointerTable, IdentityKeysNeverReadWhatTheyPointTo) {
    // Keys that point at nothing readable: only their values count.
    PointerTable<const void*, int, PointerIdentity> byAddress;
    const char text[] = "same";
    const std::string equal = "same";
    byAddress.insert(text, 1);
    EXPECT_EQ(byAddress.find(equal.c_str()), nullptr);
    for (std::uintptr_t i = 1; i <= 500; ++i)
        byAddress.insert(reinterpret_cast<const void*>(i * 16), static_cast<int>(i));
    for (std::uintptr_t i = 1; i <= 500; ++i)
        EXPECT_EQ(byAddress.find(reinterpret_cast<const void*>(i * 16))->second, static_cast<int>(i));
    EXPECT_EQ(byAddress.find(text)->second, 1);
}

} // namespace
} // namespace KestraneTest
