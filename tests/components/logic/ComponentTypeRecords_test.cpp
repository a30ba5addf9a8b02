// The registry records of the trigger, unique-object, achievement and store
// types: after start-up each type is registered under its name with its
// parent, a pool (or none for an abstract type) and its update phases, and
// its Def and live properties carry their names, value types and saving
// flags in registration order. Level files and the editor depend on all of
// it: elements are named by type, attributes by property.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;

// Compares the live registries of component types and properties with a hand-written table. The
// single test walks the table file by file, looks each type up by name, checks its parent, pool,
// phases and id order, and hands its two property lists to expectProperties(). Nothing is created
// or changed, so the table is the one place to edit when a type gains, loses or reorders a
// property. A row has to list properties in registration order, because the names are compared as
// whole sequences.
struct PropertyRecord {
    const char* name;
    u32 code;
    // Rows leave it out for saved properties. An unsaved one is not confined to the live lists:
    // "value" of AchievementUniqueStat is unsaved in its Def as well.
    bool saved = true;
};
using Properties = std::vector<PropertyRecord>;

// What one type must look like in the registry. An empty parent means it has none, and pooled is
// false for an abstract type such as Store.
struct TypeRecord {
    const char* name;
    const char* parent;
    bool pooled;
    // The phases ORed together as bits, as phaseMask() builds them; 0 means the type is not
    // updated in any phase.
    u32 phases;
    // Holds the type's own properties without its parent's: the AchievementStat row does not
    // repeat "id" from Achievement.
    Properties def;
    // Often the Def's list with live-only entries added, as for Trigger with 7 and 9. They need
    // not come last: "pulse" sits before "ignoreStoredObjects" in
    // ShowUniqueObjectContainerRenderersOnEvent.
    Properties live;
};

// Short names for the value type codes, to keep the table rows readable. They are compared with
// the typeCode of the registered property.
constexpr u32 boolean = ValueType::Bool;
constexpr u32 i32Code = ValueType::I32;
constexpr u32 u32Code = ValueType::U32;
constexpr u32 f32Code = ValueType::F32;
constexpr u32 point = ValueType::Vec2f;
constexpr u32 symbol = ValueType::SymbolName;
constexpr u32 fixedSymbol = ValueType::FixedSymbolName;
constexpr u32 objectName = ValueType::ObjectName;
constexpr u32 symbols = ValueType::SymbolList;
constexpr u32 callback = ValueType::Callback;
constexpr u32 conditional = ValueType::Conditional;

