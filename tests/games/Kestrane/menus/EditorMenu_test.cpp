// The editor menu: the package sliders rebuilt on every entry, their start
// packages, the author lines, play and edit with the user rules, the
// workshop texts without the store, and package names that must neither
// break the sliders (commas, blanks) nor act as formats.
#include "games/Kestrane/menus/MenuFixture.h"

#include "Kestrane/menus/EditorMenu.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/System.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::PackageInfo;
using TUL::PackageManager;
using TUL::Symbol;
using TulvarGames::EditorMenu;

// The helpers translate between a slider position and a package in both directions through the
// menu's own list, because the package map's order is not known to the tests. Positions and ids
// therefore come from idAt and positionOf, not from fixed numbers.
class EditorMenuTest : public MenuFixture {
protected:
    // The savegame manager is a singleton, so a user set by one test would outlive it. Clearing it
    // here also covers a test that a failed ASSERT leaves before its own reset.
    void TearDown() override {
        TUL::SavegameManager::instance().user = FixedSymbol();
        MenuFixture::TearDown();
    }
    // The cast is unchecked: the state registered under "editorMenu" has to be an EditorMenu.
    EditorMenu* editor() { return static_cast<EditorMenu*>(state("editorMenu")); }
    // Runs on over all addPackages calls of one test, so ids never repeat: three names give made_0
    // to made_2, and a later call begins at made_3.
    int madeCount = 0;
    // User packages copied from the master package, with these names.
    std::vector<PackageInfo*> addPackages(const std::vector<std::string>& names) {
        // Ids come from the counter and not from the names, so blank or equal names still give
        // separate packages.
        std::vector<PackageInfo*> made;
        for (const std::string& name : names) {
            PackageInfo* package = nullptr;
            const std::string id = "made_" + std::to_string(madeCount++);
            quietly([&] {
                package = PackageManager::copyPackage(Symbol(PackageManager::getMasterPackage()->id), Symbol(id.c_str()),
                                                      "made");
            });
            EXPECT_NE(nullptr, package);
            // A failed copy is reported but does not end the test; the result is then shorter than
            // the list of names.
            if (!package) continue;
            package->friendlyName = FixedSymbol(name.c_str());
            made.push_back(package);
        }
        return made;
    }
    static TUL::ListOption* play() { return optionOf("editorMenu.knobgroup.playScene"); }
    static TUL::ListOption* edit() { return optionOf("editorMenu.knobgroup.editScene"); }
    // The id of the package the option's slider shows, by the menu's list.
    std::string idAt(TUL::ListOption* option) {
        const std::vector<FixedSymbol>& ids = editor()->packages;
        const TUL::i32 value = option->sliderValue;
        // The sign is tested before the cast, as -1 turned into a size_t would be a huge index. A
        // position outside the list gives a text that matches no package id.
        return value >= 0 && static_cast<std::size_t>(value) < ids.size() ? ids[static_cast<std::size_t>(value)].c_str()
                                                                           : "(none)";
    }
    // The slider position of the package in the menu's list, -1 without.
    TUL::i32 positionOf(const PackageInfo* package) {
        const std::vector<FixedSymbol>& ids = editor()->packages;
        // Compares ids, since friendly names may be blank or shown in a changed form.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == package->id) return static_cast<TUL::i32>(i);
        return -1;
    }
};

TEST_F(EditorMenuTest, EveryPackageGivesOneSliderValueInMapOrderOnBothSliders) {
    start();
    addPackages({"A", "B", "C"});
    open("mainMenu");
    open("editorMenu");
    std::string expected;
    std::vector<std::string> values;
    // The expected values are read from the same map the menu lists, so the test holds for
    // whatever order the symbols have.
    for (const auto& [id, package] : PackageManager::getPackages()) {
        expected += std::string(package->friendlyName.c_str()) + ", ";
        values.push_back(package->friendlyName.c_str());
    }
    // The three packages made here and the master package.
    ASSERT_EQ(4u, values.size());
    // The sliders show their current value: with nothing played or edited
    // yet and no tutorial, the master package, wherever the package map's
    // order (by symbol) puts it.
    const PackageInfo* master = PackageManager::getMasterPackage();
    ASSERT_NE(nullptr, master);
    EXPECT_EQ(master->friendlyName.c_str(), textOf("editorMenu.knobgroup.playScene"));
    EXPECT_EQ(master->friendlyName.c_str(), textOf("editorMenu.knobgroup.editScene"));
    // Comparing whole vectors checks number, order and text of the values at once.
    EXPECT_EQ(values, play()->values);
    EXPECT_EQ(values, edit()->values);
    // Packages added between visits appear on the next one.
    level()->menus.changeState("mainMenu");
    // Added while another menu is current, so the package can only show up through the next entry,
    // which turns four values into five.
    addPackages({"D"});
    open("editorMenu");
    EXPECT_EQ(5u, play()->values.size());
    EXPECT_EQ(5u, editor()->packages.size());
}

