/*
 * Builds the editor's window on a GUI canvas and keeps it in step with the scene, the tools and
 * the configuration. init makes the renderer, skin, canvas and main controls and leaves them
 * hidden; setVisible shows them, refills the lists and connects the input; update renews the
 * readouts and draws. Presses are told apart by control name in onToolbarButton and
 * onToggleButton, which drive the editor manager, the layers and the pop-ups. The canvas holds the
 * controls while this class owns the controllers working on them, so shutdown has to follow its
 * fixed order. A null canvas marks a window that is not built.
 */
#include "ui/tulved/window/GwenManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "networking/SteamClient.h"
#include "platform/Logger.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/animation/AnimationEditorController.h"
#include "ui/tulved/tools/CameraNavigator.h"
#include "ui/tulved/detailbars/ColorToolController.h"
#include "ui/tulved/widgets/FinderTextBox.h"
#include "ui/tulved/tools/ForceGridEditor.h"
#include "ui/tulved/detailbars/ForceGridEditorController.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/detailbars/GraphicalEditorController.h"
#include "ui/tulved/window/GwenInput.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/tools/JointEditor.h"
#include "ui/tulved/detailbars/JointEditorController.h"
#include "ui/tulved/browsers/LayerListBoxController.h"
#include "ui/tulved/browsers/NodeBrowserController.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/window/NotificationController.h"
#include "ui/tulved/tools/PathEditor.h"
#include "ui/tulved/detailbars/PathEditorController.h"
#include "ui/tulved/widgets/PlainMenu.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/browsers/PropertyFinderListBoxController.h"
#include "ui/tulved/examiner/PropertyExaminerTree.h"
#include "ui/tulved/browsers/TemplateList.h"
#include "ui/tulved/window/TulvarRenderer.h"
#include "ui/tulved/window/TulvedSkin.h"
#include "ui/tulved/examiner/UniversalStackBoxController.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/MenuItem.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"

namespace TUL {

using namespace Gwen;

// The canvas's layout passes reach the window through this handler.
struct GwenManager::LayoutListener : public Gwen::Event::Handler {
    void onLayout(Controls::Base*) { GwenManager::instance().onCanvasLayout(); }
};

// Defined in this file because destroying layoutListener needs the full LayoutListener type, which
// is declared just above. The default destructor does not delete the canvas, skin, renderer or
// input: shutdown does that.
GwenManager::GwenManager() = default;
GwenManager::~GwenManager() = default;

GwenManager& GwenManager::instance() {
    static GwenManager manager;
    return manager;
}

namespace {
// Heights of the two top rows: together they end where the Inspector
// window begins (y 35).
constexpr int gwenStripHeight = 18;
// The sum 35 is written as a plain number in buildWindow and placeSizedControls, so a change to
// either strip height has to be carried into both.
constexpr int gwenDetailStripHeight = 17;
// The rows of the pop-ups.
constexpr int gwenRowHeight = 24;
constexpr int gwenToggleWidth = 70;
// A fresh strip inside a pop-up is this wide before its first layout.
constexpr int gwenRowStripWidth = 200;

// Asks for the value to be added first and looks it up only when that gives null. Only the exact
// texts "true" and "1" count as true; "True", "yes" or a value that cannot be had at all give
// false.
bool gwenConfiguredTrue(const char* name, const char* section) {
    ConfigurationManager& configuration = ConfigurationManager::instance();
    ConfigurationValue* value = configuration.addValue(name, section, Symbol(), false, true);
    if (!value) value = configuration.findValue(name, section);
    if (!value) return false;
    const std::string text = configuration.getValueText(value);
    return text == "true" || text == "1";
}

// What decides whether a listing is written: every line whole, except the
// statistics line, which changes every frame and counts by its first five
// fields (name and rectangle) only. A value shown in a row or typed into a
// box therefore writes a listing as it changes; the frame counter does not.
std::string gwenListingKey(const std::string& listing) {
    std::string out;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // The six characters compared include the space, so a control whose name merely starts
        // with "Stats" is still kept whole.
        if (line.compare(0, 6, "Stats ") != 0) {
            out += line;
            out += '\n';
            continue;
        }
        int fields = 0;
        std::size_t end = 0;
        // Walks to the fifth unescaped space and keeps what stands before it. "Stats 640 0 160 18
        // 60 fps" gives "Stats 640 0 160 18": the counter reaches 5 at the space after 18 and end
        // stays on that space. A line with fewer spaces is kept to its end.
        while (end < line.size() && fields < 5) {
            // A backslash and the character after it are stepped over together, so an escaped
            // space inside a field is not taken for the end of that field. The test on end + 1
            // keeps the step within the line.
            if (line[end] == '\\' && end + 1 < line.size()) {
                end += 2;
                continue;
            }
            if (line[end] == ' ') ++fields;
            if (fields < 5) ++end;
        }
        out.append(line, 0, end);
        out += '\n';
    }
    return out;
}
} // namespace

// ---- Set-up -----------------------------------------------------------------

void GwenManager::init() {
    // A second call while the canvas exists changes nothing. shutdown sets the pointer back to
    // null, after which init can build the window anew.
    if (canvas) return;
    renderer = new Renderer::Tulvar();
    skin = new Skin::TulvedSkin();
    skin->SetDefaultFont("editorFont", 10.0f);
    skin->SetRender(renderer);
    skin->Init("defaultSkin");
    // Set a second time so that the editor's font is the default after Init, whatever font Init
    // itself leaves in place.
    skin->SetDefaultFont("editorFont", 10.0f);

    canvas = new Controls::Canvas(skin);
    const V2u size = Camera2D::windowSize();
    canvas->SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    canvas->SetDrawBackground(false);

    frameCounter = 0;
    input = new GwenInput(canvas);

    notificationList = std::make_unique<Controllers::NotificationController>(canvas);

    buildWindow();

    // The window is built hidden and disabled; setVisible(true) turns both around. shownOnce is
    // cleared with them, so the first showing after each init unlocks the layers again.
    canvas->SetDisabled(true);
    canvas->SetHidden(true);
    shownOnce = false;
    visible = false;
    // settingsInspector is made inside buildWindow, so this call cannot move above it.
    settingsInspector->showConfiguration();

    // Read once per init. With the setting off, onCanvasLayout returns before it builds a listing,
    // so the layout passes cost next to nothing.
    logLayout = gwenConfiguredTrue("logControlLayout", "editor");
    lastLayoutKey.clear();
    layoutListener = std::make_unique<LayoutListener>();
    // The canvas is given a bare pointer to the listener. The listener therefore has to outlive
    // the canvas, and shutdown resets it only after the canvas is deleted.
    canvas->onLayoutDone.Add(layoutListener.get(), &LayoutListener::onLayout);
}

