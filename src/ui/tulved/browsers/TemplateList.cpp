#include "ui/tulved/browsers/TemplateList.h"

#include <cstring>
#include <set>
#include <vector>
#include "core/TemplateManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/gwen/Controls/Canvas.h"

namespace Gwen::Controls {

namespace {

struct TemplatesByteOrder {
    bool operator()(TUL::Symbol a, TUL::Symbol b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};

} // namespace

TemplateList::TemplateList(Base* parent, const std::string& name) : ListBox(parent, name) {}

TemplateList::~TemplateList() {
    // The pop-ups stay with the canvas, which may already have deleted them:
    // they are forgotten, not touched.
    m_CategoryLists.clear();
    m_CategoryPopUps.clear();
}

PopUpWindow* TemplateList::popUpOf(TUL::Symbol origin) const {
    auto found = m_CategoryPopUps.find(origin);
    return found == m_CategoryPopUps.end() ? nullptr : found->second;
}

ListBox* TemplateList::listOf(TUL::Symbol origin) const {
    auto found = m_CategoryLists.find(origin);
    return found == m_CategoryLists.end() ? nullptr : found->second;
}

void TemplateList::forgetPopUps() {
    const std::map<TUL::Symbol, PopUpWindow*> popUps = m_CategoryPopUps;
    m_CategoryLists.clear();
    m_CategoryPopUps.clear();
    for (auto& [origin, popUp] : popUps) {
        popUp->onDelete.RemoveHandler(this);
        popUp->DelayedDelete();
    }
}

void TemplateList::fill() {
    Clear();
    forgetPopUps();
    // Names and origins in byte order; the manager's map follows symbol
    // identity.
    std::map<TUL::Symbol, const TUL::TemplateBase*, TemplatesByteOrder> byName;
    for (const auto& [name, entry] : TUL::TemplateManager::instance().templates())
        if (entry && !name.empty()) byName.emplace(name, entry);
    std::set<TUL::Symbol, TemplatesByteOrder> origins;
    for (const auto& [name, entry] : byName) origins.insert(entry->scope);
    for (TUL::Symbol origin : origins)
        if (!m_CategoryLists.count(origin)) addCategory(origin);
    for (const auto& [name, entry] : byName) {
        ListBox* list = listOf(entry->scope);
        if (!list) continue;
        if (ListBoxRow* row = list->AddItem(name.c_str(), name.c_str(), 0))
            row->onRowSelected.Add(this, &TemplateList::onTemplateSelected);
    }
}

void TemplateList::addCategory(TUL::Symbol origin) {
    Base* canvas = GetCanvas();
    if (!canvas) return;
    auto* popUp = new PopUpWindow(canvas);
    m_CategoryPopUps[origin] = popUp;
    popUp->SetTitle(origin.c_str());
    popUp->Dock(Pos::None);
    popUp->SetHidden(true);
    popUp->SetSize(200, 300);
    popUp->SetDeleteOnClose(false);
    popUp->onDelete.Add(this, &TemplateList::onPopUpDeleted);
    auto* list = new ListBox(popUp);
    m_CategoryLists[origin] = list;
    list->Dock(Pos::Fill);
    list->SetUserData(const_cast<char*>(origin.get()));
    ListBoxRow* row = AddItem(origin.c_str(), origin.c_str(), 0);
    if (!row) return;
    row->onRowSelected.Add(this, &TemplateList::onCategorySelected);
    row->SetUserData(const_cast<char*>(origin.get()));
    // Beside the list, centred on the whole list: centred on a row near the
    // list's top, the pop-up would rise over the editor's strips and cover
    // their buttons.
    popUp->SetAnchor(this, 2);
}

void TemplateList::onCategorySelected(Base* row) {
    for (auto& [origin, popUp] : m_CategoryPopUps) popUp->SetHidden(true);
    // The row's name is the origin's text; rows of an earlier filling are
    // gone with their pop-ups.
    for (auto& [origin, popUp] : m_CategoryPopUps) {
        if (row && origin.get() == row->GetUserData()) {
            popUp->SetHidden(false);
            popUp->Reposition();
        }
    }
}

void TemplateList::onTemplateSelected(Base* row) { TUL::GwenManager::instance().instantiateTemplate(row); }

void TemplateList::onPopUpDeleted(Base* deleted) {
    for (auto it = m_CategoryPopUps.begin(); it != m_CategoryPopUps.end(); ++it) {
        if (it->second != deleted) continue;
        m_CategoryLists.erase(it->first);
        m_CategoryPopUps.erase(it);
        return;
    }
}

} // namespace Gwen::Controls
