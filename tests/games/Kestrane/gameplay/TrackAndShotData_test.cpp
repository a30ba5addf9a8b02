// What level files give the track and shot components: every attribute by
// its name into the component, back out through the written definition,
// the property kinds the editor reads, and the end sequence's base type.
#include <memory>
#include <tinyxml.h>
#include "../../../components/motion/MotionTestSupport.h"
#include "Kestrane/gameplay/CutSequenceController.h"
#include "Kestrane/gameplay/EndSequenceController.h"
#include "Kestrane/gameplay/FollowTrack.h"
#include "Kestrane/gameplay/RaceTrack.h"
#include "components/logic/EventAction.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"

namespace {

using namespace TUL;
using namespace KestraneTest;
namespace Game = TulvarGames;

// Builds each component from an in-memory XML element on a holder node, compares the live values
// with the attribute strings, then asks createDef for a definition to see that values come back
// out. One test covers the track components, the other the shot components. The PropertyManager
// lookups examine registered metadata instead of the loaded instance, except where a live name is
// set through its property.
class TrackAndShotDataTest : public MotionFixture {
protected:
    // Attributes go in as strings, so turning them into numbers, flags and symbols is left to the
    // component's own loading. The element dies when this returns, so a component must not hold on
    // to it after loadDef.
    template <class C> C* loaded(const char* element, std::initializer_list<std::pair<const char*, const char*>> attributes) {
        Node* node = Node::create("holder", Symbol());
        C* component = addTo<C>(node);
        TiXmlElement xml(element);
        for (const auto& [name, value] : attributes) xml.SetAttribute(name, value);
        component->loadDef(&xml);
        return component;
    }
};

TEST_F(TrackAndShotDataTest, TrackComponentsReadAndWriteEveryAttribute) {
    auto* track = loaded<Game::RaceTrack>(
        "RaceTrack", {{"searchDistance", "7"}, {"startIndex", "3"}, {"maxZoomDistance", "55.5"}});
    EXPECT_EQ(track->searchDistance, 7);
    EXPECT_EQ(track->startIndex, 3);
    EXPECT_EQ(track->maxZoomDistance, 55.5f);
    // createDef hands over a new definition that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<Component::Def> trackDef(track->createDef());
    EXPECT_EQ(static_cast<Game::RaceTrack::Def*>(trackDef.get())->searchDistance, 7);
    // The default definition still says 5, so the 7 came from the attribute and loading did not
    // write into the defaults.
    EXPECT_EQ(static_cast<const Game::RaceTrack::Def*>(track->defaultDef())->searchDistance, 5);

    auto* follower = loaded<Game::FollowTrack>(
        "FollowTrack", {{"pathNodeName", "level.track"}, {"speed", "12.5"}, {"directionalStrength", "0.4"},
                        {"clockwise", "false"}, {"orient", "false"}, {"rotationSpeed", "90"}, {"rotationInertia", "0.5"}});
    EXPECT_EQ(follower->pathNodeName, Symbol("level.track"));
    EXPECT_EQ(follower->speed, 12.5f);
    // Exact comparison works because 0.4f is the float nearest to 0.4; a value parsed to a
    // neighbouring float would fail.
    EXPECT_EQ(follower->directionalStrength, 0.4f);
    EXPECT_FALSE(follower->clockwise);
    EXPECT_FALSE(follower->orient);
    EXPECT_EQ(follower->rotationSpeed, 90.0f);
    EXPECT_EQ(follower->rotationInertia, 0.5f);
    std::unique_ptr<Component::Def> followDef(follower->createDef());
    const auto* written = static_cast<Game::FollowTrack::Def*>(followDef.get());
    EXPECT_EQ(written->pathNodeName, Symbol("level.track"));
    EXPECT_EQ(written->rotationInertia, 0.5f);

    PropertyManager& properties = PropertyManager::instance();
    // The type name picks the property set: "FollowTrack" means the live component,
    // "FollowTrack::Def" its definition. lastSpeed is looked up on the live side and must stay out
    // of saved data.
    const PropertyBase* lastSpeed = properties.findProperty("FollowTrack", "lastSpeed");
    ASSERT_NE(lastSpeed, nullptr);
    EXPECT_FALSE(lastSpeed->serialisable);
    EXPECT_EQ(lastSpeed->hint, " readonly=true ");
    const PropertyBase* searchDistance = properties.findProperty("RaceTrack::Def", "searchDistance");
    ASSERT_NE(searchDistance, nullptr);
    // The code is compared as a bare number, so renumbering the property types fails here.
    EXPECT_EQ(searchDistance->typeCode, 9u);
    const PropertyBase* pathNode = properties.findProperty("FollowTrack::Def", "pathNodeName");
    ASSERT_NE(pathNode, nullptr);
    EXPECT_EQ(pathNode->typeCode, 48u);
}

TEST_F(TrackAndShotDataTest, ShotComponentsReadAndWriteEveryAttribute) {
    auto* cut = loaded<Game::CutSequenceController>(
        "CutSequenceController", {{"startNodeName", "a"}, {"endNodeName", "b"}, {"eased", "false"}, {"disablePlayer", "false"},
                                  {"duration", "4"}, {"startZoom", "0.5"}, {"endZoom", "2"}});
    EXPECT_EQ(cut->startNodeName(), Symbol("a"));
    EXPECT_EQ(cut->endNodeName(), Symbol("b"));
    EXPECT_FALSE(cut->eased);
    EXPECT_FALSE(cut->disablePlayer);
    EXPECT_EQ(cut->duration, 4.0f);
    EXPECT_EQ(cut->startZoom, 0.5f);
    EXPECT_EQ(cut->endZoom, 2.0f);
    std::unique_ptr<Component::Def> cutDef(cut->createDef());
    EXPECT_EQ(static_cast<Game::CutSequenceController::Def*>(cutDef.get())->endNodeName, Symbol("b"));
    // The live names go through their setters.
    const PropertyBase* endName = PropertyManager::instance().findProperty("CutSequenceController", "endNodeName");
    ASSERT_NE(endName, nullptr);
    // The property must accept the value, and the getter on the next line shows that it reached
    // this very component.
    EXPECT_TRUE(endName->setValue(cut, Symbol("c")));
    EXPECT_EQ(cut->endNodeName(), Symbol("c"));

    auto* end = loaded<Game::EndSequenceController>("EndSequenceController", {{"event", "finale"}, {"realtime", "true"}});
    EXPECT_EQ(end->event, Symbol("finale"));
    EXPECT_TRUE(end->realtime);
    // The relation is asked of the component registry by type id, which is separate from C++
    // inheritance.
    EXPECT_TRUE(ComponentManager::isSubtypeOf(Game::EndSequenceController::s_componentType.id,
                                              EventAction::s_componentType.id, false));
}

} // namespace