// The cases build on each other in one level, from the weakest start package to the strongest:
// master, then the tutorial for editing, then the packages last played and edited. Each case
// leaves the menu first, because the start position is chosen on entry.
TEST_F(EditorMenuTest, TheSlidersStartOnTheLastActiveAndLastEditedPackagesElseTutorialOrMaster) {
    start();
    std::vector<PackageInfo*> made = addPackages({"B", "C"});
    PackageInfo* master = PackageManager::getMasterPackage();
    open("mainMenu");
    open("editorMenu");
    EXPECT_EQ(master->id.c_str(), idAt(play()));
    EXPECT_EQ(master->id.c_str(), idAt(edit()));

    // A package "editor_tutorial_01_base" is where editing starts.
    level()->menus.changeState("mainMenu");
    PackageInfo* tutorial = nullptr;
    quietly([&] { tutorial = PackageManager::copyPackage(Symbol(master->id), Symbol("editor_tutorial_01_base"), "T"); });
    ASSERT_NE(nullptr, tutorial);
    open("editorMenu");
    EXPECT_EQ("editor_tutorial_01_base", idAt(edit()));

    // The last active (played) and last edited packages come first.
    level()->menus.changeState("mainMenu");
    // The same two activations run once with a user and once without. Together they make made[0]
    // both the last active and the last edited package, while master ends up as the active one.
    TUL::SavegameManager::instance().user = FixedSymbol("player");
    quietly([&] {
        PackageManager::setActivePackage(made[0], false);
        PackageManager::setActivePackage(master, false);
    });
    TUL::SavegameManager::instance().user = FixedSymbol();
    quietly([&] {
        PackageManager::setActivePackage(made[0], false);
        PackageManager::setActivePackage(master, false);
    });
    // Checks the precondition, so that a wrong record in the package manager is not mistaken for a
    // wrong slider.
    ASSERT_EQ(made[0], PackageManager::getLastActivePackage());
    ASSERT_EQ(made[0], PackageManager::getLastEditedPackage());
    open("editorMenu");
    EXPECT_EQ(made[0]->id.c_str(), idAt(play()));
    EXPECT_EQ(made[0]->id.c_str(), idAt(edit()));
}

TEST_F(EditorMenuTest, AuthorLinesShowTheOwnerInAsciiOrTheStudio) {
    // An empty owner gives the studio's name. The two bytes of the UTF-8 letter after "Zo" are
    // dropped, which leaves "by Zo". Format directives in an owner have to come out as plain text.
    struct Row {
        const char* owner;
        const char* line;
    } rows[] = {{"", "by Quennelworks"},
                {"Zo\xc3\xab", "by Zo"},
                {"Anna", "by Anna"},
                {"%s%n", "by %s%n"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.owner);
        start();
        PackageInfo* master = PackageManager::getMasterPackage();
        master->username = FixedSymbol(row.owner);
        open("mainMenu");
        open("editorMenu");
        EXPECT_EQ(row.line, textOf("editorMenu.knobgroup.playSceneAuthorLabel"));
        EXPECT_EQ(row.line, textOf("editorMenu.knobgroup.editSceneAuthorLabel"));
        // The owner is written to the manager's own package object, so it is taken back before the
        // next row.
        master->username = FixedSymbol();
    }
}

TEST_F(EditorMenuTest, MovingASliderUpdatesItsAuthorLineAndOnlyThat) {
    start();
    std::vector<PackageInfo*> made = addPackages({"B"});
    // Only this package has an owner, so the two packages give different author lines and a stale
    // line would be noticed.
    made[0]->username = FixedSymbol("Bea");
    open("mainMenu");
    open("editorMenu");
    TUL::List* list = listOf("editorMenu");
    const std::string playLine = textOf("editorMenu.knobgroup.playSceneAuthorLabel");
    const std::string editLine = textOf("editorMenu.knobgroup.editSceneAuthorLabel");
    // Left or right on the workshop or back entry changes no author line.
    for (const int entry : {EditorMenu::WorkshopEntry, EditorMenu::BackEntry})
        for (const int delta : {-1, 1}) {
            // stepSlider works on the highlighted entry, so the highlight is set before each step.
            list->setHighlighted(entry);
            list->stepSlider(delta);
            EXPECT_EQ(playLine, textOf("editorMenu.knobgroup.playSceneAuthorLabel"));
            EXPECT_EQ(editLine, textOf("editorMenu.knobgroup.editSceneAuthorLabel"));
        }
    // On the edit slider, only the edit line follows.
    list->setHighlighted(EditorMenu::EditEntry);
    for (int step = 0; step < 2; ++step) {
        // Two packages mean positions 0 and 1. The step always points inwards: +1 from 0, -1 from
        // 1.
        list->stepSlider(edit()->sliderValue == 0 ? 1 : -1);
        // The expected line follows from the package the slider really shows, so the check does
        // not depend on which of the two comes first in the map.
        const PackageInfo* shown = PackageManager::findPackage(Symbol(idAt(edit()).c_str()));
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(shown == made[0] ? "by Bea" : "by Quennelworks",
                  textOf("editorMenu.knobgroup.editSceneAuthorLabel"));
        EXPECT_EQ(playLine, textOf("editorMenu.knobgroup.playSceneAuthorLabel"));
    }
}

