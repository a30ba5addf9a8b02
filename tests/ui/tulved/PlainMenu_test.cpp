/*
 * Builds tool bar strips, menus and a pill button on a test canvas and feeds them pointer and key
 * input through it, then checks layout, checked state and fired events. Sizes and positions are
 * known only after a layout pass, so tests lay the canvas out before they read bounds or click.
 * Presses use canvas coordinates taken from the control itself, and a test clock is moved on
 * between clicks. Removed items go only when a frame is run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/Pill.h"
#include "ui/tulved/widgets/PlainMenu.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Log.h"

namespace TulvedPlainMenuTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Lines = std::vector<std::string>;

struct KitStrip : KitCanvasFixture {
    KitStrip() {
        strip = new ToolbarStrip(canvas.get(), "strip");
        // A fixed width per character lets the tests work out item widths from the text length
        // alone.
        renderer.charWidth = 6;
    }
    // Three items, added after radio was set when asked.
    void addThree(bool radio) {
        strip->SetRadio(radio);
        for (const char* text : {"Move", "Rotate", "Scale"}) {
            items.push_back(strip->AddItem(text));
            items.back()->SetName(text);
        }
        canvas->LayoutNow();
    }
    void press(int index) {
        const Gwen::Point p = items[static_cast<size_t>(index)]->LocalPosToCanvas(Gwen::Point(3, 3));
        // Puts presses a second apart, so two on the same item count as separate clicks and not as
        // one quick double click.
        clock += 1.0;
        click(p.x, p.y);
    }
    std::vector<bool> checks() const {
        std::vector<bool> out;
        for (MenuItem* item : items) out.push_back(item->GetChecked());
        return out;
    }
    ToolbarStrip* strip;
    std::vector<MenuItem*> items;
};

TEST(TulvedToolbarStrip, ThreeItemsStandSideBySideFromTheLeft) {
    KitStrip f;
    f.addThree(false);
    EXPECT_EQ(f.strip->GetBounds(), Gwen::Rect(0, 0, 400, 16));
    int x = 0;
    for (MenuItem* item : f.items) {
        EXPECT_EQ(item->X(), x) << item->GetText();
        EXPECT_EQ(item->Y(), 0);
        EXPECT_EQ(item->Height(), 16);
        EXPECT_EQ(item->GetPadding(), Gwen::Padding(2, 2, 2, 2));
        EXPECT_TRUE(item->IsCheckable());
        // Its text and its padding: a tool bar's items have no icon margin.
        EXPECT_EQ(item->Width(), 6 * static_cast<int>(item->GetText().size()) + 4);
        x += item->Width();
    }
}

TEST(TulvedToolbarStrip, ARadioStripKeepsThePressedItemCheckedAlone) {
    KitStrip f;
    f.addThree(true);
    f.press(1);
    EXPECT_EQ(f.checks(), (std::vector<bool>{false, true, false}));
    // Pressing the checked item again must not clear it, or a radio strip could end with nothing
    // chosen.
    f.press(1);
    EXPECT_EQ(f.checks(), (std::vector<bool>{false, true, false}));
    f.press(2);
    EXPECT_EQ(f.checks(), (std::vector<bool>{false, false, true}));

    // Without radio each press flips the item.
    KitStrip g;
    g.addThree(false);
    g.press(0);
    g.press(0);
    EXPECT_EQ(g.checks(), (std::vector<bool>{false, false, false}));
}

TEST(TulvedPlainMenu, CloseMenusHidesAPlainMenuOnlyAndHoverOpensNothing) {
    KitCanvasFixture f;
    auto* menu = new PlainMenu(f.canvas.get(), "menu");
    menu->SetBounds(0, 100, 200, 100);
    MenuItem* file = menu->AddItem("File");
    file->GetMenu()->AddItem("Open");
    menu->AddDivider();
    auto* toolbar = new Toolbar(f.canvas.get(), "toolbar");
    MenuItem* tool = toolbar->AddItem("Tool");
    tool->GetMenu()->AddItem("Option");
    f.canvas->LayoutNow();
    EXPECT_EQ(file->GetDock(), Gwen::Pos::Top | Gwen::Pos::Left | Gwen::Pos::KeepWidth);
    EXPECT_EQ(file->GetTextPadding(), Gwen::Padding(0, 0, 24, 16));

    const Gwen::Point p = file->LocalPosToCanvas(Gwen::Point(3, 3));
    f.moveTo(p.x, p.y);
    EXPECT_FALSE(file->IsMenuOpen());
    tool->OpenMenu();
    // The same call differs by type: a tool bar closes its items' menus and stays visible, while a
    // plain menu hides itself.
    toolbar->CloseMenus();
    EXPECT_TRUE(toolbar->Visible());
    EXPECT_FALSE(tool->IsMenuOpen());
    menu->CloseMenus();
    EXPECT_FALSE(menu->Visible());

    // DeleteAllItems waits for the safe point.
    menu->DeleteAllItems();
    // The item and the divider are still there, so the call can be made while they are in use.
    // After the frame the file pointer is no longer valid.
    EXPECT_EQ(menu->NumChildren(), 2);
    f.frame();
    EXPECT_EQ(menu->NumChildren(), 0);
}

TEST(TulvedPill, APressReleasedElsewhereFiresNoPressAndItsShortcutsEndThere) {
    // The log is silenced for this test. The sink is global, so it is set back to null at the end.
    Gwen::Log::SetSink([](const std::string&) {});
    KitCanvasFixture f;
    auto* pill = new Pill(f.canvas.get(), "pill");
    pill->SetPos(10, 10);
    KitEventLog log;
    pill->onPress.Add(&log, &KitEventLog::press);
    pill->onDown.Add(&log, &KitEventLog::down);
    pill->onUp.Add(&log, &KitEventLog::up);
    f.canvas->LayoutNow();
    f.click(20, 15);
    EXPECT_EQ(log.lines, (Lines{"pill.down", "pill.press", "pill.up"}));
    log.lines.clear();
    f.clock += 1.0;
    f.moveTo(20, 15);
    f.canvas->InputMouseButton(0, true);
    EXPECT_TRUE(pill->IsDepressed());
    // The button goes down on the pill and comes up well outside it. The pill must still hear the
    // release, or it would stay depressed, but that doesn't count as a press.
    f.moveTo(300, 200);
    f.canvas->InputMouseButton(0, false);
    EXPECT_EQ(log.lines, (Lines{"pill.down", "pill.up"}));
    EXPECT_FALSE(pill->IsDepressed());

    // A shortcut registered later elsewhere never sees Ctrl + c.
    auto* other = new Button(f.canvas.get(), "other");
    KitEventLog shortcuts;
    other->AddAccelerator("Ctrl + c", &KitEventLog::accelerated, &shortcuts);
    f.canvas->InputKey(Gwen::Key::Control, true);
    // A true result means the key was taken, and the empty list below shows that the other
    // button's shortcut wasn't what took it.
    EXPECT_TRUE(f.canvas->InputCharacter('c'));
    f.canvas->InputKey(Gwen::Key::Control, false);
    EXPECT_TRUE(shortcuts.lines.empty());
    EXPECT_EQ(pill->GetText(), "");
    Gwen::Log::SetSink(nullptr);
}

} // namespace TulvedPlainMenuTests
