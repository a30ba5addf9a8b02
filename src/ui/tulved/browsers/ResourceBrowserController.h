#pragma once
// What the three resource browsers (sounds, textures, materials) share: a
// pop-up on the opener's canvas, anchored below the opener, holding a
// filtered list of the loaded resources' names in byte order. The opener
// fills it once, selects the row of its text, shows it and filters it as
// its text changes; onChosen fires with the list when a row is chosen and
// onBrowserClosed with the pop-up when the pop-up is closed. The pop-up,
// the list and the rows belong to the kit; the controller keeps plain
// pointers to them and forgets them when the pop-up goes.
#include <functional>
#include <string>
#include <vector>
#include "ui/tulved/gwen/Events.h"

namespace Gwen::Controls {
class Base;
class CachedListBox;
class ListBoxRow;
class PopUpWindow;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

// The name shortened for a list: more than limit bytes become the first n
// bytes, " ... " and the last n bytes.
std::string shortenedListName(const std::string& name, size_t limit, size_t n);

class ResourceBrowserController : public Event::Handler {
public:
    ~ResourceBrowserController() override;

    void setPopUpName(const std::string& name);
    void setPopUpAnchor(Controls::Base* anchor, int placement);
    // Selects, without an event, the first row with a cell whose text is
    // exactly the text; none when no cell matches.
    void selectByText(const std::string& text);
    void setPopUpHidden(bool hidden);
    void filterList(const std::string& text);
    // Deletes the pop-up (with the list and its rows) at the kit's next
    // safe point.
    void close();

    Controls::PopUpWindow* getPopUp() const { return m_PopUp; }
    Controls::CachedListBox* getList() const { return m_List; }

    Event::Caller onBrowserClosed;
    Event::Caller onChosen;

protected:
    ResourceBrowserController(Controls::Base* parent, int width, int height);

    // Rebuilds the list: one row per name in byte order, labelled with the
    // name (shortened when asked), its second cell holding what addControl
    // puts there and as wide as that control.
    void fillRows(const std::vector<std::string>& names, bool shorten,
                  const std::function<Controls::Base*(Controls::Base* cell, const std::string& name)>& addControl);
    // The table's height from its shown rows.
    void fitListHeight();

    Controls::Base* m_Parent;
    Controls::PopUpWindow* m_PopUp = nullptr;
    Controls::CachedListBox* m_List = nullptr;

private:
    void onPopUpClosed(Controls::Base* popUp);
    void onPopUpDeleted(Controls::Base* popUp);
    void onListRowSelected(Controls::Base* list);
};

} // namespace Gwen::Controllers
