// The reflected properties of the pointer widgets and the hint panel: each
// on the component and its Def, in order, with the types the level files
// and the editor read.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/ui/Button.h"
#include "components/ui/CursorFollow.h"
#include "components/ui/Dragger.h"
#include "components/ui/HintPanel.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace {

using namespace TUL;

// Looks up the pointer widgets' property lists in the property manager by owner name and compares
// them with literal tables, so adding, renaming or reordering a property fails here until its row
// is changed too. The fixture adds nothing to NodeFixture. After the lists come spot checks of one
// hint, a few type codes and a parent record.
class PointerWidgetPropertiesTest : public KestraneTest::NodeFixture {};

TEST_F(PointerWidgetPropertiesTest, EachOwnerListsItsPropertiesInOrder) {
    struct Row {
        const char* owner;
        std::vector<std::string> names;
    } rows[] = {
        {"Button", {"button", "key", "pressedEvent", "releasedEvent", "touchLayer", "rootEvents", "local"}},
        {"Dragger", {"pressedEvent", "releasedEvent", "lockX", "lockY", "snapBack", "snapBackOffset", "touchLayer"}},
        {"CursorFollow", {"touchLayer", "alphaUp", "alphaDown"}},
        {"HintPanel", {"duration", "offset", "frameFactor", "arrowOffset", "cameraName", "targetCameraName"}},
    };
    for (const Row& row : rows) {
        // One row serves two lookups: "Button" gives "Button" and "Button::Def", and both must
        // list the same names in the same order.
        for (const std::string& owner : {std::string(row.owner), std::string(row.owner) + "::Def"}) {
            SCOPED_TRACE(owner);
            std::vector<PropertyBase*> list;
            PropertyManager::instance().getClassProperties(list, FixedSymbol(owner.c_str()));
            std::vector<std::string> names;
            for (const PropertyBase* property : list) {
                names.push_back(property->name.c_str());
                EXPECT_TRUE(property->serialisable) << property->name.c_str();
            }
            // Whole vectors are compared, so an extra, missing or swapped name fails.
            EXPECT_EQ(row.names, names);
        }
    }
    for (const char* owner : {"HintPanel", "HintPanel::Def"}) {
        const PropertyBase* arrowOffset = PropertyManager::instance().findProperty(owner, "arrowOffset");
        // Fatal, because the next check reads through this pointer.
        ASSERT_NE(nullptr, arrowOffset);
        EXPECT_EQ("step=0.25 min=-500 max=500", arrowOffset->hint);
        EXPECT_EQ(static_cast<u32>(ValueType::ObjectName),
                  PropertyManager::instance().findProperty(owner, "cameraName")->typeCode);
    }
    EXPECT_EQ(static_cast<u32>(ValueType::Layer), PropertyManager::instance().findProperty("Button", "touchLayer")->typeCode);
    EXPECT_EQ(static_cast<u32>(ValueType::U32), PropertyManager::instance().findProperty("Button::Def", "key")->typeCode);
    // Compared by address: the parent must be LocalizedLabel's own static record, not one with
    // equal contents.
    EXPECT_EQ(&LocalizedLabel::s_componentType, HintPanel::s_componentType.parentRecord);
}

} // namespace
