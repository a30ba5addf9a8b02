#pragma once
// The detail bar under the editor's toolbar: one strip whose content is the
// current tool's. Each tool with settings or commands of its own has a
// controller derived from DetailbarController that builds its row of
// controls once, in a hidden panel that fills the window's detail strip,
// and shows or hides it when the tool changes. While shown, a bar hears the
// pointer's moves (onMouseMoved) and the editor events it joins in show.
//
// The controller owns none of its controls (the strip does); it may die
// before or after them. Components and nodes a bar refers to across frames
// are kept as pool handles and checked at every use: a renderer can go (its
// node deleted, the game running) while a swatch still shows it.
#include <string>
#include <vector>
#include "core/Types.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/gwen/Events.h"
#include "ui/tulved/gwen/Structures.h"

namespace Gwen::Controls {
class Base;
class Label;
class Button;
class NumericSliderBox;
} // namespace Gwen::Controls

namespace TUL {
class Component;
class Event;
class Node;
class NodeSelection;
class RenderBase2D;
} // namespace TUL

namespace Gwen::Controllers {

class DetailbarController : public Event::Handler {
public:
    DetailbarController();
    ~DetailbarController() override;

    virtual void show();
    virtual void hide();
    // The pointer's position in window pixels, y from the bottom edge.
    virtual void onMouseMoved(int x, int y);

    Controls::Base* panel = nullptr;

    // The kit's undo hooks of a slider's text box.
    void onUndoSnap(Controls::Base* control);
    void onUndo(Controls::Base* control);

protected:
    // A label docked left in the panel: sized to its text, with the margin.
    Controls::Label* addLabel(const char* text, const Margin& margin);
    // A button docked left in the panel with its index as tag.
    Controls::Button* addButton(int index, const char* text, const char* tip);
    // Joins the global editor event once; leaves it again.
    void joinEditorEvent(const char* name, void (*handler)(void* self, void* payload));
    void leaveEditorEvent(const char* name);
    bool isShown() const { return m_shown; }
    // Sets a slider for display: the value notices that causes (through its
    // text) are not the user's adjustment, and settingSliders says so.
    void showSliderValue(Controls::NumericSliderBox* slider, float value);
    bool settingSliders() const { return m_settingSliders; }

private:
    bool m_shown = false;
    bool m_settingSliders = false;
    std::vector<std::string> m_joined;
};

// What the bars share.
namespace Detailbar {
// The live nodes of the selection's handles, in selection order.
std::vector<TUL::Node*> liveNodes(const TUL::NodeSelection* selection);
// The renderer of the handle while it lives, else null.
TUL::RenderBase2D* liveRenderer(TUL::PoolHandle handle);
// One undoable edit of a component property, live value and the matching
// property of the component's own definition together; closeStep closes
// the undo step after it (a slider's moves stay in one step until it lets
// go of the keyboard).
void setComponentValue(TUL::Component* component, const char* liveClass, const char* defClass,
                       const char* property, const std::string& text, bool closeStep);
// The renderer's blend colour so, as one closed undo step.
void setBlendColor(TUL::RenderBase2D* renderer, const std::string& text);
// The text of four numbers read and written back in the default form.
std::string normalisedColorText(const std::string& text);
// |v| below the smallest single-precision step at 1 counts as no change.
bool isNoChange(float v);
} // namespace Detailbar

} // namespace Gwen::Controllers
