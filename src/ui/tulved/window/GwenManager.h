#pragma once
// The editor window: a kit canvas drawn over the running game with the
// main strip (tool buttons, the Find box, the pop-up toggles and the
// statistics line), the detail strip under it where the tools' bars live,
// the Inspector window (held-object stack and property inspector), the
// Settings, Levels, Packages, Layers, Templates and Node pop-ups, the
// Animations window and the notification window ("Debug").
//
//   GwenManager& window = GwenManager::instance();
//   window.init();               // from the editor manager's init
//   window.setVisible(true);     // editor on: refresh, input connected
//   window.update();             // per frame while on: stats, inspector, draw
//   window.shutdown();
//
// Without a game window (a headless start) the canvas is 0 x 0 and nothing
// is drawn until the first resize sizes it.
//
// Control layout listing: with the setting "logControlLayout" of section
// "editor" true (default false; not shown in the Settings pop-up), every
// layout pass of the canvas that moved, sized, showed or hid a named control
// writes the canvas's listing of visible named controls to the log:
//
//   editor layout begin
//   <name> <x> <y> <w> <h>[ <text>]     one line per visible named control
//   ...
//   editor layout end
//
// in depth-first order of the control tree, positions in canvas pixels from
// the top-left corner, names and texts escaped so that a name is one word
// (Gwen::Controls::Canvas::describeVisible). A listing is written when a
// line's rectangle or text changes, except for the statistics line
// ("Stats"), whose text changes every frame: a shown value or a box's text
// that changes writes one, and so does the first pass after the window is
// shown again. Names of the window:
// the tool buttons "Select", "Path", "Joint", "Forced", "Animation",
// "Color Tool" (escaped "Color\ Tool"); the toggles "Debug", "Settings",
// "Levels", "Packages", "Layers", "Templates", "Node"; "Stats"; "Find";
// the windows "Inspector", "Animations"; the pop-ups by their titles; the
// Levels rows "Quit", "Save", "NewLevel", "Browse", "Publish"; the Layers
// rows "HideAll", "LockAll", "ParallaxAll", "Parallax", "Back", "Main",
// "UI", "Design"; the dialogs "New Scene", "New Level" and "Unsaved Changes";
// "Unsaved", shown while the level has unsaved edits.
#include <memory>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/window/EditorPanelHandlers.h"

namespace Gwen::Controls {
class Base;
class Canvas;
class FinderTextBox;
class ImageMenuItem;
class Label;
class ListBox;
class MenuItem;
class PopUpWindow;
class PropertyExaminerTree;
class TemplateList;
class ToolbarStrip;
class WindowControl;
} // namespace Gwen::Controls
namespace Gwen::Renderer {
class Tulvar;
}
namespace Gwen::Skin {
class TulvedSkin;
}
namespace Gwen::Controllers {
class AnimationEditorController;
class NodeBrowserController;
class NotificationController;
class DetailbarController;
class GraphicalEditorController;
class ColorToolController;
class PathEditorController;
class JointEditorController;
class ForceGridEditorController;
class LayerListBoxController;
class PropertyFinderListBoxController;
class UniversalStackBoxController;
} // namespace Gwen::Controllers

namespace TUL {

class GwenInput;
class Node;

class GwenManager {
public:
    static GwenManager& instance();

    // One notification as the window was given it: 0 note, 1 warning,
    // 2 error; the node that choosing the row selects (null handle: none).
    // Kept in order for the whole run, also while no canvas exists (a
    // headless start or before init), so every report can be looked at.
    struct Notification {
        u32 level = 0;
        std::string text;
        PoolHandle node;
    };

    // Builds the canvas and every control, hidden and disabled.
    void init();
    // Stats line, the inspector every 30th update, then the canvas drawn.
    void update();
    void shutdown();
    void setVisible(bool visible);
    // "editor camera <x> <y> zoom <zoom>" of the editor camera to the log:
    // when the window is shown and when the editor manager puts back a
    // stored camera, so that what the log says last is where the view is.
    void logEditorCamera() const;
    void showToolControls();
    void refresh();
    void refreshNodeBrowser();
    void onLevelChanged();
    // The canvas takes the window's size.
    void resizeCanvas();
    void setCursor(u8 cursor);

    // The commands of the strips' items, by item name.
    void onToolbarButton(const std::string& name);
    void onToggleButton(const std::string& name, bool checked);

