#pragma once
// The list-driven menus other than the two main menus: each entry opens on
// the list's first entry (a question that throws away progress opens on its
// "no" instead) and the pointer follows the highlight along y. Entry
// connects the root's "selected" and "highlighted" (once, however often
// the menu is entered), runs the menu's own preparation and highlights
// that entry; leaving highlights it again and disconnects.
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
    // The entry the menu opens on; 0 unless the menu says otherwise.
    void opensOn(TUL::u32 entry) { m_firstEntry = entry; }
    // Connects onSliderMoved to the list node's "sliderL" and "sliderR",
    // once however often the menu is entered; the connections stay after
    // the menu is left (the list sends nothing while it is inactive).
    void connectSliderEvents();
    virtual void onSliderMoved() {}

private:
    TUL::u32 m_firstEntry = 0;
};

} // namespace TulvarGames
