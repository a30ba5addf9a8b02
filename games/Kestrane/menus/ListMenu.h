#pragma once
// The list-driven menus other than the two main menus: each entry opens on
// the list's entry 0 and the pointer follows the highlight along y. Entry
// connects the root's "selected" and "highlighted" (once, however often
// the menu is entered), runs the menu's own preparation and highlights
// entry 0; leaving highlights entry 0 again and disconnects.
#include "Kestrane/menus/MenuState.h"

namespace TulvarGames {

class ListMenu : public MenuState {
public:
    explicit ListMenu(const char* rootName);
    // Drops the slider connections with the menu.
    ~ListMenu() override;

    void onEnter() override;
    void onExit() override;

protected:
    // The menu's own set-up on entry, before entry 0 is highlighted.
    virtual void prepare() {}
    void highlightFirst();
    // Connects onSliderMoved to the list node's "sliderL" and "sliderR",
    // once however often the menu is entered; the connections stay after
    // the menu is left (the list sends nothing while it is inactive).
    void connectSliderEvents();
    virtual void onSliderMoved() {}
};

} // namespace TulvarGames
