// The settings menu: the settings read on entry into the sliders, the
// volumes set while their sliders move, and the settings applied and
// stored only when the player leaves through the last entry.
#include "games/Kestrane/menus/MenuFixture.h"

#include "Kestrane/menus/SettingsMenu.h"
#include "Kestrane/player/ConfigurablePlayerInput.h"
#include "core/ConfigurationManager.h"
#include "core/SavegameManager.h"
#include "platform/FMod/SoundManager.h"
#include "platform/SFML/RenderContext.h"

namespace KestraneTest {
namespace {

using TUL::Symbol;
using TulvarGames::SettingsMenu;

// The tests compare up to four places that hold a setting: the field of the menu state, the slider
// on screen, the configuration entry and the stored options file.
class SettingsMenuTest : public MenuFixture {
protected:
    SettingsMenu* settings() { return static_cast<SettingsMenu*>(state("settingsMenu")); }
    static TUL::i32 slider(const char* name) {
        TUL::ListOption* found = optionOf((std::string("settingsMenu.knobgroup.") + name).c_str());
        // No slider here goes below 0, so -100 makes a missing entry fail every comparison.
        return found ? found->sliderValue : -100;
    }
    static std::string setting(const char* name, const char* section) {
        TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
        const TUL::ConfigurationValue* value = config.findValue(name, section);
        // A missing entry reads as "(none)", which keeps "never stored" apart from a stored
        // "false".
        return value ? config.getValueText(value) : "(none)";
    }
    std::string options() { return readAll(userFolder() + "Options.xml"); }
    // The highlighted slider moves by the delta, as the player's left or
    // right input moves it.
    void slide(int entry, int delta) {
        // The list is fetched by name, so the settings menu should be open already. The delta may
        // exceed one step: -3 takes a slider from 10 to 7.
        TUL::List* list = listOf("settingsMenu");
        list->setHighlighted(entry);
        // A slider steps once its highlight fade has ended.
        advance(0.1);
        list->stepSlider(delta);
    }
};

TEST_F(SettingsMenuTest, TheVolumesShowInTruncatedTenthsComputedInSinglePrecision) {
    struct Row {
        float volume;
        // 0.7f is slightly below 0.7. Multiplied by ten in double precision it gives 6.9999999 and
        // would truncate to 6, while the single precision product rounds to exactly 7. 0.29 gives
        // 2.9 and shows 2, which rules out rounding to the nearest step.
        int shown;
    } rows[] = {{0.75f, 7}, {0.7f, 7}, {1.0f, 10}, {0.0f, 0}, {0.29f, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.volume);
        start();
        // The volumes have to be set before the menu is opened, because the sliders are filled on
        // entry.
        TUL::SoundManager::instance().setMusicVolume(row.volume);
        TUL::SoundManager::instance().setSfxVolume(row.volume);
        open("mainMenu");
        open("settingsMenu");
        EXPECT_EQ(row.shown, settings()->musicVolume);
        EXPECT_EQ(row.shown, slider("musicVolume"));
        EXPECT_EQ(row.shown, slider("sfxVolume"));
    }
}

TEST_F(SettingsMenuTest, SwitchesReadTheirEntriesThroughABoundPropertyOrAsTextAndMissingAsFalse) {
    TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
    start();
    // This entry and the next are plain text with no property behind them. Only "true" switches
    // on: the "yes" below reads as false.
    config.setValueText(config.addValue("mouseControls", "player", Symbol(), true, false), "true");
    config.setValueText(config.addValue("postProcessing", "rendering", Symbol(), true, false), "yes");
    // Bound: the property's value counts, whatever text the entry had.
    (void)TUL::RenderContext::instance();
    config.registerProperty("fullscreen", "RenderContext.fullscreen", &TUL::RenderContext::instance(), "rendering",
                            true, true);
    // Set on the object and not through the entry, so the menu sees true only if it follows the
    // binding.
    TUL::RenderContext::instance().setFullscreen(true);
    open("mainMenu");
    open("settingsMenu");
    EXPECT_TRUE(settings()->mouseControls);
    EXPECT_FALSE(settings()->postProcessing);
    EXPECT_TRUE(settings()->fullscreen);
    EXPECT_TRUE(settings()->fullscreenOnEntry);
    EXPECT_EQ(1, slider("mouse"));
    EXPECT_EQ(0, slider("postProcessing"));
    EXPECT_EQ(1, slider("fullscreen"));
    // The configuration and the render context are singletons. Without this, the entry would still
    // be there for later tests that expect "(none)" for it.
    config.removeValue("fullscreen", "rendering");
    TUL::RenderContext::instance().setFullscreen(false);
}

TEST_F(SettingsMenuTest, MovingTheMusicSliderSetsTheVolumeAtOnceAndLeavingOtherwiseKeepsItButWritesNothing) {
    start();
    TUL::SoundManager& sound = TUL::SoundManager::instance();
    sound.setMusicVolume(0.7f);
    open("mainMenu");
    open("settingsMenu");
    ASSERT_EQ(7, slider("musicVolume"));
    // One step from 7 gives 8, which must reach the sound manager as 0.8 while the menu is still
    // open.
    slide(SettingsMenu::MusicEntry, 1);
    EXPECT_EQ(8, settings()->musicVolume);
    EXPECT_FLOAT_EQ(0.8f, sound.getMusicVolume());
    // The effects volume was not set by this test; three steps down from the full 10 leave 7, or
    // 0.7.
    slide(SettingsMenu::SfxEntry, -3);
    EXPECT_FLOAT_EQ(0.7f, sound.getSfxVolume());
    slide(SettingsMenu::MouseEntry, 1);
    EXPECT_TRUE(settings()->mouseControls);
    // The back entry is no slider: nothing changes.
    slide(SettingsMenu::BackEntry, 1);
    EXPECT_EQ(8, settings()->musicVolume);
    // Leaving through the main menu's resume: volumes kept, nothing stored.
    const std::string before = options();
    // Switching the state directly goes round the back entry, the only way out that stores
    // anything. The options text was read after the slides, so the comparison below covers the
    // leaving, and the missing mouse entry covers both.
    level()->menus.changeState("connectingState");
    EXPECT_FLOAT_EQ(0.8f, sound.getMusicVolume());
    EXPECT_EQ("(none)", setting("mouseControls", "player"));
    EXPECT_EQ(before, options());
}

TEST_F(SettingsMenuTest, EntriesZeroToFourOnlyUnselect) {
    start();
    open("mainMenu");
    open("settingsMenu");
    const std::string before = options();
    // Compared with its own earlier text and not with "(none)", since an entry may exist already.
    const std::string musicBefore = setting("musicVolume", "sound");
    // Stops at 4 because entry 5 is the way back and would leave the menu.
    for (int entry = 0; entry <= 4; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(choose(entry));
        // The selection has to be let go, or the list could not take the next entry in the
        // following round.
        EXPECT_FALSE(listOf("settingsMenu")->holdsSelection());
        EXPECT_EQ("settingsMenu", menu());
        // The list takes a new selection once its busy period is over.
        advance(0.6);
    }
    EXPECT_EQ(before, options());
    // The sound manager binds the entry at its start; these entries leave it.
    EXPECT_EQ(musicBefore, setting("musicVolume", "sound"));
}

TEST_F(SettingsMenuTest, LeavingThroughTheLastEntryAppliesAndStoresTheSettings) {
    start();
    // 0.75 lies between two slider steps and shows as 7. Writing the slider back would store 0.7,
    // so this value reveals whether an unmoved slider overwrites the volume.
    TUL::SoundManager::instance().setMusicVolume(0.75f);
    TUL::SoundManager::instance().setSfxVolume(0.5f);
    open("mainMenu");
    open("settingsMenu");
    slide(SettingsMenu::MouseEntry, 1);
    slide(SettingsMenu::PostProcessingEntry, 1);
    ASSERT_TRUE(choose(SettingsMenu::BackEntry));
    EXPECT_EQ("mainMenu", menu());
    // The unmoved music volume is stored unchanged.
    EXPECT_EQ("0.75", setting("musicVolume", "sound"));
    EXPECT_EQ("0.5", setting("sfxVolume", "sound"));
    EXPECT_EQ("true", setting("mouseControls", "player"));
    // The full screen slider was not moved, so leaving must not create an entry for it.
    EXPECT_EQ("(none)", setting("fullscreen", "rendering"));
    EXPECT_EQ(fixture("options/SettingsMenu.Options.xml"), options());
}

TEST_F(SettingsMenuTest, AChangedFullScreenChoiceRecreatesTheWindowSavesAndRestartsTheLevelAFrameLater) {
    // The pass without a change runs first and shows that leaving alone neither saves, nor shows
    // the loading screen, nor reloads the level.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change);
        start();
        TUL::SavegameManager::instance().user = TUL::FixedSymbol("player");
        TUL::RenderContext::instance().setFullscreen(false);
        open("mainMenu");
        open("settingsMenu");
        if (change) slide(SettingsMenu::FullscreenEntry, 1);
        // Made active and fully transparent beforehand, so that an alpha of 1 after leaving can
        // only come from the menu.
        node("loadingScreen")->setActive(true);
        auto* screen = static_cast<TUL::RenderBase2D*>(node("loadingScreen")->findComponent(
            static_cast<TUL::u16>(TUL::FilledPathRenderer::s_componentType.id), false, Symbol(), false, false));
        screen->setAlpha(0.0f);
        // A node of the level shows whether it was reloaded.
        Node* marker = node("menuBackground");
        // The scene file gives this node no position. A reload therefore puts x back to 0, while 5
        // means that the same node is still there.
        marker->setPosition(TUL::V2f(5.0f, 5.0f));
        ASSERT_TRUE(choose(SettingsMenu::BackEntry));
        // This and the next three checks run before the tasks do: the setting, the window, the
        // loading screen and the save must all be done by the time the selection returns.
        EXPECT_EQ(change ? "true" : "(none)", setting("fullscreen", "rendering"));
        EXPECT_EQ(change, TUL::RenderContext::instance().fullscreen());
        EXPECT_FLOAT_EQ(change ? 1.0f : 0.0f, loadingScreenAlpha());
        EXPECT_EQ(change, syncHas("user.progress.xml"));
        // The level restart waits in the task manager until here.
        endFrame();
        // Looked up again because a reload destroys the old node, and the marker pointer must not
        // be used after it.
        const Node* after = node("menuBackground");
        ASSERT_NE(nullptr, after);
        EXPECT_FLOAT_EQ(change ? 0.0f : 5.0f, after->position().x);
        // User and window mode live in singletons and are put back for the next pass and for later
        // tests.
        TUL::SavegameManager::instance().user = TUL::FixedSymbol();
        TUL::RenderContext::instance().setFullscreen(false);
    }
}

TEST_F(SettingsMenuTest, ThePlayersMouseControlIsWrittenWhenThereIsAPlayerAndStoredEither) {
    start();
    // The menu level's player node has no input component: nothing to
    // write, the setting is still stored.
    ASSERT_NE(nullptr, node("thePlayer"));
    open("mainMenu");
    open("settingsMenu");
    slide(SettingsMenu::MouseEntry, 1);
    // Leaving has to get past the missing input component and still reach the storing.
    ASSERT_TRUE(choose(SettingsMenu::BackEntry));
    EXPECT_EQ("true", setting("mouseControls", "player"));
}

TEST_F(SettingsMenuTest, ThePlayersInputTakesTheMouseControlWhenTheMenuIsLeft) {
    start();
    TUL::Node* player = node("thePlayer");
    ASSERT_NE(nullptr, player);
    // The component is added to the live node before the menu opens, as the scene file gives the
    // player none.
    auto* input = static_cast<TulvarGames::ConfigurablePlayerInput*>(
        player->addComponentByName(TUL::Symbol("ConfigurablePlayerInput"), nullptr));
    ASSERT_NE(nullptr, input);
    // Off at first, so the true at the end has to come from the menu.
    ASSERT_FALSE(input->mouseControls());
    open("mainMenu");
    open("settingsMenu");
    slide(SettingsMenu::MouseEntry, 1);
    // Sliding only shows the choice; leaving through the back entry applies it.
    EXPECT_FALSE(input->mouseControls());
    ASSERT_TRUE(choose(SettingsMenu::BackEntry));
    EXPECT_TRUE(input->mouseControls());
    EXPECT_EQ("true", setting("mouseControls", "player"));
}

TEST_F(SettingsMenuTest, TheSliderConnectionsAreMadeOnceOverManyEntries) {
    start();
    open("mainMenu");
    // Three visits here and one more below make four entries, enough for a connection made on each
    // entry to pile up.
    for (int visit = 0; visit < 3; ++visit) {
        open("settingsMenu");
        level()->menus.changeState("mainMenu");
    }
    open("settingsMenu");
    TUL::SoundManager& sound = TUL::SoundManager::instance();
    // Set while the menu is open, so the slider still shows the volume from entry. That is why its
    // value is written by hand below: from 5, one step gives 6 and a volume of 0.6.
    sound.setMusicVolume(0.5f);
    TUL::List* list = listOf("settingsMenu");
    list->setHighlighted(SettingsMenu::MusicEntry);
    advance(0.1);
    optionOf("settingsMenu.knobgroup.musicVolume")->sliderValue = 5;
    list->stepSlider(1);
    EXPECT_EQ(6, settings()->musicVolume);
    EXPECT_FLOAT_EQ(0.6f, sound.getMusicVolume());
    // "selected", "highlighted", "sliderL" and "sliderR".
    EXPECT_EQ(4u, TUL::EventManager::instance().recordedEventCount(settings()));
}

} // namespace
} // namespace KestraneTest
