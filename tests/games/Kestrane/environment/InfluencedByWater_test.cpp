// The water-influence marker: pure data read from and written to levels.
#include <memory>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "../../../components/box2d/PhysicsTestSupport.h"
#include "Kestrane/environment/InfluencedByWater.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using TulvarGames::InfluencedByWater;

namespace {

using InfluencedByWaterTest = KestraneTest::PhysicsFixture;

// The component's Def written as a level save writes a component.
const TiXmlElement* saved(InfluencedByWater* marker, TiXmlElement& parent) {
    // The Def is built from the marker's current fields, so a save shows what the component holds
    // now. The caller owns it, hence the unique_ptr.
    std::unique_ptr<Component::Def> def(marker->createDef());
    def->typeName = InfluencedByWater::s_componentType.name;
    if (!def->writeXml(&parent, nullptr, false)) return nullptr;
    // The element belongs to parent and stays valid only as long as parent does.
    return parent.FirstChildElement("InfluencedByWater");
}

// Covers both directions: an element without attributes yields influence 1 and offset (0, 0), and
// values equal to those defaults are left out of the save.
TEST_F(InfluencedByWaterTest, ABareElementGivesTheDefaultsAndSavesNoneOfThem) {
    Node* node = Node::create("reed", Symbol());
    auto* marker = add<InfluencedByWater>(node);
    TiXmlElement bare("InfluencedByWater");
    InfluencedByWater::Def def;
    // These values differ from the defaults and are applied only in the second half, once the
    // default save has been checked.
    def.influence = -3.0f;
    def.localOffset = V2f(7.0f, 7.0f);
    InfluencedByWater::Def read;
    marker->readDefXml(&bare, &read);
    marker->readDef(&read, true);
    EXPECT_FLOAT_EQ(marker->influence, 1.0f);
    EXPECT_FLOAT_EQ(marker->localOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(marker->localOffset.y, 0.0f);

    TiXmlElement parent("node");
    const TiXmlElement* element = saved(marker, parent);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Attribute("influence"), nullptr);
    EXPECT_EQ(element->Attribute("localOffset"), nullptr);

    // What is set stays, and is saved, until the next read.
    marker->readDef(&def, true);
    EXPECT_FLOAT_EQ(marker->influence, -3.0f);
    // Set on the component itself, not through a Def, so the next save must pick up the live
    // field.
    marker->localOffset = V2f(0.5f, -0.25f);
    // A fresh parent is needed because saved() returns the first matching child, which in the old
    // one is the earlier save.
    TiXmlElement again("node");
    element = saved(marker, again);
    ASSERT_NE(element, nullptr);
    EXPECT_NE(element->Attribute("influence"), nullptr);
    EXPECT_NE(element->Attribute("localOffset"), nullptr);
    EXPECT_FLOAT_EQ(marker->localOffset.y, -0.25f);
}

TEST_F(InfluencedByWaterTest, LevelsReachTheValuesByOwnerAndName) {
    // Both owner spellings must resolve for both properties, four lookups in all.
    for (const char* owner : {"InfluencedByWater", "InfluencedByWater::Def"})
        for (const char* name : {"influence", "localOffset"})
            EXPECT_NE(PropertyManager::instance().findProperty(owner, name), nullptr) << owner << " " << name;
}

} // namespace
