/*
 * Runs commands on the selected nodes and edits the blend colours of the first one's renderers. A
 * selection event binds the swatches to renderers by pool handle, and a commit resolves that
 * handle again before it makes an undoable edit, so a renderer deleted in between is passed over.
 * The layer text comes with an event of its own. Both events are joined from show to hide, and
 * refresh brings the swatches up to date with colours changed elsewhere.
 */
#include "ui/tulved/detailbars/GraphicalEditorController.h"

#include <algorithm>
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/UndoManager.h"
#include "core/properties/PropertyManager.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/values/PropertyHSVAColorPanel.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "utils/StringConversions.h"

namespace Gwen::Controllers {

namespace {

// A null shortcut means that the button gets no accelerator.
struct SelectBarButton {
    const char* text;
    const char* tip;
    const char* shortcut;
};
// A row's index becomes the button's tag and selects the case in onButtonPressed, so rows and
// cases must be reordered together.
constexpr SelectBarButton selectBarButtons[GraphicalEditorController::buttonCount] = {
    {"Uniform", "Reset selected node transformations", "Ctrl + Shift + ,"},
    {"Center", "Reset selected node pivots", "Ctrl + Shift + ."},
    {"Detach", "Detach node from template", nullptr},
    {"Root Layer", "Remove layer definitions from subnodes", nullptr},
    {"Sort", "Sort by existing z-Layer", nullptr},
    {"vv Z vv", "Send to back", "Ctrl + -"},
    {"^^ Z ^^", "Bring to front", "Ctrl + ="},
};

// The payload is read as a C string, so a sender must pass one or null; null empties the label.
void selectBarOnChangeLayer(void* self, void* payload) {
    static_cast<GraphicalEditorController*>(self)->onChangeLayer(static_cast<const char*>(payload));
}
void selectBarOnSelectionChanged(void* self, void*) {
    static_cast<GraphicalEditorController*>(self)->onSelectionChanged();
}

// The node's sibling list: its parent's children or the global roots.
void selectBarMoveInSiblings(TUL::Node* node, bool toFront) {
    // The flag toFront means the start of the list, not the front of the picture: "Send to back"
    // passes true. With children A, B, C, moving B gives B, A, C if it is true and A, C, B if not.
    if (TUL::Node* parent = node->parent()) {
        std::vector<TUL::Node*> order = parent->children();
        order.erase(std::remove(order.begin(), order.end(), node), order.end());
        if (toFront) order.insert(order.begin(), node);
        else order.push_back(node);
        std::vector<TUL::PoolHandle> handles;
        // The new order is noted as handles, the form removeChild and addChild take. All children
        // leave before the first comes back, so that adding them in turn rebuilds the whole order.
        for (TUL::Node* child : order) handles.push_back(child->handle());
        for (TUL::PoolHandle h : handles) parent->removeChild(h);
        for (TUL::PoolHandle h : handles) parent->addChild(h);
        return;
    }
    // Root nodes have no parent to go through, so the global list is edited in place. A node not
    // found in it is left alone.
    std::vector<TUL::Node*>& roots = TUL::Node::rootNodes();
    auto at = std::find(roots.begin(), roots.end(), node);
    if (at == roots.end()) return;
    roots.erase(at);
    if (toFront) roots.insert(roots.begin(), node);
    else roots.push_back(node);
}

// Live node and definition get the same layer, so the two do not disagree; a node without a
// definition skips that step.
void selectBarSetOwnLayer(TUL::Node* node, TUL::Layer::Value layer) {
    node->setLayer(layer);
    if (node->def()) node->def()->layer = layer;
    node->updateLayer(layer);
}

} // namespace

GraphicalEditorController::GraphicalEditorController(TUL::GraphicalEditor* tool) : editor(tool) {
    layerLabel = new Controls::Label(panel);
    layerLabel->Dock(Pos::Right);
    layerLabel->SetWidth(300);
    layerLabel->SetMargin(Margin(2, 0, 4, 4));
    layerLabel->SetText("");
    addLabel("Node", Margin(2, 0, 4, 4));
    for (int i = 0; i < buttonCount; ++i) {
        auto* button = new Controls::Button(panel);
        button->SetText(selectBarButtons[i].text);
        // Room on both sides of the text: buttons sized to their texts
        // alone read as one word ("Sortvv Z vv").
        button->SizeToContents();
        button->SetWidth(button->Width() + 12);
        if (selectBarButtons[i].shortcut) button->AddAccelerator(selectBarButtons[i].shortcut);
        button->SetToolTip(selectBarButtons[i].tip);
        button->SetTag(i);
        button->Dock(Pos::Left);
        button->onPress.Add(this, &GraphicalEditorController::onButtonPressed);
        buttons[i] = button;
    }
    addLabel("Color", Margin(2, 0, 4, 4));
    for (int i = 0; i < swatchCount; ++i) {
        auto* swatch = new Controls::Property::HSVAColorPanel(panel);
        swatch->SizeToChildren();
        swatch->Dock(Pos::Left);
        swatch->onCommit.Add(this, &GraphicalEditorController::onSwatchCommit);
        // A swatch stays disabled until bindSwatch gives it a renderer.
        swatch->SetDisabled(true);
        swatch->SetTag(i);
        swatches[i] = swatch;
    }
}

// The events joined in show need no work here, since the base destructor leaves them.
GraphicalEditorController::~GraphicalEditorController() = default;

void GraphicalEditorController::show() {
    joinEditorEvent("Tulvared_ChangeLayer", &selectBarOnChangeLayer);
    joinEditorEvent("Tulvared_SelectionChanged", &selectBarOnSelectionChanged);
    DetailbarController::show();
}

void GraphicalEditorController::hide() {
    leaveEditorEvent("Tulvared_ChangeLayer");
    leaveEditorEvent("Tulvared_SelectionChanged");
    DetailbarController::hide();
}

void GraphicalEditorController::onChangeLayer(const char* text) { layerLabel->SetText(text ? text : ""); }

void GraphicalEditorController::bindSwatch(int index, TUL::RenderBase2D* renderer) {
    Controls::Property::HSVAColorPanel* swatch = swatches[index];
    // A handle is kept instead of the pointer because the renderer may die before the swatch is
    // used again. Null stores an empty handle and disables the swatch, whose last colour stays as
    // it was.
    swatchComponents[index] = renderer ? renderer->handle() : TUL::PoolHandle();
    swatch->SetDisabled(renderer == nullptr);
    // The colour's own text, digits enough to read back as itself: a pick
    // of the colour it shows writes exactly what the renderer has.
    if (renderer) swatch->SetPropertyValue(TUL::StringUtils::toStringV4f(renderer->blendColor()), false);
}

void GraphicalEditorController::refresh() {
    if (!isShown()) return;
    // What a renderer has now (after an undo, say) is what its swatch and
    // an open picker of it show.
    for (int i = 0; i < swatchCount; ++i) {
        TUL::RenderBase2D* renderer = swatchRenderer(i);
        // A swatch whose renderer is gone keeps its last colour until the next selection change
        // binds it anew.
        if (!renderer) continue;
        const std::string text = TUL::StringUtils::toStringV4f(renderer->blendColor());
        // Only a differing text is written, so a swatch that is already right is not disturbed.
        // Both sides are compared as text, so another spelling of the same colour is replaced too.
        if (swatches[i]->GetPropertyValue() != text) swatches[i]->SetPropertyValue(text, false);
    }
}

TUL::RenderBase2D* GraphicalEditorController::swatchRenderer(int index) const {
    // The index may come from a control's tag, so it is checked before it reaches the array.
    if (index < 0 || index >= swatchCount) return nullptr;
    return Detailbar::liveRenderer(swatchComponents[index]);
}

void GraphicalEditorController::onSelectionChanged() {
    TUL::Node* first = editor && editor->selection ? editor->selection->firstNode() : nullptr;
    if (!first) {
        // With no node selected, an open picker would have nothing left to edit.
        Controls::Property::hideColorPopUp();
        for (int i = 0; i < swatchCount; ++i) bindSwatch(i, nullptr);
        return;
    }
    std::vector<TUL::Component*> renderers;
    first->getComponents(renderers, static_cast<TUL::u16>(TUL::RenderBase2D::s_componentType.id), true, false, true);
    // The loop covers all 25 swatches, so leftovers of the previous node are cleared: three
    // renderers fill 0 to 2 and unbind 3 to 24. With 30 renderers the last five get no swatch.
    for (int i = 0; i < swatchCount; ++i)
        bindSwatch(i, i < static_cast<int>(renderers.size()) ? static_cast<TUL::RenderBase2D*>(renderers[i])
                                                              : nullptr);
}

void GraphicalEditorController::onButtonPressed(Controls::Base* control) {
    if (!control) return;
    TUL::NodeSelection* selection = editor ? editor->selection : nullptr;
    const std::vector<TUL::Node*> nodes = Detailbar::liveNodes(selection);
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    // Cases that break share the end of the method, where root depths are assigned and the undo
    // step is closed. Cases that return do without it.
    switch (control->GetTag()) {
    case 0:
        for (TUL::Node* node : nodes) TUL::NodeUtils::resetTransform(node);
        return;
    case 1:
        for (TUL::Node* node : nodes) TUL::NodeUtils::centerPivots(node);
        return;
    case 2:
        for (TUL::Node* node : nodes) TUL::TemplateManager::instance().removeInstanceRecursive(node);
        // The selection is still the same set of handles; the event goes out because the nodes
        // behind it have been detached.
        if (TUL::Event* event = TUL::EventManager::instance().getEvent(TUL::Symbol("Tulvared_SelectionChanged")))
            event->send(this);
        return;
    case 3: {
        const TUL::PropertyBase* layerDef = TUL::PropertyManager::instance().findProperty("Node::Def", "layer");
        for (TUL::Node* node : nodes) {
            // The layer is read before the loop, which sets the descendants of the root to none
            // and so would wipe it when the node is one of them. A node on layer 3 thus hands 3 to
            // its root.
            const TUL::Layer::Value layer = node->layer();
            TUL::Node* root = node->root();
            std::vector<TUL::Node*> below;
            root->getDescendants(below);
            for (TUL::Node* d : below) {
                selectBarSetOwnLayer(d, TUL::Layer::none);
                // If the property is not found, the layers are still cleared and only the marking
                // is skipped.
                if (layerDef) TUL::TemplateManager::instance().setOverridden(d, layerDef, true);
            }
            selectBarSetOwnLayer(root, layer);
        }
        undo.snap();
        return;
    }
    case 4:
        TUL::NodeUtils::sortByDepth(TUL::Node::rootNodes());
        break;
    case 5:
    case 6:
        // Nodes move one after another in selection order. With roots A, B, C, D and B, C
        // selected, tag 5 gives C, B, A, D, and tag 6 gives A, D, B, C.
        for (TUL::Node* node : nodes) selectBarMoveInSiblings(node, control->GetTag() == 5);
        break;
    default:
        return;
    }
    // Depths are assigned after the lists have their final order, and the undo step is closed
    // last.
    TUL::Node::assignRootDepths();
    undo.snap();
}

void GraphicalEditorController::onSwatchCommit(Controls::Base* control) {
    if (!editor || !editor->selection || editor->selection->count() == 0 || !control) return;
    auto* swatch = static_cast<Controls::Property::HSVAColorPanel*>(control);
    TUL::RenderBase2D* renderer = swatchRenderer(control->GetTag());
    if (!renderer) return;
    TUL::V4f picked(0.0f, 0.0f, 0.0f, 0.0f);
    TUL::StringUtils::fromStringV4f(picked, swatch->GetPropertyValue().c_str(), ' ');
    // The picker reports one colour several times: only a change is an edit.
    if (picked == renderer->blendColor()) return;
    // setBlendColor closes its undo step, so one changed pick is one undo.
    Detailbar::setBlendColor(renderer, Detailbar::normalisedColorText(swatch->GetPropertyValue()));
}

} // namespace Gwen::Controllers
