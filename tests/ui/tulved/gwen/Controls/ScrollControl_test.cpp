#include <gtest/gtest.h>

#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"

namespace GwenKitScrollTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;

// A 100 x 100 view at (10, 10) onto rows 20 pixels high, docked top.
struct KitScrollView : KitCanvasFixture {
    explicit KitScrollView(int rowCount) {
        scroll = new ScrollControl(canvas.get(), "scroll");
        scroll->SetBounds(10, 10, 100, 100);
        scroll->SetScroll(false, true);
        for (int i = 0; i < rowCount; ++i) {
            auto* row = new Base(scroll);
            row->SetHeight(20);
            row->Dock(Gwen::Pos::Top);
            rows.push_back(row);
        }
        canvas->LayoutNow();
    }
    ScrollControl* scroll;
    std::vector<Base*> rows;
};

TEST(GwenScrollControl, ContentThreeTimesTheViewShowsABarAndTheWheelScrollsByRows) {
    KitScrollView f(15);
    EXPECT_EQ(f.rows[0]->GetParent(), f.scroll->GetInnerPanel());
    EXPECT_TRUE(f.scroll->GetVScroll()->Visible());
    EXPECT_FALSE(f.scroll->GetHScroll()->Visible());
    EXPECT_EQ(f.scroll->GetContentSize().y, 300);
    // The rows make room for the bar.
    EXPECT_EQ(f.rows[0]->Width(), 100 - ScrollControl::barSize);

    f.moveTo(50, 50);
    EXPECT_TRUE(f.canvas->InputMouseWheel(-16000));
    EXPECT_EQ(f.scroll->GetScrollY(), ScrollControl::wheelStep);
    f.canvas->InputMouseWheel(-16000);
    f.canvas->InputMouseWheel(16000);
    EXPECT_EQ(f.scroll->GetScrollY(), ScrollControl::wheelStep);
    EXPECT_EQ(f.rows[0]->LocalPosToCanvas().y, 10 - ScrollControl::wheelStep);
    for (int i = 0; i < 20; ++i) f.canvas->InputMouseWheel(-16000);
    EXPECT_EQ(f.scroll->GetScrollY(), 200);
    EXPECT_FLOAT_EQ(f.scroll->GetVScroll()->GetScrolledAmount(), 1.0f);
    f.scroll->ScrollToTop();
    EXPECT_EQ(f.scroll->GetScrollY(), 0);
}

TEST(GwenScrollControl, ScrollIntoViewBringsABottomRowIntoView) {
    KitScrollView f(15);
    f.scroll->ScrollIntoView(f.rows[14]);
    EXPECT_EQ(f.scroll->GetScrollY(), 200);
    EXPECT_EQ(f.rows[14]->LocalPosToCanvas().y, 10 + 80);
    // A row already in view stays where it is.
    f.scroll->ScrollIntoView(f.rows[12]);
    EXPECT_EQ(f.scroll->GetScrollY(), 200);
    f.scroll->ScrollIntoView(f.rows[1]);
    EXPECT_EQ(f.scroll->GetScrollY(), 20);

    // A row added since the last layout counts at once.
    auto* extra = new Base(f.scroll);
    extra->SetHeight(20);
    extra->Dock(Gwen::Pos::Top);
    f.scroll->ScrollIntoView(extra);
    EXPECT_EQ(f.scroll->GetScrollY(), 220);
}

TEST(GwenScrollControl, ContentSmallerThanTheViewHidesTheBarsAndNeverScrolls) {
    KitScrollView f(2);
    EXPECT_FALSE(f.scroll->GetVScroll()->Visible());
    EXPECT_FALSE(f.canvas->InputMouseWheel(-16000));
    f.scroll->SetScrollPos(0, 50);
    EXPECT_EQ(f.scroll->GetScrollY(), 0);
    EXPECT_EQ(f.rows[0]->Width(), 100);

    // Told not to hide them, the bars stay while the content fits.
    f.scroll->SetAutoHideBars(false);
    f.canvas->LayoutNow();
    EXPECT_TRUE(f.scroll->GetVScroll()->Visible());
    EXPECT_EQ(f.scroll->GetScrollY(), 0);

    // Content that shrinks below the view scrolls back to the top.
    KitScrollView g(15);
    g.scroll->ScrollToBottom();
    for (int i = 2; i < 15; ++i) delete g.rows[static_cast<size_t>(i)];
    g.canvas->LayoutNow();
    EXPECT_EQ(g.scroll->GetScrollY(), 0);
    EXPECT_FALSE(g.scroll->GetVScroll()->Visible());
}

TEST(GwenScrollControl, DraggingTheBarScrollsTheContent) {
    KitScrollView f(15);
    Gwen::ControlsInternal::ScrollBarBar* bar = f.scroll->GetVScroll()->GetBar();
    // The bar stands for a third of the content.
    EXPECT_EQ(bar->Height(), 33);
    const Gwen::Point p = bar->LocalPosToCanvas(Gwen::Point(2, 2));
    f.moveTo(p.x, p.y);
    f.canvas->InputMouseButton(0, true);
    f.moveTo(p.x, p.y + 33);
    f.canvas->InputMouseButton(0, false);
    // 33 of 67 free pixels: about half of the 200 pixels the content scrolls.
    EXPECT_EQ(f.scroll->GetScrollY(), 98);
}

} // namespace GwenKitScrollTests
