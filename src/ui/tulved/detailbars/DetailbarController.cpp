/*
 * Gives a detail bar its common ground: a hidden panel in the window's detail strip, helpers that
 * dock labels and buttons into it, and the links to the pointer signal and the editor events. The
 * pointer is heard from show to hide, and the names of joined events are kept in m_joined, so the
 * destructor can leave whatever is still joined. The functions in the Detailbar namespace turn
 * pool handles into live objects, and wrap a property edit as an undo entry covering the component
 * together with its own definition.
 */
#include "ui/tulved/detailbars/DetailbarController.h"

#include <algorithm>
#include <cmath>
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/UndoManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/PropertyActions.h"
#include "core/properties/PropertyManager.h"
#include "platform/InputSignal.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/widgets/PlainMenu.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "utils/StringConversions.h"

namespace Gwen::Controllers {

DetailbarController::DetailbarController() {
    panel = new Controls::Base(TUL::GwenManager::instance().detailStrip, "detailbar");
    panel->Dock(Pos::Fill);
    panel->Hide();
}

DetailbarController::~DetailbarController() {
    // The panel may be gone with its canvas; only the engine-side links are
    // undone here.
    TUL::InputSignals::onMouseMoved.disconnect(this);
    // The loop runs over a copy because leaveEditorEvent erases from m_joined. Looping over the
    // member would invalidate the iterator, and the name passed in would dangle after the erase.
    std::vector<std::string> joined = m_joined;
    for (const std::string& name : joined) leaveEditorEvent(name.c_str());
}

void DetailbarController::show() {
    panel->Show();
    m_shown = true;
    // The link is keyed by this, the key that hide and the destructor disconnect with. The lambda
    // calls the virtual onMouseMoved, so a derived bar's override receives the moves.
    TUL::InputSignals::onMouseMoved.connect(this, [this](TUL::i32 x, TUL::i32 y) { onMouseMoved(x, y); });
}

void DetailbarController::hide() {
    panel->Hide();
    m_shown = false;
    TUL::InputSignals::onMouseMoved.disconnect(this);
}

void DetailbarController::onMouseMoved(int, int) {}

void DetailbarController::onUndoSnap(Controls::Base*) { TUL::UndoManager::instance().snap(); }
void DetailbarController::onUndo(Controls::Base*) { TUL::UndoManager::instance().undo(); }

Controls::Label* DetailbarController::addLabel(const char* text, const Margin& margin) {
    auto* label = new Controls::Label(panel);
    label->SetText(text);
    label->SizeToContents();
    label->SetMargin(margin);
    label->Dock(Pos::Left);
    return label;
}

Controls::Button* DetailbarController::addButton(int index, const char* text, const char* tip) {
    auto* button = new Controls::Button(panel);
    button->SetText(text);
    // Room on both sides of the text, so that neighbours stand apart.
    button->SizeToContents();
    button->SetWidth(button->Width() + 12);
    button->SetToolTip(tip);
    // The tag lets one press handler serve a whole row of buttons and tell them apart.
    button->SetTag(index);
    button->Dock(Pos::Left);
    return button;
}

void DetailbarController::showSliderValue(Controls::NumericSliderBox* slider, float value) {
    // Both calls below run under the flag, so a handler that checks settingSliders() returns
    // before it writes the shown value back to the tool.
    m_settingSliders = true;
    slider->SetValue(value);
    slider->UpdateText();
    m_settingSliders = false;
}

void DetailbarController::joinEditorEvent(const char* name, void (*handler)(void*, void*)) {
    TUL::EventManager& events = TUL::EventManager::instance();
    TUL::Event* event = events.getEvent(TUL::Symbol(name));
    // Joining twice is harmless: an event already connected to this bar is left alone, and its
    // name does not enter m_joined a second time.
    if (!event || event->isConnected(this)) return;
    event->connect(this, handler);
    events.addListener(this, event);
    m_joined.emplace_back(name);
}

void DetailbarController::leaveEditorEvent(const char* name) {
    // The search compares the characters, not the pointers, so any string with the same text finds
    // the entry. A name that was not joined ends here.
    auto at = std::find(m_joined.begin(), m_joined.end(), name);
    if (at == m_joined.end()) return;
    // The name is dropped before the event is looked up, so m_joined is right even if the event no
    // longer exists.
    m_joined.erase(at);
    TUL::EventManager& events = TUL::EventManager::instance();
    TUL::Event* event = events.findEvent(TUL::Symbol(name));
    if (!event) return;
    event->disconnect(this);
    events.forgetListener(this, event);
}

namespace Detailbar {

std::vector<TUL::Node*> liveNodes(const TUL::NodeSelection* selection) {
    std::vector<TUL::Node*> out;
    if (!selection) return out;
    // A handle whose node is gone is left out, so the result can be shorter than the selection.
    for (const TUL::PoolHandle handle : selection->nodes)
        if (TUL::Node* node = TUL::Node::fromHandle(handle)) out.push_back(node);
    return out;
}

TUL::RenderBase2D* liveRenderer(TUL::PoolHandle handle) {
    return TUL::Actions::liveComponent<TUL::RenderBase2D>(handle);
}

void setComponentValue(TUL::Component* component, const char* liveClass, const char* defClass,
                       const char* property, const std::string& text, bool closeStep) {
    if (!component) return;
    TUL::PropertyManager& properties = TUL::PropertyManager::instance();
    TUL::PropertyBase* live = properties.findProperty(liveClass, property);
    TUL::PropertyBase* def = properties.findProperty(defClass, property);
    if (!live) return;
    // The definition is asked for only if its property exists, and the property is passed on only
    // if the component has a definition: the action gets both or neither.
    void* ownDef = def ? component->ownDef() : nullptr;
    auto* action = new TUL::Actions::SetPropertyDef(live, component, ownDef ? def : nullptr, ownDef, text.c_str());
    // The edit takes effect here, and the undo entry then receives the action already executed.
    action->execute();
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    undo.push(new TUL::UndoManager::Entry("Set Property", action, component, ownDef));
    if (closeStep) undo.snap();
}

void setBlendColor(TUL::RenderBase2D* renderer, const std::string& text) {
    setComponentValue(renderer, "RenderBase2D", "RenderBase2D::Def", "blendColor", text, true);
}

// Going through four floats gives equal colours equal text, whatever spelling came in: "1 0 0 1"
// and "1.0 0 0 1.0" come out the same.
std::string normalisedColorText(const std::string& text) {
    TUL::V4f c(0.0f, 0.0f, 0.0f, 0.0f);
    TUL::StringUtils::fromStringV4f(c, text.c_str(), ' ');
    return TUL::StringUtils::toStringV4f(c);
}

// The comparison is strict, so the limit itself counts as a change, and so does NaN, for which the
// test is false.
bool isNoChange(float v) { return std::fabs(v) < 1.1920929e-7f; }

} // namespace Detailbar

} // namespace Gwen::Controllers