// The name serves as control name and tooltip, and it has to match one of the names
// onToolbarButton compares with, or a press would choose no tool.
Controls::ImageMenuItem* GwenManager::addToolButton(Controls::ToolbarStrip* strip, const char* shortcut,
                                                   const char* name, int icon) {
    auto* button = new Controls::ImageMenuItem(strip, name);
    button->imageIndex = icon;
    button->SetSize(16, 16);
    button->SetToolTip(name);
    button->AddAccelerator(shortcut);
    strip->AddItem(button);
    // Set again after the strip has taken the button, so 16 by 16 holds whatever size AddItem gave
    // it.
    button->SetSize(16, 16);
    button->onPress.Add(&toolbarHandler, &ToolbarHandler::onButtonPressed);
    // The position in this list is what showToolControls uses to pick the button to check, so the
    // order of the addToolButton calls is part of the contract.
    toolButtons.push_back(button);
    return button;
}

// Adds one named item to a strip and places it by its width: narrower than half the strip, it
// shares a row from the right edge; otherwise it takes a row of its own. In a 200 wide pop-up row,
// 95 is below 100 and docks right, while 200 docks at the top. A toggle reports its check changes,
// a plain button its presses, so the toggle flag also decides which command method has to know the
// name.
Controls::MenuItem* GwenManager::addStripButton(Controls::ToolbarStrip* strip, const char* name, const char* text,
                                               const char* shortcut, const char* icon, bool toggle, int width) {
    Controls::MenuItem* item = strip->AddItem(text, icon ? icon : "");
    item->SetName(name);
    item->SetAlignment(Pos::Center);
    item->SetTextPadding(Padding(0, 0, 0, 0));
    item->SetWidth(width);
    // A strip not sized yet (a canvas built before the window) counts as
    // wide: the window's strips are as wide as the canvas.
    const int stripWidth = strip->Width() > 0 ? strip->Width() : std::numeric_limits<int>::max();
    if (width < stripWidth / 2) {
        item->Dock(Pos::Right);
    } else {
        item->Dock(Pos::Top);
        item->SetHeight(gwenRowHeight - 4);
    }
    if (toggle)
        item->onCheckChange.Add(&toolbarHandler, &ToolbarHandler::onButtonToggled);
    else
        item->onPress.Add(&toolbarHandler, &ToolbarHandler::onButtonPressed);
    // Null and the empty string both mean no shortcut, so callers can pass "" for a button that is
    // reached by the pointer only.
    if (shortcut && *shortcut) item->AddAccelerator(shortcut);
    return item;
}

namespace {
// The pop-ups' close buttons only hide them: nothing else to do.
struct GwenPopUpCloseSink : public Gwen::Event::Handler {
    void onClosed(Controls::Base*) {}
};
// One static sink serves the pop-ups together, as it holds no state, and it stays valid however
// often the window is built and torn down.
GwenPopUpCloseSink& gwenPopUpCloseSink() {
    static GwenPopUpCloseSink sink;
    return sink;
}
} // namespace

namespace {
// The Find box searches as its text changes, shows its hits when it gains
// the keyboard focus with a real query, and "Ctrl + f" focuses it with its
// text selected.
struct GwenFindBoxHandler : public Gwen::Event::Handler {
    // Reads the window's members at the time of the event instead of keeping pointers. During the
    // build and the teardown either of them can be null, and the event is then ignored.
    void onTextChanged(Controls::Base*) {
        GwenManager& window = GwenManager::instance();
        if (window.propertyFinder && window.findBox) window.propertyFinder->search(window.findBox->GetText(), 35);
    }
    void onFocus(Controls::Base*) {
        GwenManager& window = GwenManager::instance();
        if (window.propertyFinder && window.findBox &&
            Controllers::PropertyFinderListBoxController::isQuery(window.findBox))
            window.propertyFinder->setPopUpHidden(false);
    }
    void onShortcut(Controls::Base*) {
        GwenManager& window = GwenManager::instance();
        if (!window.findBox) return;
        window.findBox->Focus();
        window.findBox->SelectAll();
    }
};
GwenFindBoxHandler& gwenFindBoxHandler() {
    static GwenFindBoxHandler handler;
    return handler;
}
} // namespace

// Makes a hidden pop-up as a child of the canvas, not of the strip that holds its button. Callers
// that find the anchor with control() have to add the button first, because the lookup by name
// gives null for a control that is not there yet.
Controls::PopUpWindow* GwenManager::addPopUp(Controls::Base* anchor, const char* title, int w, int h) {
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetTitle(title);
    popUp->SetSize(w, h);
    popUp->SetAnchor(anchor, 8);
    popUp->SetHidden(true);
    popUp->onHidden.Add(&gwenPopUpCloseSink(), &GwenPopUpCloseSink::onClosed);
    return popUp;
}

namespace {
// The size is set before any item is added because addStripButton compares each item's width with
// the strip's at once, long before a layout pass gives the strip its real width.
Controls::ToolbarStrip* gwenRowStrip(Controls::Base* parent) {
    auto* row = new Controls::ToolbarStrip(parent);
    row->SetSize(gwenRowStripWidth, gwenRowHeight);
    row->Dock(Pos::Top);
    return row;
}
} // namespace

void GwenManager::buildLevelsPopUp(int, int canvasHeight) {
    // The "Levels" button must already be on the main strip, which is why buildWindow adds it on
    // the line before it calls this method.
    levelsPopUp = addPopUp(control("Levels"), "Levels", 220, canvasHeight - 20);
    const int w = gwenRowStripWidth;
    Controls::ToolbarStrip* first = gwenRowStrip(levelsPopUp);
    addStripButton(first, "Quit", "Exit editor", "", nullptr, false, w / 2 - 5);
    addStripButton(first, "Save", "Save", "", nullptr, false, w / 2 - 5);
    Controls::ToolbarStrip* second = gwenRowStrip(levelsPopUp);
    // 3 * (200 / 2 - 5) is 285, well over half of the 200 wide row, so the toggle docks at the top
    // and has the row to itself.
    newLevelButton = addStripButton(second, "NewLevel", "New Level", "", nullptr, true, 3 * (w / 2 - 5));
    // Without Steam the two Workshop rows are left out and publishButton stays null.
    // enablePublishButton and disablePublishButton test for that, so the commands need no Steam
    // check of their own for the button.
    if (SteamClient::isInitialized()) {
        Controls::ToolbarStrip* third = gwenRowStrip(levelsPopUp);
        addStripButton(third, "Browse", "Browse Steam Workshop", "", nullptr, false, w);
        Controls::ToolbarStrip* fourth = gwenRowStrip(levelsPopUp);
        publishButton = addStripButton(fourth, "Publish", "Publish", "", nullptr, false, w);
    }
    levelList = new Controls::ListBox(levelsPopUp, "LevelList");
    // Fill takes the room that the docked rows above leave over, so the list follows the pop-up's
    // height when placeSizedControls changes it.
    levelList->Dock(Pos::Fill);
    levelList->SetAllowMultiSelect(false);
    levelList->onRowSelected.Add(&levelPanelHandler, &LevelPanelHandler::onLevelSelected);
}

