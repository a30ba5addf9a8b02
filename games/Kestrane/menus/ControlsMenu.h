#pragma once
// The controls menu: shows, for each player action, the name of the key
// bound to it, from the settings section "keyconfig" where it names a key,
// else from controller 0's mapping of the action. It changes no binding;
// any selection goes back to the menu that opened it.
#include "Kestrane/menus/ListMenu.h"

namespace TulvarGames {

class ControlsMenu : public ListMenu {
public:
    ControlsMenu();

    // Writes the key names onto the labels of the children of the root's
    // "key_buttons" that are named "key_<action>".
    void refreshKeyLabels();

protected:
    void prepare() override { refreshKeyLabels(); }
    void onSelected(void* payload) override;
};

} // namespace TulvarGames