TEST_F(EditorMenuTest, PlayingSetsOrSavesTheUserAndActivatesThePackageAFrameLater) {
    for (const bool withUser : {false, true}) {
        SCOPED_TRACE(withUser);
        // Each round begins with the master package active; otherwise the check that made[0] is
        // not active yet would prove little.
        quietly([] { PackageManager::activateMasterPackage(false); });
        start();
        std::vector<PackageInfo*> made = addPackages({"B"});
        TUL::SavegameManager& saves = TUL::SavegameManager::instance();
        saves.user = withUser ? FixedSymbol("player") : FixedSymbol();
        open("mainMenu");
        open("editorMenu");
        listOf("editorMenu")->setHighlighted(EditorMenu::PlayEntry);
        ASSERT_GE(positionOf(made[0]), 0);
        // The position is set directly, without steps, so there is no arrow movement to wait for.
        // The assertion before it keeps -1 from being used.
        play()->sliderValue = positionOf(made[0]);
        ASSERT_TRUE(pressReturn(listOf("editorMenu")));
        EXPECT_EQ("connectingState", menu());
        EXPECT_FLOAT_EQ(1.0f, loadingScreenAlpha());
        // Progress is written only when there was a user to save for. Without one, the selection
        // sets the system's player name as the user instead.
        EXPECT_EQ(withUser, syncHas("user.progress.xml"));
        EXPECT_STREQ(withUser ? "player" : TUL::System::getPlayerName().c_str(), saves.currentUser().c_str());
        EXPECT_FALSE(TUL::GUIManager::instance().editorEnabled);
        // Return only prepares the change; the package becomes active when the frame ends.
        EXPECT_NE(made[0], PackageManager::getActivePackage());
        endFrame();
        EXPECT_EQ(made[0], PackageManager::getActivePackage());
        saves.user = FixedSymbol();
    }
}

TEST_F(EditorMenuTest, EditingSavesClearsTheUserAndSwitchesTheEditorOnBeforeThePackageChanges) {
    start();
    std::vector<PackageInfo*> made = addPackages({"B"});
    TUL::SavegameManager& saves = TUL::SavegameManager::instance();
    // With a user set, both the saving and the clearing leave something to see.
    saves.user = FixedSymbol("player");
    open("mainMenu");
    open("editorMenu");
    listOf("editorMenu")->setHighlighted(EditorMenu::EditEntry);
    ASSERT_GE(positionOf(made[0]), 0);
    edit()->sliderValue = positionOf(made[0]);
    ASSERT_TRUE(pressReturn(listOf("editorMenu")));
    EXPECT_EQ("connectingState", menu());
    // All of this is checked before the frame ends: the progress is saved, the user cleared and
    // the editor on while the old package is still active. Playing, in contrast, keeps the user.
    EXPECT_TRUE(syncHas("user.progress.xml"));
    EXPECT_TRUE(saves.currentUser().empty());
    EXPECT_TRUE(TUL::GUIManager::instance().editorEnabled);
    EXPECT_NE(made[0], PackageManager::getActivePackage());
    endFrame();
    EXPECT_EQ(made[0], PackageManager::getActivePackage());
    // The GUI manager is a singleton, so the editor would otherwise stay on for later tests.
    TUL::GUIManager::instance().setEditorEnabled(false);
}

TEST_F(EditorMenuTest, WithoutTheStoreTheWorkshopEntryExplainsItselfAndOnlyUnselects) {
    start();
    open("mainMenu");
    open("editorMenu");
    // Compared with the menu's own constants, so the wording can change without touching the test.
    EXPECT_EQ(EditorMenu::noStoreWorkshopText, textOf("editorMenu.knobgroup.steamWorkshopLabel"));
    EXPECT_EQ(EditorMenu::noStoreWorkshopNote, textOf("editorMenu.knobgroup.steamWorkshop"));
    ASSERT_TRUE(choose(EditorMenu::WorkshopEntry));
    EXPECT_EQ("editorMenu", menu());
    EXPECT_FALSE(listOf("editorMenu")->holdsSelection());
    // The list takes a new selection once its busy period is over.
    advance(0.6);
    // A second selection shows that the workshop entry really let go of the list.
    ASSERT_TRUE(choose(EditorMenu::BackEntry));
    EXPECT_EQ("mainMenu", menu());
}

