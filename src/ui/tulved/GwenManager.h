#pragma once
// stand-in: the editor window until its own issue builds it on the GUI kit.
// It offers exactly the calls the editor manager, the tools and the landed
// game flow make, records each of them, answers the pointer and keyboard
// questions with what a test sets, and keeps the notification rows (level,
// text, node) that the window's list would show, logging each one. The
// panels that a test builds may be handed to it: notify then feeds the
// notification window and refreshNodeBrowser shows the first selected node
// in the node browser. A test may give it a detail strip: the five tool
// bars are then built on it, and showToolControls shows the current tool's.
#include <memory>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace Gwen::Controls {
class Base;
}
namespace Gwen::Controllers {
class NodeBrowserController;
class NotificationController;
class DetailbarController;
class GraphicalEditorController;
class ColorToolController;
class PathEditorController;
class JointEditorController;
class ForceGridEditorController;
} // namespace Gwen::Controllers

namespace TUL {

class Node;

class GwenManager {
public:
    static GwenManager& instance();

    // One row of the notification list: 0 note, 1 warning, 2 error; the node
    // that choosing the row would select (the null handle for none).
    struct Notification {
        u32 level = 0;
        std::string text;
        PoolHandle node;
    };

    void init();
    void update();
    void shutdown();
    void setVisible(bool visible);
    void showToolControls();
    void refresh();
    void refreshNodeBrowser();
    // A new level is shown: the selection is emptied.
    void onLevelChanged();
    void resizeCanvas();
    void refreshPackageList();
    // Opens the dialog that saves the level as a new scene of a package the
    // user can edit.
    void showNewSceneDialog();
    void createGraphicalEditorControls();
    void createForceGridEditorControls();
    void createJointEditorControls();
    void createPathEditorControls();
    void createColorToolControls();

    // A control other than the canvas is hovered or holds the mouse.
    bool isPointerOverGui() const { return pointerOverGui; }
    // A control holds the keyboard focus.
    bool hasKeyboardFocus() const { return keyboardFocus; }
    // The interface holds the keyboard or the pointer.
    bool isGuiBusy() const { return pointerOverGui || keyboardFocus; }

    void notify(u32 level, const char* text, Node* node);
    // A node from the template that the control names (its name, not its
    // text), under the selection's current parent when one is set, placed
    // and made the only selected node; nothing for an unknown template.
    void instantiateTemplate(Gwen::Controls::Base* control);
    // Selects exactly the nodes on the layer, then cancels the current
    // tool's pending work and refreshes the panels.
    void selectLayerNodes(int layer);

    // Panels a test hands over; not owned.
    Gwen::Controllers::NotificationController* notificationPanel = nullptr;
    Gwen::Controllers::NodeBrowserController* nodeBrowser = nullptr;
    // Puts an object (kind and name, as the inspector names them) on the
    // held-object stack; recorded as "addStackedObject(<kind>,<name>)".
    void addStackedObject(u32 kind, Symbol name);
    // Opens a held object; recorded as "showObject(<kind>,<name>)".
    void showObject(u32 kind, Symbol name);
    // The same from the template's name (the inspector's "Template" row).
    void instantiateTemplate(Symbol name);
    // The strip the tools' bars are built on (a test's control, not owned);
    // without one no bar is built.
    Gwen::Controls::Base* detailStrip = nullptr;
    // The bars, owned; null until built.
    std::unique_ptr<Gwen::Controllers::GraphicalEditorController> graphicalEditorBar;
    std::unique_ptr<Gwen::Controllers::ColorToolController> colorToolBar;
    std::unique_ptr<Gwen::Controllers::PathEditorController> pathEditorBar;
    std::unique_ptr<Gwen::Controllers::JointEditorController> jointEditorBar;
    std::unique_ptr<Gwen::Controllers::ForceGridEditorController> forceGridEditorBar;
    // Deletes the bars (before the strip's canvas goes).
    void deleteToolControls();

    // What a test sets and reads.
    bool pointerOverGui = false;
    bool keyboardFocus = false;
    bool visible = false;
    std::vector<Notification> notifications;
    // The calls made, by name, in order ("init", "setVisible(true)", ...).
    std::vector<std::string> calls;
    // Counts of the calls the landed game flow makes.
    u32 count(const char* call) const;
    // Forgets the rows, the recorded calls, the answers and the panels.
    void reset();

private:
    GwenManager();
    ~GwenManager();
    void record(const char* call);
};

} // namespace TUL
