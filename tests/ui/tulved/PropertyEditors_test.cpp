#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/widgets/StatemachineTextBox.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/values/PropertyBool.h"
#include "ui/tulved/values/PropertyCallback.h"
#include "ui/tulved/values/PropertyNumeric.h"
#include "ui/tulved/values/PropertyState.h"
#include "ui/tulved/values/PropertyTyped.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/CheckBox.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedPropertyEditorTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;

// An editor of the given kind in a canvas, its change, commit and focus
// loss events written to the log.
template <class Editor>
struct PropEdFixture : KitCanvasFixture {
    PropEdFixture() {
        editor = new Editor(canvas.get(), "ed");
        editor->SetBounds(10, 10, 120, 17);
        editor->onChange.Add(&log, &KitEventLog::textChanged);
        editor->onCommit.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    void clickInside(Gwen::Controls::Base* control) {
        const Gwen::Point p = control->LocalPosToCanvas(Gwen::Point(control->Width() / 2, control->Height() / 2));
        click(p.x, p.y);
    }
    Editor* editor;
    KitEventLog log;
};

struct PropEdFocusLog : KitEventLog {
    void lostFocus(Gwen::Controls::Base* c) { add(c, "lostFocus"); }
};

TEST(TulvedPropertyEditors, BoolIsCheckedOnlyByTrueAndOneClickCommitsTrue) {
    for (const char* text : {"True", "1", "", "false"}) {
        PropEdFixture<Property::Bool> f;
        f.editor->SetPropertyValue("true", true);
        EXPECT_EQ(f.editor->GetPropertyValue(), "true");
        f.editor->SetPropertyValue(text, true);
        EXPECT_EQ(f.editor->GetPropertyValue(), "false") << text;
        EXPECT_TRUE(f.log.lines.empty()) << text;
        f.clickInside(f.editor->GetCheckBox());
        EXPECT_EQ(f.editor->GetPropertyValue(), "true") << text;
        EXPECT_EQ(f.log.lines, std::vector<std::string>{"ed.press"}) << text;
    }
}

TEST(TulvedPropertyEditors, SettingTheTextFiresChangeOnlyWhenAskedAndWhenItDiffers) {
    PropEdFixture<Property::Typed> f;
    f.editor->SetPropertyValue("abc", false);
    EXPECT_EQ(f.editor->GetPropertyValue(), "abc");
    EXPECT_TRUE(f.log.lines.empty());
    f.editor->SetPropertyValue("abc", true);
    EXPECT_TRUE(f.log.lines.empty());
    f.editor->SetPropertyValue("abd", true);
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"ed.text"});
    // The editor takes its text box's size as its own.
    EXPECT_EQ(f.editor->Width(), f.editor->GetTextBox()->Width());
    EXPECT_EQ(f.editor->Height(), f.editor->GetTextBox()->Height());
}

// The number box rewrites its text in its own format on Return, one more
// change after the commit; the plain text box changes nothing then.
template <class Editor>
void propEdTypeThenReturn(const char* what, const std::vector<std::string>& afterReturn) {
    PropEdFixture<Editor> f;
    f.editor->SetPropertyValue("", false);
    PropEdFocusLog focusLog;
    f.editor->onLostFocus.Add(&focusLog, &PropEdFocusLog::lostFocus);
    f.editor->Focus();
    EXPECT_TRUE(f.editor->IsEditing()) << what;
    EXPECT_TRUE(f.editor->HasFocus()) << what;
    kitType(f, "123");
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"ed.text", "ed.text", "ed.text"})) << what;
    EXPECT_EQ(f.editor->GetPropertyValue(), "123") << what;
    f.log.lines.clear();
    // The commit comes first, the focus loss after it; both from the editor.
    f.editor->onLostFocus.Add(&f.log, &KitEventLog::up);
    kitTap(f, Gwen::Key::Return);
    EXPECT_EQ(f.log.lines, afterReturn) << what;
    EXPECT_EQ(focusLog.lines, std::vector<std::string>{"ed.lostFocus"}) << what;
    EXPECT_FALSE(f.editor->IsEditing()) << what;
}

TEST(TulvedPropertyEditors, TypingChangesAtEveryCharacterAndReturnCommitsThenLosesFocus) {
    propEdTypeThenReturn<Property::Typed>("text", {"ed.press", "ed.up"});
    propEdTypeThenReturn<Property::Numeric>("number", {"ed.press", "ed.text", "ed.up"});
}

TEST(TulvedPropertyEditors, TheNumberEditorEditsInANumberBox) {
    PropEdFixture<Property::Numeric> f;
    EXPECT_NE(dynamic_cast<NumericTextBox*>(f.editor->GetTextBox()), nullptr);
    f.editor->SetPropertyValue("", false);
    f.editor->Focus();
    kitType(f, "1a2");
    EXPECT_EQ(f.editor->GetPropertyValue(), "12");
}

// The state box selects its text on focus, so typing replaces the state's
// name; Return commits, but its focus loss is no editor event.
// The state editor's box is the state-machine box: typed text shows as the
// editor's text changes, but Return applies nothing (no commit), and the
// box's focus loss is not the editor's event.
TEST(TulvedPropertyEditors, TheStateEditorSelectsOnFocusAndReturnCommitsNothingWithoutAFocusLossEvent) {
    PropEdFixture<Property::State> f;
    f.editor->SetPropertyValue("idle", false);
    f.editor->onLostFocus.Add(&f.log, &KitEventLog::up);
    f.editor->Focus();
    EXPECT_NE(dynamic_cast<Gwen::Controls::StatemachineTextBox*>(f.editor->GetTextBox()), nullptr);
    EXPECT_EQ(f.editor->GetTextBox()->GetSelection(), "idle");
    kitType(f, "run");
    EXPECT_EQ(f.editor->GetPropertyValue(), "run");
    kitTap(f, Gwen::Key::Return);
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"ed.text", "ed.text", "ed.text"}));
    EXPECT_FALSE(f.editor->IsEditing());
}

TEST(TulvedPropertyEditors, TheCallbackButtonCommitsOnReleaseAndHoldsNoValue) {
    PropEdFixture<Property::Callback> f;
    f.editor->SetButtonText("Run");
    EXPECT_EQ(f.editor->GetButton()->GetText(), "Run");
    f.editor->SetPropertyValue("x", true);
    EXPECT_EQ(f.editor->GetPropertyValue(), "");
    EXPECT_TRUE(f.log.lines.empty());
    f.clickInside(f.editor->GetButton());
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"ed.press"});
    EXPECT_FALSE(f.editor->IsEditing());
}

} // namespace TulvedPropertyEditorTests
