// The tempo configuration of a level and the intensity debug view.
#include <gtest/gtest.h>
#include <string>
#include "MusicTestSupport.h"
#include "components/audio/MusicConfiguration.h"
#include "components/logic/CapacitorBipole.h"
#include "core/ConfigurationManager.h"
#include "platform/System.h"

namespace KestraneTest {

// Loads the two music components onto test nodes and reads back what they do to the shared music
// clock and to a child node's scale. The tempo tests go through configure, which applies a
// definition without starting a scene, so that the clock's new values come from the load or from
// an invoked "apply" and nothing else. The view tests build the bipole's node first and the debug
// view's node second, run a frame and compare the x scale of "intensity". The clock outlives a
// single case, so loops reset it with init and clear the nodes before the same names are made
// again.
class MusicConfigurationTest : public MusicFixture {
protected:
    ConfigureMusicManager* configure(f32 bpm, u32 beats, bool autoApply) {
        ConfigureMusicManager::Def def;
        def.bpm = bpm;
        def.beatsPerBar = beats;
        def.autoApply = autoApply;
        return load<ConfigureMusicManager>(make("tempo"), def);
    }
    // The node "dynamicMusic" with a bipole of those limits and that charge,
    // and a view with its child "intensity".
    DebugMusic* view(V2f limits, f32 charge, bool withChild = true) {
        CapacitorBipole::Def bipoleDef;
        bipoleDef.limits = limits;
        bipoleDef.initialCharge = charge;
        Node* music = make("dynamicMusic");
        load<CapacitorBipole>(music, bipoleDef);
        // The bipole's node is started before the debug node exists, so the view finds a complete
        // bipole when its own scene start looks for one.
        startScene(music);
        Node* debug = make("debugMusic");
        // The x scale 0.3 equals none of the expected fractions, so an untouched child can be told
        // from a refreshed one; the y scale 2 shows that only x is written.
        if (withChild) make("intensity", debug)->setScale(V2f(0.3f, 2.0f));
        DebugMusic* v = load<DebugMusic>(debug, DebugMusic::Def());
        startScene(debug);
        return v;
    }
};

TEST_F(MusicConfigurationTest, ALevelsTempoApplesWithItsDefinitionAndTheSettingsKeepTheirs) {
    TempHome home;
    System::setGameName("Kestrane", "Wings of Kestrane");
    const std::string folder = home.file(".wings-of-kestrane/");
    System::createDirectory(folder.c_str());
    writeAll(folder + "Options.xml",
             "<root>\n\t<music>\n\t\t<beatsPerBar value=\"5\" />\n\t\t<bpm value=\"100\" />\n\t</music>\n</root>\n");
    ConfigurationManager& config = ConfigurationManager::instance();
    // The configuration is a single shared instance: it is shut down and started again so that it
    // reads the file just written. The clock's init has to follow, as it takes its tempo from
    // there.
    config.shutdown();
    config.init();
    clock().init();
    ASSERT_EQ(100.0f, clock().bpm());
    configure(90.0f, 3, true);
    EXPECT_EQ(90.0f, clock().bpm());
    EXPECT_EQ(3u, clock().beatsPerBar());
    // At 90 bpm a beat lasts 60 / 90 s, which is 32000 samples at 48000 Hz; three beats make the
    // bar.
    EXPECT_EQ(32000u * 3, clock().barLength());
    EXPECT_EQ(100.0f, clock().savedBpm());
    EXPECT_EQ(5u, clock().savedBeatsPerBar());
    // Saving writes the saved tempo, not the 90 bpm and 3 beats in use. The file's "100" comes
    // back as "100.0" because the tempo is a float, while the whole number 5 keeps its form.
    ASSERT_TRUE(config.save());
    EXPECT_EQ("<root>\n\t<music>\n\t\t<beatsPerBar value=\"5\" />\n\t\t<bpm value=\"100.0\" />\n\t</music>\n</root>\n",
              readAll(folder + "Options.xml"));
    config.shutdown();
}

TEST_F(MusicConfigurationTest, ApplyPassesOnlyTheValuesItHas) {
    struct Case {
        f32 bpm;
        u32 beats;
        f32 tempo;
        u32 beatsInUse;
    } cases[] = {
        {0.0f, 7, 120.0f, 7},
        {0.5f, 0, 120.0f, 4},
        {-3.0f, 2, 120.0f, 2},
        {90.0f, 0, 90.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpm) + " bpm, " + std::to_string(c.beats) + " beats");
        // Back to 120 bpm and 4 beats, so a value that the definition leaves out shows as the
        // default and not as the previous case's.
        clock().init();
        ConfigureMusicManager* m = configure(c.bpm, c.beats, false);
        EXPECT_EQ(120.0f, clock().bpm()) << "nothing without autoApply";
        EXPECT_EQ(4u, clock().beatsPerBar());
        m->findProperty("apply")->invoke(m);
        EXPECT_EQ(c.tempo, clock().bpm());
        EXPECT_EQ(c.beatsInUse, clock().beatsPerBar());
        Node::destroyAll();
    }
}

TEST_F(MusicConfigurationTest, TheIntensityNodeShowsTheChargeAsAFractionOfTheLimits) {
    // The fraction is (charge - low) / (high - low), held within 0 to 1: charge 2 in 0 to 8 gives
    // 0.25, and 15 in -10 to 10 gives 1. Limits of no width, as in {3, 3}, count as full.
    struct Case {
        V2f limits;
        f32 charge;
        f32 fraction;
    } cases[] = {
        {{-10, 10}, 0, 0.5f},
        {{-10, 10}, 15, 1.0f},
        {{-10, 10}, -12, 0.0f},
        {{3, 3}, 0, 1.0f},
        {{0, 8}, 2, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.charge));
        DebugMusic* v = view(c.limits, c.charge);
        ASSERT_TRUE(v->isActive());
        frame();
        Node* intensity = v->intensityNode();
        ASSERT_NE(nullptr, intensity);
        EXPECT_EQ(c.fraction, intensity->scale().x) << "refreshed with the drawing";
        EXPECT_EQ(2.0f, intensity->scale().y);
        Node::destroyAll();
    }
}

TEST_F(MusicConfigurationTest, WithoutItsPartsTheViewDoesNothing) {
    // No node "dynamicMusic": the view switches itself off.
    Node* debug = make("debugMusic");
    make("intensity", debug);
    DebugMusic* lone = load<DebugMusic>(debug, DebugMusic::Def());
    startScene(debug);
    EXPECT_FALSE(lone->isActive());
    EXPECT_EQ(nullptr, lone->bipole());
    Node::destroyAll();

    // No child "intensity": the view stays on and changes nothing.
    DebugMusic* childless = view(V2f(-10, 10), 5, false);
    EXPECT_TRUE(childless->isActive());
    EXPECT_EQ(nullptr, childless->intensityNode());
    frame();
    childless->refresh();
    Node::destroyAll();

    // The bipole removed after binding: the view leaves its child alone.
    DebugMusic* v = view(V2f(-10, 10), 5);
    CapacitorBipole* bipole = v->bipole();
    ASSERT_NE(nullptr, bipole);
    // Afterwards bipole() gives null and no stale pointer. Charge 5 in -10 to 10 would have set
    // the scale to 0.75, so the 0.3 below proves that no refresh wrote it.
    ComponentManager::destroyComponent(CapacitorBipole::s_componentType.id, bipole->handle());
    EXPECT_EQ(nullptr, v->bipole());
    frame();
    EXPECT_EQ(0.3f, v->intensityNode()->scale().x);
}

} // namespace KestraneTest
