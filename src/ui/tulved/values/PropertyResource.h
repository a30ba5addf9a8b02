#pragma once
// What the texture and material editors share: while the text box holds
// the keyboard focus a browser of the loaded resources stands next to it,
// filtered by the text; a choice writes the row's name into the text box
// (without its own events), then reports a change and a commit.
#include <memory>
#include <string>
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/values/PropertyTyped.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

template <class Controller>
class ResourceProperty : public Typed {
public:
    Controller* GetBrowser() const { return m_Browser.get(); }

protected:
    // closeOnChoice: the material browser goes once a row is chosen, the
    // texture browser stays until the text box loses the focus again.
    ResourceProperty(Controls::Base* parent, const std::string& name, bool closeOnChoice,
                     const char* popUpName = "Textures")
        : Typed(parent, name), m_PopUpName(popUpName), m_bCloseOnChoice(closeOnChoice) {
        m_TextBox->onKeyboardFocus.Add(this, &ResourceProperty::openBrowser);
        m_TextBox->onLostKeyboardFocus.Add(this, &ResourceProperty::onTextFocusLost);
        m_TextBox->onTextChanged.Add(this, &ResourceProperty::onTextEdited);
        // The delayed delete announces itself at once: the browser goes first.
        onDelete.Add(this, &ResourceProperty::closeBrowser);
    }

    void openBrowser(Controls::Base*) {
        if (m_Browser) return;
        m_Browser = std::make_unique<Controller>(this);
        m_Browser->setPopUpName(m_PopUpName);
        m_Browser->setPopUpAnchor(m_TextBox, 2);
        m_Browser->onBrowserClosed.Add(this, &ResourceProperty::closeBrowser);
        m_Browser->onChosen.Add(this, &ResourceProperty::choose);
        m_Browser->fill();
        m_Browser->selectByText(m_TextBox->GetText());
        m_Browser->setPopUpHidden(false);
        m_Browser->filterList(m_TextBox->GetText());
    }

    void onTextEdited(Controls::Base*) {
        if (m_Browser) m_Browser->filterList(m_TextBox->GetText());
    }

    // The kit hides a control as soon as its deletion is asked for, which
    // would swallow the press that moved the focus into the browser's list:
    // a press into the browser leaves it standing.
    void onTextFocusLost(Controls::Base* control) {
        Canvas* canvas = GetCanvas();
        Controls::Base* pressed = canvas ? canvas->GetHoveredControl() : nullptr;
        PopUpWindow* popUp = m_Browser ? m_Browser->getPopUp() : nullptr;
        if (popUp && pressed && pressed->IsSelfOrInside(popUp)) return;
        closeBrowser(control);
    }

    void choose(Controls::Base*) {
        CachedListBox* list = m_Browser ? m_Browser->getList() : nullptr;
        if (!list) return;
        m_TextBox->SetText(list->GetSelectedRowName(), false);
        DoChanged();
        DoCommit(this);
        if (m_bCloseOnChoice) closeBrowser(this);
    }

    // The closed controller is kept until the next close or the editor's
    // end, since a close may come from inside one of its own events.
    void closeBrowser(Controls::Base*) {
        if (!m_Browser) return;
        m_Browser->close();
        m_Closed = std::move(m_Browser);
    }

    std::unique_ptr<Controller> m_Browser;
    std::unique_ptr<Controller> m_Closed;
    const char* m_PopUpName;
    bool m_bCloseOnChoice;
};

} // namespace Gwen::Controls::Property