    // Levels and packages.
    void refreshPackageList();
    void onPackageSelected(Gwen::Controls::Base* list);
    void onLevelSelected(Gwen::Controls::Base* list);
    // The modal dialog that saves the level into a new package of the user.
    void showNewSceneDialog();
    void onNewSceneConfirmed(const std::string& name);
    void showNewLevelDialog();
    // The question before unsaved edits would go: the pop-up "Unsaved
    // Changes" with the rows "UnsavedSave", "UnsavedDiscard" and
    // "UnsavedCancel" (its close button cancels too); the answer goes to the
    // editor manager (GUIManager::answerUnsavedEdits).
    void showUnsavedEditsDialog();
    void closeUnsavedEditsDialog();
    // The offer of a recovery copy that an earlier run left of the open
    // level: the pop-up "Recovered Changes" with the rows "RecoveryRestore"
    // and "RecoveryDiscard", and no close button (the copy waits for one of
    // the two); the answer goes to GUIManager::answerRecovery.
    void showRecoveryDialog();
    void closeRecoveryDialog();
    // The New Level confirmation's work once the dialog is read: false, with
    // an error notification, for a name refused (not a plain file name, or
    // a level of the active package already) or a missing template.
    bool createLevel(const std::string& templateName, const std::string& levelName);

    void createGraphicalEditorControls();
    void createForceGridEditorControls();
    void createJointEditorControls();
    void createPathEditorControls();
    void createColorToolControls();
    // Deletes the five bars; the create calls build them again.
    void deleteToolControls();

    // A control other than the canvas is hovered or holds the mouse; the
    // notification window alone does not count, so keys still reach the
    // scene while the pointer rests on it.
    bool isPointerOverGui() const;
    // A control other than the canvas holds the keyboard focus.
    bool hasKeyboardFocus() const;
    bool isGuiBusy() const { return isPointerOverGui() || hasKeyboardFocus(); }
    // The same questions of a given canvas (false for none): a tool whose
    // panel is built on a canvas asks that one, which in the program is
    // this window's own.
    static bool pointerHeldOn(const Gwen::Controls::Canvas* on);
    static bool keyboardHeldOn(const Gwen::Controls::Canvas* on);

    void selectNode(Node* node);
    void selectNodeByPath(const std::string& path);
    // Selects exactly the nodes on the layer, then cancels the current
    // tool's pending work and refreshes the panels.
    void selectLayerNodes(int layer);
    void inspectMaterial(const std::string& name);
    void inspectTemplate(const std::string& name);
    void onMaterialSelected(Gwen::Controls::Base* control);
    // A node from the template that the control names (its name, not its
    // text), under the selection's current parent when one is set, placed
    // and made the only selected node; nothing for an unknown template.
    void instantiateTemplate(Gwen::Controls::Base* control);
    void instantiateTemplate(Symbol name);

    // Held objects: kinds 0 material, 1 node path, 2 template, 3 component
    // path, 4 property path.
    void addStackedObject(u32 kind, Symbol name);
    void showObject(u32 kind, Symbol name);
    // The stack into the settings ("stack" of section "editor") and the
    // settings file.
    void saveStack();
    void notify(u32 level, const char* text, Node* node);

    // Workshop publishing (only with the store running at build time).
    void disablePublishButton();
    void enablePublishButton();
    void onWorkshopPublished(void* payload);