void GwenManager::buildLayersPopUp(int canvasHeight) {
    layersPopUp = addPopUp(control("Layers"), "Layers", 220, canvasHeight - 20);
    const int w = gwenRowStripWidth;
    Controls::ToolbarStrip* first = gwenRowStrip(layersPopUp);
    // Right-docked items line up from the right edge in creation order, so
    // the row is built from its right end to read left to right.
    addStripButton(first, "ParallaxAll", "Parallax", "", nullptr, true, w / 3 - 3);
    addStripButton(first, "LockAll", "Lock All", "Ctrl + Shift + o", nullptr, true, w / 3 - 3);
    addStripButton(first, "HideAll", "Hide All", "Ctrl + Shift + h", nullptr, true, w / 3 - 3);
    // Each of the five items is 200 / 5 = 40 wide, so together they fill the row exactly. Docked
    // from the right in this order they read Plx, Bck, Mn, UI, Dsn from left to right.
    Controls::ToolbarStrip* second = gwenRowStrip(layersPopUp);
    addStripButton(second, "Design", "Dsn", "", nullptr, true, w / 5);
    addStripButton(second, "UI", "UI", "Ctrl + Shift + u", nullptr, true, w / 5);
    addStripButton(second, "Main", "Mn", "", nullptr, true, w / 5);
    addStripButton(second, "Back", "Bck", "", nullptr, true, w / 5);
    addStripButton(second, "Parallax", "Plx", "", nullptr, true, w / 5);
    layerList = std::make_unique<Controllers::LayerListBoxController>();
    layerList->createList(layersPopUp);
    if (layerList->GetList()) layerList->GetList()->Dock(Pos::Fill);
}

// Creates the controls in the order the docking and the name lookups need: the main strip before
// the detail strip so that it lies on top, each strip button before the pop-up anchored to it.
// Sizes taken from the canvas here are repeated in placeSizedControls; the two have to be changed
// together.
void GwenManager::buildWindow() {
    const int cw = canvas->Width(), ch = canvas->Height();

    mainStrip = new Controls::ToolbarStrip(canvas, "MainStrip");
    mainStrip->SetSize(cw, gwenStripHeight);
    mainStrip->Dock(Pos::Top);
    mainStrip->SetDrawBackground(true);

    toolStrip = new Controls::ToolbarStrip(mainStrip, "ToolStrip");
    // Radio mode lets one tool button be checked at a time. A press on the checked one can still
    // uncheck it, which onToolbarButton repairs through showToolControls.
    toolStrip->SetRadio(true);
    toolStrip->SetSize(6 * 24, gwenStripHeight);
    toolStrip->Dock(Pos::Left);
    toolStrip->SetDrawBackground(false);
    // Emptied first so that the indices start at 0 again when the window is built a second time.
    // The list ends as Select 0, Path 1, Joint 2, Forced 3, Animation 4, Color Tool 5; the last
    // argument below is the picture's index and follows another order.
    toolButtons.clear();
    addToolButton(toolStrip, "Ctrl + 1", "Select", 0);
    addToolButton(toolStrip, "Ctrl + 2", "Path", 1);
    addToolButton(toolStrip, "Ctrl + 3", "Joint", 3);
    addToolButton(toolStrip, "Ctrl + 4", "Forced", 5);
    addToolButton(toolStrip, "Ctrl + 5", "Animation", 6);
    addToolButton(toolStrip, "Ctrl + 6", "Color Tool", 2);

    detailStrip = new Controls::ToolbarStrip(canvas, "DetailStrip");
    detailStrip->SetSize(cw, gwenDetailStripHeight);
    detailStrip->Dock(Pos::Top);
    detailStrip->SetDrawBackground(true);

    inspectorWindow = new Controls::WindowControl(canvas, "Inspector");
    inspectorWindow->SetTitle("Inspector");
    inspectorWindow->SetClosable(false);
    // Five pixels stay free below the window: a canvas 720 high gives a height of 680 from y 35,
    // ending at 715. A canvas of height 0 gives 260, so the window never gets a negative size.
    inspectorWindow->SetBounds(3, 35, 260, std::max(260, ch - 40));
    stackBox = std::make_unique<Controllers::UniversalStackBoxController>();
    stackBox->createStack(inspectorWindow);
    propertyInspector = new Controls::PropertyExaminerTree(inspectorWindow, "PropertyInspector");
    propertyInspector->SetPadding(Padding(0, 0, 0, 0));
    propertyInspector->SetMargin(Margin(0, 0, 0, 0));
    propertyInspector->Dock(Pos::Fill);
    propertyInspector->SetKeyboardInputEnabled(false);

    findBox = new Controls::FinderTextBox(mainStrip, "Find");
    // The text is set before the change handler is added further down, so the initial "Find"
    // starts no search.
    findBox->SetText("Find");
    findBox->SetSelectAllOnFocus(true);
    findBox->SetKeyboardInputEnabled(true);
    findBox->Dock(Pos::Fill);
    findBox->SetMargin(Margin(4, 2, 4, 2));
    propertyFinder = std::make_unique<Controllers::PropertyFinderListBoxController>();
    propertyFinder->attachTo(findBox);
    // The box is only lent the finder's list and pop-up. attachTo comes first, and both pointers
    // belong to the finder that propertyFinder owns.
    findBox->m_List = propertyFinder->GetList();
    findBox->m_PopUp = propertyFinder->GetPopUp();
    findBox->onTextChanged.Add(&gwenFindBoxHandler(), &GwenFindBoxHandler::onTextChanged);
    findBox->onKeyboardFocus.Add(&gwenFindBoxHandler(), &GwenFindBoxHandler::onFocus);
    findBox->AddAccelerator("Ctrl + f", &GwenFindBoxHandler::onShortcut, &gwenFindBoxHandler());

    statsLabel = new Controls::Label(mainStrip, "Stats");
    // 160 pixels at the least, and as wide as the longest line it shows in
    // the editor's font, so the frame rate at its left is never cut away.
    statsLabel->SetText("000 fps   -00000.00/-00000.00 (00.0)");
    statsLabel->SetWidth(std::max(160, statsLabel->TextSize().x + 8));
    statsLabel->SetText("");
    statsLabel->SetAlignment(Pos::Right | Pos::CenterV);
    statsLabel->Dock(Pos::Right);
    statsLabel->SetTextColor(Color(230, 230, 230, 255));

    // The mark's place is kept while it is hidden: the first edit must not
    // move the strip's buttons from under the pointer.
    auto* unsavedPlace = new Controls::Base(mainStrip, "UnsavedPlace");
    unsavedPlace->SetWidth(56);
    unsavedPlace->Dock(Pos::Right);
    unsavedMark = new Controls::Label(unsavedPlace, "Unsaved");
    unsavedMark->SetText("unsaved");
    unsavedMark->SetAlignment(Pos::Right | Pos::CenterV);
    unsavedMark->Dock(Pos::Fill);
    unsavedMark->SetTextColor(Color(255, 160, 64, 255));
    unsavedMark->SetHidden(true);

    // The toggles dock from the right edge in creation order, after the statistics and the unsaved
    // mark. Read from the left they stand as Node, Templates, Layers, Packages, Levels, Settings,
    // Debug, with Packages hidden at first.
    addStripButton(mainStrip, "Debug", "Debug", "Ctrl + Shift + d", nullptr, true, gwenToggleWidth);

    addStripButton(mainStrip, "Settings", "Settings", "Ctrl + Shift + ;", nullptr, true, gwenToggleWidth);
    // The lookup finds the toggle added on the line before: addPopUp sets a title but no control
    // name, so the pop-up does not compete with its button for the name.
    settingsPopUp = addPopUp(control("Settings"), "Settings", 250, 400);
    settingsInspector = new Controls::PropertyExaminerTree(settingsPopUp, "SettingsInspector");
    settingsInspector->Dock(Pos::Fill);

    addStripButton(mainStrip, "Levels", "Levels", "Ctrl + Shift + l", nullptr, true, gwenToggleWidth);
    buildLevelsPopUp(cw, ch);

    Controls::MenuItem* packages = addStripButton(mainStrip, "Packages", "Packages", "", nullptr, true, gwenToggleWidth);
    packagesPopUp = addPopUp(packages, "Packages", 220, ch - 20);
    packages->SetHidden(true);
    packageList = new Controls::ListBox(packagesPopUp, "PackageList");
    packageList->Dock(Pos::Fill);
    packageList->SetAllowMultiSelect(false);
    packageList->onRowSelected.Add(&packagesPanelHandler, &PackagesPanelHandler::onPackageSelected);

    addStripButton(mainStrip, "Layers", "Layers", "Ctrl + Shift + y", nullptr, true, gwenToggleWidth);
    buildLayersPopUp(ch);

    addStripButton(mainStrip, "Templates", "Templates", "Ctrl + Shift + t", nullptr, true, gwenToggleWidth);
    templatesPopUp = addPopUp(control("Templates"), "Templates", 220, ch / 2);
    templateList = new Controls::TemplateList(templatesPopUp, "TemplateList");
    templateList->Dock(Pos::Fill);

    centreAnchor = new Controls::Base(canvas, "CentreAnchor");
    // On a 1280 by 720 canvas this hidden one-pixel control sits at (640, 460), 100 pixels below
    // the middle.
    centreAnchor->SetBounds(cw / 2, ch / 2 + 100, 1, 1);
    centreAnchor->SetHidden(true);

    animationsWindow = new Controls::WindowControl(canvas, "Animations");
    animationsWindow->SetTitle("Animations");
    animationsWindow->SetClosable(false);
    // x 270 clears the Inspector, which ends at 3 + 260 = 263. A canvas of 1280 by 720 gives a
    // window from (270, 450) to (1270, 710), 10 pixels from the right and bottom edges; a canvas
    // narrower than 280 gives width 0 instead of a negative one.
    animationsWindow->SetBounds(270, ch - 270, std::max(0, cw - 280), 260);
    animationsWindow->SetHidden(true);
    // The animation tool owns its panel, which outlives the window: it is
    // built into this host, and a watch control in the host tells it when
    // the window's controls are deleted.
    AnimationEditor::instance().panelToHost()->buildPanel(animationsWindow);

    Controls::MenuItem* node = addStripButton(mainStrip, "Node", "Node", "", nullptr, true, gwenToggleWidth);
    // The node browser makes its own pop-up, so the steps of addPopUp are applied to that one here
    // instead of creating another.
    nodeBrowser = std::make_unique<Controllers::NodeBrowserController>(canvas);
    if (Controls::PopUpWindow* popUp = nodeBrowser->GetNodePopUp()) {
        popUp->SetTitle("Node");
        popUp->SetSize(240, ch / 2);
        popUp->SetAnchor(node, 8);
        popUp->SetHidden(true);
        popUp->onHidden.Add(&gwenPopUpCloseSink(), &GwenPopUpCloseSink::onClosed);
    }
}

