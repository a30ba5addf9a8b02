/*
 * Runs the texture and the material property editor through the same steps: focus opens a browser
 * pop-up, typing filters its rows, and a click on a row fills in the text. Templates take the
 * editor type, so both kinds meet the same checks and differ only in whether the browser stays
 * open after a choice. Each fixture registers its resources in the shared managers and unloads
 * them again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/values/PropertyMaterial.h"
#include "ui/tulved/values/PropertyTexture.h"
#include "ui/tulved/gwen/Controls/Table.h"

namespace TulvedPropertyResourceTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using TUL::FixedSymbol;

// Two loaded textures and two materials, and an editor of the given kind
// on a canvas of the editor's size.
template <class Editor>
struct PropResFixture : KitCanvasFixture {
    PropResFixture() {
        canvas->SetSize(1280, 720);
        for (const char* name : {"propResA", "propResB"}) {
            TUL::Texture::Definition definition;
            definition.width = 8;
            definition.height = 8;
            EXPECT_NE(TUL::TextureManager::instance().create(FixedSymbol(name), definition), nullptr);
            EXPECT_NE(TUL::MaterialManager::instance().create(FixedSymbol(name), TUL::Material::Def()), nullptr);
        }
        editor = new Editor(canvas.get(), "ed");
        editor->SetBounds(10, 10, 120, 17);
        editor->onChange.Add(&log, &KitEventLog::textChanged);
        editor->onCommit.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    ~PropResFixture() {
        // The canvas must go before anything else. It takes the editor along, whose events point
        // at log, and log is a member of this struct and would otherwise be destroyed before the
        // base class's canvas.
        canvas.reset();
        for (const char* name : {"propResA", "propResB"}) {
            TUL::TextureManager::instance().unload(FixedSymbol(name));
            TUL::MaterialManager::instance().unload(FixedSymbol(name));
        }
    }
    // Counts visible pop-ups that are direct children of the canvas; hidden ones do not count as
    // open.
    int popUps() const {
        int n = 0;
        for (Gwen::Controls::Base* c : canvas->GetChildren())
            if (dynamic_cast<PopUpWindow*>(c) && !c->Hidden()) ++n;
        return n;
    }
    // Counts only the fixture's two names, so other resources in the managers cannot change the
    // result. The browser must be open, as its pointer is not checked.
    int shownRows() const {
        int n = 0;
        for (Gwen::Controls::Base* c : editor->GetBrowser()->getList()->GetTable()->GetChildren())
            if (!c->Hidden() && (c->GetName() == "propResA" || c->GetName() == "propResB")) ++n;
        return n;
    }
    // The frame comes first so that the row has its final position. If the row is missing, the
    // assertion leaves only this helper and the caller carries on.
    void clickRow(const std::string& name) {
        frame();
        Layout::TableRow* row = nullptr;
        for (Gwen::Controls::Base* c : editor->GetBrowser()->getList()->GetTable()->GetChildren())
            if (c->GetName() == name) row = dynamic_cast<Layout::TableRow*>(c);
        ASSERT_NE(row, nullptr);
        Gwen::Controls::Base* cell = row->GetCellContents(0);
        const Gwen::Point p = cell->LocalPosToCanvas(Gwen::Point(cell->Width() / 2, cell->Height() / 2));
        click(p.x, p.y);
    }
    Editor* editor;
    KitEventLog log;
};

template <class Editor>
void propResChooseB(bool staysOpen, const char* what) {
    PropResFixture<Editor> f;
    f.editor->Focus();
    ASSERT_NE(f.editor->GetBrowser(), nullptr) << what;
    // Both editor kinds are expected to give the pop-up this same name, the material one included.
    EXPECT_EQ(f.editor->GetBrowser()->getPopUp()->GetName(), "Textures") << what;
    EXPECT_EQ(f.popUps(), 1) << what;
    EXPECT_EQ(f.shownRows(), 2) << what;
    // Typing narrows the list at every keystroke.
    kitType(f, "propResA");
    EXPECT_EQ(f.shownRows(), 1) << what;
    // Emptied with its events, the text shows every row again.
    f.editor->SetPropertyValue("", true);
    EXPECT_EQ(f.shownRows(), 2) << what;
    // Drops what the typing and emptying logged, so that the comparison below sees only the click.
    f.log.lines.clear();
    f.clickRow("propResB");
    EXPECT_EQ(f.editor->GetPropertyValue(), "propResB") << what;
    // One text change and then one commit, in that order: a commit handler can already read the
    // new value.
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"ed.text", "ed.press"})) << what;
    f.frame();
    // With staysOpen false, the browser pointer must be null and no pop-up left; with true, both
    // remain.
    EXPECT_EQ(f.editor->GetBrowser() != nullptr, staysOpen) << what;
    EXPECT_EQ(f.popUps(), staysOpen ? 1 : 0) << what;
}

TEST(TulvedPropertyResource, AChosenRowFillsTheTextTheTextureBrowserStaysTheMaterialBrowserGoes) {
    propResChooseB<Property::TextureProperty>(true, "texture");
    propResChooseB<Property::MaterialProperty>(false, "material");
}

template <class Editor>
void propResDeleteWithBrowserOpen(const char* what) {
    PropResFixture<Editor> f;
    f.editor->Focus();
    ASSERT_EQ(f.popUps(), 1) << what;
    f.editor->DelayedDelete();
    // DelayedDelete() only queues the editor, and the frame carries the deletion out. After it
    // f.editor dangles, so only the canvas is asked.
    f.frame();
    EXPECT_EQ(f.popUps(), 0) << what;
}

TEST(TulvedPropertyResource, DeletingTheEditorRemovesItsBrowserAndAFocusLossClosesIt) {
    propResDeleteWithBrowserOpen<Property::TextureProperty>("texture");
    propResDeleteWithBrowserOpen<Property::MaterialProperty>("material");
    // The texture editor is used because its browser survives a choice, so here the lost focus
    // must be what closes it.
    PropResFixture<Property::TextureProperty> f;
    f.editor->Focus();
    // The point lies on the 1280 by 720 canvas but far from the editor, which ends at 130, 27.
    f.click(600, 600);
    f.frame();
    EXPECT_EQ(f.editor->GetBrowser(), nullptr);
    EXPECT_EQ(f.popUps(), 0);
}

} // namespace TulvedPropertyResourceTests