    // --- the window's parts; null before init and after shutdown
    GwenInput* input = nullptr;
    Gwen::Controls::Canvas* canvas = nullptr;
    Gwen::Renderer::Tulvar* renderer = nullptr;
    Gwen::Skin::TulvedSkin* skin = nullptr;
    Gwen::Controls::ToolbarStrip* mainStrip = nullptr;
    // The tools' bars are built on it (a strip of the window after init).
    Gwen::Controls::Base* detailStrip = nullptr;
    Gwen::Controls::ToolbarStrip* toolStrip = nullptr;
    Gwen::Controls::Label* statsLabel = nullptr;
    // "unsaved" beside the statistics line while the level has unsaved
    // edits.
    Gwen::Controls::Label* unsavedMark = nullptr;
    std::vector<Gwen::Controls::ImageMenuItem*> toolButtons;
    Gwen::Controls::PopUpWindow* settingsPopUp = nullptr;
    Gwen::Controls::PopUpWindow* templatesPopUp = nullptr;
    Gwen::Controls::PopUpWindow* layersPopUp = nullptr;
    Gwen::Controls::PopUpWindow* packagesPopUp = nullptr;
    Gwen::Controls::PopUpWindow* levelsPopUp = nullptr;
    Gwen::Controls::WindowControl* animationsWindow = nullptr;
    Gwen::Controls::WindowControl* inspectorWindow = nullptr;
    Gwen::Controls::ListBox* packageList = nullptr;
    Gwen::Controls::ListBox* levelList = nullptr;
    Gwen::Controls::MenuItem* newLevelButton = nullptr;
    Gwen::Controls::PropertyExaminerTree* propertyInspector = nullptr;
    Gwen::Controls::PropertyExaminerTree* settingsInspector = nullptr;
    Gwen::Controls::TemplateList* templateList = nullptr;
    std::unique_ptr<Gwen::Controllers::LayerListBoxController> layerList;
    std::unique_ptr<Gwen::Controllers::NodeBrowserController> nodeBrowser;
    Gwen::Controls::Base* centreAnchor = nullptr;
    Gwen::Controls::MenuItem* publishButton = nullptr;
    Gwen::Controls::FinderTextBox* findBox = nullptr;
    std::unique_ptr<Gwen::Controllers::PropertyFinderListBoxController> propertyFinder;
    std::unique_ptr<Gwen::Controllers::UniversalStackBoxController> stackBox;
    std::unique_ptr<Gwen::Controllers::GraphicalEditorController> graphicalEditorBar;
    std::unique_ptr<Gwen::Controllers::ForceGridEditorController> forceGridEditorBar;
    std::unique_ptr<Gwen::Controllers::JointEditorController> jointEditorBar;
    std::unique_ptr<Gwen::Controllers::PathEditorController> pathEditorBar;
    std::unique_ptr<Gwen::Controllers::ColorToolController> colorToolBar;
    std::unique_ptr<Gwen::Controllers::NotificationController> notificationList;
    // The animation editor's panel, hosted in the Animations window.
    u32 frameCounter = 0;
    bool shownOnce = false;
    bool visible = false;

    Gwen::ToolbarHandler toolbarHandler;
    Gwen::PackagesPanelHandler packagesPanelHandler;
    Gwen::LevelPanelHandler levelPanelHandler;
    Gwen::SceneFilterInputHandler sceneFilterInputHandler;
    Gwen::SearchFilterInputHandler searchFilterInputHandler;
    Gwen::TemplateSelectionHandler templateSelectionHandler;
    Gwen::UnsavedEditsHandler unsavedEditsHandler;
    Gwen::RecoveryHandler recoveryHandler;

    std::vector<Notification> notifications;
    // How often the game flow reached the window, for the log's and the
    // tests' account of it: package list refills, level changes and New
    // Scene dialogs asked for (also while the window is not built).
    struct CallCounts {
        u32 packageListRefreshes = 0;
        u32 levelChanges = 0;
        u32 newSceneDialogs = 0;
    };
    CallCounts counts;

    // The strip item, pop-up row or dialog control of the name; null when
    // there is none.
    Gwen::Controls::Base* control(const std::string& name) const;

private:
    GwenManager();
    ~GwenManager();
    void buildWindow();
    void placeSizedControls();
    void buildLevelsPopUp(int canvasWidth, int canvasHeight);
    void buildLayersPopUp(int canvasHeight);
    Gwen::Controls::ImageMenuItem* addToolButton(Gwen::Controls::ToolbarStrip* strip, const char* shortcut,
                                                 const char* name, int icon);
    Gwen::Controls::MenuItem* addStripButton(Gwen::Controls::ToolbarStrip* strip, const char* name, const char* text,
                                             const char* shortcut, const char* icon, bool toggle, int width);
    Gwen::Controls::PopUpWindow* addPopUp(Gwen::Controls::Base* anchor, const char* title, int w, int h);
    void refreshLevelList();
    // The "NewLevel" row is offered only while a user package is active.
    void showNewLevelForActivePackage();
    void subscribeEvents();
    void unsubscribeEvents();
    void onCanvasLayout();
    static void onUnloadLevelEvent(void* self, void* payload);
    static void onErrorEvent(void* self, void* payload);
    static void onPublishedEvent(void* self, void* payload);

    // A toggle set back by the window itself fires no command.
    bool settingToggle = false;
    bool logLayout = false;
    // The geometry of the last listing written, to write only changes.
    std::string lastLayoutKey;
    struct LayoutListener;
    std::unique_ptr<LayoutListener> layoutListener;
};

} // namespace TUL
