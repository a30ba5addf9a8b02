#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Events.h"

// A named namespace: these sources are compiled in batches, and an unnamed
// one would carry the using-declarations below into the next source.
namespace GwenKitEventsTests {

using namespace TulvedKitTest;
using Gwen::Controls::Base;
using Lines = std::vector<std::string>;

// A handler whose callback can, while the caller fires, disconnect itself,
// connect another handler or destroy one.
class KitEventsActor : public Gwen::Event::Handler {
public:
    KitEventsActor(std::string name, Lines& lines) : m_Name(std::move(name)), m_Lines(lines) {}
    void hear(Base*) {
        m_Lines.push_back(m_Name);
        if (leaveOnHear) caller->RemoveHandler(this);
        if (connectOnHear) caller->Add(connectOnHear, &KitEventsActor::hear), connectOnHear = nullptr;
        if (destroyOnHear) destroyOnHear->reset();
    }
    void other(Base*) { m_Lines.push_back(m_Name + " other"); }

    Gwen::Event::Caller* caller = nullptr;
    bool leaveOnHear = false;
    KitEventsActor* connectOnHear = nullptr;
    std::unique_ptr<KitEventsActor>* destroyOnHear = nullptr;

private:
    std::string m_Name;
    Lines& m_Lines;
};

TEST(GwenEvents, CallbacksRunInConnectionOrderWithTheSender) {
    Lines lines;
    Base sender(nullptr, "sender");
    KitEventsActor a("a", lines), b("b", lines);
    Gwen::Event::Caller caller;
    caller.Add(&b, &KitEventsActor::hear);
    caller.Add(&a, &KitEventsActor::hear);
    caller.Add(&b, &KitEventsActor::other);
    caller.Call(&sender);
    EXPECT_EQ(lines, (Lines{"b", "a", "b other"}));

    // Removing one callback keeps the handler's other one.
    lines.clear();
    caller.Remove(&b, &KitEventsActor::hear);
    caller.Call(&sender);
    EXPECT_EQ(lines, (Lines{"a", "b other"}));

    KitEventLog log;
    Gwen::Event::Caller named;
    named.Add(&log, &KitEventLog::press);
    named.Call(&sender);
    EXPECT_EQ(log.lines, (Lines{"sender.press"}));
}

TEST(GwenEvents, EitherSideMayDieFirst) {
    Lines lines;
    auto caller = std::make_unique<Gwen::Event::Caller>();
    auto gone = std::make_unique<KitEventsActor>("gone", lines);
    KitEventsActor kept("kept", lines);
    caller->Add(gone.get(), &KitEventsActor::hear);
    caller->Add(&kept, &KitEventsActor::hear);
    gone.reset();
    caller->Call(nullptr);
    EXPECT_EQ(lines, (Lines{"kept"}));
    EXPECT_TRUE(caller->HasHandlers());

    // The handler outlives the caller and later joins another one: the
    // dead caller is not touched when the handler dies (ASan watches).
    caller.reset();
    Gwen::Event::Caller second;
    second.Add(&kept, &KitEventsActor::hear);
    second.RemoveHandler(&kept);
    EXPECT_FALSE(second.HasHandlers());
}

TEST(GwenEvents, ConnectingAndDisconnectingDuringAFireIsSafe) {
    Lines lines;
    Gwen::Event::Caller caller;
    KitEventsActor quitter("quitter", lines), stayer("stayer", lines), late("late", lines);
    auto victim = std::make_unique<KitEventsActor>("victim", lines);
    quitter.caller = stayer.caller = &caller;
    quitter.leaveOnHear = true;
    stayer.connectOnHear = &late;
    stayer.destroyOnHear = &victim;
    caller.Add(&quitter, &KitEventsActor::hear);
    caller.Add(&stayer, &KitEventsActor::hear);
    caller.Add(victim.get(), &KitEventsActor::hear);

    // The quitter leaves, the stayer connects "late" (not heard this time)
    // and destroys the victim before its turn.
    caller.Call(nullptr);
    EXPECT_EQ(lines, (Lines{"quitter", "stayer"}));
    EXPECT_EQ(victim, nullptr);

    lines.clear();
    stayer.destroyOnHear = nullptr;
    caller.Call(nullptr);
    EXPECT_EQ(lines, (Lines{"stayer", "late"}));
}

// Deletes the button it hears from, inside the button's own onPress.
class KitEventsSelfDeleter : public Gwen::Event::Handler {
public:
    void press(Base* control) {
        control->DelayedDelete();
        hiddenAfterAsking = control->Hidden();
        // A second request inside the same fire changes nothing.
        control->DelayedDelete();
    }
    bool hiddenAfterAsking = false;
};

TEST(GwenEvents, AButtonDeletedInItsOwnPressGoesAtTheNextSafePoint) {
    KitCanvasFixture f;
    auto* button = new Gwen::Controls::Button(f.canvas.get(), "doomed");
    button->SetBounds(10, 10, 80, 20);
    KitEventsSelfDeleter deleter;
    KitEventLog log;
    button->onPress.Add(&deleter, &KitEventsSelfDeleter::press);
    button->onUp.Add(&log, &KitEventLog::up);
    button->onDelete.Add(&log, &KitEventLog::deleted);
    f.frame();

    f.click(20, 20);
    EXPECT_TRUE(deleter.hiddenAfterAsking);
    // Still there until the safe point: onUp reached it after the press.
    EXPECT_EQ(log.lines, (Lines{"doomed.delete", "doomed.up"}));
    EXPECT_TRUE(f.canvas->IsChild(button));
    EXPECT_EQ(f.canvas->GetHoveredControl(), nullptr);
    EXPECT_EQ(f.canvas->GetMouseFocus(), nullptr);

    // Hidden meanwhile: neither drawn nor hit.
    f.canvas->LayoutNow();
    f.moveTo(21, 21);
    EXPECT_NE(f.canvas->GetHoveredControl(), button);
    f.frame();
    EXPECT_FALSE(f.canvas->IsChild(button));
    EXPECT_TRUE(f.skin.ops.empty());
    EXPECT_EQ(log.lines, (Lines{"doomed.delete", "doomed.up"}));
}

} // namespace GwenKitEventsTests
