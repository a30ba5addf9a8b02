/*
 * Shows editor notifications as coloured rows in a window that starts hidden and reappears with
 * each new report. Each row keeps its full text as a tooltip and, where a node was given, a handle
 * to it, which a double click turns into a selection and a camera move. After a layout pass the
 * window widens leftwards if a row's text does not fit. The window can be deleted from outside, so
 * the methods test the stored pointers before use.
 */
#include "ui/tulved/window/NotificationController.h"

#include <algorithm>

#include "core/Node.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/widgets/RowHandle.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/Table.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"

namespace Gwen::Controllers {

namespace {

constexpr std::size_t notesLongest = 60;
constexpr std::size_t notesKeptEnd = 30;
// A widened window stops short of the property panel along the canvas's left.
constexpr int notesLeftmost = 270;

} // namespace

NotificationController::NotificationController(Controls::Base* canvasControl) : m_Canvas(canvasControl) {
    Controls::Base* canvas = canvasControl->GetCanvas();
    if (!canvas) canvas = canvasControl;
    m_Window = new Controls::WindowControl(canvas);
    m_Window->SetTitle("Debug");
    m_Window->SetClosable(true);
    m_Window->SetSize(280, 400);
    // With a width of 280, this leaves 70 pixels between the window's right edge and the canvas's.
    m_Window->SetPos(canvas->Width() - 350, 50);
    m_Window->onDelete.Add(this, &NotificationController::onWindowDeleted);
    m_Window->onLayoutDone.Add(this, &NotificationController::onWindowLaidOut);
    m_List = new Controls::ListBox(m_Window);
    m_List->Dock(Pos::Fill);
    m_Window->SetHidden(true);
}

// Keeps both ends of a long text: 100 characters become 30 + 5 for the separator + 30 = 65.
std::string NotificationController::shortened(const std::string& text) {
    if (text.size() <= notesLongest) return text;
    return text.substr(0, notesKeptEnd) + " ... " + text.substr(text.size() - notesKeptEnd);
}

void NotificationController::addNotification(TUL::u32 type, const char* text, TUL::Node* node) {
    if (!m_Window || !m_List) return;
    const std::string full = text ? text : "";
    Controls::ListBoxRow* row = m_List->AddItem(shortened(full), "", 0);
    if (!row) return;
    if (type == 1) {
        m_Window->SetTitle("Warning");
        row->SetCellColor(Color(32, 16, 16, 200));
    } else if (type == 2) {
        m_Window->SetTitle("Error");
        row->SetCellColor(Color(128, 16, 16, 200));
    } else {
        m_Window->SetTitle("Note");
        row->SetCellColor(Color(0, 0, 0, 200));
    }
    row->SetToolTip(full);
    // The row holds a handle, not the pointer, because the node may be gone by the time the row is
    // double-clicked.
    if (node) Controls::RowHandle::attach(row, node->handle());
    row->onDoubleClick.Add(this, &NotificationController::onNotificationDoubleClicked);
    m_List->SetSelectedRow(row);
    m_List->ScrollToRow(row);
    m_Window->SetHidden(false);
}

void NotificationController::clear() {
    if (m_List) m_List->Clear();
}

void NotificationController::toggleVisible() {
    if (m_Window) m_Window->SetHidden(!m_Window->Hidden());
}

// The list is a child of the window, so both pointers are dropped together; later notifications
// then return early.
void NotificationController::onWindowDeleted(Controls::Base*) {
    m_Window = nullptr;
    m_List = nullptr;
}

// Grows the window by the missing width and keeps its right edge in place. With X 930, width 280,
// a table 270 wide and a text of 500, the right edge is 1210, the width becomes 510 and X 700.
void NotificationController::onWindowLaidOut(Controls::Base*) {
    if (!m_Window || !m_List || m_Window->Hidden()) return;
    Controls::Layout::Table* table = m_List->GetTable();
    int widest = 0;
    for (int i = 0; i < table->RowCount(); ++i) {
        Controls::Layout::TableRow* row = table->GetRow(i);
        Controls::Label* cell = row ? row->GetCellContents(0) : nullptr;
        if (!cell) continue;
        const Padding& pad = cell->GetPadding();
        const Padding& textPad = cell->GetTextPadding();
        widest = std::max(widest, cell->TextSize().x + pad.left + pad.right + textPad.left + textPad.right);
    }
    const int room = table->Width();
    if (widest <= room) return;
    const int right = m_Window->X() + m_Window->Width();
    const int wanted = m_Window->Width() + widest - room;
    // The inner max keeps a window already reaching left of the limit from being narrowed.
    const int width = std::min(wanted, std::max(m_Window->Width(), right - notesLeftmost));
    if (width <= m_Window->Width()) return;
    m_Window->SetBounds(std::max(0, right - width), m_Window->Y(), width, m_Window->Height());
}

void NotificationController::onNotificationDoubleClicked(Controls::Base* row) {
    const TUL::PoolHandle node = Controls::RowHandle::of(row);
    if (node.isNull() || !TUL::Node::get(node)) return;
    TUL::GUIManager& editor = TUL::GUIManager::instance();
    if (!editor.selection) return;
    // Selection comes first, since the camera then focuses on whatever is selected.
    editor.selection->selectOnly(node);
    if (auto* tool = static_cast<TUL::GraphicalEditor*>(editor.graphicalEditor)) tool->focusCameraOnSelection();
}

} // namespace Gwen::Controllers