// Grouped by source file, in the order each file queues its types.
const std::vector<std::vector<TypeRecord>> sourceFiles = {
    {{"Trigger", "", true, 16,
      {{"fixture", objectName}, {"reactOnCenter", boolean}, {"sensorizeFixture", boolean},
       {"useFixtureFilter", boolean}, {"sendStayEvent", boolean}, {"enterEventName", symbol},
       {"leaveEventName", symbol}},
      {{"fixture", objectName}, {"reactOnCenter", boolean}, {"sensorizeFixture", boolean},
       {"useFixtureFilter", boolean}, {"sendStayEvent", boolean}, {"enterEventName", symbol},
       {"leaveEventName", symbol}, {"numNodesInside", u32Code, false}, {"hasIntruders", boolean, false}}}},
    {{"TriggerNotifier", "", true, 0,
      {{"triggerName", symbol}, {"notifyEnter", symbol}, {"notifyStay", symbol}, {"notifyLeave", symbol}},
      {{"triggerName", symbol}, {"notifyEnter", symbol}, {"notifyStay", symbol}, {"notifyLeave", symbol}}}},
    {{"UniqueObject", "", true, 0, {{"originalPath", fixedSymbol}, {"originalLevel", fixedSymbol}},
      {{"originalPath", fixedSymbol}, {"originalLevel", fixedSymbol}}}},
    {{"UniqueObjectContainer", "", true, 0, {{"templateName", symbol}, {"capacity", u32Code}},
      {{"templateName", symbol}, {"capacity", u32Code}, {"numStoredObjects", u32Code, false}, {"full", boolean, false}}},
     {"PurgeUniqueObjectContainerOnEvent", "", true, 0, {{"event", symbol}}, {{"event", symbol}}},
     {"ShowUniqueObjectContainerRenderersOnEvent", "", true, 0,
      {{"fadeDuration", f32Code}, {"pulseAll", boolean}, {"pulseAlpha", f32Code}, {"pulseDuration", f32Code},
       {"event", symbol}, {"lightupNodes", symbols}, {"lightoffNodes", symbols}, {"ignoreStoredObjects", boolean}},
      {{"fadeDuration", f32Code}, {"pulseAll", boolean}, {"pulseAlpha", f32Code}, {"pulseDuration", f32Code},
       {"event", symbol}, {"lightupNodes", symbols}, {"lightoffNodes", symbols}, {"pulse", callback, false},
       {"ignoreStoredObjects", boolean}}}},
    {{"DispenseUniqueObjectOnEvent", "", true, 0, {{"event", symbol}, {"templateName", symbol}},
      {{"event", symbol}, {"templateName", symbol}, {"count", u32Code, false}}},
     {"PurgeUniqueObjectsOnEvent", "", true, 0, {{"event", symbol}}, {{"event", symbol}}},
     {"ActivateCheckpointOnEvent", "", true, 0, {{"event", symbol}}, {{"event", symbol}}}},
    {{"UniqueObjectQuery", "", true, 0,
      {{"path", fixedSymbol}, {"level", fixedSymbol}, {"templateName", fixedSymbol}, {"ignoreLevel", boolean}},
      {{"path", fixedSymbol}, {"level", fixedSymbol}, {"templateName", fixedSymbol}, {"ignoreLevel", boolean},
       {"isStored", boolean, false}}}},
    {{"Achievement", "OnEvent", true, 0, {{"id", fixedSymbol}},
      {{"id", fixedSymbol}, {"clear", callback, false}, {"achieve", callback, false}}}},
    {{"Store", "", false, 0, {}, {}},
     {"StoreBool", "Store", true, 0, {{"value", boolean}}, {{"value", boolean}}},
     {"StoreF32", "Store", true, 0, {{"value", f32Code}}, {{"value", f32Code}}},
     {"StoreU32", "Store", true, 0, {{"value", u32Code}}, {{"value", u32Code}}},
     {"StoreV2f", "Store", true, 0, {{"value", point}}, {{"value", point}}},
     {"StoreSymbol", "Store", true, 0, {{"value", symbol}}, {{"value", symbol}}}},
    {{"AchievementStat", "Achievement", true, 0,
      {{"value", i32Code}, {"increment", i32Code}, {"persistent", boolean}},
      {{"value", i32Code}, {"increment", i32Code}, {"persistent", boolean}}},
     {"AchievementUniqueStat", "Achievement", true, 0, {{"templateName", objectName}, {"value", i32Code, false}},
      {{"templateName", objectName}, {"value", i32Code, false}}}},
    // The progress achievements' components.
    {{"AchievementEvent", "OnEvent", true, 0, {{"achievementName", fixedSymbol}, {"value", i32Code}},
      {{"achievementName", fixedSymbol}, {"value", i32Code}}},
     {"AchievementTimer", "OnEvent", true, 0, {{"achievementName", fixedSymbol}, {"endEvent", symbol}},
      {{"achievementName", fixedSymbol}, {"endEvent", symbol}}},
     {"AchievementInfo", "", true, 0, {{"achievementName", fixedSymbol}},
      {{"achievementName", fixedSymbol}, {"achievementReached", boolean, false}, {"achievementValue", i32Code, false},
       {"achievementMax", i32Code, false}, {"clear", callback, false}}},
     {"AchievementReached", "", true, 0,
      {{"achievementName", fixedSymbol}, {"value", i32Code}, {"event", symbol}, {"condition", conditional}},
      {{"achievementName", fixedSymbol}, {"value", i32Code}, {"event", symbol}, {"condition", conditional}}},
     {"AchievementBits", "", true, 0, {{"achievementName", fixedSymbol}}, {{"achievementName", fixedSymbol}}}},
};

