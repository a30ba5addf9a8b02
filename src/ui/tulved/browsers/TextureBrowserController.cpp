/*
 * Lists the texture manager's names through the base class's fillRows and puts a small picture in
 * each row's second cell. The table is then told to take its size from its contents, so that the
 * rows have room for the pictures.
 */
#include "ui/tulved/browsers/TextureBrowserController.h"

#include "resources/TextureManager.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/gwen/Controls/ImagePanel.h"

namespace Gwen::Controllers {

TextureBrowserController::TextureBrowserController(Controls::Base* parent)
    : ResourceBrowserController(parent, 300, 300) {}

TextureBrowserController::~TextureBrowserController() = default;

void TextureBrowserController::fill() {
    std::vector<std::string> names;
    for (const auto& [name, texture] : TUL::TextureManager::instance().resources()) names.emplace_back(name.c_str());
    fillRows(names, false, [](Controls::Base* cell, const std::string& name) {
        auto* image = new Controls::ImagePanel(cell);
        image->SetImage(name);
        image->SetUV(0.0f, 0.0f, 1.0f, 1.0f);
        // Set before the return, since fillRows reads the width, 40, for the cell.
        image->SetSize(40, 40);
        image->Dock(Pos::Left);
        image->SetMargin(Margin(0, 0, 0, 8));
        image->SetMouseInputEnabled(false);
        return image;
    });
    // fillRows returns quietly when the list is gone, so the pointer is tested again before use.
    if (!m_List) return;
    m_List->GetTable()->SetSizeToContents(true);
    m_List->GetTable()->Invalidate();
}

} // namespace Gwen::Controllers
