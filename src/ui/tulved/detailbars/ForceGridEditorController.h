#pragma once
// The force-grid tool's detail bar: the brush's width, strength and force
// on three sliders, and a read-out of the force the tool sampled under the
// pointer, rewritten on every pointer move. When the tool changes its brush
// itself (the mouse wheel) the sliders follow, without that counting as an
// edit.
#include "ui/tulved/detailbars/DetailbarController.h"

namespace Gwen::Controls {
class NumericSliderBox;
}
namespace TUL {
class ForceGridEditor;
}

namespace Gwen::Controllers {

class ForceGridEditorController : public DetailbarController {
public:
    static constexpr int sliderCount = 3;

    explicit ForceGridEditorController(TUL::ForceGridEditor* editor);

    void show() override;
    void hide() override;
    void onMouseMoved(int x, int y) override;

    void onSliderChanged(Controls::Base* control);
    // The tool's values shown on the sliders.
    void onParametersChanged();

    TUL::ForceGridEditor* editor = nullptr;
    Controls::NumericSliderBox* sliders[sliderCount] = {};
    Controls::Label* forceLabel = nullptr;
};

} // namespace Gwen::Controllers