// Searches the whole tree below the canvas, not only its direct children. Gives null when the
// canvas is not built or no control has the name, so a caller has to be ready for both.
Controls::Base* GwenManager::control(const std::string& name) const {
    return canvas ? canvas->FindChildByName(name, true) : nullptr;
}

void GwenManager::createGraphicalEditorControls() {
    // The cast is not checked at run time: the editor manager's graphicalEditor has to be a
    // GraphicalEditor or null. The bar is made only when the strip and the tool exist and no bar
    // does, so a repeated call is harmless. The four methods below follow the same pattern.
    auto* tool = static_cast<GraphicalEditor*>(GUIManager::instance().graphicalEditor);
    if (detailStrip && tool && !graphicalEditorBar)
        graphicalEditorBar = std::make_unique<Controllers::GraphicalEditorController>(tool);
}
void GwenManager::createForceGridEditorControls() {
    auto* tool = static_cast<ForceGridEditor*>(GUIManager::instance().forceGridEditor);
    if (detailStrip && tool && !forceGridEditorBar)
        forceGridEditorBar = std::make_unique<Controllers::ForceGridEditorController>(tool);
}
void GwenManager::createJointEditorControls() {
    auto* tool = static_cast<JointEditor*>(GUIManager::instance().jointEditor);
    if (detailStrip && tool && !jointEditorBar)
        jointEditorBar = std::make_unique<Controllers::JointEditorController>(tool);
}
void GwenManager::createPathEditorControls() {
    auto* tool = static_cast<PathEditor*>(GUIManager::instance().pathEditor);
    if (detailStrip && tool && !pathEditorBar)
        pathEditorBar = std::make_unique<Controllers::PathEditorController>(tool);
}
void GwenManager::createColorToolControls() {
    // The colour tool has no tool object of its own: its bar works on the graphical editor, the
    // same object that graphicalEditorBar gets.
    auto* tool = static_cast<GraphicalEditor*>(GUIManager::instance().graphicalEditor);
    if (detailStrip && tool && !colorToolBar)
        colorToolBar = std::make_unique<Controllers::ColorToolController>(tool);
}

void GwenManager::deleteToolControls() {
    pathEditorBar.reset();
    colorToolBar.reset();
    graphicalEditorBar.reset();
    forceGridEditorBar.reset();
    jointEditorBar.reset();
}

// ---- Per frame --------------------------------------------------------------

