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
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controllers {

namespace {

// Breaks the text into lines no wider than the room, at spaces where it
// can and inside a word (a long path) where it must; every byte of the text
// is kept, a space where a line breaks being the only one dropped.
template <typename Measure>
std::string notesWrapped(const std::string& text, int room, Measure width) {
    std::string out;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += line;
            out += '\n';
            line.clear();
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::size_t next = end < text.size() && text[end] == ' ' ? end + 1 : end;
        std::string word = text.substr(at, end - at);
        const std::string joined = line.empty() ? word : line + ' ' + word;
        if (width(joined) <= room) {
            line = joined;
            at = next;
            continue;
        }
        if (!line.empty()) {
            out += line;
            out += '\n';
            line.clear();
            continue;  // the word starts the next line
        }
        // A word wider than the room on its own: as many bytes as fit, one
        // at least.
        std::size_t fit = 1;
        while (fit < word.size() && width(word.substr(0, fit + 1)) <= room) ++fit;
        // A path breaks after one of its separators where one fits.
        if (fit < word.size()) {
            const std::size_t cut = word.find_last_of("/.", fit - 1);
            if (cut != std::string::npos && cut > 0) fit = cut + 1;
        }
        out += word.substr(0, fit);
        out += '\n';
        at += fit;
    }
    return out + line;
}

} // namespace

NotificationController::NotificationController(Controls::Base* canvasControl) : m_Canvas(canvasControl) {
    Controls::Base* canvas = canvasControl->GetCanvas();
    if (!canvas) canvas = canvasControl;
    m_Window = new Controls::WindowControl(canvas);
    m_Window->SetTitle("Debug");
    m_Window->SetClosable(true);
    m_Window->SetSize(280, 400);
    m_Window->SetPos(canvas->Width() - 350, 50);
    m_Window->onDelete.Add(this, &NotificationController::onWindowDeleted);
    m_Window->onLayoutDone.Add(this, &NotificationController::onWindowLaidOut);
    m_List = new Controls::ListBox(m_Window);
    m_List->Dock(Pos::Fill);
    m_Window->SetHidden(true);
}

void NotificationController::addNotification(TUL::u32 type, const char* text, TUL::Node* node) {
    if (!m_Window || !m_List) return;
    const std::string full = text ? text : "";
    // The whole text, wrapped to the window's width as it is laid out.
    Controls::ListBoxRow* row = m_List->AddItem(full, "", 0);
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

void NotificationController::onWindowDeleted(Controls::Base*) {
    m_WrappedFor.clear();
    m_Window = nullptr;
    m_List = nullptr;
}

void NotificationController::onWindowLaidOut(Controls::Base*) {
    if (!m_Window || !m_List || m_Window->Hidden()) return;
    Controls::Layout::Table* table = m_List->GetTable();
    for (int i = 0; i < table->RowCount(); ++i) {
        Controls::Layout::TableRow* row = table->GetRow(i);
        Controls::Label* cell = row ? row->GetCellContents(0) : nullptr;
        Skin::Base* skin = cell ? cell->GetSkin() : nullptr;
        Renderer::Base* render = skin ? skin->GetRender() : nullptr;
        if (!render) continue;
        Font* font = cell->GetFont();
        const Padding& pad = cell->GetPadding();
        const Padding& textPad = cell->GetTextPadding();
        const int room = table->Width() - pad.left - pad.right - textPad.left - textPad.right;
        if (room <= 0) continue;
        // Rows already wrapped to this width stay as they are.
        auto wrapped = m_WrappedFor.find(row);
        if (wrapped != m_WrappedFor.end() && wrapped->second == room) continue;
        if (wrapped == m_WrappedFor.end()) row->onDelete.Add(this, &NotificationController::onRowDeleted);
        m_WrappedFor[row] = room;
        const std::string text =
            notesWrapped(row->GetToolTip(), room, [&](const std::string& line) { return render->MeasureText(font, line).x; });
        cell->SetMultiline(true);
        cell->SetText(text);
        const int height = std::max(table->GetDefaultRowHeight(),
                                    cell->TextSize().y + pad.top + pad.bottom + textPad.top + textPad.bottom);
        if (row->Height() != height) row->SetHeight(height);
    }
}

void NotificationController::onRowDeleted(Controls::Base* row) { m_WrappedFor.erase(row); }

void NotificationController::onNotificationDoubleClicked(Controls::Base* row) {
    const TUL::PoolHandle node = Controls::RowHandle::of(row);
    if (node.isNull() || !TUL::Node::get(node)) return;
    TUL::GUIManager& editor = TUL::GUIManager::instance();
    if (!editor.selection) return;
    editor.selection->selectOnly(node);
    if (auto* tool = static_cast<TUL::GraphicalEditor*>(editor.graphicalEditor)) tool->focusCameraOnSelection();
}

} // namespace Gwen::Controllers
