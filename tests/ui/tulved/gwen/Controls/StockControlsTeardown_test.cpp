/*
 * Deletes stock controls while the canvas still refers to them through hover, mouse capture or
 * keyboard focus, then sends more input to show that no such reference is left. kitStockMakers
 * supplies the controls, and the one test runs every combination of maker, kind of hold and way of
 * deletion on a fixture of its own. A run builds and lays out the control, brings about the hold,
 * deletes, checks that both focus pointers are null and only then goes on with mouse, wheel, keys
 * and a frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/gwen/Controls/CheckBox.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/MenuItem.h"
#include "ui/tulved/gwen/Controls/Properties.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/RadioButton.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"
#include "ui/tulved/gwen/Controls/Slider.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/Controls/TreeControl.h"

namespace GwenKitStockTeardownTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;

// Each maker puts one control at (10, 10), 150 x 100, on the canvas, with
// parts that a press at (20, 20) reaches.
struct KitStockMaker {
    // Shown in the trace of a failing run, as nothing else there tells which control was on the
    // canvas.
    const char* name;
    // Returns a control that the given canvas parent owns. The test sets the bounds afterwards, so
    // a maker need not.
    std::function<Base*(Base* canvas)> make;
};

std::vector<KitStockMaker> kitStockMakers() {
    return {
        {"text box", [](Base* c) { return new TextBox(c); }},
        {"check box", [](Base* c) { return new CheckBoxWithLabel(c); }},
        {"radio", [](Base* c) {
             auto* r = new RadioButtonController(c);
             r->AddOption("one");
             r->AddOption("two");
             return r;
         }},
        {"menu", [](Base* c) {
             auto* m = new Menu(c);
             // The submenu gives the menu a part that must go along with it.
             m->AddItem("File")->GetMenu()->AddItem("Open");
             m->AddItem("Edit");
             return m;
         }},
        {"scroll", [](Base* c) {
             auto* s = new ScrollControl(c);
             // 20 rows of 20 pixels make 400, four times the height of the view, so the scroll bar
             // is in use when the control goes.
             for (int i = 0; i < 20; ++i) {
                 auto* row = new Base(s);
                 row->SetHeight(20);
                 row->Dock(Gwen::Pos::Top);
             }
             return s;
         }},
        {"list box", [](Base* c) {
             auto* l = new ListBox(c);
             for (int i = 0; i < 20; ++i) l->AddItem("row", "r" + std::to_string(i));
             return l;
         }},
        {"tree", [](Base* c) {
             auto* t = new TreeControl(c);
             TreeNode* a = t->AddNode("a");
             a->AddNode("a1")->AddNode("a2");
             // Opens the nested nodes, so that they are shown and take part in layout and hit
             // tests.
             t->ExpandAll();
             return t;
         }},
        {"property tree", [](Base* c) {
             auto* t = new PropertyTree(c);
             PropertyTreeNode* e = t->AddPropertyNode("entry");
             auto* p = new Properties(e);
             p->Dock(Gwen::Pos::Top);
             p->Add("name", "value");
             // The property rows sit inside this node, so it has to be open for a press to reach
             // them.
             e->Open();
             return t;
         }},
        {"slider", [](Base* c) { return new Slider(c); }},
    };
}

// What the deleted control held when it went.
enum class KitHold { Hover, Capture, Focus };

// Nine makers, three holds and two ways to delete make 54 runs, and the trace names the one that
// failed.
TEST(GwenStockControls, DeletedWhileHoldingHoverCaptureOrFocusTheCanvasStaysSound) {
    for (const KitStockMaker& maker : kitStockMakers()) {
        for (KitHold hold : {KitHold::Hover, KitHold::Capture, KitHold::Focus}) {
            for (bool delayed : {false, true}) {
                SCOPED_TRACE(std::string(maker.name) + " hold " + std::to_string(static_cast<int>(hold)) +
                             (delayed ? " delayed" : " deleted"));
                KitCanvasFixture f;
                Base* control = maker.make(f.canvas.get());
                control->SetBounds(10, 10, 150, 100);
                f.canvas->LayoutNow();
                f.moveTo(20, 20);
                ASSERT_NE(f.canvas->GetHoveredControl(), nullptr);
                // The hovered control is the control, one of its parts, or the canvas where the
                // pointer finds no part. Anything else would mean that the run holds the wrong
                // control.
                ASSERT_TRUE(f.canvas->GetHoveredControl()->IsSelfOrInside(control) ||
                            f.canvas->GetHoveredControl() == f.canvas.get());
                // For Capture the button stays down through the deletion. For Focus it is released
                // again, so that only the keyboard focus remains.
                if (hold != KitHold::Hover) f.canvas->InputMouseButton(0, true);
                if (hold == KitHold::Focus) {
                    f.canvas->InputMouseButton(0, false);
                    // Some controls do not take the focus from a click; they get it directly, or
                    // the run would hold nothing.
                    if (!f.canvas->GetKeyboardFocus()) control->Focus();
                }
                f.frame();
                // DelayedDelete only marks the control, and the frame after it carries the
                // deletion out. The plain delete takes effect at once.
                if (delayed) {
                    control->DelayedDelete();
                    f.frame();
                } else {
                    delete control;
                }
                // Both must be null in all the runs, whatever was held, and before new input could
                // reset them.
                EXPECT_EQ(f.canvas->GetKeyboardFocus(), nullptr);
                EXPECT_EQ(f.canvas->GetMouseFocus(), nullptr);
                // Everything the canvas does next runs over the hole.
                f.moveTo(30, 30);
                // After a Capture run this is the release of a press whose control is gone; in the
                // others no button is down.
                f.canvas->InputMouseButton(0, false);
                f.canvas->InputMouseWheel(-16000);
                kitTap(f, Gwen::Key::Down);
                kitType(f, "x");
                kitShortcut(f, 'v');
                f.frame();
                // Whatever is still on the canvas must be hidden or have the canvas as its parent.
                for (Base* c : f.canvas->GetChildren()) EXPECT_TRUE(c->Hidden() || c->GetParent() == f.canvas.get());
            }
        }
    }
}

} // namespace GwenKitStockTeardownTests