void GwenManager::update() {
    // Renews the readouts first and renders last, so the frame drawn shows this frame's figures.
    // It does not look at the visible flag; a hidden canvas is still rendered as hidden.
    if (!canvas) return;
    GUIManager& editor = GUIManager::instance();
    const V2f pointer = editor.pointerWorldPosition();
    const f32 zoom = editor.navigator ? editor.navigator->zoom() : 1.0f;
    char line[128];
    std::snprintf(line, sizeof line, "%.0f fps   %.2f/%.2f (%.1f)", static_cast<double>(Tulvar::instance().fps()),
                  static_cast<double>(pointer.x), static_cast<double>(pointer.y), static_cast<double>(zoom));
    statsLabel->SetText(line);
    const bool unsaved = editor.hasUnsavedEdits();
    // The two values are equal exactly when the mark is wrong: hidden with unsaved edits, or shown
    // without any. SetHidden is therefore called on a change only, not in every frame.
    if (unsavedMark && unsavedMark->Hidden() == unsaved) unsavedMark->SetHidden(!unsaved);
    // Counts 0 to 29 and starts at 0, so the first refresh comes on the thirtieth call and then
    // every thirtieth after it; at 60 frames a second that is twice a second. The inspector and
    // the two bars show scene values that can change without an event to the window.
    frameCounter = (frameCounter + 1) % 30;
    if (frameCounter == 0) {
        propertyInspector->refresh();
        if (colorToolBar) colorToolBar->refresh();
        if (graphicalEditorBar) graphicalEditorBar->refresh();
    }
    // A canvas without an area (no game window yet) draws nothing.
    if (canvas->Width() > 0 && canvas->Height() > 0) canvas->RenderCanvas();
}

void GwenManager::onCanvasLayout() {
    if (!logLayout || !canvas) return;
    const std::string listing = canvas->describeVisible();
    const std::string key = gwenListingKey(listing);
    // The reduced key decides, but the full listing is what gets written, statistics text
    // included. Storing the key before the log calls means the same layout is not written twice.
    if (key == lastLayoutKey) return;
    lastLayoutKey = key;
    TUL_LOG("editor layout begin");
    std::istringstream lines(listing);
    std::string entry;
    while (std::getline(lines, entry)) TUL_LOG("%s", entry.c_str());
    TUL_LOG("editor layout end");
}

void GwenManager::logEditorCamera() const {
    const Camera2D* camera = RenderManager::instance().directorsCamera();
    if (!camera) return;
    TUL_LOG("editor camera %f %f zoom %f", static_cast<double>(camera->position.x),
            static_cast<double>(camera->position.y), static_cast<double>(camera->zoom));
}

// Takes the window's present size and does nothing when the canvas has it already. setVisible
// calls it on each showing, which catches a size that changed while the editor was hidden.
void GwenManager::resizeCanvas() {
    if (!canvas) return;
    const V2u size = Camera2D::windowSize();
    if (canvas->Width() == static_cast<int>(size.x) && canvas->Height() == static_cast<int>(size.y)) return;
    canvas->SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    placeSizedControls();
}

// What takes its size or place from the canvas: at build time, and again
// when a start without a window built the canvas at 0 x 0 and the window
// came later.
void GwenManager::placeSizedControls() {
    const int cw = canvas->Width(), ch = canvas->Height();
    mainStrip->SetWidth(cw);
    detailStrip->SetWidth(cw);
    inspectorWindow->SetBounds(3, 35, 260, std::max(260, ch - 40));
    // These pointers are used without a null test, so the method may run only after buildWindow.
    // The settings pop-up is missing from the list because its 250 by 400 does not depend on the
    // canvas.
    for (Controls::PopUpWindow* tall : {levelsPopUp, packagesPopUp, layersPopUp}) tall->SetSize(220, ch - 20);
    templatesPopUp->SetSize(220, ch / 2);
    if (Controls::PopUpWindow* popUp = nodeBrowser ? nodeBrowser->GetNodePopUp() : nullptr) popUp->SetSize(240, ch / 2);
    centreAnchor->SetBounds(cw / 2, ch / 2 + 100, 1, 1);
    animationsWindow->SetBounds(270, ch - 270, std::max(0, cw - 280), 260);
}

// The canvas itself does not count as a holder: a pointer over its empty area belongs to the
// scene. Mouse focus counts beside hover, so a drag begun on a control still belongs to the GUI
// after the pointer has left that control.
bool GwenManager::pointerHeldOn(const Controls::Canvas* on) {
    if (!on) return false;
    const Controls::Base* focus = on->GetMouseFocus();
    const Controls::Base* hovered = on->GetHoveredControl();
    return (focus && focus != on) || (hovered && hovered != on);
}

bool GwenManager::keyboardHeldOn(const Controls::Canvas* on) {
    if (!on) return false;
    const Controls::Base* focus = on->GetKeyboardFocus();
    return focus && focus != on;
}

namespace {
// The pointer is over the notification window only (or nothing holds it).
bool gwenPointerOnNotesOnly(const Controls::Canvas* canvas, const Controls::Base* notes) {
    if (!canvas || !notes) return false;
    auto within = [notes](const Controls::Base* c) { return c && c->IsSelfOrInside(notes); };
    const Controls::Base* focus = canvas->GetMouseFocus();
    const Controls::Base* hovered = canvas->GetHoveredControl();
    const bool focusHere = !focus || focus == canvas || within(focus);
    const bool hoverHere = !hovered || hovered == canvas || within(hovered);
    // At least one of focus and hover has to be inside the notification window, and neither may be
    // on another control. A drag begun in the Inspector that passes over the notifications has its
    // focus elsewhere, so the answer is false and the GUI stays busy.
    return (within(focus) || within(hovered)) && focusHere && hoverHere;
}
} // namespace

// The tools ask this (through isGuiBusy) before they take a key or the
// pointer as a scene edit. The notification window takes no keys: with the
// pointer over it, Delete and the other keys still reach the scene. Its
// clicks stay its own all the same: the editor manager asks the canvas
// itself (pointerHeldOn) before it passes a pointer event to a tool.
bool GwenManager::isPointerOverGui() const {
    // When there is no notification window the second test gets null and is false, so the plain
    // answer of pointerHeldOn stands.
    return pointerHeldOn(canvas) &&
           !gwenPointerOnNotesOnly(canvas, notificationList ? notificationList->GetWindow() : nullptr);
}

bool GwenManager::hasKeyboardFocus() const { return keyboardHeldOn(canvas); }

// ---- Showing and refreshing -------------------------------------------------

void GwenManager::setVisible(bool on) {
    // Stored before the canvas test, so the wish is remembered even when no window has been built.
    visible = on;
    // A hidden window lists nothing: the first pass after showing it again
    // writes its listing, changed or not.
    lastLayoutKey.clear();
    if (!canvas) return;
    canvas->SetDisabled(!on);
    canvas->SetHidden(!on);
    if (on) {
        // Layers 0 to 38 are unlocked on the first showing only. Later showings leave the locks as
        // the user set them.
        if (!shownOnce) {
            Layer::unlockRange(0, 38);
            shownOnce = true;
        }
        // The size is settled before refresh fills the controls, and the input is connected last,
        // so no event reaches lists that are half rebuilt.
        resizeCanvas();
        refresh();
        input->connect();
        logEditorCamera();
    } else {
        // Runs after the canvas has been hidden and while the input is still connected. The held
        // objects are thus written out each time the editor is closed.
        saveStack();
        input->disconnect();
    }
}

