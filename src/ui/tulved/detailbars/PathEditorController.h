#pragma once
// The path tool's detail bar: six buttons that replace the first selected
// node's path by a shape fitted to the node's world bounds (line, ellipse,
// circle, square, rectangle, triangle), the weld command with its distance
// slider, and the node commands (transform reset, pivot centring, baking the
// transforms into the paths).
#include "ui/tulved/detailbars/DetailbarController.h"

namespace Gwen::Controls {
class NumericSliderBox;
}
namespace TUL {
class PathEditor;
}

namespace Gwen::Controllers {

class PathEditorController : public DetailbarController {
public:
    static constexpr int buttonCount = 10;

    explicit PathEditorController(TUL::PathEditor* editor);

    void onButtonPressed(Controls::Base* control);
    void onWeldDistanceChanged(Controls::Base* control);
    void onWeldFocusLost(Controls::Base* control);

    TUL::PathEditor* editor = nullptr;
    Controls::Button* buttons[buttonCount] = {};
    Controls::NumericSliderBox* weldSlider = nullptr;
    TUL::u32 pointCount = 32;
    TUL::f32 shapeWidth = 10.0f;
    TUL::f32 shapeHeight = 10.0f;

private:
    void makeShape(int shape);
};

} // namespace Gwen::Controllers
