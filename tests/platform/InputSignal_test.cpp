/*
 * Checks the order in which a signal calls its listeners and what happens when handlers change the
 * connections or fire again while a fire is running. The listeners write into one shared log, so
 * the text of the log shows both who was called and in which order. The last test covers the
 * window signals, which are second names for input signals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/InputSignal.h"

using TUL::InputSignal;
using TUL::i32;
using TUL::u32;

namespace {

// A listener that writes its name and the fired value into a shared log.
struct SignalListener {
    std::string name;
    // Not owned; the log must live as long as the listener may be called.
    std::vector<std::string>* log;
    void onValue(i32 value) { log->push_back(name + ":" + std::to_string(value)); }
};

class InputSignalTest : public ::testing::Test {
protected:
    InputSignal<i32> signal;
    std::vector<std::string> log;
    SignalListener a{"a", &log}, b{"b", &log}, c{"c", &log};
};

TEST_F(InputSignalTest, FiresNewestConnectionFirstAndKeepsOneConnectionPerListener) {
    EXPECT_TRUE(signal.connect(&a, &SignalListener::onValue));
    // Connected after a and therefore called before it.
    EXPECT_TRUE(signal.connect(&b, &SignalListener::onValue));
    // A second connect of the same listener keeps the first handler.
    EXPECT_FALSE(signal.connect(&a, [this](i32) { log.push_back("second handler"); }));
    EXPECT_EQ(signal.connectionCount(), 2u);

    signal.fire(7);
    EXPECT_EQ(log, (std::vector<std::string>{"b:7", "a:7"}));

    EXPECT_TRUE(signal.disconnect(&b));
    // The listener is already gone, which the return value tells.
    EXPECT_FALSE(signal.disconnect(&b));
    log.clear();
    signal.fire(8);
    // The entry comes from the first handler of a; the refused one would have written its own
    // text.
    EXPECT_EQ(log, (std::vector<std::string>{"a:8"}));
}

TEST_F(InputSignalTest, HandlerMayDisconnectItselfOrTheNextListener) {
    signal.connect(&a, &SignalListener::onValue);
    signal.connect(&b, &SignalListener::onValue);
    // c is called first; it disconnects itself and b, which comes next.
    signal.connect(&c, [this](i32 value) {
        log.push_back("c:" + std::to_string(value));
        // The handler goes on running after its own connection is removed, so the signal has to
        // keep it alive until it returns. The fire must also skip b and still reach a.
        signal.disconnect(&c);
        signal.disconnect(&b);
    });
    signal.fire(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c:1", "a:1"}));
    log.clear();
    signal.fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2"}));
}

TEST_F(InputSignalTest, ListenerConnectedDuringAFireIsCalledFirstByTheNextOne) {
    signal.connect(&a, [this](i32 value) {
        log.push_back("a:" + std::to_string(value));
        // Runs in both fires. In the second one c is already connected, so the call changes
        // nothing and c is logged once.
        signal.connect(&c, &SignalListener::onValue);
    });
    signal.connect(&b, &SignalListener::onValue);
    signal.fire(1);
    // The fire under way doesn't call c, which joined in the middle of it.
    EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1"}));
    log.clear();
    signal.fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"c:2", "b:2", "a:2"}));
}

TEST_F(InputSignalTest, NestedFireFromAHandlerCallsEveryoneOncePerFire) {
    int depth = 0;
    signal.connect(&a, &SignalListener::onValue);
    signal.connect(&b, [&](i32 value) {
        log.push_back("b:" + std::to_string(value));
        // Lets only the first call fire again, so the test can't recurse without end even if b
        // were still connected.
        if (depth++ == 0) {
            signal.disconnect(&b);  // gone for the nested fire, kept alive for this call
            signal.fire(value + 10);
        }
    });
    signal.fire(1);
    // The nested fire of 1 + 10 reaches only a and finishes first; then the outer fire goes on to
    // a with its own value 1.
    EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:11", "a:1"}));
}

TEST(InputSignals, WindowNamesAreTheSameSignals) {
    std::vector<std::string> log;
    int listener = 0;
    TUL::InputSignals::onWindowClosed.connect(&listener, [&] { log.push_back("closed"); });
    TUL::WindowSignals::closed.fire();
    // Connected under one name and disconnected under the other, so the fire below reaches nobody.
    TUL::WindowSignals::closed.disconnect(&listener);
    TUL::InputSignals::onWindowClosed.fire();
    EXPECT_EQ(log, (std::vector<std::string>{"closed"}));
    EXPECT_EQ(&TUL::WindowSignals::mouseDoubleClick, &TUL::InputSignals::onMouseDoubleClicked);
}

} // namespace
