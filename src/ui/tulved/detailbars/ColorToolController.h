#pragma once
// The colour tool's detail bar: five sliders that shift hue, saturation,
// luminosity, contrast and alpha of the blend colours of every renderer in
// the selection's trees, and one swatch for a single selected renderer.
// Every adjustment starts from the colours captured when the bar was shown,
// the selection changed or a slider let go of the keyboard: moving a slider
// from 0.2 to 0.3 gives the effect of 0.3. The captured renderers are kept
// by pool handle, so one that dies meanwhile is skipped, never written.
#include <map>
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/detailbars/DetailbarController.h"

namespace Gwen::Controls {
class NumericSliderBox;
}
namespace Gwen::Controls::Property {
class HSVAColorPanel;
}
namespace TUL {
class GraphicalEditor;
}

namespace Gwen::Controllers {

class ColorToolController : public DetailbarController {
public:
    static constexpr int sliderCount = 5;

    explicit ColorToolController(TUL::GraphicalEditor* editor);
    ~ColorToolController() override;

    void show() override;
    void hide() override;

    void captureColors();
    void onSelectionChanged();
    void onSliderChanged(Controls::Base* control);
    void onSliderFocusLost(Controls::Base* control);
    void onColorCommit(Controls::Base* control);
    // Shows what the renderers have now (after an undo, say), unless a
    // slider is being adjusted.
    void refresh();

    // The colour the slider of that index at value v makes of c.
    static TUL::color4f shiftColor(const TUL::color4f& c, int index, float v);

    std::map<TUL::PoolHandle, TUL::color4f> capturedColors;
    TUL::GraphicalEditor* editor = nullptr;
    Controls::Property::HSVAColorPanel* colorPanel = nullptr;
    Controls::NumericSliderBox* sliders[sliderCount] = {};

private:
    // The renderer of the one selected node, or null.
    TUL::RenderBase2D* singleRenderer() const;
    void showColor(const TUL::color4f& c);
    TUL::color4f shownColor{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Gwen::Controllers