// Names with commas, blank names and names holding format directives: one
// slider value per package, every value selectable and movable, and every
// text shown as it is.
TEST_F(EditorMenuTest, PackageNamesNeverBreakTheSlidersNorActAsFormats) {
    start();
    std::vector<PackageInfo*> made = addPackages({"Forest, Dawn", "", "   ", "%s%s%n"});
    for (PackageInfo* package : made) package->username = FixedSymbol("%s%n");
    open("mainMenu");
    open("editorMenu");
    const std::size_t count = PackageManager::getPackages().size();
    ASSERT_EQ(count, editor()->packages.size());
    // A name split at its comma would give one value too many, and a dropped blank name one too
    // few.
    EXPECT_EQ(count, play()->values.size());
    EXPECT_EQ(count, edit()->values.size());
    // The comma becomes a blank and the blank after it stays, hence two blanks between the words.
    EXPECT_EQ("Forest  Dawn", EditorMenu::shownName(*made[0]));
    // A name that is empty or only blanks is replaced by the package's id, so the slider never
    // shows an empty value.
    EXPECT_EQ(made[1]->id.c_str(), EditorMenu::shownName(*made[1]));
    EXPECT_EQ(made[2]->id.c_str(), EditorMenu::shownName(*made[2]));
    EXPECT_EQ("%s%s%n", EditorMenu::shownName(*made[3]));
    TUL::List* list = listOf("editorMenu");
    for (const int entry : {EditorMenu::PlayEntry, EditorMenu::EditEntry}) {
        TUL::ListOption* option = entry == EditorMenu::PlayEntry ? play() : edit();
        list->setHighlighted(entry);
        option->sliderValue = 0;
        // A step waits for the previous step's arrow bump to end.
        for (std::size_t step = 0; step < count + 2; ++step) {
            // Two steps more than there are packages: with five, position 4 is reached after four
            // steps and the other three must leave it there, without wrapping round. The way back
            // checks the same at 0.
            list->stepSlider(1);
            advance(0.2);
        }
        EXPECT_EQ(static_cast<TUL::i32>(count) - 1, option->sliderValue);
        for (std::size_t step = 0; step < count + 2; ++step) {
            list->stepSlider(-1);
            advance(0.2);
        }
        EXPECT_EQ(0, option->sliderValue);
    }
    // A value outside the packages does nothing, on the sliders and on
    // selection.
    const std::string line = textOf("editorMenu.knobgroup.playSceneAuthorLabel");
    // The count itself is the first position past the end; -1 further down tests the other side.
    play()->sliderValue = static_cast<TUL::i32>(count);
    // Called directly, because writing the slider value does not by itself update the line.
    editor()->updateAuthorLabel(play());
    EXPECT_EQ(line, textOf("editorMenu.knobgroup.playSceneAuthorLabel"));
    list->setHighlighted(EditorMenu::PlayEntry);
    play()->sliderValue = static_cast<TUL::i32>(count);
    ASSERT_TRUE(pressReturn(list));
    EXPECT_EQ("editorMenu", menu());
    // Lets the list's busy period pass, so the second Return is really taken.
    advance(0.6);
    play()->sliderValue = -1;
    ASSERT_TRUE(pressReturn(list));
    EXPECT_EQ("editorMenu", menu());
    // Every value plays its own package.
    for (std::size_t value = 0; value < count; ++value) {
        SCOPED_TRACE(value);
        quietly([] { PackageManager::activateMasterPackage(false); });
        // Every value gets a fresh start with master active. The loop still counts with the
        // earlier number, so the added packages have to outlast start().
        start();
        open("mainMenu");
        open("editorMenu");
        // Copied before the selection, so the final comparison does not depend on the menu's list
        // after the package has changed.
        const std::string id = editor()->packages[value].c_str();
        listOf("editorMenu")->setHighlighted(EditorMenu::PlayEntry);
        play()->sliderValue = static_cast<TUL::i32>(value);
        editor()->updateAuthorLabel(play());
        // Every added package was given the owner "%s%n", so the studio's line is expected only
        // where the owner is empty.
        EXPECT_EQ(PackageManager::findPackage(Symbol(id.c_str()))->username.empty() ? "by Quennelworks" : "by %s%n",
                  textOf("editorMenu.knobgroup.playSceneAuthorLabel"));
        ASSERT_TRUE(pressReturn(listOf("editorMenu")));
        endFrame();
        ASSERT_NE(nullptr, PackageManager::getActivePackage());
        EXPECT_EQ(id, PackageManager::getActivePackage()->id.c_str());
    }
}

} // namespace
} // namespace KestraneTest
