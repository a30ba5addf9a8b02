/*
 * Builds the text of one scene file out of small string helpers, writes it during set-up, and then
 * drives the loaded menus for the tests derived from it. The option, label and root helpers return
 * XML fragments, which writeAllMenus joins under a single root element. Once a test has started
 * the level, the helpers reach nodes by dotted path and menu states by name through the level's
 * state machine. A test opens a menu first and then chooses an entry, because choosing acts on
 * whichever state is current.
 */
#pragma once
// The game level fixture with every menu root of the game's menu level:
// each root 400 units high with its knobgroup, pointer, list and options
// (option i at x = 40 i, y = -30 i), the settings and editor menus'
// sliders and labels, the controls menu's key buttons, the loading screen
// and the pop-up bar. Helpers open a menu, let its list take input and
// select an entry.
#include "games/Kestrane/levels/GameLevelFixture.h"

#include <string>

#include "components/rendering/FilledPathRenderer.h"
#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class MenuFixture : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        writeAllMenus();
    }

    // The id serves as both the entry's number and its place: id 3 gives position "120.0 -90.0".
    // The extra text goes inside the ListOption tag and so must begin with a space, while children
    // follow the tag as content of the same node.
    static std::string option(int id, const std::string& name, const std::string& extra = "",
                              const std::string& children = "") {
        return "\t\t\t<node name=\"" + name + "\" position=\"" + std::to_string(40 * id) + ".0 " +
               std::to_string(-30 * id) + ".0\"><ListOption id=\"" + std::to_string(id) + "\"" + extra + " />" +
               children + "</node>\n";
    }
    // An empty text still writes an empty text attribute, and the text goes in unescaped, so it
    // must already be valid inside an XML attribute.
    static std::string label(const std::string& name, const std::string& text = "") {
        return "\t\t\t<node name=\"" + name + "\"><LocalizedLabel text=\"" + text + "\" /></node>\n";
    }
    // The knobs land inside the knobgroup after the list, so an entry's path reads like
    // "settingsMenu.knobgroup.back". The beside text follows the closed knobgroup and hangs
    // directly under the menu's root.
    static std::string root(const std::string& name, const std::string& knobs, const std::string& beside = "") {
        return "\t<node name=\"" + name +
               "\">\n\t\t<SpriteRenderer size=\"300.0 400.0\" />\n\t\t<node name=\"knobgroup\">\n"
               "\t\t\t<node name=\"pointer\" position=\"-100.0 0.0\"><SpriteRenderer size=\"10.0 10.0\" /></node>\n"
               "\t\t\t<node name=\"list\"><List autolayout=\"false\" /></node>\n" +
               knobs + "\t\t</node>\n" + beside + "\t</node>\n";
    }
    // Names run from option0 to option(count - 1) with matching ids; a count of zero gives an
    // empty string.
    static std::string plainOptions(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += option(i, "option" + std::to_string(i));
        return text;
    }

    // Every menu root; `editorOptions` replaces the editor menu's knobs.
    void writeAllMenus(const std::string& controlsButtons = "", const std::string& settingsKnobs = "",
                       const std::string& editorKnobs = "") {
        // A slider takes its values from its label's text.
        const std::string slider = " isSlider=\"true\"";
        // The place in the comma list is the slider's value, so 0 is OFF and 1 is ON.
        const std::string onOff = "<LocalizedLabel text=\"OFF,ON\" />";
        // Eleven values, one for each tenth of a volume from 0 to 10: a volume of 0.7 shows as 7
        // and full volume as 10.
        const std::string volume = "<LocalizedLabel text=\"0,1,2,3,4,5,6,7,8,9,10\" />";
        // The ids must match the entry constants of SettingsMenu, since tests slide and choose by
        // those numbers. An empty argument selects this default set, so a menu with no knobs
        // cannot be asked for with an empty string.
        const std::string settings = settingsKnobs.empty()
                                         ? option(0, "fullscreen", slider, onOff) + option(1, "mouse", slider, onOff) +
                                               option(2, "postProcessing", slider, onOff) +
                                               option(3, "musicVolume", slider, volume) +
                                               option(4, "sfxVolume", slider, volume) + option(5, "back")
                                         : settingsKnobs;
        // The three labels belong to the default text, so a caller that passes its own knobs has
        // to bring any label it wants to read.
        const std::string editor =
            editorKnobs.empty()
                ? option(0, "steamWorkshop", "", "<LocalizedLabel text=\"WORKSHOP\" />") +
                      option(1, "playScene", " isSlider=\"true\"", "<LocalizedLabel />") +
                      option(2, "editScene", " isSlider=\"true\"", "<LocalizedLabel />") + option(3, "back") +
                      label("playSceneAuthorLabel") + label("editSceneAuthorLabel") +
                      label("steamWorkshopLabel", "WORKSHOP ITEMS")
                : editorKnobs;
        // This text is placed beside the knobgroup. A replacement has to include its own
        // key_buttons node, because the wrapper is part of the default.
        const std::string buttons =
            controlsButtons.empty()
                ? "\t\t<node name=\"key_buttons\">\n\t\t\t<node name=\"key_flap\"><LocalizedLabel text=\"?\" /></node>\n"
                  "\t\t\t<node name=\"key_grab\"><LocalizedLabel text=\"?\" /></node>\n"
                  "\t\t\t<node name=\"key_fold\"><LocalizedLabel text=\"?\" /></node>\n"
                  "\t\t\t<node name=\"title_flap\"><LocalizedLabel text=\"FLAP\" /></node>\n\t\t</node>\n"
                : controlsButtons;
        // All menus share one file, and names such as option0 or pointer repeat in it, so a path
        // has to start with the menu's root to be unambiguous.
        put("data/Kestrane/environments/menus.objects.xml",
            "<root>\n" + root("mainMenu", plainOptions(8)) + root("editorMainMenu", plainOptions(7)) +
                root("newGameMenu", plainOptions(2)) + root("quitMenu", plainOptions(2)) +
                root("returnToMainGameMenu", plainOptions(2)) + root("statsPanel", plainOptions(3)) +
                root("controlsMenu", plainOptions(2), buttons) + root("settingsMenu", settings) +
                root("editorMenu", editor) +
                "\t<node name=\"menuBackground\" />\n"
                "\t<node name=\"thePlayer\" />\n"
                "\t<node name=\"popupBar\">\n"
                "\t\t<SpriteRenderer size=\"1000.0 100.0\" />\n"
                "\t\t<node name=\"text\"><LocalizedLabel /></node>\n"
                "\t</node>\n"
                "\t<node name=\"loadingScreen\"><FilledPathRenderer /></node>\n"
                "</root>\n");
    }

    // The cast is unchecked: the name must belong to a MenuState, and the level must have been
    // started.
    TulvarGames::MenuState* state(const char* name) {
        return static_cast<TulvarGames::MenuState*>(level()->menus.getState(TUL::Symbol(name)));
    }
    TUL::List* listOf(const char* name) { return state(name)->list(); }
    // Opens the menu and waits until its list takes input.
    void open(const char* name) {
        // Only switches the state; a test that merely wants to leave a menu calls this directly
        // and skips the wait.
        level()->menus.changeState(name);
        advance(0.35);
    }
    // Highlights the entry and selects it in the current menu.
    bool choose(int index) {
        // Works on the current state, which must be a MenuState, and not on a menu given by name.
        // False means that the menu has no list or that the press was not taken.
        TUL::List* list = static_cast<TulvarGames::MenuState*>(level()->menus.current)->list();
        if (!list) return false;
        list->setHighlighted(index);
        return pressReturn(list);
    }
    // Null stands for a missing node as well as for a node without a label.
    static TUL::LocalizedLabel* labelOf(const char* path) {
        Node* found = node(path);
        if (!found) return nullptr;
        return static_cast<TUL::LocalizedLabel*>(found->findComponent(
            static_cast<TUL::u16>(TUL::LocalizedLabel::s_componentType.id), false, TUL::Symbol(), false, false));
    }
    static std::string textOf(const char* path) {
        TUL::LocalizedLabel* found = labelOf(path);
        return found ? found->text() : "(no label)";
    }
    static TUL::ListOption* optionOf(const char* path) {
        Node* found = node(path);
        if (!found) return nullptr;
        return static_cast<TUL::ListOption*>(found->findComponent(
            static_cast<TUL::u16>(TUL::ListOption::s_componentType.id), false, TUL::Symbol(), false, false));
    }
    static float loadingScreenAlpha() {
        auto* screen = static_cast<TUL::RenderBase2D*>(node("loadingScreen")->findComponent(
            static_cast<TUL::u16>(TUL::FilledPathRenderer::s_componentType.id), false, TUL::Symbol(), false, false));
        // Minus one lies outside the range of an alpha, so a missing renderer cannot pass for a
        // transparent screen. The node itself must exist.
        return screen ? screen->alpha() : -1.0f;
    }
    // Runs the queued tasks once without advancing the level's clock, so a test can check the
    // state just before and just after deferred work.
    static void endFrame() {
        quietly([] { TUL::TaskManager::instance().update(); });
    }

    using Node = TUL::Node;
};

} // namespace KestraneTest
