/*
 * Clicks check boxes, radio options and menu items on a test canvas and compares the events they
 * raise with an exact, ordered list. KitCheckLog is the listener: its handlers append a line made
 * of the control's name and a word, so one comparison shows which events fired, how often and in
 * what order. A test builds its controls on the fixture's canvas and lays them out first, because
 * clicks are given in canvas coordinates and land only where a layout has put the controls. The
 * log is cleared between phases so that an expected list covers one action.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/CheckBox.h"
#include "ui/tulved/gwen/Controls/LabelClickable.h"
#include "ui/tulved/gwen/Controls/MenuItem.h"
#include "ui/tulved/gwen/Controls/RadioButton.h"

namespace GwenKitCheckTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Lines = std::vector<std::string>;

// Writes down the check, toggle, choice and menu events it hears.
class KitCheckLog : public KitEventLog {
public:
    void changed(Base* c) { add(c, "change"); }
    void checked(Base* c) { add(c, "checked"); }
    void unchecked(Base* c) { add(c, "unchecked"); }
    void toggled(Base* c) { add(c, "toggle"); }
    void chosen(Base* c) { add(c, "choice"); }
    void selected(Base* c) { add(c, "selected"); }

    // The log must outlive the clicks, and the box needs a name before it raises anything, as the
    // lines are compared as "name.word".
    void watch(CheckBox* box) {
        box->onCheckChanged.Add(this, &KitCheckLog::changed);
        box->onChecked.Add(this, &KitCheckLog::checked);
        box->onUnChecked.Add(this, &KitCheckLog::unchecked);
        box->onToggle.Add(this, &KitCheckLog::toggled);
    }
    void watch(MenuItem* item) {
        item->onCheckChange.Add(this, &KitCheckLog::changed);
        item->onChecked.Add(this, &KitCheckLog::checked);
        item->onUnChecked.Add(this, &KitCheckLog::unchecked);
        item->onMenuItemSelected.Add(this, &KitCheckLog::selected);
        // press comes from KitEventLog, so the cast gives the object the same class as the member
        // pointer passed beside it.
        item->onPress.Add(static_cast<KitEventLog*>(this), &KitEventLog::press);
    }
};

TEST(GwenCheckBox, AClickTogglesOnceAndSetCheckedFiresNoToggle) {
    KitCanvasFixture f;
    KitCheckLog log;
    auto* box = new CheckBox(f.canvas.get(), "box");
    box->SetPos(10, 10);
    log.watch(box);
    f.canvas->LayoutNow();
    f.click(15, 15);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(log.lines, (Lines{"box.change", "box.checked", "box.toggle"}));
    log.lines.clear();
    // Two clicks at one point with no time between them count as a double click; moving the clock
    // on keeps this a second single click.
    f.clock += 1.0;
    f.click(15, 15);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(log.lines, (Lines{"box.change", "box.unchecked", "box.toggle"}));

    log.lines.clear();
    // The box is unchecked here. The first call changes it and fires two events, the second finds
    // it checked already and fires none. Neither raises onToggle, which the clicks above did.
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(log.lines, (Lines{"box.change", "box.checked"}));
}

TEST(GwenCheckBox, AClickOnTheLabelTogglesTheBox) {
    KitCanvasFixture f;
    KitCheckLog log;
    auto* labeled = new CheckBoxWithLabel(f.canvas.get(), "labeled");
    labeled->SetPos(10, 10);
    labeled->GetLabel()->SetText("Snap");
    // The inner box raises the events, so it is the one that needs the name seen in the log.
    labeled->Checkbox()->SetName("box");
    log.watch(labeled->Checkbox());
    f.canvas->LayoutNow();
    const Gwen::Point p = labeled->GetLabel()->LocalPosToCanvas(Gwen::Point(10, 5));
    f.click(p.x, p.y);
    EXPECT_TRUE(labeled->Checkbox()->IsChecked());
    EXPECT_EQ(log.lines, (Lines{"box.change", "box.checked", "box.toggle"}));
}

TEST(GwenRadioButtonController, TheFirstOptionIsChosenAndAClickChoosesOneAlone) {
    KitCanvasFixture f;
    KitCheckLog log;
    auto* radio = new RadioButtonController(f.canvas.get(), "radio");
    radio->SetBounds(10, 10, 200, 100);
    // Without a second argument an option is named after its text, as "First" shows; "two"
    // replaces that name while the text stays "Second".
    LabeledRadioButton* options[3] = {radio->AddOption("First"), radio->AddOption("Second", "two"),
                                      radio->AddOption("Third")};
    // Listening starts with the options already in place, so the choice of the first one leaves no
    // line and the log holds only what the clicks cause.
    radio->onSelectionChange.Add(&log, &KitCheckLog::chosen);
    f.canvas->LayoutNow();
    EXPECT_EQ(radio->GetSelected(), options[0]);
    EXPECT_EQ(radio->GetSelectedName(), "First");
    EXPECT_EQ(options[1]->GetName(), "two");

    // Clicks 3 pixels inside the control, wherever the layout put it, and moves the clock on so
    // that successive clicks on one button stay single.
    auto clickOn = [&f](Base* control) {
        const Gwen::Point p = control->LocalPosToCanvas(Gwen::Point(3, 3));
        f.clock += 1.0;
        f.click(p.x, p.y);
    };
    clickOn(options[2]->GetRadioButton());
    EXPECT_EQ(radio->GetSelectedName(), "Third");
    EXPECT_EQ(radio->GetSelectedLabel(), "Third");
    // Checks the whole group, since choosing the third option must also uncheck the first.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(options[i]->GetRadioButton()->IsChecked(), i == 2) << i;
    EXPECT_EQ(log.lines, (Lines{"radio.choice"}));

    // A click on the chosen one changes nothing; one on a label chooses.
    clickOn(options[2]->GetRadioButton());
    // A radio button does not toggle: pressed again it stays checked, and the log below gains one
    // line from two clicks, the one for the label.
    EXPECT_TRUE(options[2]->GetRadioButton()->IsChecked());
    clickOn(options[1]->GetLabel());
    EXPECT_EQ(radio->GetSelectedName(), "two");
    EXPECT_EQ(log.lines, (Lines{"radio.choice", "radio.choice"}));

    // The chosen option deleted: nothing is chosen, and nothing dangles.
    options[1]->DelayedDelete();
    // The selection is dropped as soon as the deletion is asked for, before the frame that
    // follows, so a caller never gets an option that is about to go.
    EXPECT_EQ(radio->GetSelected(), nullptr);
    f.frame();
    EXPECT_EQ(radio->GetSelectedName(), "");
}

TEST(GwenMenuItem, ACheckableItemTogglesOnPressWithItsEventsInOrder) {
    KitCanvasFixture f;
    KitCheckLog log;
    auto* menu = new Menu(f.canvas.get(), "menu");
    menu->SetPos(10, 10);
    MenuItem* item = menu->AddItem("Grid");
    item->SetName("grid");
    item->SetCheckable(true);
    log.watch(item);
    f.canvas->LayoutNow();
    const Gwen::Point p = item->LocalPosToCanvas(Gwen::Point(5, 5));
    f.click(p.x, p.y);
    EXPECT_TRUE(item->GetChecked());
    // The check events come before the selection and the press comes last, so a press handler that
    // reads GetChecked sees the new state.
    EXPECT_EQ(log.lines, (Lines{"grid.change", "grid.checked", "grid.selected", "grid.press"}));
    log.lines.clear();
    f.clock += 1.0;
    f.click(p.x, p.y);
    EXPECT_FALSE(item->GetChecked());
    EXPECT_EQ(log.lines, (Lines{"grid.change", "grid.unchecked", "grid.selected", "grid.press"}));
    // The canvas's close-menus request does nothing: the menu stays.
    EXPECT_TRUE(menu->Visible());

    // On a strip and not checkable, a press only presses.
    log.lines.clear();
    item->SetCheckable(false);
    item->SetOnStrip(true);
    f.clock += 1.0;
    // The point from before still hits the item, as neither setter moves it.
    f.click(p.x, p.y);
    EXPECT_EQ(log.lines, (Lines{"grid.press"}));
}

TEST(GwenMenuItem, AnItemWithASubmenuOpensItAndTakesItAlongWhenDeleted) {
    KitCanvasFixture f;
    auto* menu = new Menu(f.canvas.get(), "menu");
    menu->SetPos(10, 10);
    MenuItem* file = menu->AddItem("File");
    // GetMenu gives a usable submenu for an item fresh from AddItem, so it can be filled at once.
    MenuItem* open = file->GetMenu()->AddItem("Open");
    menu->AddDivider();
    f.canvas->LayoutNow();
    EXPECT_FALSE(file->IsMenuOpen());
    const Gwen::Point p = file->LocalPosToCanvas(Gwen::Point(5, 5));
    f.click(p.x, p.y);
    EXPECT_TRUE(file->IsMenuOpen());
    EXPECT_TRUE(open->Visible());
    // The submenu opens against the item's right edge. Its own X is compared with a canvas
    // coordinate, so it is placed relative to the canvas and not to the item.
    EXPECT_EQ(file->GetMenu()->X(), file->LocalPosToCanvas().x + file->Width());
    EXPECT_TRUE(menu->HasOpenSubmenu());
    // Closing hides the menu itself as well as the open submenu, which is why Show is needed
    // before the next part.
    menu->CloseMenus();
    EXPECT_FALSE(menu->Visible());
    EXPECT_FALSE(file->IsMenuOpen());

    // Hovering the submenu's item, then deleting the menu that owns it.
    menu->Show();
    file->OpenMenu();
    f.canvas->LayoutNow();
    const Gwen::Point q = open->LocalPosToCanvas(Gwen::Point(3, 3));
    f.moveTo(q.x, q.y);
    EXPECT_EQ(f.canvas->GetHoveredControl(), open);
    // The hovered item sits in the submenu, two levels below what is deleted. The canvas must
    // forget it at once, or the next mouse move would use a freed control.
    delete menu;
    EXPECT_EQ(f.canvas->GetHoveredControl(), nullptr);
    f.moveTo(q.x + 1, q.y);
    f.frame();
    // Zero children means the submenu went with its item and was not left behind on the canvas.
    EXPECT_EQ(f.canvas->NumChildren(), 0);
}

} // namespace GwenKitCheckTests
