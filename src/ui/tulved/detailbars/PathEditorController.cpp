/*
 * Replaces the first selected node's path with a simple shape, welds path points, and resets,
 * centres or bakes the selected nodes. Buttons share one handler, which sorts them by tag into
 * shapes, welding and node commands. A new shape is written to the live path and to its own
 * definition, and the tool is then told to rebuild its points. The weld distance lives in the
 * tool's settings, and the slider merely shows and changes it.
 */
#include "ui/tulved/detailbars/PathEditorController.h"

#include <algorithm>
#include <cmath>
#include "components/motion/Path.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/UndoManager.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/tools/PathEditor.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controllers {

namespace {

struct PathBarButton {
    const char* text;
    const char* tip;
};
// The index is the button's tag: 0 to 5 go to makeShape, 6 welds, and 7 to 9 act on each selected
// node. The constructor also splits the row by index, so a new entry shifts both.
constexpr PathBarButton pathBarButtons[PathEditorController::buttonCount] = {
    {"Line", "Transform the path into a line segment"},
    {"Ellipse", "Create a beautiful ellipse out of path points"},
    {"Circle", "Round and round we go"},
    {"Square", "This is like a rectangle but with an equal side length"},
    {"Rect", "This is like a square but with different side lengths"},
    {"Triangle", "Three points form a geometrical object. Genius!"},
    {"Weld", "Weld path points that are close to each other"},
    {"Uniform", "Reset all node transformations in the selection"},
    {"Center", "Center the node"},
    {"Bake", "Bake all selected nodes' paths"},
};

// Points run round the origin from (rx, 0), and the first is not repeated at the end. With n 4, rx
// 2 and ry 1 they are about (2, 0), (0, 1), (-2, 0), (0, -1). An n of 0 gives an empty array, as
// the loop does not run.
TUL::V2fArray pathBarOval(TUL::u32 n, float rx, float ry) {
    TUL::V2fArray out;
    float a = 0.0f;
    const float step = 6.2831855f / static_cast<float>(n);
    for (TUL::u32 i = 0; i < n; ++i) {
        out.emplace_back(rx * std::cos(a), ry * std::sin(a));
        a += step;
    }
    return out;
}

} // namespace

PathEditorController::PathEditorController(TUL::PathEditor* tool) : editor(tool) {
    addLabel("Path", Margin(2, 0, 4, 4));
    // "Weld" stands after "Triangle", before its distance.
    for (int i = 0; i <= 6; ++i) {
        buttons[i] = addButton(i, pathBarButtons[i].text, pathBarButtons[i].tip);
        buttons[i]->onPress.Add(this, &PathEditorController::onButtonPressed);
    }
    addLabel("Weld distance", Margin(2, 0, 2, 4));
    weldSlider = new Controls::NumericSliderBox(panel);
    weldSlider->SetWidth(200);
    weldSlider->Dock(Pos::Left);
    weldSlider->SetMin(0.001f);
    weldSlider->SetMax(10.0f);
    weldSlider->SetStep(0.1f);
    weldSlider->SetTag(0);
    weldSlider->SetValue(0.0f);
    weldSlider->onValueChanged.Add(this, &PathEditorController::onWeldDistanceChanged);
    weldSlider->onLostKeyboardFocus.Add(this, &PathEditorController::onWeldFocusLost);
    // The cast to the base makes the object's type match the handler, which is a member of
    // DetailbarController.
    weldSlider->onEscape.Add(static_cast<DetailbarController*>(this), &DetailbarController::onUndo);
    // The undo step is closed when the box gains the focus and again when it loses it, so what is
    // recorded in between stands apart from earlier edits.
    weldSlider->onKeyboardFocus.Add(static_cast<DetailbarController*>(this), &DetailbarController::onUndoSnap);
    weldSlider->SetValue(TUL::PathEditor::settings().weldDistance);
    weldSlider->UpdateText();
    addLabel("Node", Margin(2, 0, 4, 4));
    for (int i = 7; i < buttonCount; ++i) {
        buttons[i] = addButton(i, pathBarButtons[i].text, pathBarButtons[i].tip);
        buttons[i]->onPress.Add(this, &PathEditorController::onButtonPressed);
    }
}

