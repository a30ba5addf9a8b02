/*
 * Carries the settings between their stores, the menu's fields and the list's sliders. Preparing
 * the menu fills the fields and sets the sliders from them; after that each slider movement writes
 * its value back into a field, and volumes also go straight to the sound manager. Selecting the
 * last entry stores the choices and returns to the previous state. Full screen takes a path of its
 * own, because its switch may have to wait and ends in a level restart.
 */
#include "Kestrane/menus/SettingsMenu.h"

#include "components/ui/List.h"
#include "core/ConfigurationManager.h"
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/tasks/Task.h"
#include "platform/FMod/SoundManager.h"
#include "platform/SFML/RenderContext.h"
#include "utils/StringConversions.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// A missing entry reads false; a bound one reads through its property.
bool readBool(const char* name, const char* section) {
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* value = config.findValue(name, section);
    return value && StringUtils::fromStringBool(config.getValueText(value).c_str());
}

// The volume in tenths as the slider shows it: the product is computed in
// f32 and truncated, so 0.7 shows 7 (in double 0.7f * 10 is 6.99...).
i32 tenths(f32 volume) {
    // Truncation shows a volume of 0.75 as 7. A slider value of 7 is sent out as 7 / 10 = 0.7 and
    // comes back as 7.
    const f32 scaled = volume * 10.0f;
    return static_cast<i32>(scaled);
}

// Reading uses findValue and copes with null; storing goes through addValue, so that a setting
// without an entry can be written too.
ConfigurationValue* entry(const char* name, const char* section) {
    return ConfigurationManager::instance().addValue(name, section, Symbol(), true, false);
}

} // namespace

SettingsMenu::SettingsMenu() : ListMenu("settingsMenu") {}

void SettingsMenu::prepare() {
    connectSliderEvents();
    readSettings();
}

void SettingsMenu::readSettings() {
    mouseControls = readBool("mouseControls", "player");
    fullscreen = readBool("fullscreen", "rendering");
    // Kept for applySettings, which switches the window only if the choice differs from this
    // value.
    fullscreenOnEntry = fullscreen;
    postProcessing = readBool("postProcessing", "rendering");
    SoundManager& sound = SoundManager::instance();
    // Volumes are read from the sound manager, which holds the values in use, and not from the
    // configuration.
    musicVolume = tenths(sound.getMusicVolume());
    sfxVolume = tenths(sound.getSfxVolume());

    Node* root = rootNode();
    Node* group = root ? root->findChild(Symbol("knobgroup"), false) : nullptr;
    // The fields are filled by now, so they are valid even when there are no sliders to set.
    if (!group) return;
    // The first part is the option node's name, which can differ from the setting's: "mouse"
    // stands for mouseControls. Options are found by name, so this order need not match Entry.
    const std::pair<const char*, i32> sliders[] = {{"mouse", mouseControls ? 1 : 0},
                                                   {"fullscreen", fullscreen ? 1 : 0},
                                                   {"postProcessing", postProcessing ? 1 : 0},
                                                   {"musicVolume", musicVolume},
                                                   {"sfxVolume", sfxVolume}};
    for (const auto& [name, value] : sliders) {
        Node* optionNode = group->findChild(Symbol(name), false);
        auto* option = optionNode ? static_cast<ListOption*>(optionNode->findComponent(
                                        static_cast<u16>(ListOption::s_componentType.id), false, Symbol(), false, false))
                                  : nullptr;
        if (option) option->stepSlider(value);
    }
}

void SettingsMenu::onSliderMoved() {
    const List* widget = list();
    if (!widget) return;
    const i32 index = widget->getHighlighted();
    // Without a highlighted entry the index is negative and must not reach the unsigned field.
    if (index < 0) return;
    selectedIndex = static_cast<u32>(index);
    // The entry after the sliders has no value to read, but it is still recorded as selected.
    if (index > static_cast<i32>(SfxEntry)) return;
    const i32 value = widget->getHighlightedSliderValue();
    SoundManager& sound = SoundManager::instance();
    switch (index) {
    case FullscreenEntry: fullscreen = value == 1; break;
    case MouseEntry: mouseControls = value == 1; break;
    case PostProcessingEntry: postProcessing = value == 1; break;
    case MusicEntry:
        musicVolume = value;
        sound.setMusicVolume(static_cast<f32>(value) / 10.0f);
        break;
    case SfxEntry:
        sfxVolume = value;
        sound.setSfxVolume(static_cast<f32>(value) / 10.0f);
        break;
    default: break;
    }
}

void SettingsMenu::onSelected(void*) {
    List* widget = list();
    if (!widget) return;
    // A negative index wraps to a large number, -1 to 4294967295, which is not BackEntry and so
    // ends below without effect.
    selectedIndex = static_cast<u32>(widget->getHighlighted());
    widget->unselect();
    if (selectedIndex != BackEntry) return;
    // Stored while this menu is still the current state; back() then leaves it.
    applySettings();
    back();
}

void SettingsMenu::applySettings() {
    // Hands the choice to the running player at once. Without a player the setting is still stored
    // below.
    if (Node* player = Node::find(Symbol::find("thePlayer"))) {
        const bool value = mouseControls;
        player->setComponentProperty("ConfigurablePlayerInput", "mouseControls", &value);
    }
    ConfigurationManager& config = ConfigurationManager::instance();
    SoundManager& sound = SoundManager::instance();
    config.setValue(entry("mouseControls", "player"), mouseControls);
    config.setValue(entry("postProcessing", "rendering"), postProcessing);
    // Stores the sound manager's exact volume, not the field in tenths: an untouched 0.75 stays
    // 0.75 instead of becoming 0.7.
    config.setValue(entry("musicVolume", "sound"), sound.getMusicVolume());
    config.setValue(entry("sfxVolume", "sound"), sound.getSfxVolume());
    config.save();
    if (fullscreen != fullscreenOnEntry) {
        // The switch reloads the level: its unsaved edits are asked about
        // first, and the switch waits for the answer.
        const bool on = fullscreen;
        // Captures the choice by value and calls only static members of the menu, so the callback
        // does not depend on this object when it runs later. The full-screen entry is written
        // inside it, so the stored value changes together with the window.
        EditorView::current().whenEditsMayGo([on] {
            ConfigurationManager& configuration = ConfigurationManager::instance();
            configuration.setValue(entry("fullscreen", "rendering"), on);
            configuration.save();
            RenderContext::instance().setFullscreen(on);
            showLoadingScreen();
            SavegameManager::instance().save(nullptr);
            GameStateManager& states = GameStateManager::instance();
            // Put off to the end of the frame, after the savegame has been written and the loading
            // screen made opaque.
            scheduleAtFrameEnd(new Task0<void, GameStateManager>(&states, &GameStateManager::restartLevel));
        });
    }
}

} // namespace TulvarGames
