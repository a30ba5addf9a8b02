/*
 * Checks that the button and axis properties of a ControllerInfo component mirror the pad in the
 * slot named by its id. Fake pads feed events through pipes into the input handler; the tests pump
 * the handler until the last event shows, then read the component by property name. Each test
 * starts from an empty node pool with one component on a node called pad. A pad has to be plugged
 * and hooked up before it is pressed, because the fake pad drops records for a node that has not
 * been opened.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/ControllerInfo.h"
#include "platform/GamePadTestSupport.h"

namespace {

using namespace KestraneTest;

class ControllerInfoTest : public InputFixture {
protected:
    ControllerInfo* info = nullptr;

    void SetUp() override {
        InputFixture::SetUp();
        registerPredefinedSymbols();
        Node::destroyAll();
        EventManager::instance().clear();
        registerNodeTestTypes();
        Node::initPool(8);
        info = addTo<ControllerInfo>(Node::create("pad", Symbol()));
        ASSERT_NE(info, nullptr);
    }
    void TearDown() override {
        // The component goes before the input fixture it reads from is taken down.
        Node::destroyAll();
        InputFixture::TearDown();
    }

    static const PropertyBase* property(const char* name) {
        return PropertyManager::instance().findProperty("ControllerInfo", name);
    }
    bool button(u32 n) const {
        char name[16];
        snprintf(name, sizeof(name), "button%02u", n);
        // Starting from true means a read that leaves the value untouched fails the checks for
        // false.
        bool value = true;
        EXPECT_TRUE(property(name)->get(info, &value)) << name;
        return value;
    }
    f32 axis(u32 n) const {
        char name[16];
        snprintf(name, sizeof(name), "axis%02u", n);
        // A value that no test expects, so an axis that was not written cannot pass as 0 or 0.5.
        f32 value = -5.0f;
        EXPECT_TRUE(property(name)->get(info, &value)) << name;
        return value;
    }
    void expectAllClear() const {
        for (u32 n = 0; n < ControllerInfo::buttonCount; ++n) EXPECT_FALSE(button(n)) << n;
        for (u32 n = 0; n < ControllerInfo::axisCount; ++n) EXPECT_EQ(axis(n), 0.0f) << n;
    }
};

TEST_F(ControllerInfoTest, PropertiesAreReadOnlyAndNeverSaved) {
    // The first and last of each range: 20 buttons end at button19 and 28 axes at axis27, so
    // button20 and axis28 below must not exist.
    for (const char* name : {"button00", "button19", "axis00", "axis27"}) {
        const PropertyBase* found = property(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_TRUE(found->readOnly) << name;
        EXPECT_FALSE(found->serialisable) << name;
        EXPECT_EQ(found->hint, " readonly=true ") << name;
    }
    EXPECT_EQ(property("button20"), nullptr);
    EXPECT_EQ(property("axis28"), nullptr);
    EXPECT_TRUE(property("id")->serialisable);
    EXPECT_NE(PropertyManager::instance().findProperty("ControllerInfo::Def", "id"), nullptr);
}

TEST_F(ControllerInfoTest, NoPadReadsFalseAndZero) { expectAllClear(); }

TEST_F(ControllerInfoTest, FollowsItsSlotOnly) {
    pads.plug("event1", FakeGamePads::pad(616, 20, 28));
    input.hookUpGamePads();
    for (int button = 0; button < 20; ++button) pads.press("event1", button, true);
    for (int code = 0; code < 28; ++code) pads.moveAxis("event1", code, 50);
    // One pipe keeps its order and axis 27 is sent last, so once it shows, the presses of buttons
    // 17 to 19 have also gone through.
    ASSERT_TRUE(updateUntil([&] {
        return input.isButtonDown(0, 16) && input.getAxis(0, 27) == padNormaliseAxis(50, -100, 100);
    }));
    for (u32 n = 0; n < 17; ++n) EXPECT_TRUE(button(n)) << n;
    // The handler maps buttons 0 .. 16 only.
    for (u32 n = 17; n < 20; ++n) EXPECT_FALSE(button(n)) << n;
    // Raw 50 in the range -100 to 100 normalises to 0.5.
    for (u32 n = 0; n < 28; ++n) EXPECT_FLOAT_EQ(axis(n), 0.5f) << n;

    // Writes through the property system change nothing.
    const bool no = false;
    const f32 zero = 0.0f;
    property("button00")->set(info, &no);
    property("axis00")->set(info, &zero);
    property("button00")->fromText(info, "false");
    EXPECT_TRUE(button(0));
    EXPECT_FLOAT_EQ(axis(0), 0.5f);

    // Slots without a pad and slots beyond the eight: nothing.
    const u32 slots[] = {1, 8, 200};
    for (u32 slot : slots) {
        property("id")->set(info, &slot);
        SCOPED_TRACE(slot);
        expectAllClear();
    }
}

TEST_F(ControllerInfoTest, DefinitionCarriesTheSlot) {
    ControllerInfo::Def def;
    def.id = 2;
    info->readDef(&def, false);
    EXPECT_EQ(info->id, 2u);
    std::unique_ptr<Component::Def> written(info->createDef());
    EXPECT_EQ(static_cast<ControllerInfo::Def*>(written.get())->id, 2u);
    EXPECT_EQ(static_cast<const ControllerInfo::Def*>(info->defaultDef())->id, 0u);

    // Its reads follow slot 2.
    for (const char* name : {"event1", "event2", "event3"}) pads.plug(name, FakeGamePads::pad(616, 4, 2, name));
    input.hookUpGamePads();
    ASSERT_TRUE(input.isControllerConnected(2));
    std::string node;
    // Which pad lands in slot 2 is looked up by device id, not assumed from the plugging order.
    for (u32 i = 0; i < padGetDeviceCount(); ++i)
        if (static_cast<i32>(padGetDevice(i)->id) == GamePadHandler::instance().deviceOfSlot(2))
            node = padGetDevice(i)->name;
    ASSERT_FALSE(node.empty());
    pads.press(node, 1, true);
    ASSERT_TRUE(updateUntil([&] { return input.isButtonDown(2, 1); }));
    EXPECT_TRUE(button(1));
    EXPECT_FALSE(input.isButtonDown(0, 1));
}

} // namespace
