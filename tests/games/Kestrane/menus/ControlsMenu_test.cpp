// The controls menu: the key names shown for the actions, from "keyconfig"
// first and controller 0's mapping else, and any selection going back.
#include "games/Kestrane/menus/MenuFixture.h"

#include "Kestrane/menus/ControlsMenu.h"
#include "core/ConfigurationManager.h"
#include "platform/MappingManager.h"

namespace KestraneTest {
namespace {

using TUL::Symbol;

class ControlsMenuTest : public MenuFixture {
protected:
    void TearDown() override {
        TUL::MappingManager& mappings = TUL::MappingManager::instance();
        for (const char* action : {"flap", "grab", "fold"}) mappings.removeMapping(action, 0);
        MenuFixture::TearDown();
    }
    static void configure(const char* action, const char* key) {
        TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
        config.setValueText(config.addValue(action, "keyconfig", Symbol(), true, false), key);
    }
};

TEST_F(ControlsMenuTest, EachKeyLabelShowsTheConfiguredKeyElseTheMappingElseNone) {
    TUL::MappingManager& mappings = TUL::MappingManager::instance();
    start();
    // "flap": configured, whatever the mapping says.
    configure("flap", "SPACE");
    mappings.setMapping("flap", 0, TUL::MappingManager::noButton, TUL::MappingManager::noAxis, 273,
                        TUL::MappingManager::noMouseButton);
    // "grab": a name the enumeration lacks: controller 0's mapping.
    configure("grab", "NOSUCHKEY");
    mappings.setMapping("grab", 0, TUL::MappingManager::noButton, TUL::MappingManager::noAxis, 298,
                        TUL::MappingManager::noMouseButton);
    mappings.setMapping("grab", 1, TUL::MappingManager::noButton, TUL::MappingManager::noAxis, 32,
                        TUL::MappingManager::noMouseButton);
    // "fold": nothing at all.
    open("mainMenu");
    open("controlsMenu");
    EXPECT_EQ("SPACE", textOf("controlsMenu.key_buttons.key_flap"));
    EXPECT_EQ("LCTRL", textOf("controlsMenu.key_buttons.key_grab"));
    EXPECT_EQ("NONE", textOf("controlsMenu.key_buttons.key_fold"));
    // Not a key button: the text stays.
    EXPECT_EQ("FLAP", textOf("controlsMenu.key_buttons.title_flap"));

    // Entered again, the labels follow the settings of that time.
    level()->menus.changeState("mainMenu");
    configure("flap", "RETURN");
    open("controlsMenu");
    EXPECT_EQ("RETURN", textOf("controlsMenu.key_buttons.key_flap"));
}

TEST_F(ControlsMenuTest, AnySelectionGoesBackToTheMenuThatOpenedIt) {
    for (const char* opener : {"mainMenu", "editorMainMenu"})
        for (const int entry : {0, 1}) {
            SCOPED_TRACE(std::string(opener) + " " + std::to_string(entry));
            start();
            open(opener);
            open("controlsMenu");
            ASSERT_TRUE(choose(entry));
            EXPECT_EQ(opener, menu());
            EXPECT_FALSE(listOf("controlsMenu")->holdsSelection());
        }
}

TEST_F(ControlsMenuTest, WithoutKeyButtonsNoLabelIsWritten) {
    writeAllMenus("\t\t<node name=\"other\"><node name=\"key_flap\"><LocalizedLabel text=\"?\" /></node></node>\n");
    start();
    configure("flap", "SPACE");
    open("controlsMenu");
    EXPECT_EQ("?", textOf("controlsMenu.other.key_flap"));
}

} // namespace
} // namespace KestraneTest
