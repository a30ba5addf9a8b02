#pragma once
// The editor menu: every known package on two sliders, one to play and one
// to edit, each with the author of the chosen package below it, and the
// store's workshop. Playing or editing closes the menus and switches the
// active package one frame later; editing switches the in-game editor on
// and stops saving progress.
//
// The package list is rebuilt on every entry. The menu keeps the packages'
// ids, not the records, and looks each up when it is used, so a package
// list reloaded meanwhile (a workshop download) leaves nothing dangling.
// Every package gives exactly one slider value whatever its friendly name
// holds: commas (which separate the slider's values) become blanks, and a
// blank name shows the package id.
#include <string>
#include <vector>
#include "Kestrane/menus/ListMenu.h"
#include "core/Symbol.h"

namespace TUL {
class ListOption;
class PackageInfo;
} // namespace TUL

namespace TulvarGames {

class EditorMenu : public ListMenu {
public:
    enum Entry : TUL::u32 { WorkshopEntry, PlayEntry, EditEntry, BackEntry };
    static constexpr const char* tutorialPackage = "editor_tutorial_01_base";
    static constexpr const char* defaultAuthor = "Quennelworks";
    static constexpr const char* noStoreWorkshopText = "EDIT EXISTING LEVELS & MAKE NEW ONES";
    static constexpr const char* noStoreWorkshopNote = "BELOW";

    EditorMenu();

    // The text a package shows on the sliders: its friendly name with every
    // comma replaced by a blank; its id when that leaves nothing.
    static std::string shownName(const TUL::PackageInfo& package);
    // "by " and the owner name without its bytes of 0x80 and above (the
    // default author without owner), on the author line of the option.
    void updateAuthorLabel(TUL::ListOption* option);

    // The package ids by slider position.
    std::vector<TUL::FixedSymbol> packages;

protected:
    void prepare() override;
    void onSelected(void* payload) override;
    void onSliderMoved() override;

private:
    TUL::ListOption* sliderOption(const char* name) const;
    // The package at the slider position, or null outside the list.
    TUL::PackageInfo* packageAt(TUL::i32 position) const;
    TUL::i32 positionOf(TUL::FixedSymbol id) const;
    void startPackage(bool edit, TUL::i32 position);
};

} // namespace TulvarGames