// Empties and refills everything that depends on the level, the packages or the tool, closes the
// Levels pop-up and restores the held objects from the configuration. It is run at each showing
// and each level change, so nothing here may assume a first call.
void GwenManager::refresh() {
    if (!canvas) return;
    propertyInspector->Clear();
    propertyFinder->repeatSearch();
    templateList->fill();
    levelList->Clear();
    refreshPackageList();
    refreshLevelList();
    showNewLevelForActivePackage();
    levelsPopUp->SetHidden(true);
    showToolControls();

    ConfigurationManager& configuration = ConfigurationManager::instance();
    std::vector<Symbol> stored;
    if (const ConfigurationValue* value = configuration.findValue("stack", "editor")) {
        const std::string text = configuration.getValueText(value);
        std::size_t start = 0;
        // Splits at commas and trims blanks: "a, b" gives "a" and "b". Empty fields are kept as
        // empty names, so "a,,b" gives three entries and the later ones keep their places. The <=
        // lets a trailing comma give a last empty entry, while an empty text gives none.
        while (!text.empty() && start <= text.size()) {
            std::size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            std::string field = text.substr(start, end - start);
            const std::size_t first = field.find_first_not_of(" \t\r\n");
            const std::size_t last = field.find_last_not_of(" \t\r\n");
            field = first == std::string::npos ? std::string() : field.substr(first, last - first + 1);
            stored.emplace_back(field.c_str());
            start = end + 1;
        }
    }
    // Called with an empty list too when nothing is stored, so entries of an earlier state do not
    // stay behind.
    stackBox->restore(stored);
    canvas->ProcessDelayedDeletes();
}

// Hides every bar and unchecks every button, then shows what belongs to the current tool code.
// Starting from nothing shown means no step has to know which tool was active before.
void GwenManager::showToolControls() {
    Controllers::DetailbarController* bars[] = {graphicalEditorBar.get(), colorToolBar.get(), pathEditorBar.get(),
                                                jointEditorBar.get(), forceGridEditorBar.get()};
    for (Controllers::DetailbarController* bar : bars)
        if (bar) bar->hide();
    if (animationsWindow) animationsWindow->SetHidden(true);
    for (Controls::ImageMenuItem* button : toolButtons) button->SetChecked(false);
    const u32 code = GUIManager::instance().currentToolCode;
    // Code 1 and any code without a case fall back to the graphical editor's bar and the first
    // button.
    Controllers::DetailbarController* current = graphicalEditorBar.get();
    std::size_t button = 0;
    // The tool codes and button positions differ: code 6 is the joint tool at button 2, code 4 the
    // force grid at button 3. Code 5 has no bar; the animations window is shown in its place. A
    // bar that has not been created is null and is simply not shown.
    switch (code) {
    case 2: current = pathEditorBar.get(), button = 1; break;
    case 4: current = forceGridEditorBar.get(), button = 3; break;
    case 5:
        current = nullptr, button = 4;
        if (animationsWindow) animationsWindow->SetHidden(false);
        break;
    case 6: current = jointEditorBar.get(), button = 2; break;
    case 7: current = colorToolBar.get(), button = 5; break;
    default: break;
    }
    if (button < toolButtons.size()) toolButtons[button]->SetChecked(true);
    if (current) current->show();
    // The Inspector is kept for codes 1 and 5 only, so choosing the path tool, code 2, hides it.
    if (inspectorWindow) inspectorWindow->SetHidden(code != 1 && code != 5);
}

void GwenManager::refreshNodeBrowser() {
    if (propertyInspector) propertyInspector->dirty = true;
    NodeSelection* selection = GUIManager::instance().selection;
    if (nodeBrowser) nodeBrowser->setNode(selection ? selection->firstNode() : nullptr);
}

// Pending deletes and the old selection go first, so refresh and the node browser do not start
// from the previous level. Subscribing again is harmless, because subscribeEvents skips a receiver
// that is already connected.
void GwenManager::onLevelChanged() {
    ++counts.levelChanges;
    if (canvas) canvas->ProcessDelayedDeletes();
    GUIManager::instance().clearSelection();
    subscribeEvents();
    refresh();
}

void GwenManager::subscribeEvents() {
    // Without the window (a game flow run without the editor's init) there
    // is no list to fill.
    if (!canvas || !notificationList) return;
    EventManager& events = EventManager::instance();
    // The receiver registered here is the notification controller itself, not the window.
    // unsubscribeEvents has to pass the same pointer, so it must run while notificationList is
    // still alive.
    if (Event* unload = events.getEvent(Symbol("unloadLevel")); unload && !unload->isConnected(notificationList.get()))
        unload->connect(notificationList.get(), &GwenManager::onUnloadLevelEvent);
    if (Event* error = events.getEvent(Symbol("error")); error && !error->isConnected(notificationList.get()))
        error->connect(notificationList.get(), &GwenManager::onErrorEvent);
    if (Event* published = events.getEvent(Symbol("SteamPublished")); published && !published->isConnected(this))
        published->connect(this, &GwenManager::onPublishedEvent);
}

void GwenManager::unsubscribeEvents() {
    if (!notificationList) return;
    EventManager& events = EventManager::instance();
    if (Event* unload = events.findEvent(Symbol("unloadLevel"))) unload->disconnect(notificationList.get());
    if (Event* error = events.findEvent(Symbol("error"))) error->disconnect(notificationList.get());
    if (Event* published = events.findEvent(Symbol("SteamPublished"))) published->disconnect(this);
}

void GwenManager::onUnloadLevelEvent(void* list, void*) {
    static_cast<Controllers::NotificationController*>(list)->clear();
}

// The first argument is the receiver given at connect time, the second a C string or null, which
// is shown as an empty text. The row goes straight to the list at level 2, so unlike notify it is
// neither logged here nor added to notifications.
void GwenManager::onErrorEvent(void* list, void* payload) {
    const char* text = payload ? static_cast<const char*>(payload) : "";
    static_cast<Controllers::NotificationController*>(list)->addNotification(2, text, nullptr);
}

void GwenManager::onPublishedEvent(void* self, void* payload) {
    static_cast<GwenManager*>(self)->onWorkshopPublished(payload);
}

// ---- Commands ---------------------------------------------------------------