// Both helpers are static and keep no state; they read the registries and report through the test
// framework.
class ComponentTypeRecordsTest : public NodeFixture {
protected:
    // Collects the phases from the table of all updated types, since that table is keyed by phase
    // and not by type. A type without an entry yields 0, which is what most rows expect.
    static u32 phaseMask(u32 typeId) {
        u32 mask = 0;
        for (const auto& [phase, entry] : ComponentManager::phaseTable())
            if (entry.typeId == typeId)
                mask |= static_cast<u32>(phase);
        return mask;
    }
    // Checks one registered class, named as it is in the property registry, against its expected
    // list. The names are settled first; codes and flags are compared only once both lists line
    // up.
    static void expectProperties(const std::string& owner, const Properties& expected) {
        SCOPED_TRACE(owner);
        std::vector<PropertyBase*> registered;
        PropertyManager::instance().getClassProperties(registered, FixedSymbol(owner.c_str()));
        // Copied into strings so that they compare by content and a mismatch prints both lists in
        // full.
        std::vector<std::string> names, wanted;
        for (const PropertyBase* property : registered)
            names.push_back(property->name.c_str());
        for (const PropertyRecord& record : expected)
            wanted.push_back(record.name);
        // Ends this helper alone, and the caller goes on to the next list. It also guarantees
        // equal lengths, which the indexing of registered below relies on.
        ASSERT_EQ(wanted, names);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const PropertyBase& property = *registered[i];
            // Adds the property's name to a failure, which would otherwise show just two numbers.
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(expected[i].code, property.typeCode);
            EXPECT_EQ(expected[i].saved, property.serialisable);
            // Read-only properties carry the read-only mark, others no hint.
            EXPECT_EQ(property.readOnly ? std::string(" readonly=true ") : std::string(), property.hint);
        }
    }
};

TEST_F(ComponentTypeRecordsTest, EveryTypeIsRegisteredAsItsRecordSays) {
    for (const std::vector<TypeRecord>& file : sourceFiles) {
        // Starts again for each file, because the order is checked within a file and not between
        // files.
        u32 previousId = 0;
        for (const TypeRecord& record : file) {
            SCOPED_TRACE(record.name);
            ComponentType* type = ComponentManager::findType(Symbol(record.name));
            // Ends the whole test, since everything after it reads through the pointer.
            ASSERT_NE(nullptr, type);
            EXPECT_STREQ(record.parent, type->parentName.c_str());
            // Tests the first character, so an empty string counts as no parent.
            if (*record.parent) {
                const ComponentType* parent = ComponentManager::findType(Symbol(record.parent));
                ASSERT_NE(nullptr, parent);
                // The name alone would match even if the parent had not been resolved; comparing
                // ids shows that the link points at the registered parent.
                EXPECT_EQ(parent->id, type->parentId);
            } else {
                EXPECT_EQ(ComponentType::noId, type->parentId);
            }
            // The pooled flag is checked from both sides: a pooled type has a pool and is not
            // abstract, while Store has no pool and is abstract.
            EXPECT_EQ(record.pooled, ComponentManager::getPool(type->id) != nullptr);
            EXPECT_EQ(!record.pooled, ComponentManager::isAbstract(type->id));
            EXPECT_EQ(record.phases, phaseMask(type->id));
            // A file queues its types in its order, and ids follow the queue.
            if (&record != &file.front()) {
                // StoreBool, for example, must have a higher id than Store, the row before it. The
                // first row is told apart by its address, which works because the loop takes the
                // rows by reference.
                EXPECT_LT(previousId, type->id) << "registered before the type above it";
            }
            previousId = type->id;
            // The Def's properties are registered as a class of their own, under the type's name
            // followed by "::Def".
            expectProperties(std::string(record.name) + "::Def", record.def);
            expectProperties(record.name, record.live);
        }
    }
}

} // namespace
} // namespace KestraneTest
