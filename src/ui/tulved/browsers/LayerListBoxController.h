#pragma once
// The editor's layer panel: one row per render layer, named by its value,
// with a hide toggle (image 9, at the right edge) and a lock toggle (image
// 3, left of it). Hiding a layer also locks it and showing it unlocks it;
// the lock toggle changes only the lock. A click on a row selects exactly
// the layer's nodes. The toggles show the layer flags after each
// refreshLayerStates, which the editor calls after its layer commands.
//
//   LayerListBoxController layers;
//   layers.createList(panel);
//   layers.refreshLayerStates();
#include <vector>
#include "ui/tulved/gwen/Events.h"

namespace Gwen::Controls {
class Base;
class ImageButton;
class ListBox;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

class LayerListBoxController : public Event::Handler {
public:
    LayerListBoxController() = default;
    ~LayerListBoxController() override = default;

    // Builds the list into the parent; once.
    void createList(Controls::Base* parent);
    // Sets every toggle from the layer flags; a toggle that changes runs
    // its handler, so a layer hidden by a command becomes locked here.
    void refreshLayerStates();

    Controls::ListBox* GetList() const { return m_List; }
    Controls::ImageButton* hideButton(int layer) const;
    Controls::ImageButton* lockButton(int layer) const;

private:
    void onLayerRowSelected(Controls::Base* row);
    void onHideToggled(Controls::Base* toggle);
    void onLockToggled(Controls::Base* toggle);

    std::vector<Controls::ImageButton*> m_HideButtons;
    std::vector<Controls::ImageButton*> m_LockButtons;
    Controls::ListBox* m_List = nullptr;
};

} // namespace Gwen::Controllers
