#pragma once
// The select tool's detail bar: the layers of the selection, seven node
// commands (transform reset, pivot centring, template detaching, layer
// clean-up, sorting and the two draw-order moves) and 25 swatches for the
// blend colours of the first selected node's own renderers. A swatch keeps
// its renderer as a pool handle; a renderer gone since the last selection
// change is skipped.
#include "memory/PoolHandle.h"
#include "ui/tulved/detailbars/DetailbarController.h"

namespace Gwen::Controls::Property {
class HSVAColorPanel;
}
namespace TUL {
class GraphicalEditor;
}

namespace Gwen::Controllers {

class GraphicalEditorController : public DetailbarController {
public:
    static constexpr int swatchCount = 25;
    static constexpr int buttonCount = 7;

    explicit GraphicalEditorController(TUL::GraphicalEditor* editor);
    ~GraphicalEditorController() override;

    void show() override;
    void hide() override;

    void onChangeLayer(const char* text);
    void onSelectionChanged();
    void onButtonPressed(Controls::Base* control);
    void onSwatchCommit(Controls::Base* control);
    // The swatches show what their renderers have now.
    void refresh();
    // The renderer a swatch shows while it lives, else null.
    TUL::RenderBase2D* swatchRenderer(int index) const;

    TUL::GraphicalEditor* editor = nullptr;
    Controls::Label* layerLabel = nullptr;
    Controls::Button* buttons[buttonCount] = {};
    Controls::Property::HSVAColorPanel* swatches[swatchCount] = {};
    TUL::PoolHandle swatchComponents[swatchCount];

private:
    void bindSwatch(int index, TUL::RenderBase2D* renderer);
};

} // namespace Gwen::Controllers
