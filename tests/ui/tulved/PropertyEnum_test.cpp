/*
 * Follows the enumeration editor from focus, which opens a pop-up list of names, to the click, key
 * or deletion that takes the list away. The fixture registers a small enumeration, builds the
 * editor on it and finds the list through the editor's pop-up, so the row helpers work only while
 * a list is open. The pop-up is a child of the canvas and not of the editor, which is why the
 * tests count the canvas's children, and they run a frame before they expect it to be gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "core/properties/EnumDescriptor.h"
#include "support/Enumerations.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/values/PropertyEnum.h"
#include "ui/tulved/gwen/Controls/Table.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedPropertyEnumTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;

// An enumeration editor on a canvas of the editor's size, for an
// enumeration of three colours registered under a code of its own.
struct PropEnumFixture : KitCanvasFixture {
    // Without an enumeration the descriptor stays null, which the editor has to accept. The
    // position is a parameter so that a test can push the editor against the canvas edges.
    explicit PropEnumFixture(bool withEnumeration = true, int x = 10, int y = 10) {
        canvas->SetSize(1280, 720);
        const TUL::EnumDescriptor* descriptor = nullptr;
        if (withEnumeration)
            descriptor = TUL::EnumDescriptor::define("PropEdColour", 1000, {{"red", 0}, {"green", 1}, {"blue", 2}});
        editor = new Property::EnumProperty(canvas.get(), descriptor, "ed");
        editor->SetBounds(x, y, 120, 17);
        editor->onChange.Add(&log, &KitEventLog::textChanged);
        editor->onCommit.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    // Registered enumerations outlive the fixture, so they are put back here, also after a failed
    // assertion.
    ~PropEnumFixture() { TestSupport::restoreStartupEnumerations(); }

    // Counts visible pop-ups only, so zero means hidden or deleted.
    int popUps() const {
        int n = 0;
        for (Gwen::Controls::Base* c : canvas->GetChildren())
            if (dynamic_cast<PopUpWindow*>(c) && !c->Hidden()) ++n;
        return n;
    }
    // Null when no pop-up is open; the search goes through all levels below the pop-up.
    CachedListBox* list() const {
        PopUpWindow* popUp = editor->GetPopUp();
        return popUp ? dynamic_cast<CachedListBox*>(popUp->FindChildByName("picker", true)) : nullptr;
    }
    // Needs an open list, since list() is used unchecked. An unknown name gives null.
    Layout::TableRow* row(const std::string& name) const {
        for (Gwen::Controls::Base* c : list()->GetTable()->GetChildren())
            if (c->GetName() == name) return dynamic_cast<Layout::TableRow*>(c);
        return nullptr;
    }
    void clickRow(const std::string& name) {
        // The frame lays the rows out first; before it their positions could not be turned into a
        // point to click.
        frame();
        Layout::TableRow* row0 = row(name);
        ASSERT_NE(row0, nullptr);
        Gwen::Controls::Base* r = row0->GetCellContents(0);
        const Gwen::Point p = r->LocalPosToCanvas(Gwen::Point(r->Width() / 2, r->Height() / 2));
        click(p.x, p.y);
    }

    Property::EnumProperty* editor;
    KitEventLog log;
};

TEST(TulvedPropertyEnum, FocusOpensOneListOfTheNamesInOrderWithTheShownNameSelected) {
    PropEnumFixture f;
    f.editor->SetPropertyValue("green", false);
    f.editor->Focus();
    // The second focus must find the open list and not add another.
    f.editor->Focus();
    ASSERT_NE(f.editor->GetPopUp(), nullptr);
    EXPECT_EQ(f.popUps(), 1);
    EXPECT_EQ(f.editor->GetPopUp()->GetName(), "PropEdColour");
    EXPECT_EQ(f.editor->GetPopUp()->Width(), 128);
    EXPECT_EQ(f.editor->GetPopUp()->Height(), 200);
    std::vector<std::string> names;
    for (Gwen::Controls::Base* c : f.list()->GetTable()->GetChildren()) names.push_back(c->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(f.list()->GetSelectedRowName(), "green");
    // Opening the list and selecting the shown name in it are not edits, so nothing is reported.
    EXPECT_TRUE(f.log.lines.empty());
}

TEST(TulvedPropertyEnum, AClickOnANameChangesTwiceCommitsOnceAndClosesTheList) {
    struct Case {
        const char* shown;
        const char* clicked;
        std::vector<std::string> events;
    };
    // A click on a name other than the shown one gives two changes, a click on the shown name one;
    // the commit comes once and last. "purple" is no name of the enumeration, so nothing is
    // selected, yet choosing from the list still works.
    for (const Case& c : std::vector<Case>{{"green", "blue", {"ed.text", "ed.text", "ed.press"}},
                                           {"blue", "blue", {"ed.text", "ed.press"}},
                                           {"purple", "red", {"ed.text", "ed.text", "ed.press"}}}) {
        PropEnumFixture f;
        f.editor->SetPropertyValue(c.shown, false);
        f.editor->Focus();
        ASSERT_NE(f.list(), nullptr) << c.shown;
        if (std::string(c.shown) == "purple") {
            EXPECT_EQ(f.list()->GetSelectedRow(), nullptr);
        }
        f.clickRow(c.clicked);
        EXPECT_EQ(f.editor->GetPropertyValue(), c.clicked) << c.shown;
        EXPECT_EQ(f.log.lines, c.events) << c.shown;
        // The editor lets go of the pop-up during the click; the control itself leaves the canvas
        // in the next frame.
        EXPECT_EQ(f.editor->GetPopUp(), nullptr) << c.shown;
        f.frame();
        EXPECT_EQ(f.popUps(), 0) << c.shown;
    }
}

TEST(TulvedPropertyEnum, ReturnAClickElsewhereOrDeletingTheEditorRemovesTheList) {
    {
        PropEnumFixture f;
        f.editor->Focus();
        f.frame();
        ASSERT_NE(f.editor->GetPopUp(), nullptr);
        // Far from both the editor and its list. The list closes without a commit.
        f.click(600, 600);
        f.frame();
        EXPECT_EQ(f.popUps(), 0);
        EXPECT_TRUE(f.log.lines.empty());
    }
    {
        PropEnumFixture f;
        f.editor->Focus();
        ASSERT_NE(f.editor->GetPopUp(), nullptr);
        // Return commits even though no name was chosen or typed.
        kitTap(f, Gwen::Key::Return);
        f.frame();
        EXPECT_EQ(f.popUps(), 0);
        EXPECT_EQ(f.log.lines, std::vector<std::string>{"ed.press"});
    }
    {
        PropEnumFixture f;
        f.editor->Focus();
        // The list would stay on the canvas if the editor did not remove it on its own deletion.
        f.editor->DelayedDelete();
        f.frame();
        EXPECT_EQ(f.popUps(), 0);
    }
}

TEST(TulvedPropertyEnum, WithoutAnEnumerationItIsAPlainTextEditor) {
    PropEnumFixture f(false);
    f.editor->Focus();
    EXPECT_EQ(f.editor->GetPopUp(), nullptr);
    EXPECT_EQ(f.popUps(), 0);
    kitType(f, "ab");
    EXPECT_EQ(f.editor->GetPropertyValue(), "ab");
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"ed.text", "ed.text"}));
}

TEST(TulvedPropertyEnum, TheListNextToAnEditorAtTheCanvasEdgeStaysInside) {
    // The editor is 120 x 17, so x = 1160 ends exactly at 1280 and y = 703 exactly at 720. A list
    // of 128 x 200 has no room beyond either edge; the last case has both at once.
    for (const auto& at : std::vector<std::pair<int, int>>{{1160, 300}, {500, 703}, {1160, 703}}) {
        PropEnumFixture f(true, at.first, at.second);
        f.editor->Focus();
        f.frame();
        ASSERT_NE(f.editor->GetPopUp(), nullptr);
        const Gwen::Rect b = f.editor->GetPopUp()->GetBounds();
        EXPECT_GE(b.x, 0);
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.x + b.w, 1280) << at.first << "," << at.second;
        EXPECT_LE(b.y + b.h, 720) << at.first << "," << at.second;
    }
}

} // namespace TulvedPropertyEnumTests