void PathEditorController::onWeldDistanceChanged(Controls::Base*) {
    const float v = weldSlider->GetValue();
    // The value itself is tested, not a difference: one within about 1.2e-7 of zero leaves the
    // stored distance alone, while 0.1 is stored.
    if (Detailbar::isNoChange(v)) return;
    TUL::PathEditor::settings().weldDistance = v;
}

void PathEditorController::onWeldFocusLost(Controls::Base*) {
    TUL::UndoManager::instance().snap();
    // The slider goes back to the stored distance, so an entry that was not taken does not stay on
    // display.
    weldSlider->SetValue(TUL::PathEditor::settings().weldDistance);
    weldSlider->UpdateText();
}

void PathEditorController::makeShape(int shape) {
    TUL::Node* node = editor && editor->selection ? editor->selection->firstNode() : nullptr;
    if (!node) return;
    // Only a plain path: the generated kinds make their own points.
    auto* path = static_cast<TUL::Path*>(
        node->findComponent(static_cast<TUL::u16>(TUL::Path::s_componentType.id), false, TUL::Symbol(), false, false));
    if (!path) return;
    // The size is copied before the path is emptied: getWorldBounds returns a reference, and the
    // points below are built from the old extent.
    const TUL::Rect2f& bounds = node->getWorldBounds();
    const float w = bounds.maxX - bounds.minX;
    const float h = bounds.maxY - bounds.minY;
    shapeWidth = w;
    shapeHeight = h;
    TUL::V2fArray points;
    switch (shape) {
    // Shapes are centred on the origin, not on the old points. With w 4 and h 2 the line runs from
    // (-2, -1) to (2, 1).
    case 0: points = {{-w / 2, -h / 2}, {w / 2, h / 2}}; break;
    case 1:
        // The capped count is stored back, so a larger pointCount stays at 64 for later shapes as
        // well.
        pointCount = std::min<TUL::u32>(pointCount, 64);
        points = pathBarOval(pointCount, w / 2, h / 2);
        break;
    case 2:
        pointCount = std::min<TUL::u32>(pointCount, 64);
        // Circle and square take both dimensions from the width; the height plays no part.
        points = pathBarOval(pointCount, w / 2, w / 2);
        break;
    case 3: points = {{-w / 2, -w / 2}, {w / 2, -w / 2}, {w / 2, w / 2}, {-w / 2, w / 2}}; break;
    case 4: points = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}; break;
    // Tag 5, the triangle: with w 4 and h 2 its corners are (-2, -1), (0, 1) and (2, -1).
    default: points = {{-w / 2, -h / 2}, {0.0f, h / 2}, {w / 2, -h / 2}}; break;
    }
    path->points.clear();
    path->updateBounds();
    path->appendPoints(points);
    // The definition gets the same points, so that it does not keep the old shape while the live
    // path shows the new one.
    if (auto* def = static_cast<TUL::Path::Def*>(path->ownDef())) def->points = points;
    editor->markChanged(path);
    // The notice and the rebuild come last, when path and definition both hold the new points.
    TUL::EventManager::instance().send(node, "pathChanged", this);
    editor->rebuildPoints(true);
}

void PathEditorController::onButtonPressed(Controls::Base* control) {
    if (!control || !editor) return;
    const int tag = control->GetTag();
    if (tag >= 0 && tag <= 5) {
        makeShape(tag);
        return;
    }
    // Welding is left to the tool as a whole, so it does not go through the selected nodes here.
    if (tag == 6) {
        editor->weldAll();
        return;
    }
    for (TUL::Node* node : Detailbar::liveNodes(editor->selection)) {
        if (tag == 7) {
            TUL::NodeUtils::resetTransform(node);
            editor->rebuildPoints(false);
        } else if (tag == 8) {
            TUL::NodeUtils::centerPivots(node);
            editor->rebuildPoints(false);
        } else if (tag == 9) {
            // Unlike the two commands above, baking also sends pathChanged and rebuilds with true,
            // as makeShape does.
            TUL::NodeUtils::applyTransform(node, false);
            TUL::EventManager::instance().send(node, "pathChanged", this);
            editor->rebuildPoints(true);
        }
    }
}

} // namespace Gwen::Controllers
