// The HUD's sliver counter: "stored/capacity" of the sliver container on
// its tree's root, following the records within the frame, and a label
// left alone when there is no container.
#include <gtest/gtest.h>

#include <string>
#include "../../../components/ui/TextLabelTestSupport.h"
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/hud/ShowSliverCount.h"
#include "components/logic/UniqueObject.h"
#include "core/UniqueObjectManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;

// Sets up a small HUD tree, files sliver records straight into the UniqueObjectManager and
// compares the label's text after a frame. hud(true) must come before collect, which stores under
// the identity created there. The records live in a singleton and not in the nodes, so they are
// cleared around each test.
class ShowSliverCountTest : public TextLabelFixture {
protected:
    void SetUp() override {
        TextLabelFixture::SetUp();
        UniqueObjectManager::instance().clear();
    }
    // Clearing comes last, so that records are dropped only after the base fixture has finished.
    void TearDown() override {
        TextLabelFixture::TearDown();
        UniqueObjectManager::instance().clear();
    }
    // The HUD root with its container (when asked) and a counter child.
    void hud(bool withContainer, u32 capacity = 10) {
        root = make("hudRoot");
        if (withContainer) {
            UniqueObject::Def unique;
            unique.originalLevel = FixedSymbol("K.a");
            unique.originalPath = FixedSymbol("hudRoot");
            identity = load<UniqueObject>(root, unique);
            TulvarGames::SliverContainer::Def def;
            def.templateName = Symbol("Sliver");
            def.capacity = capacity;
            container = load<TulvarGames::SliverContainer>(root, def);
        }
        Node* counter = make("counter", root);
        BitmapFontLabel::Def labelDef;
        labelDef.uppercase = false;
        // The counter writes numbers, so this word still standing shows that the label was not
        // touched.
        labelDef.text = "own";
        label = labelOn<BitmapFontLabel>(counter, labelDef);
        load<ShowSliverCount>(counter, ShowSliverCount::Def());
        startTree(root);
    }
    // The stored index runs on between calls: collect(3) and then collect(2) file sliver0 to
    // sliver4, with no path used twice.
    void collect(int n) {
        for (int i = 0; i < n; ++i) {
            UniqueObjectIdentity sliver;
            sliver.levelName = FixedSymbol("K.a");
            sliver.path = FixedSymbol(("meadow.sliver" + std::to_string(stored++)).c_str());
            sliver.templateName = FixedSymbol("Sliver");
            UniqueObjectManager::instance().storeInContainer(identity->identity(), sliver);
        }
    }

    Node* root = nullptr;
    UniqueObject* identity = nullptr;
    TulvarGames::SliverContainer* container = nullptr;
    BitmapFontLabel* label = nullptr;
    int stored = 0;
};

TEST_F(ShowSliverCountTest, ShowsStoredOverCapacityAndFollowsAChangeInTheSameFrame) {
    hud(true);
    collect(3);
    frame();
    EXPECT_EQ("3/10", label->text());
    collect(2);
    // Changed on the live component after the first frame, so "5/12" needs both numbers to be read
    // afresh.
    container->capacity = 12;
    frame();
    EXPECT_EQ("5/12", label->text());
}

TEST_F(ShowSliverCountTest, WithoutAContainerTheLabelKeepsItsText) {
    hud(false);
    testing::internal::CaptureStderr();
    // Two frames are run so that a message repeated per frame would appear twice in the log.
    frame();
    frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ("own", label->text());
    const std::string line = "no SliverContainer";
    const size_t first = log.find(line);
    EXPECT_NE(std::string::npos, first) << log;
    // The search resumes one character past the first hit. Had there been none, npos + 1 wraps to
    // 0 and the whole log is searched again, so only the check above fails.
    EXPECT_EQ(std::string::npos, log.find(line, first + 1)) << "once";
}

} // namespace
} // namespace KestraneTest
