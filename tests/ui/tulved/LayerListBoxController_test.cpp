// The layer panel: a row per layer with its hide and lock toggles, hiding
// that locks and showing that unlocks, refreshes from the layer flags, and
// the row click that selects exactly a layer's nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "ui/tulved/EditorPanelsFixture.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/browsers/LayerListBoxController.h"
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace TulvedLayerListTests {

using Gwen::Controllers::LayerListBoxController;

class TulvedLayerListBoxController : public TulvedPanelsTest::EditorPanelsFixture {
protected:
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        TUL::Layer::registerModule();
        panel = new Gwen::Controls::Base(canvas());
        panel->SetSize(220, 700);
        layers.createList(panel);
        kit->canvas->LayoutNow();
    }
    void TearDown() override {
        TUL::Layer::registerModule();
        EditorPanelsFixture::TearDown();
    }
    Gwen::Controls::Layout::TableRow* rowOf(int layer) const { return rowNamed(layers.GetList(), std::to_string(layer)); }

    void clickRow(Gwen::Controls::Base* row) {
        const Gwen::Point at = row->LocalPosToCanvas(Gwen::Point(4, 4));
        kit->click(at.x, at.y);
    }

    Gwen::Controls::Base* panel = nullptr;
    LayerListBoxController layers;
};

TEST_F(TulvedLayerListBoxController, EveryLayerHasARowNamedByItsValueWithTwoToggles) {
    EXPECT_EQ(layers.GetList()->GetTable()->RowCount(), TUL::Layer::count);
    Gwen::Controls::Layout::TableRow* row = rowOf(21);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetText(0), TUL::EnumDescriptor::find(TUL::ValueType::Layer)->nameOf(21).c_str());
    Gwen::Controls::ImageButton* hide = layers.hideButton(21);
    Gwen::Controls::ImageButton* lock = layers.lockButton(21);
    ASSERT_TRUE(hide && lock);
    EXPECT_EQ(hide->GetParent(), row);
    EXPECT_EQ(hide->GetImageIndex(), 9);
    EXPECT_EQ(lock->GetImageIndex(), 3);
    EXPECT_TRUE(hide->IsToggle() && lock->IsToggle());
    EXPECT_EQ(hide->Width(), 13);
    // The hide toggle at the right edge, the lock toggle left of it.
    EXPECT_GT(hide->X(), lock->X());
    // Untoggled until the first refresh, whatever the flags say.
    EXPECT_FALSE(layers.lockButton(0)->GetToggleState());
}

TEST_F(TulvedLayerListBoxController, TheFirstRefreshShowsTheStartFlags) {
    layers.refreshLayerStates();
    for (int layer = 0; layer < TUL::Layer::count; ++layer) {
        const bool locked = layer == 0 || (layer >= 39 && layer <= 41);
        EXPECT_FALSE(layers.hideButton(layer)->GetToggleState()) << layer;
        EXPECT_EQ(layers.lockButton(layer)->GetToggleState(), locked) << layer;
    }
}

TEST_F(TulvedLayerListBoxController, HidingLocksShowingUnlocksAndTheLockTouchesOnlyTheLock) {
    layers.lockButton(5)->Toggle();
    EXPECT_TRUE(TUL::Layer::locked[5]);
    EXPECT_TRUE(TUL::Layer::visible[5]);
    layers.lockButton(5)->Toggle();
    EXPECT_FALSE(TUL::Layer::locked[5]);

    layers.hideButton(7)->Toggle();
    EXPECT_FALSE(TUL::Layer::visible[7]);
    EXPECT_TRUE(TUL::Layer::locked[7]);
    // The row's lock toggle catches up only at the next refresh.
    EXPECT_FALSE(layers.lockButton(7)->GetToggleState());
    layers.refreshLayerStates();
    EXPECT_TRUE(layers.lockButton(7)->GetToggleState());

    // Locked by hand, then shown: unlocked as well.
    layers.lockButton(7)->SetToggleState(true);
    layers.hideButton(7)->Toggle();
    EXPECT_TRUE(TUL::Layer::visible[7]);
    EXPECT_FALSE(TUL::Layer::locked[7]);
}

TEST_F(TulvedLayerListBoxController, ALayerACommandHidOrShowedIsLockedOrUnlockedAtTheNextRefresh) {
    layers.refreshLayerStates();
    TUL::Layer::visible[30] = false;
    TUL::Layer::locked[12] = true;  // visibility unchanged: the lock stays
    layers.refreshLayerStates();
    EXPECT_TRUE(TUL::Layer::locked[30]);
    EXPECT_TRUE(layers.hideButton(30)->GetToggleState());
    EXPECT_TRUE(layers.lockButton(30)->GetToggleState());
    EXPECT_TRUE(TUL::Layer::locked[12]);
    EXPECT_TRUE(layers.lockButton(12)->GetToggleState());

    TUL::Layer::visible[30] = true;
    layers.refreshLayerStates();
    EXPECT_FALSE(TUL::Layer::locked[30]);
    EXPECT_FALSE(layers.lockButton(30)->GetToggleState());
}

TEST_F(TulvedLayerListBoxController, ARowSelectsExactlyItsLayersNodes) {
    TUL::Node* a = sizedNode("a", TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    TUL::Node* b = sizedNode("b", TUL::V2f(40.0f, 9.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    TUL::Node* elsewhere = sizedNode("c", TUL::V2f(1.0f, 1.0f), TUL::V2f(1.0f, 1.0f), 30);
    selection().selectOnly(elsewhere->handle());
    KestraneTest::EditorEventLog heard({"Tulvared_SelectionChanged"});

    Gwen::Controls::Layout::TableRow* row = rowOf(21);
    ASSERT_NE(row, nullptr);
    clickRow(row);
    std::vector<TUL::PoolHandle> chosen = selection().nodes;
    std::sort(chosen.begin(), chosen.end());
    std::vector<TUL::PoolHandle> expected = {a->handle(), b->handle()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);

    KestraneTest::EditorEventLog::heard().clear();
    kit->clock += 1.0;
    Gwen::Controls::Layout::TableRow* empty = rowOf(25);
    ASSERT_NE(empty, nullptr);
    clickRow(empty);
    EXPECT_TRUE(selection().nodes.empty());
    EXPECT_FALSE(KestraneTest::EditorEventLog::heard().empty());
}

TEST_F(TulvedLayerListBoxController, AClickOnAToggleTogglesWithoutSelectingTheRow) {
    Gwen::Controls::ImageButton* hide = layers.hideButton(21);
    // Two frames: the scroll bar, once shown, narrows the rows.
    kit->frame();
    kit->frame();
    const Gwen::Point at = hide->LocalPosToCanvas(Gwen::Point(6, 6));
    kit->click(at.x, at.y);
    EXPECT_TRUE(hide->GetToggleState());
    EXPECT_FALSE(TUL::Layer::visible[21]);
    EXPECT_TRUE(TUL::Layer::locked[21]);
    EXPECT_TRUE(selection().nodes.empty()) << "the row's layer was selected";
}

} // namespace TulvedLayerListTests
