/*
 * Keeps the state of the editor window and a text record of calls made on it, and passes work on
 * to the tool bars, the panels and the selection. Tools and selection are read from GUIManager at
 * the time of each call, so a bar can be built only after detailStrip is set and the tool exists.
 * showToolControls then leaves at most one bar shown, following the current tool code. The bars
 * are owned here, while the strip and panels are borrowed, so the bars must be deleted before the
 * strip goes.
 */
#include "ui/tulved/GwenManager.h"

#include <cstddef>
#include <string>
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "platform/Logger.h"
#include "ui/tulved/ColorToolController.h"
#include "ui/tulved/ForceGridEditor.h"
#include "ui/tulved/ForceGridEditorController.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/GraphicalEditor.h"
#include "ui/tulved/GraphicalEditorController.h"
#include "ui/tulved/JointEditor.h"
#include "ui/tulved/JointEditorController.h"
#include "ui/tulved/PathEditor.h"
#include "ui/tulved/PathEditorController.h"
#include "ui/tulved/NodeBrowserController.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/NotificationController.h"
#include "ui/tulved/gwen/Controls/Base.h"

namespace TUL {

// Constructor and destructor are defined here because the header only forward-declares the bar
// classes, and unique_ptr needs the complete types to delete them.
GwenManager::GwenManager() = default;
GwenManager::~GwenManager() = default;

GwenManager& GwenManager::instance() {
    // Built on the first call and destroyed at program exit, together with bars that nobody
    // deleted before.
    static GwenManager manager;
    return manager;
}

namespace {
// The record of calls is for tests; a long editing session keeps only the
// newest ones.
constexpr std::size_t gwenKeptCalls = 4096;
} // namespace

void GwenManager::record(const char* call) {
    // When 4096 calls are held, the oldest 2048 go before the new one is added, which leaves 2049
    // in their old order.
    if (calls.size() >= gwenKeptCalls) calls.erase(calls.begin(), calls.begin() + gwenKeptCalls / 2);
    calls.emplace_back(call);
}

void GwenManager::init() { record("init"); }
void GwenManager::update() {}
// The rows and the recorded calls stay readable after shutdown; reset is what clears them.
void GwenManager::shutdown() {
    record("shutdown");
    deleteToolControls();
    visible = false;
}
void GwenManager::setVisible(bool on) {
    visible = on;
    record(on ? "setVisible(true)" : "setVisible(false)");
}
void GwenManager::showToolControls() {
    record("showToolControls");
    Gwen::Controllers::DetailbarController* bars[] = {graphicalEditorBar.get(), colorToolBar.get(),
                                                      pathEditorBar.get(), jointEditorBar.get(),
                                                      forceGridEditorBar.get()};
    // All the built bars are hidden first, so a change of tool can't leave the former tool's bar
    // on show.
    for (Gwen::Controllers::DetailbarController* bar : bars)
        if (bar) bar->hide();
    Gwen::Controllers::DetailbarController* current = graphicalEditorBar.get();
    // Codes without a case, such as 1, keep the graphical editor's bar, and 5 shows none. The
    // chosen bar may not be built yet, hence the null test before show.
    switch (GUIManager::instance().currentToolCode) {
    case 2: current = pathEditorBar.get(); break;
    case 4: current = forceGridEditorBar.get(); break;
    case 5: current = nullptr; break;
    case 6: current = jointEditorBar.get(); break;
    case 7: current = colorToolBar.get(); break;
    default: break;
    }
    if (current) current->show();
}
void GwenManager::refresh() { record("refresh"); }
void GwenManager::refreshNodeBrowser() {
    record("refreshNodeBrowser");
    NodeSelection* selection = GUIManager::instance().selection;
    // The browser is given null when there is no selection object, when nothing is selected or
    // when the first selected node is gone.
    if (nodeBrowser) nodeBrowser->setNode(selection ? selection->firstNode() : nullptr);
}
void GwenManager::onLevelChanged() {
    record("onLevelChanged");
    GUIManager::instance().clearSelection();
}
void GwenManager::resizeCanvas() { record("resizeCanvas"); }
void GwenManager::refreshPackageList() { record("refreshPackageList"); }
void GwenManager::showNewSceneDialog() { record("showNewSceneDialog"); }
// Each bar is built once per strip with its tool; a call without a strip or
// the tool builds nothing.
void GwenManager::createGraphicalEditorControls() {
    record("createGraphicalEditorControls");
    // The cast is unchecked: the manager's graphicalEditor must really hold a GraphicalEditor. The
    // same holds for the casts in the other create functions.
    auto* tool = static_cast<GraphicalEditor*>(GUIManager::instance().graphicalEditor);
    if (detailStrip && tool && !graphicalEditorBar)
        graphicalEditorBar = std::make_unique<Gwen::Controllers::GraphicalEditorController>(tool);
}
void GwenManager::createForceGridEditorControls() {
    record("createForceGridEditorControls");
    auto* tool = static_cast<ForceGridEditor*>(GUIManager::instance().forceGridEditor);
    if (detailStrip && tool && !forceGridEditorBar)
        forceGridEditorBar = std::make_unique<Gwen::Controllers::ForceGridEditorController>(tool);
}
void GwenManager::createJointEditorControls() {
    record("createJointEditorControls");
    auto* tool = static_cast<JointEditor*>(GUIManager::instance().jointEditor);
    if (detailStrip && tool && !jointEditorBar)
        jointEditorBar = std::make_unique<Gwen::Controllers::JointEditorController>(tool);
}
void GwenManager::createPathEditorControls() {
    record("createPathEditorControls");
    auto* tool = static_cast<PathEditor*>(GUIManager::instance().pathEditor);
    if (detailStrip && tool && !pathEditorBar)
        pathEditorBar = std::make_unique<Gwen::Controllers::PathEditorController>(tool);
}
void GwenManager::createColorToolControls() {
    record("createColorToolControls");
    // The colour bar works on the same tool object as the graphical editor's bar; only the tool
    // code decides which of the two is shown.
    auto* tool = static_cast<GraphicalEditor*>(GUIManager::instance().graphicalEditor);
    if (detailStrip && tool && !colorToolBar)
        colorToolBar = std::make_unique<Gwen::Controllers::ColorToolController>(tool);
}

// Deleting bars that were never built does nothing, so shutdown and reset may both call this.
// Afterwards the create functions can build the bars anew.
void GwenManager::deleteToolControls() {
    graphicalEditorBar.reset();
    colorToolBar.reset();
    pathEditorBar.reset();
    jointEditorBar.reset();
    forceGridEditorBar.reset();
}

void GwenManager::notify(u32 level, const char* text, Node* node) {
    Notification row;
    row.level = level;
    row.text = text ? text : "";
    // The row keeps a handle and not the pointer, since it may outlive the node.
    if (node) row.node = node->handle();
    static const char* const gwenLevelNames[] = {"Note", "Warning", "Error"};
    // A level above 2 is logged under the name "Note", but the row and the panel still get the
    // number as given.
    TUL_LOG_ERROR("%s: %s", gwenLevelNames[level < 3 ? level : 0], row.text.c_str());
    // The panel must be fed before the row is moved into the list, because the move takes its text
    // away.
    if (notificationPanel) notificationPanel->addNotification(level, row.text.c_str(), node);
    notifications.push_back(std::move(row));
}

void GwenManager::instantiateTemplate(Gwen::Controls::Base* control) {
    // Nothing is recorded here; the overload that takes a Symbol records the call, so it is
    // counted once.
    if (control) instantiateTemplate(Symbol(control->GetName().c_str()));
}

void GwenManager::selectLayerNodes(int layer) {
    record(("selectLayerNodes(" + std::to_string(layer) + ")").c_str());
    GUIManager& editor = GUIManager::instance();
    // A negative layer leaves the selection as it is, yet the tool's pending work is still
    // cancelled.
    if (editor.selection && layer >= 0) editor.selection->selectLayer(static_cast<u32>(layer));
    editor.cancelTool();
}

void GwenManager::addStackedObject(u32 kind, Symbol name) {
    const std::string call = "addStackedObject(" + std::to_string(kind) + "," + name.c_str() + ")";
    record(call.c_str());
}

void GwenManager::showObject(u32 kind, Symbol name) {
    const std::string call = "showObject(" + std::to_string(kind) + "," + name.c_str() + ")";
    record(call.c_str());
}

void GwenManager::instantiateTemplate(Symbol name) {
    record((std::string("instantiateTemplate(") + name.c_str() + ")").c_str());
    GUIManager& editor = GUIManager::instance();
    // hasCurrentParent also checks that the parent is still alive; otherwise the template is made
    // with a null parent.
    Node* parent = editor.selection && editor.selection->hasCurrentParent() ? Node::get(editor.selection->currentParent)
                                                                             : nullptr;
    if (Node* node = NodeUtils::instantiateTemplate(name.c_str(), parent)) editor.placeNewNode(node);
}

// Matches the whole recorded text, arguments included: "setVisible" does not count
// "setVisible(true)". Calls already dropped by record are not counted.
u32 GwenManager::count(const char* call) const {
    u32 n = 0;
    for (const std::string& made : calls)
        if (made == call) ++n;
    return n;
}

void GwenManager::reset() {
    // The bars go while the strip pointer is still set, as they were built for that strip.
    deleteToolControls();
    detailStrip = nullptr;
    notifications.clear();
    calls.clear();
    notificationPanel = nullptr;
    nodeBrowser = nullptr;
    pointerOverGui = false;
    keyboardFocus = false;
}

} // namespace TUL
