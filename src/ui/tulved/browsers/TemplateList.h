#pragma once
// The editor's template list: one row per template origin ("global",
// "project", an environment's name, "level"), in byte order; a row opens
// a pop-up listing that origin's templates in byte order, one pop-up open
// at a time, and a press on a template row places a new node made from it
// (every press one more node).
//
//   auto* templates = new TemplateList(templatesPopUp);
//   templates->Dock(Gwen::Pos::Fill);
//   templates->fill();                       // at every panel refresh
//
// A refill deletes the pop-ups of the previous one: panels refresh after
// every rectangle selection and tool cancel, and each refill would
// otherwise leave another set of pop-ups on the canvas.
#include <map>
#include <string>
#include "core/Symbol.h"
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controls {

class PopUpWindow;

class TemplateList : public ListBox {
public:
    explicit TemplateList(Base* parent, const std::string& name = "");
    ~TemplateList() override;

    // Rebuilds the rows from the template manager.
    void fill();

    // The pop-up and the list of an origin; null when it has none.
    PopUpWindow* popUpOf(TUL::Symbol origin) const;
    ListBox* listOf(TUL::Symbol origin) const;

private:
    void addCategory(TUL::Symbol origin);
    void forgetPopUps();
    void onCategorySelected(Base* row);
    void onTemplateSelected(Base* row);
    void onPopUpDeleted(Base* popUp);

    std::map<TUL::Symbol, ListBox*> m_CategoryLists;
    std::map<TUL::Symbol, PopUpWindow*> m_CategoryPopUps;
};

} // namespace Gwen::Controls
