#pragma once
// The finder's pop-up list: while the user types into the editor's Find
// box, the best hits of the search index are listed under it, marked and
// coloured by kind. Picking a row opens its object; the small button on
// the row puts the object on the held-object stack.
//
//   PropertyFinderListBoxController finder;
//   finder.attachTo(findBox);
//   finder.search(findBox->GetText(), 35);
#include <memory>
#include <string>
#include <vector>
#include "core/Types.h"
#include "ui/tulved/examiner/HeldObjectRef.h"
#include "ui/tulved/gwen/Events.h"

namespace Gwen::Controls {
class Base;
class ListBox;
class PopUpWindow;
class TextBox;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

class PropertyFinderListBoxController : public Event::Handler {
public:
    // At most this many hits are asked for.
    static constexpr TUL::u32 maxHits = 35;

    PropertyFinderListBoxController() = default;
    ~PropertyFinderListBoxController() override;

    // Builds the pop-up (a child of the box's canvas) and its list.
    void attachTo(Controls::TextBox* textBox);
    // Refills the list; a text of 3 bytes or fewer only empties it.
    void search(const std::string& text, TUL::u32 hitCount);
    void repeatSearch();
    // Whether the box holds a real query (not empty, "filter" or "Find").
    static bool isQuery(const Controls::TextBox* textBox);
    void setPopUpHidden(bool hidden);
    void clear();

    Controls::ListBox* GetList() const { return m_List; }
    Controls::PopUpWindow* GetPopUp() const { return m_PopUp; }
    const std::string& lastQuery() const { return m_LastQuery; }

    void addHit(const std::string& text, TUL::u32 kind);

private:
    void onHitSelected(Controls::Base* row);
    void onHitStackPressed(Controls::Base* button);
    void onHitDeleted(Controls::Base* row);
    void onHitLaidOut(Controls::Base* row);

    std::string m_LastQuery;
    Controls::PopUpWindow* m_PopUp = nullptr;
    Controls::ListBox* m_List = nullptr;
    // The rows' records. The controller keeps them so that rows deleted
    // with their window (which tells no row) leave nothing behind; a row's
    // onDelete frees its own at once.
    std::vector<std::unique_ptr<Controls::HeldObjectRef>> m_Records;
};

} // namespace Gwen::Controllers