void GwenManager::onToolbarButton(const std::string& name) {
    GUIManager& editor = GUIManager::instance();
    if (name == "Select") {
        editor.setTool(1);
    } else if (name == "Path") {
        editor.setTool(2);
    } else if (name == "Joint") {
        editor.setTool(6);
    } else if (name == "Animation") {
        editor.setTool(5);
    } else if (name == "Forced") {
        editor.setTool(4);
    } else if (name == "Color Tool") {
        editor.setTool(7);
    } else if (name == "Save") {
        GameStateManager::instance().saveCurrentLevel();
    } else if (name == "Publish") {
        // The button is hidden for as long as the upload runs, so no second one can be started
        // from it. onWorkshopPublished brings it back when the "SteamPublished" event arrives.
        SteamClient::startPublishing(PackageManager::getActivePackage());
        disablePublishButton();
        notify(0, "Uploading to Steam Workshop", nullptr);
    } else if (name == "Browse") {
        SteamClient::openWorkshop();
    } else if (name == "Quit") {
        editor.setEditorEnabled(false);
    }
    // A press on the current tool's button unchecked it, and setTool
    // changes nothing for the current code: the buttons follow the tool.
    if (name == "Select" || name == "Path" || name == "Joint" || name == "Animation" || name == "Forced" ||
        name == "Color Tool")
        showToolControls();
    if (layerList) layerList->refreshLayerStates();
}

namespace {
// The editor camera shows the width of the view centred on the point.
void gwenFrameView(V2f centre, f32 width) {
    CameraNavigator* navigator = GUIManager::instance().navigator;
    if (!navigator) return;
    navigator->moveTo(centre);
    navigator->setVisibleWidth(width);
}
} // namespace

void GwenManager::onToggleButton(const std::string& name, bool checked) {
    // SetChecked below can raise the check event again and lead back into this method; the flag
    // makes that inner call return at once.
    if (settingToggle) return;
    if (name == "NewLevel") {
        showNewLevelDialog();
        // The toggle springs back so that the next press opens a dialog too.
        settingToggle = true;
        if (newLevelButton) newLevelButton->SetChecked(false);
        settingToggle = false;
    } else if (name == "Debug") {
        if (notificationList) notificationList->toggleVisible();
    } else if (name == "HideAll") {
        Layer::showOnly(54, 54, checked);
    } else if (name == "LockAll") {
        // Layer 0 is left as it is: the loop covers 1 to 38 and sets or clears each lock with the
        // toggle's state.
        for (u32 layer = 1; layer <= 38; ++layer) Layer::locked[layer] = checked;
    } else if (name == "UI") {
        // On shows and unlocks layers 43 to 51, off does the same for 0 to 42. Both ways the
        // camera goes to the origin with the window's pixel width as the visible width.
        if (checked) {
            Layer::showOnly(43, 51, true);
            Layer::unlockRange(43, 51);
        } else {
            Layer::showOnly(0, 42, true);
            Layer::unlockRange(0, 42);
        }
        gwenFrameView(V2f(0.0f, 0.0f), static_cast<f32>(Camera2D::windowSize().x));
    } else if (name == "Design") {
        // The state of the toggle is not asked for: each press, on or off, shows layers 46 to 48.
        // The same holds for Parallax, Back and Main below, so these act as plain commands.
        Layer::showOnly(46, 48, true);
        Layer::unlockRange(46, 48);
        V2f resolution(0.0f, 0.0f);
        ConfigurationManager& configuration = ConfigurationManager::instance();
        if (const ConfigurationValue* value = configuration.findValue("designResolution", "rendering")) {
            const std::string text = configuration.getValueText(value);
            float x = 0.0f, y = 0.0f;
            if (std::sscanf(text.c_str(), "%f %f", &x, &y) == 2) resolution = V2f(x, y);
        }
        // A stored text of "1920 1080" puts the camera at (960, 540) with a visible width of 1920,
        // so the design area fills the view from side to side.
        gwenFrameView(resolution * 0.5f, resolution.x);
    } else if (name == "Parallax") {
        Layer::showOnly(1, 10, true);
    } else if (name == "Back") {
        Layer::showOnly(11, 20, true);
    } else if (name == "Main") {
        Layer::showOnly(11, 33, true);
    } else if (name == "ParallaxAll") {
        // The sense is turned around: checking the toggle resets the parallax, unchecking it
        // brings the default back.
        if (checked)
            Layer::resetParallax();
        else
            Layer::setDefaultParallax();
    } else {
        // The two arrays run in parallel and the loop counts to 6, so a new pop-up needs an entry
        // in both at the same place and a higher bound. packagesPopUp and the others may be null
        // and are then skipped.
        Controls::Base* popUps[] = {packagesPopUp,
                                    levelsPopUp,
                                    nodeBrowser ? nodeBrowser->GetNodePopUp() : nullptr,
                                    settingsPopUp,
                                    templatesPopUp,
                                    layersPopUp};
        const char* names[] = {"Packages", "Levels", "Node", "Settings", "Templates", "Layers"};
        for (int i = 0; i < 6; ++i) {
            if (!popUps[i]) continue;
            // Whether a pop-up opens depends on its being hidden, not on the checked state. With
            // Levels open, a press on Settings closes Levels and opens Settings; a second press on
            // Settings closes it. At most one is open afterwards.
            const bool open = popUps[i]->Hidden() && name == names[i];
            popUps[i]->SetHidden(!open);
        }
    }
    if (layerList) layerList->refreshLayerStates();
}

// ---- Selection and inspection -----------------------------------------------

void GwenManager::selectNode(Node* node) {
    if (!node) return;
    GUIManager& editor = GUIManager::instance();
    if (!editor.selection) return;
    editor.selection->clear();
    // The parent is recorded for tool code 1 only. A node without a parent stores an empty handle,
    // which stands for no current parent.
    if (editor.currentToolCode == 1) {
        Node* parent = node->parent();
        editor.selection->currentParent = parent ? parent->handle() : PoolHandle();
    }
    editor.selection->addNode(node);
    if (editor.currentTool) editor.currentTool->setFocusNode(node->handle());
    if (propertyInspector) propertyInspector->dirty = true;
}

void GwenManager::selectNodeByPath(const std::string& path) {
    if (Node* node = Node::find(Symbol(path.c_str()))) selectNode(node);
}

void GwenManager::selectLayerNodes(int layer) {
    GUIManager& editor = GUIManager::instance();
    // A negative layer selects nothing, but the running tool action is cancelled all the same.
    if (editor.selection && layer >= 0) editor.selection->selectLayer(static_cast<u32>(layer));
    editor.cancelTool();
}

void GwenManager::inspectMaterial(const std::string& name) {
    if (propertyInspector) propertyInspector->inspectMaterial(Symbol(name.c_str()));
}

void GwenManager::inspectTemplate(const std::string& name) {
    if (propertyInspector) propertyInspector->inspectTemplate(name);
}

// The control's name carries the material's name, so whatever fills the list must name each row
// after its material. The template overload below relies on the same rule.
void GwenManager::onMaterialSelected(Controls::Base* control) {
    if (control) inspectMaterial(control->GetName());
}

void GwenManager::instantiateTemplate(Controls::Base* control) {
    if (control) instantiateTemplate(Symbol(control->GetName().c_str()));
}

