#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"
#include "ui/tulved/gwen/Log.h"

// A named namespace: these sources are compiled in batches, and an unnamed
// one would carry the using-declarations below into the next source.
namespace GwenKitTeardownTests {

using namespace TulvedKitTest;
using Gwen::Controls::Base;
using Gwen::Controls::Button;

// Counts the presses it hears and the controls whose deletion it heard.
class KitTeardownWatcher : public Gwen::Event::Handler {
public:
    void press(Base*) { ++presses; }
    void deleted(Base*) { ++deletions; }
    int presses = 0;
    int deletions = 0;
};

// Windows of buttons and labels: 8 windows x (1 + 4 internal + 30) controls
// and more, some modal, some with pop-ups attached.
int buildKitTeardownCanvas(KitCanvasFixture& f, KitTeardownWatcher& watcher, std::vector<Button*>& buttons) {
    int made = 0;
    for (int w = 0; w < 8; ++w) {
        auto* window = new Gwen::Controls::WindowControl(f.canvas.get(), "window" + std::to_string(w));
        window->SetBounds(10 + 40 * w, 10 + 20 * w, 200, 200);
        made += 5;
        for (int i = 0; i < 15; ++i) {
            auto* button = new Button(window, "button" + std::to_string(w) + "_" + std::to_string(i));
            button->SetBounds(5, 5 + 10 * i, 60, 10);
            button->SetKeyboardInputEnabled(true);
            button->onPress.Add(&watcher, &KitTeardownWatcher::press);
            button->onDelete.Add(&watcher, &KitTeardownWatcher::deleted);
            button->AddAccelerator("Ctrl + " + std::to_string(i % 10));
            buttons.push_back(button);
            auto* label = new Gwen::Controls::Label(button);
            label->SetText("label");
            made += 2;
        }
        if (w == 3) window->MakeModal();
        if (w % 2 == 0) buttons.back()->AttachPopup(new Base(f.canvas.get(), "popup"));
    }
    return made;
}

TEST(GwenCanvasTeardown, AFullCanvasWithDeletionsUnderwayTearsDownCleanAndASecondOneWorks) {
    KitTeardownWatcher watcher;
    {
        KitCanvasFixture f;
        std::vector<Button*> buttons;
        Gwen::Log::SetSink([](const std::string&) {});
        EXPECT_GT(buildKitTeardownCanvas(f, watcher, buttons), 250);
        Gwen::Log::SetSink(nullptr);
        f.frame();

        // The last window is on top of the modal one; press into it and
        // keep the button down, focus another and hover a third.
        Button* held = buttons[15 * 7 + 2];
        Gwen::Point p = held->LocalPosToCanvas(Gwen::Point(2, 2));
        f.moveTo(p.x, p.y);
        f.canvas->InputMouseButton(0, true);
        ASSERT_EQ(f.canvas->GetMouseFocus(), held);
        ASSERT_EQ(f.canvas->GetKeyboardFocus(), held);
        // Its window first, then the button inside it: the window's
        // deletion takes the button, which must leave the list.
        held->GetParent()->GetParent()->DelayedDelete();
        held->DelayedDelete();
        EXPECT_EQ(f.canvas->GetMouseFocus(), nullptr);
        EXPECT_EQ(f.canvas->GetKeyboardFocus(), nullptr);
        f.canvas->InputMouseButton(0, false);
        buttons[15 * 3]->DelayedDelete();

        // Another one hovered and focused is destroyed outright.
        Button* direct = buttons[15 * 6 + 3];
        p = direct->LocalPosToCanvas(Gwen::Point(2, 2));
        f.click(p.x, p.y);
        ASSERT_EQ(f.canvas->GetKeyboardFocus(), direct);
        ASSERT_EQ(f.canvas->GetHoveredControl(), direct);
        delete direct;
        f.canvas->InputMouseButton(0, true);
        f.canvas->InputMouseButton(0, false);
        f.canvas->InputKey(Gwen::Key::Return, true);
        f.canvas->InputKey(Gwen::Key::Control, true);
        f.canvas->InputCharacter('4');
        f.frame();
        EXPECT_EQ(watcher.presses, 2) << "the click, and one button of a live window took Ctrl + 4";

        // More deletions pending when the canvas goes.
        buttons[0]->DelayedDelete();
        buttons[1]->GetParent()->GetParent()->DelayedDelete();
        f.moveTo(300, 250);
        f.canvas.reset();
        EXPECT_EQ(watcher.deletions, 3) << "direct and teardown deletions fire no onDelete";
    }

    // A second canvas, built in the same test, works.
    KitCanvasFixture f;
    std::vector<Button*> buttons;
    Gwen::Log::SetSink([](const std::string&) {});
    buildKitTeardownCanvas(f, watcher, buttons);
    Gwen::Log::SetSink(nullptr);
    f.frame();
    // The last window's first button: that window is on top.
    Button* top = buttons[15 * 7];
    const Gwen::Point p = top->LocalPosToCanvas(Gwen::Point(2, 2));
    const int before = watcher.presses;
    f.click(p.x, p.y);
    EXPECT_EQ(watcher.presses, before + 1);
    EXPECT_EQ(f.canvas->GetHoveredControl(), top);
}

} // namespace GwenKitTeardownTests
