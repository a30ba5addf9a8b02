#pragma once
// The editor's "Debug" window: one row per note (0), warning (1) or error
// (2), newest last and selected, each on its kind's background, the window
// title naming the kind of the latest one. Texts longer than 60 bytes show
// their first and last 30 bytes around " ... "; the tool tip keeps the whole.
// A double click on a row that names a node selects that node alone and
// brings the editor camera to its topmost ancestor.
//
//   NotificationController notes(canvas);
//   notes.addNotification(1, "camera not found", node);
//   notes.clear();                            // the level was unloaded
//
// A row keeps its node as the whole 64-bit pool handle in a record that the
// row owns (a pointer-sized slot would lose the serial on the 32-bit build,
// and an old row would then pick whatever node reuses the slot).
#include <string>
#include "core/Types.h"
#include "ui/tulved/gwen/Events.h"

namespace TUL {
class Node;
}

namespace Gwen::Controls {
class Base;
class ListBox;
class WindowControl;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

class NotificationController : public Event::Handler {
public:
    // The window on the canvas of the control, hidden until the first row.
    explicit NotificationController(Controls::Base* canvasControl);
    ~NotificationController() override = default;
    NotificationController(const NotificationController&) = delete;
    NotificationController& operator=(const NotificationController&) = delete;

    void addNotification(TUL::u32 type, const char* text, TUL::Node* node);
    void clear();
    void toggleVisible();

    // The label a text gets.
    static std::string shortened(const std::string& text);

    Controls::WindowControl* GetWindow() const { return m_Window; }
    Controls::ListBox* GetList() const { return m_List; }

private:
    void onWindowDeleted(Controls::Base* control);
    // Widens the window (keeping its right edge, never over the canvas's
    // left-hand panels) until every row's text shows whole.
    void onWindowLaidOut(Controls::Base* control);
    void onNotificationDoubleClicked(Controls::Base* row);

    Controls::WindowControl* m_Window = nullptr;
    Controls::ListBox* m_List = nullptr;
    Controls::Base* m_Canvas = nullptr;
};

} // namespace Gwen::Controllers