void GwenManager::instantiateTemplate(Symbol name) {
    GUIManager& editor = GUIManager::instance();
    // Resolved before the step runs, because the step clears the selection before it places the
    // new node. Without a current parent, null is passed on.
    Node* parent = editor.selection && editor.selection->hasCurrentParent() ? Node::get(editor.selection->currentParent)
                                                                             : nullptr;
    // Placed as one undo step: an undo takes the node out again.
    NodeUtils::recordAsOneStep({}, [&]() -> Node* {
        Node* made = NodeUtils::instantiateTemplate(name.c_str(), parent);
        // A template that could not be made ends the step early, so the present selection is kept.
        if (!made) return nullptr;
        if (editor.selection) editor.selection->clear();
        editor.placeNewNode(made);
        return made;
    });
}

// ---- Held objects and notifications -----------------------------------------

void GwenManager::addStackedObject(u32 kind, Symbol name) {
    if (stackBox) stackBox->addObject(kind, name);
}

// Shows a held object again by its kind: 0 a material, 1 a node path, 2 a template, 3 a component
// path, 4 a property. An unknown kind does nothing.
void GwenManager::showObject(u32 kind, Symbol name) {
    const std::string value = name.c_str();
    switch (kind) {
    case 0: inspectMaterial(value); break;
    case 1: selectNodeByPath(value); break;
    case 2: inspectTemplate(value); break;
    case 3: {
        Component* component = ComponentManager::findComponentByPath(nullptr, value.c_str(), true);
        if (!component || !component->getNode()) break;
        selectNode(component->getNode());
        if (propertyInspector) {
            propertyInspector->focusComponent(value.c_str());
            // selectNode above has just set the flag. It is taken back after focusComponent, so
            // the order of the calls matters.
            propertyInspector->dirty = false;
        }
        break;
    }
    case 4:
        if (propertyInspector) propertyInspector->inspectProperty(value.c_str());
        break;
    default: break;
    }
}

void GwenManager::saveStack() {
    if (!canvas || !stackBox) return;
    // The canvas is hidden first, which gives up the hover and the focus;
    // a save at any other time lets them go here.
    if (Controls::Base* focus = canvas->GetKeyboardFocus()) focus->Blur();
    if (Controls::Base* mouse = canvas->GetMouseFocus()) mouse->ReleaseMouseFocus();
    // Read only after the focus has been given up, so an edit that a control finishes on losing
    // the focus has had its chance to take effect.
    const std::vector<Symbol> list = stackBox->storedList();
    std::string text;
    // Writes {"a", "b"} as "a,b", the form refresh splits again. A name can come back unchanged
    // only if it holds no comma and no blanks at its ends.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) text += ',';
        text += list[i].c_str();
    }
    ConfigurationManager& configuration = ConfigurationManager::instance();
    ConfigurationValue* value = configuration.addValue("stack", "editor", Symbol(), false, true);
    if (!value) value = configuration.findValue("stack", "editor");
    if (value) configuration.setValueText(value, text);
    // The editor manager's "stackedObjects" keeps the same list.
    GUIManager::instance().stackedObjects = list;
    // The list stays in memory in either case; the file is written only when a configuration has
    // been loaded.
    if (configuration.isLoaded() && !configuration.save()) TUL_LOG_ERROR("The editor's held objects were not saved");
}

void GwenManager::notify(u32 level, const char* text, Node* node) {
    Notification row;
    row.level = level;
    row.text = text ? text : "";
    if (node) row.node = node->handle();
    static const char* const gwenLevelNames[] = {"Note", "Warning", "Error"};
    // Each level goes through the error log, with the level's name in front. A level of 3 or more
    // is named "Note" in the log but keeps its number in the list.
    TUL_LOG_ERROR("%s: %s", gwenLevelNames[level < 3 ? level : 0], row.text.c_str());
    if (notificationList) notificationList->addNotification(level, row.text.c_str(), node);
    // The row is moved away last, because the log and the list above still read its text.
    notifications.push_back(std::move(row));
}

// ---- Workshop ---------------------------------------------------------------

void GwenManager::disablePublishButton() {
    if (!publishButton) return;
    publishButton->SetDisabled(true);
    publishButton->SetHidden(true);
}

void GwenManager::enablePublishButton() {
    if (!publishButton) return;
    publishButton->SetDisabled(false);
    publishButton->SetHidden(false);
}

void GwenManager::onWorkshopPublished(void*) {
    enablePublishButton();
    notify(0, "Upload complete", nullptr);
}

// ---- Teardown ---------------------------------------------------------------

void GwenManager::shutdown() {
    // The detail bars have guards of their own and can be dropped without a window, so this path
    // is safe to take repeatedly.
    if (!canvas) {
        deleteToolControls();
        return;
    }
    // Comes first because the events hold the notification controller's address, which dies a few
    // lines below.
    unsubscribeEvents();
    canvas->ProcessDelayedDeletes();
    // The views are emptied while their controllers still exist, and the deletes this queues are
    // carried out before the first controller goes.
    settingsInspector->Clear();
    propertyInspector->Clear();
    templateList->Clear();
    propertyFinder->clear();
    stackBox->clear();
    levelList->Clear();
    canvas->ProcessDelayedDeletes();
    // The controllers go before the canvas drops its children, so while they are destroyed the
    // controls they work on are still there.
    layerList.reset();
    stackBox.reset();
    propertyFinder.reset();
    nodeBrowser.reset();
    pathEditorBar.reset();
    colorToolBar.reset();
    notificationList.reset();
    graphicalEditorBar.reset();
    forceGridEditorBar.reset();
    jointEditorBar.reset();
    settingsInspector->deleteControllers();
    propertyInspector->deleteControllers();
    canvas->RemoveAllChildren();
    // Disconnected before it is deleted, so no window signal can call into a dead object; the
    // canvas it feeds is deleted only after it.
    input->disconnect();
    delete input;
    input = nullptr;
    // The reverse of the order in init: the canvas uses the skin and the skin uses the renderer,
    // so each goes before what it depends on.
    delete canvas;
    canvas = nullptr;
    delete skin;
    skin = nullptr;
    delete renderer;
    renderer = nullptr;
    layoutListener.reset();
    // Deleting the canvas leaves these pointers without an object. Nulling them lets the tests in
    // the other methods work again and prepares a later init.
    mainStrip = toolStrip = nullptr;
    detailStrip = nullptr;
    statsLabel = nullptr;
    unsavedMark = nullptr;
    toolButtons.clear();
    settingsPopUp = templatesPopUp = layersPopUp = packagesPopUp = levelsPopUp = nullptr;
    animationsWindow = inspectorWindow = nullptr;
    packageList = levelList = nullptr;
    newLevelButton = publishButton = nullptr;
    propertyInspector = settingsInspector = nullptr;
    templateList = nullptr;
    centreAnchor = nullptr;
    findBox = nullptr;
    visible = false;
    shownOnce = false;
    lastLayoutKey.clear();
}

} // namespace TUL
