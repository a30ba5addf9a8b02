/*
 * Builds the editor window on a recording GL backend and drives it as a user would, by pressing
 * strip items, clicking table rows and feeding keys to its input. The base fixture prepares game
 * data, packages, skin, font and cameras, then lets GUIManager build the window; derived fixtures
 * set a flag or size before that runs. Nearly everything lives in shared managers, so TearDown
 * takes it apart again. Three steps are run by hand: LayoutNow() before rectangles are read,
 * ProcessDelayedDeletes() before a closed dialog is gone, and a TaskManager update for work put
 * off to the end of the frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "networking/SteamClient.h"
#include "platform/Keys.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/FontManager.h"
#include "resources/TextureManager.h"
#include "support/EditorLayoutListing.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "ui/tulved/tools/CameraNavigator.h"
#include "ui/tulved/detailbars/DetailbarController.h"
#include "ui/tulved/widgets/FinderTextBox.h"
#include "ui/tulved/detailbars/ForceGridEditorController.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/detailbars/GraphicalEditorController.h"
#include "ui/tulved/window/GwenInput.h"
#include "ui/tulved/window/GwenManager.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/browsers/NodeBrowserController.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/window/NotificationController.h"
#include "ui/tulved/widgets/PlainMenu.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/examiner/PropertyExaminerTree.h"
#include "ui/tulved/browsers/TemplateList.h"
#include "ui/tulved/tools/TulvedEditorBase.h"
#include "ui/tulved/examiner/UniversalStackBoxController.h"
#include "core/UndoManager.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/Properties.h"
#include "ui/tulved/gwen/Controls/RadioButton.h"
#include "ui/tulved/gwen/Controls/Table.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"
#include "ui/tulved/widgets/StackBox.h"
#include "ui/tulved/widgets/StackableView.h"

namespace GwenWindowTests {

using Gwen::Controls::Base;
using KestraneTest::readAll;
using TUL::GwenManager;

// The editor window built on the real skin image and editor font, drawn on
// the recording GL backend, in a 1280 x 720 game window, inside a working
// folder with its own game data and HOME. The master package has the
// levels "Cave", "cave" and "b" and three level templates.
class GwenWindowTest : public KestraneTest::GameDataFixture {
protected:
    // What the window reads while being built is made before GUIManager::init() at the end: files,
    // packages, textures, font, window size, cameras and settings. withStore, withListing and
    // startSize are read on the way, so a derived fixture has to set them before it calls this.
    void SetUp() override {
        GameDataFixture::SetUp();
        // Every layer visible, as the engine starts: the layer toggles'
        // tests read what they leave alone.
        TUL::Layer::registerModule();
        TUL::Node::destroyAll();
        // A fresh pool and a serial counter of 0 keep node numbering independent of the tests that
        // ran before.
        TUL::Node::initPool(64);
        TUL::Node::setSerialCounter(0);
        // "Cave" and "cave" differ in case alone, which lets the level list test check that they
        // become one row. The files have to be on disk before loadAll() below looks for packages.
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"K\" startLevel=\"b\" levels=\"Cave,cave,b\" />");
        put("data/Kestrane/levels/b.desc.xml", "<root><kind value=\"K\" /></root>");
        put("data/Kestrane/levels/templates/cave.desc.xml", "<root><kind value=\"K\" /></root>");
        // The templates differ on purpose. This one has a name in two parts, of which the New
        // Level dialog shows the first. "forest" has a kind, "jungle", unlike its own name, so a
        // test can tell which of the two was used. "meadow" has objects but no description, so the
        // dialog does not offer it, yet createLevel() still takes it.
        put("data/Kestrane/levels/templates/sky.night.desc.xml", "<root><kind value=\"K\" /></root>");
        put("data/Kestrane/levels/templates/forest.desc.xml", "<root><kind value=\"jungle\" /></root>");
        put("data/Kestrane/levels/templates/forest.objects.xml", "<root><node name=\"tree\" /></root>\n");
        put("data/Kestrane/levels/templates/meadow.objects.xml", "<root><node name=\"grass\" /></root>\n");
        if (withStore) {
            testing::internal::CaptureStdout();
            // Has to come before the window is built, because the "Browse" and "Publish" rows
            // exist only if the store client is running by then.
            SteamClient::init();
            testing::internal::GetCapturedStdout();
        }
        testing::internal::CaptureStdout();
        TUL::PackageManager::loadAll();
        TUL::PackageManager::activateMasterPackage(false);
        testing::internal::GetCapturedStdout();
        TUL::GameStateManager::instance().levels = {TUL::FixedSymbol("Cave"), TUL::FixedSymbol("cave"),
                                                    TUL::FixedSymbol("b")};

        const std::string global = KestraneTest::sourceDir() + "/data/global/";
        texture("defaultSkin", global + "textures/editor/DarkSkin2.png");
        texture("editorFont", global + "fonts/editor/editor.png");
        TUL::Font::Definition font;
        font.path = TUL::FixedSymbol(global + "fonts/editor/editor.fnt");
        // A failed assertion here leaves SetUp, and gtest then skips the test body but still calls
        // TearDown.
        ASSERT_NE(TUL::FontManager::instance().create(TUL::FixedSymbol("editorFont"), font), nullptr);

        // The size sits in a static that outlives a single test, so every SetUp writes it anew.
        // The source given to Camera2D below reads it at each call, which lets a test resize the
        // window later on.
        gwenTestWindowSize() = startSize;
        TUL::Camera2D::setWindowSizeSource([] { return gwenTestWindowSize(); });
        TUL::Camera2D::setEngine(&TUL::Tulvar::instance());
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
        addCamera("camera1", true);
        // Registered but not marked as used, so it stays out of cameraList() and "camera1" is the
        // one the renderer starts with.
        addCamera(TUL::Camera2D::editorCameraName, false);
        if (withListing) {
            TUL::ConfigurationManager& configuration = TUL::ConfigurationManager::instance();
            // addValue() hands back the value that setValueText() then fills. It is in place
            // before init(), so the first layout passes already find it.
            configuration.setValueText(configuration.addValue("logControlLayout", "editor", TUL::Symbol(), false, false),
                                       "true");
        }
        testing::internal::CaptureStdout();
        TUL::GUIManager::instance().init();
        // Kept for the test that looks for the shortcut lines written while the window was built.
        built = testing::internal::GetCapturedStdout();
    }
    // Takes things down in roughly the reverse order: the window goes first, while the cameras,
    // font and skin it was built on still stand, and the managers it used are emptied after it.
    void TearDown() override {
        testing::internal::CaptureStdout();
        TUL::GUIManager::instance().shutdown();
        TUL::GwenManager::instance().notifications.clear();
        // The window's settings go with the test.
        for (const char* name : {"stack", "logControlLayout"}) TUL::ConfigurationManager::instance().removeValue(name, "editor");
        TUL::ActionManager::instance().clear();
        TUL::Tulvar::instance().setPaused(false);
        TUL::RenderManager::instance().reset();
        testing::internal::GetCapturedStdout();
        // Camera2D holds on to the engine and the size source beyond the test, so both are set
        // back to null.
        TUL::Camera2D::setEngine(nullptr);
        TUL::Camera2D::setWindowSizeSource(nullptr);
        TUL::FontManager::instance().clear();
        TUL::TextureManager::instance().clear();
        TUL::Node::destroyAll();
        TUL::TaskManager::instance().clear();
        TUL::TaskManager::instance().update();
        // The layer toggles write to the shared Layer::visible, so the layers are made visible
        // again for whatever test runs next.
        TUL::Layer::registerModule();
        GameDataFixture::TearDown();
    }

    static void texture(const char* name, const std::string& path) {
        TUL::Texture::Definition definition;
        definition.path = TUL::FixedSymbol(path);
        TUL::TextureManager::instance().create(TUL::FixedSymbol(name), definition);
    }
    static void addCamera(const char* name, bool used) {
        auto* camera = new TUL::Camera2D(name);
        testing::internal::CaptureStdout();
        camera->init();
        testing::internal::GetCapturedStdout();
        TUL::RenderManager& render = TUL::RenderManager::instance();
        render.registerCamera(camera);
        // Taken after registering, so the count includes this camera: with none there before, the
        // first gets index 1 and the second index 2.
        camera->index = static_cast<TUL::u8>(render.cameras().size());
        camera->used = used;
        camera->viewportRect = glm::ivec4(0, 0, 1280, 720);
        if (used) render.cameraList().push_back(camera);
    }

    static GwenManager& window() { return GwenManager::instance(); }
    static TUL::GUIManager& editor() { return TUL::GUIManager::instance(); }
    static Gwen::Controls::Canvas& canvas() { return *GwenManager::instance().canvas; }
    // Gives null when no control has that name, which tests use to show that a row was never built
    // or that a dialog has gone.
    static Base* named(const std::string& name) { return GwenManager::instance().control(name); }
    // The templates of the text, and only those, in the scope.
    static void loadTemplates(const char* xml, const char* scope) {
        TUL::TemplateManager& templates = TUL::TemplateManager::instance();
        // The manager is shared, so templates of an earlier call would otherwise mix with these.
        templates.clear();
        TiXmlDocument document;
        document.Parse(xml);
        // A failed ASSERT leaves this helper but not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(document.Error());
        ASSERT_EQ(templates.load(document.RootElement()->FirstChildElement(), TUL::Symbol(scope)), 0u);
    }
    static Gwen::Controls::MenuItem* item(const std::string& name) {
        // Null both for a name that is not there and for a control that is no menu item.
        return dynamic_cast<Gwen::Controls::MenuItem*>(named(name));
    }
    // The window shown and laid out.
    static void show() {
        editor().setEditorEnabled(true);
        // Runs the layout at once, so that positions and sizes read straight afterwards are the
        // settled ones.
        canvas().LayoutNow();
    }
    // A press of a strip item, as a click or its shortcut presses it.
    static void press(const std::string& name) {
        Gwen::Controls::MenuItem* found = item(name);
        ASSERT_NE(found, nullptr) << name;
        // Goes through the item's own press handling and not through the pointer, so it works
        // wherever the item lies. The layout that follows places whatever the press opened.
        found->AcceleratePressed();
        canvas().LayoutNow();
    }
    static Gwen::Rect canvasRect(Base* control) {
        // A control's bounds count from its parent, so controls with different parents can be
        // compared only after their corner is turned into canvas coordinates.
        const Gwen::Point at = control->LocalPosToCanvas();
        return Gwen::Rect(at.x, at.y, control->Width(), control->Height());
    }
    static bool inside(const Gwen::Rect& r, const Gwen::Rect& area) {
        // Touching edges still count as inside: a rectangle of 0, 0, 1280, 720 lies inside the
        // whole window.
        return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w && r.y + r.h <= area.y + area.h;
    }
    static bool overlap(const Gwen::Rect& a, const Gwen::Rect& b) {
        // The comparisons are strict, so neighbours that share just an edge do not overlap: x 0
        // with width 10 and x 10 with width 5 are apart.
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
    // The text of the dialog's text box, replaced by the typed text.
    static Gwen::Controls::TextBox* boxOf(const char* dialog) {
        // Returns the first text box among the direct children of the dialog's inner panel. The
        // dialog has to exist when this is called.
        for (Base* c : named(dialog)->GetInnerPanel()->GetChildren())
            if (auto* box = dynamic_cast<Gwen::Controls::TextBox*>(c)) return box;
        return nullptr;
    }
    std::string requestAtEndOfFrame() {
        testing::internal::CaptureStderr();
        // One update stands for one end of frame. A level change that cannot be made complains on
        // stderr, so the returned text shows which level was asked for, and an empty text shows
        // that no such request ran.
        TUL::TaskManager::instance().update();
        return testing::internal::GetCapturedStderr();
    }

    static TUL::V2u& gwenTestWindowSize() {
        // A function static and not a member, because the size source reads it through a lambda
        // that captures no fixture. Returning a reference lets tests assign a new size.
        static TUL::V2u size(1280, 720);
        return size;
    }

    // These three are switches for derived fixtures. SetUp reads them once, so a later change to
    // them has no effect.
    bool withStore = false;
    bool withListing = false;
    TUL::V2u startSize = TUL::V2u(1280, 720);
    // As a member it is there before SetUp and goes after TearDown, so the window has a backend
    // for its whole life. Its drawn list tells whether anything was drawn.
    TUL::GL::RecordingBackend gl;
    std::string built;
};

TEST_F(GwenWindowTest, BuildingLogsEveryShortcutAndLeavesOutTheStoreRowsWithoutTheStore) {
    for (const char* line :
         {"<Ctrl + 1> to element 'Select'", "<Ctrl + 2> to element 'Path'", "<Ctrl + 3> to element 'Joint'",
          "<Ctrl + 4> to element 'Forced'", "<Ctrl + 5> to element 'Animation'", "<Ctrl + 6> to element 'Color Tool'",
          "<Ctrl + f> to element 'Find'", "<Ctrl + Shift + d> to element 'Debug'",
          "<Ctrl + Shift + ;> to element 'Settings'", "<Ctrl + Shift + l> to element 'Levels'",
          "<Ctrl + Shift + y> to element 'Layers'", "<Ctrl + Shift + t> to element 'Templates'",
          "<Ctrl + Shift + h> to element 'HideAll'", "<Ctrl + Shift + o> to element 'LockAll'",
          "<Ctrl + Shift + u> to element 'UI'"})
        EXPECT_NE(built.find(std::string("Added keyboard shortcut ") + line), std::string::npos) << line;
    // The rows are missing altogether and not just hidden, since a hidden control would still be
    // found by its name.
    EXPECT_EQ(named("Browse"), nullptr);
    EXPECT_EQ(named("Publish"), nullptr);
    EXPECT_EQ(window().publishButton, nullptr);
    ASSERT_EQ(window().toolButtons.size(), 6u);
    const char* order[] = {"Select", "Path", "Joint", "Forced", "Animation", "Color Tool"};
    // The index runs one behind the shortcut's digit: "Forced" is at index 3 and answers to Ctrl +
    // 4. Later tests rely on these indexes.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(window().toolButtons[i]->GetName(), order[i]);
}

TEST_F(GwenWindowTest, At1280x720TheStripsFitThePopUpsStayInsideAndNothingCoversTheTools) {
    show();
    const Gwen::Rect whole(0, 0, 1280, 720);
    // The strips of the main row and of the two pop-ups with rows, each
    // checked while it is shown.
    auto checkStrips = [&](Base* holder) {
        // Returned to the caller, who compares it with the number expected. A holder in which no
        // strip was found would otherwise pass without a single check.
        int checked = 0;
        for (Base* strip : holder->GetChildren()) {
            if (!dynamic_cast<Gwen::Controls::ToolbarStrip*>(strip)) continue;
            ++checked;
            // Hidden items are left out, so they may share their place with a shown one.
            std::vector<Base*> shown;
            for (Base* c : strip->GetChildren())
                if (!c->Hidden()) shown.push_back(c);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_TRUE(inside(canvasRect(shown[i]), whole)) << shown[i]->GetName();
                // Bounds relative to the parent are enough here, because the two items are
                // children of the same strip. Starting at i + 1 checks each pair once.
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(overlap(shown[i]->GetBounds(), shown[j]->GetBounds()))
                        << shown[i]->GetName() << " and " << shown[j]->GetName();
            }
        }
        return checked;
    };
    EXPECT_EQ(checkStrips(window().mainStrip), 1) << "the tool strip";
    EXPECT_EQ(checkStrips(canvas().GetInnerPanel()), 2) << "the main and detail strips";
    press("Levels");
    EXPECT_EQ(checkStrips(window().levelsPopUp->GetInnerPanel()), 2);
    press("Layers");
    EXPECT_EQ(checkStrips(window().layersPopUp->GetInnerPanel()), 2);
    // Pop-ups open one at a time, so the press of "Layers" above already closed the levels pop-up.
    // This one closes the layers pop-up, so the measurements below start with neither open.
    press("Layers");
    // The right-hand items read Node, Templates, Layers, Levels, Settings,
    // Debug, then the statistics line.
    const char* rightHand[] = {"Node", "Templates", "Layers", "Levels", "Settings", "Debug", "Stats"};
    for (int i = 0; i + 1 < 7; ++i) EXPECT_LT(named(rightHand[i])->X(), named(rightHand[i + 1])->X()) << rightHand[i];
    // The statistics line ends flush with the right edge of its strip.
    EXPECT_EQ(named("Stats")->Right(), window().mainStrip->Width());

    const Gwen::Rect inspector = window().inspectorWindow->GetBounds();
    EXPECT_EQ(inspector.x, 3);
    EXPECT_EQ(inspector.y, 35);
    EXPECT_EQ(inspector.w, 260);
    // 35 + 680 = 715, so 5 of the window's 720 pixels stay free below the panel.
    EXPECT_EQ(inspector.h, 680);

    struct Toggle {
        const char* name;
        Base* popUp;
    };
    const Toggle toggles[] = {{"Settings", window().settingsPopUp},
                              {"Levels", window().levelsPopUp},
                              {"Layers", window().layersPopUp},
                              {"Templates", window().templatesPopUp},
                              {"Node", window().nodeBrowser->GetNodePopUp()}};
    for (const Toggle& t : toggles) {
        // A toggle whose pop-up was not made is passed over.
        if (!t.popUp) continue;
        press(t.name);
        ASSERT_FALSE(t.popUp->Hidden()) << t.name;
        EXPECT_TRUE(inside(canvasRect(t.popUp), whole)) << t.name;
        // The second press closes the pop-up again, so the next row starts with none open.
        press(t.name);
        EXPECT_TRUE(t.popUp->Hidden()) << t.name;
    }

    const Gwen::Rect tools = canvasRect(window().toolStrip);
    // Both windows come up on demand: a note brings the notification window, and the animation
    // tool brings its own. With both showing, each is held against the tool strip's place measured
    // just before.
    window().notificationList->addNotification(0, "shown", nullptr);
    editor().setTool(TUL::GUIManager::animationToolCode);
    canvas().LayoutNow();
    ASSERT_FALSE(window().animationsWindow->Hidden());
    EXPECT_FALSE(overlap(canvasRect(window().animationsWindow), tools));
    ASSERT_FALSE(window().notificationList->GetWindow()->Hidden());
    EXPECT_FALSE(overlap(canvasRect(window().notificationList->GetWindow()), tools));
}

// At 1280 x 720 the strips' words stand apart and show whole: the select
// bar's buttons, the statistics line with its frame rate, and the
// property panel's buttons and row labels of a node made from a template.
TEST_F(GwenWindowTest, At1280x720TheStripsAndThePropertyPanelShowTheirWordsWhole) {
    show();
    // update() writes the statistics text, and the layout after it gives the label its place for
    // that text.
    window().update();
    canvas().LayoutNow();
    // A label's text as drawn, in canvas pixels.
    auto textRect = [](Gwen::Controls::Label* label) {
        const Gwen::Rect at = canvasRect(label);
        const Gwen::Point p = label->TextPosition();
        const Gwen::Point size = label->TextSize();
        return Gwen::Rect(at.x + p.x, at.y + p.y, size.x, size.y);
    };
    // Two separate conditions: a text can fit its label while the label itself sticks out of the
    // window.
    auto shownWhole = [&](Gwen::Controls::Label* label) {
        const Gwen::Rect text = textRect(label);
        return inside(text, canvasRect(label)) && inside(text, Gwen::Rect(0, 0, 1280, 720));
    };
    // The detail strip holds one bar per group of buttons, and the buttons are children of those
    // bars. Bars that are hidden are skipped, so what is collected belongs to the bar on show.
    std::vector<Gwen::Controls::Label*> bar;
    for (Base* c : window().detailStrip->GetChildren())
        for (Base* inBar : c->GetChildren())
            if (auto* button = dynamic_cast<Gwen::Controls::Button*>(inBar); button && !c->Hidden())
                bar.push_back(button);
    // Guards the loop below, which would check nothing if no button had been collected.
    ASSERT_GE(bar.size(), 7u);
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_TRUE(shownWhole(bar[i])) << bar[i]->GetText();
        if (i + 1 < bar.size()) {
            const Gwen::Rect a = textRect(bar[i]), b = textRect(bar[i + 1]);
            // Measures the gap between the words and not between the buttons: a text that ends at
            // x 100 needs the next one to begin at 106 or later. It relies on the buttons being
            // collected from left to right.
            EXPECT_GE(b.x - (a.x + a.w), 6) << bar[i]->GetText() << " runs into " << bar[i + 1]->GetText();
        }
    }
    auto* stats = dynamic_cast<Gwen::Controls::Label*>(named("Stats"));
    ASSERT_NE(stats, nullptr);
    // A long line put in by hand to try the label near its limit. Only a layout follows, because
    // update() would write the real statistics over it.
    stats->SetText("144 fps   -12345.67/-12345.67 (10.5)");
    canvas().LayoutNow();
    EXPECT_TRUE(shownWhole(stats)) << "the frame rate is cut away";

    // The node's rows need the registered properties.
    TUL::runInitCallbacks();
    TUL::ComponentManager::init();
    TUL::ComponentManager::initPools();
    ASSERT_NO_FATAL_FAILURE(loadTemplates("<templates><node templateName=\"crate\" /></templates>", "level"));
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    testing::internal::CaptureStdout();
    // Placing a template also selects the new node, and that gives the property panel something to
    // show.
    window().instantiateTemplate(TUL::Symbol("crate"));
    testing::internal::GetCapturedStdout();
    // A pass rebuilds the rows, removes the controls put up for deletion and lays out the rest.
    // Doing it several times means that the settled panel is measured, with no old rows left in
    // it.
    for (int pass = 0; pass < 3; ++pass) {
        window().propertyInspector->refresh();
        canvas().ProcessDelayedDeletes();
        canvas().LayoutNow();
    }
    for (const char* name : {"Template", "Detach", "Locate", "useParentTransform"}) {
        SCOPED_TRACE(name);
        Gwen::Controls::Label* label = nullptr;
        // The property row is found by its name and gives its label directly. The three buttons
        // are looked up by the text they show.
        if (std::string(name) == "useParentTransform") {
            auto* row = dynamic_cast<Gwen::Controls::PropertyRow*>(window().propertyInspector->FindChildByName(name, true));
            ASSERT_NE(row, nullptr);
            label = row->GetLabelControl();
        } else {
            // A std::function, because the lambda calls itself for the children. It walks the
            // whole tree and does not stop at a hit, so with several matches the last one is kept.
            std::function<void(Base*)> look = [&](Base* c) {
                if (auto* button = dynamic_cast<Gwen::Controls::Button*>(c); button && button->GetText() == name)
                    label = button;
                for (Base* child : c->GetChildren()) look(child);
            };
            look(window().propertyInspector);
        }
        ASSERT_NE(label, nullptr);
        const Gwen::Rect text = textRect(label), own = canvasRect(label);
        EXPECT_TRUE(shownWhole(label)) << text.x << "," << text.y << " " << text.w << "x" << text.h << " in " << own.x
                                       << "," << own.y << " " << own.w << "x" << own.h;
        // A label could be whole on the screen and still reach out of the panel, so the panel is
        // checked as well.
        EXPECT_TRUE(inside(canvasRect(label), canvasRect(window().inspectorWindow)));
    }
    // Templates live in a shared manager, so the test drops its own at the end.
    templates.clear();
}

// The "global" category of the Templates pop-up opens beside its row but
// never over the main strip's buttons.
TEST_F(GwenWindowTest, ATemplateCategoryPopUpLeavesTheStripsButtonsFree) {
    ASSERT_NO_FATAL_FAILURE(loadTemplates(
        "<templates><node templateName=\"crate\" /><node templateName=\"boulder\" /></templates>", "global"));
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    show();
    // The templates were loaded after the window was built, so the list has to be refreshed before
    // their category has a row.
    window().refresh();
    press("Templates");
    ASSERT_FALSE(window().templatesPopUp->Hidden());
    Gwen::Controls::Layout::TableRow* origin = window().templateList->GetTable()->GetRow(0);
    ASSERT_NE(origin, nullptr);
    // The pop-up belongs to the row, and a left press on the row opens it. With "global" as the
    // one scope loaded, row 0 is that category.
    origin->OnMouseClickLeft(0, 0, true);
    canvas().LayoutNow();
    Gwen::Controls::PopUpWindow* popUp = window().templateList->popUpOf(TUL::Symbol("global"));
    ASSERT_NE(popUp, nullptr);
    ASSERT_FALSE(popUp->Hidden());
    // Checks the items one by one and not the strip as a whole, so the pop-up may still cover a
    // part of the strip that has no item.
    for (const char* name : {"Node", "Templates", "Layers", "Levels", "Settings", "Debug", "Stats"})
        EXPECT_FALSE(overlap(canvasRect(popUp), canvasRect(named(name)))) << name;
    EXPECT_TRUE(inside(canvasRect(popUp), Gwen::Rect(0, 0, 1280, 720)));
    templates.clear();
}

TEST_F(GwenWindowTest, ControlAnd4PicksTheForceGridToolItsBarAndHidesTheInspector) {
    show();
    // The flags after the key are alt, control and shift. Control goes down before the digit so
    // that the canvas knows it is held when the shortcut arrives, and it comes up last with its
    // own flag already false.
    window().input->onKeyDown(TUL::Key::LCTRL, false, true, false);
    window().input->onKeyDown(TUL::Key::NUM4, false, true, false);
    window().input->onKeyUp(TUL::Key::NUM4, false, true, false);
    window().input->onKeyUp(TUL::Key::LCTRL, false, false, false);
    // The tool's code is 4, while its button has index 3.
    EXPECT_EQ(editor().currentToolCode, 4u);
    EXPECT_TRUE(window().toolButtons[3]->GetChecked());
    for (int i : {0, 1, 2, 4, 5}) EXPECT_FALSE(window().toolButtons[i]->GetChecked()) << i;
    EXPECT_FALSE(window().forceGridEditorBar->panel->Hidden());
    EXPECT_TRUE(window().graphicalEditorBar->panel->Hidden());
    EXPECT_TRUE(window().inspectorWindow->Hidden());
    // The current tool's button pressed again stays checked.
    press("Forced");
    EXPECT_TRUE(window().toolButtons[3]->GetChecked());
}

TEST_F(GwenWindowTest, PopUpTogglesOpenOneAtATimeAndTheLayerTogglesShowTheirRanges) {
    show();
    press("Levels");
    EXPECT_FALSE(window().levelsPopUp->Hidden());
    press("Templates");
    EXPECT_FALSE(window().templatesPopUp->Hidden());
    // Opening the templates pop-up closed this one without a press of its own toggle.
    EXPECT_TRUE(window().levelsPopUp->Hidden());
    press("Templates");
    EXPECT_TRUE(window().templatesPopUp->Hidden());

    // Layers 39 to 41 stay visible while the rest are hidden. The range checks further down leave
    // these three out for that reason.
    press("HideAll");
    for (TUL::u32 layer = 1; layer <= 51; ++layer)
        EXPECT_EQ(TUL::Layer::visible[layer], layer >= 39 && layer <= 41) << layer;
    press("HideAll");
    for (TUL::u32 layer = 1; layer <= 51; ++layer) EXPECT_TRUE(TUL::Layer::visible[layer]) << layer;

    press("Main");
    // "Main" shows layers 11 to 33: 10 and 34 are hidden, 11 and 33 are not.
    for (TUL::u32 layer = 1; layer <= 51; ++layer) {
        if (layer < 39 || layer > 41) {
            EXPECT_EQ(TUL::Layer::visible[layer], layer >= 11 && layer <= 33) << layer;
        }
    }

    press("UI");  // on
    press("UI");  // off: everything up to 42
    // The range ends at 42, so 42 is shown and 43 is hidden.
    for (TUL::u32 layer = 1; layer <= 51; ++layer) {
        if (layer < 39 || layer > 41) {
            EXPECT_EQ(TUL::Layer::visible[layer], layer <= 42) << layer;
        }
    }

    // Read before the press, so the comparison holds for any zoom the navigator starts with.
    const float zoom = editor().navigator->zoom();
    press("Design");
    EXPECT_EQ(editor().navigator->zoom(), zoom) << "no design resolution leaves the zoom";
    // The design range is layers 46 to 48 alone, so 42, still visible after the last press of
    // "UI", is hidden now.
    for (TUL::u32 layer = 1; layer <= 51; ++layer) {
        if (layer < 39 || layer > 41) {
            EXPECT_EQ(TUL::Layer::visible[layer], layer >= 46 && layer <= 48) << layer;
        }
    }
}

TEST_F(GwenWindowTest, ABuiltInPackageHidesNewLevelAndTheStatisticsLineIsFormatted) {
    show();
    EXPECT_TRUE(window().newLevelButton->Hidden());
    // Values that show the format: two decimals turn 1.5 into "1.50", and the minus sign is kept
    // in "-2.25".
    editor().currentTool->currentWorld = TUL::V2f(1.5f, -2.25f);
    window().update();
    const std::string text = window().statsLabel->GetText();
    char zoom[32];
    // Zoom and frame rate are whatever the engine reports, so the expected text is put together
    // from the same sources instead of being fixed.
    std::snprintf(zoom, sizeof zoom, " (%.1f)", static_cast<double>(editor().navigator->zoom()));
    char fps[32];
    std::snprintf(fps, sizeof fps, "%.0f fps   ", static_cast<double>(TUL::Tulvar::instance().fps()));
    EXPECT_EQ(text, std::string(fps) + "1.50/-2.25" + zoom);
    EXPECT_FALSE(gl.drawn.empty()) << "the canvas was drawn";
}

TEST_F(GwenWindowTest, LevelsDifferingInCaseAreOneRowAndARowChangesLevelAtTheEndOfTheFrame) {
    show();
    Gwen::Controls::Layout::Table* table = window().levelList->GetTable();
    // Three levels give two rows, sorted without regard to case: "b" comes before "Cave", though
    // an uppercase C sorts before a lowercase b by character code.
    ASSERT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->GetRow(0)->GetText(0), "b");
    EXPECT_EQ(table->GetRow(1)->GetText(0), "Cave");
    table->GetRow(0)->OnMouseClickLeft(0, 0, true);
    // Nothing yet: the change is the task manager's, at the end of the frame.
    const std::string heard = requestAtEndOfFrame();
    // No level can really be loaded in this setup. The complaint that names 'b' is the evidence
    // that the click's request got as far as the level change.
    EXPECT_NE(heard.find("There is no level 'b' to change to"), std::string::npos) << heard;
}

TEST_F(GwenWindowTest, NewSceneOnTheMasterPackageMakesAnActiveUserPackageOfThatTitle) {
    show();
    window().showNewSceneDialog();
    auto* dialog = dynamic_cast<Gwen::Controls::WindowControl*>(named("New Scene"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Width(), 256);
    EXPECT_EQ(dialog->Height(), 134);
    EXPECT_TRUE(dialog->IsModal());
    Gwen::Controls::TextBox* box = boxOf("New Scene");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "new scene name");
    box->SetText("My Caves");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Calls the box's event as the Return key would, with the box as the sender.
    box->onReturnPressed.Call(box);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    TUL::PackageInfo* active = TUL::PackageManager::getActivePackage();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->editable);
    EXPECT_STREQ(active->friendlyName.c_str(), "My Caves");
    EXPECT_EQ(TUL::GameStateManager::instance().requestedLevel, TUL::FixedSymbol()) << "no level change";
    // Closing only marks the dialog for deletion. Until this call named() could still find it.
    canvas().ProcessDelayedDeletes();
    EXPECT_EQ(named("New Scene"), nullptr);
}

// Unsaved edits: the strip's "Unsaved" mark, and the pop-up that asks
// before anything drops them (here ctrl+r and a level of the Levels list).
// Cancel leaves everything as it was, Discard goes on at the end of the
// frame, and a Save that writes nothing (no level here) goes on with
// nothing. Without edits nothing is asked.
TEST_F(GwenWindowTest, UnsavedEditsAreAskedAboutAndCancelLeavesEverythingAsItWas) {
    show();
    auto answer = [](const char* row) {
        auto* button = dynamic_cast<Gwen::Controls::Button*>(named(row));
        ASSERT_NE(button, nullptr) << row;
        button->AcceleratePressed();
        // Removes the answered dialog now, so that asking() sees the state after the answer.
        canvas().ProcessDelayedDeletes();
    };
    auto asking = [] {
        Base* dialog = named("Unsaved Changes");
        // Either way of closing counts as no question: a dialog that is gone and one that is
        // merely hidden.
        return dialog && !dialog->Hidden();
    };
    window().update();
    EXPECT_FALSE(editor().hasUnsavedEdits());
    EXPECT_TRUE(named("Unsaved")->Hidden());
    // The strip's buttons stay where the pointer found them when the mark
    // comes.
    auto stripPlaces = [] {
        canvas().LayoutNow();
        std::vector<int> places;
        for (const char* button : {"Node", "Templates", "Layers", "Levels", "Settings", "Debug"})
            places.push_back(named(button)->LocalPosToCanvas().x);
        return places;
    };
    const std::vector<int> places = stripPlaces();
    int ran = 0;
    // With nothing unsaved the action runs at once and the call returns true, so ran is already 1
    // on the next line.
    EXPECT_TRUE(editor().whenEditsMayGo([&ran] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(asking());

    TUL::Node* rock = TUL::Node::create("rock", TUL::Symbol("level"));
    rock->initialize(nullptr);
    TUL::NodeUtils::moveTo(rock, TUL::V2f(3.0f, 4.0f), true, true);
    // Records the move as an undo step, after which the editor counts as having unsaved edits.
    TUL::UndoManager::instance().snap();
    EXPECT_TRUE(editor().hasUnsavedEdits());
    window().update();
    EXPECT_FALSE(named("Unsaved")->Hidden());
    EXPECT_EQ(stripPlaces(), places);

    // ctrl+r asks; Cancel keeps the level, its edit and its undo step.
    const TUL::u32 steps = TUL::UndoManager::instance().size();
    // The flags are alt, control and shift, so this is R with control held.
    TUL::GameStateManager::instance().onKeyPressed(TUL::Key::R, false, true, false);
    ASSERT_TRUE(asking());
    // A call made while a question is open returns false and its action is dropped. Adding 100
    // would show up in ran if it were kept and run later.
    EXPECT_FALSE(editor().whenEditsMayGo([&ran] { ran += 100; })) << "one question at a time";
    answer("UnsavedCancel");
    // An answer takes effect at the end of the frame, so the frame has to end before ran is
    // checked. Otherwise an action still waiting would go unnoticed.
    requestAtEndOfFrame();
    EXPECT_FALSE(asking());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(editor().hasUnsavedEdits());
    EXPECT_EQ(TUL::UndoManager::instance().size(), steps);
    EXPECT_EQ(rock->position(), TUL::V2f(3.0f, 4.0f));
    EXPECT_TRUE(editor().editorEnabled);

    // The pop-up's close button is a Cancel too.
    editor().whenEditsMayGo([&ran] { ++ran; });
    ASSERT_TRUE(asking());
    auto* dialog = dynamic_cast<Gwen::Controls::WindowControl*>(named("Unsaved Changes"));
    ASSERT_NE(dialog, nullptr);
    dialog->GetCloseButton()->AcceleratePressed();
    canvas().ProcessDelayedDeletes();
    requestAtEndOfFrame();
    EXPECT_FALSE(asking());
    EXPECT_FALSE(editor().isAskingAboutUnsavedEdits());
    EXPECT_EQ(ran, 1);

    // Save with no level to save: nothing goes on, the edits stay.
    editor().whenEditsMayGo([&ran] { ++ran; });
    testing::internal::CaptureStdout();
    answer("UnsavedSave");
    testing::internal::GetCapturedStdout();
    requestAtEndOfFrame();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(editor().hasUnsavedEdits());

    // A level row asks too; Discard goes on at the end of the frame.
    window().levelList->GetTable()->GetRow(0)->OnMouseClickLeft(0, 0, true);
    ASSERT_TRUE(asking());
    // A frame ends with the question still open, which shows that the level change waits for the
    // answer and not just for the frame.
    EXPECT_EQ(requestAtEndOfFrame().find("There is no level"), std::string::npos) << "nothing changes while asked";
    answer("UnsavedDiscard");
    // Discard drops the edits at once. Only the action that was waiting is left to the end of the
    // frame.
    EXPECT_FALSE(editor().hasUnsavedEdits());
    // Two frame ends, because the waiting action runs at the first and can itself put the level
    // change off to the next. The expected text may be in either part.
    const std::string changed = requestAtEndOfFrame() + requestAtEndOfFrame();
    EXPECT_NE(changed.find("There is no level 'b'"), std::string::npos) << changed;
    window().update();
    EXPECT_TRUE(named("Unsaved")->Hidden());
}

// The "NewLevel" row follows the active package while the editor stays
// shown: New Scene makes a user package active without a level change, and
// a refresh after the master package comes back hides the row again.
TEST_F(GwenWindowTest, TheNewLevelRowFollowsTheActivePackageWhileShown) {
    show();
    ASSERT_TRUE(window().newLevelButton->Hidden());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Skips the dialog and calls what it leads to, with the title that would have been typed.
    window().onNewSceneConfirmed("My Meadow");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(TUL::PackageManager::isActivePackageEditable());
    EXPECT_FALSE(window().newLevelButton->Hidden()) << "shown for the new user package";
    TUL::PackageManager::activateMasterPackage(false);
    // Activating the package directly does not go through the window, so the window is refreshed
    // to take note of it.
    window().refresh();
    EXPECT_TRUE(window().newLevelButton->Hidden()) << "hidden again for the built-in package";
}

// Adds an editable package, "Mine", and makes it the active one after the window is built. New
// levels can then be written, which the built-in master package does not offer.
class GwenUserPackageTest : public GwenWindowTest {
protected:
    void SetUp() override {
        GwenWindowTest::SetUp();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        TUL::PackageInfo* mine = TUL::PackageManager::createPackage("Mine");
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(mine, nullptr);
        TUL::PackageManager::setActivePackage(mine, false);
        // Copied into a string of its own so that it can be joined with file names. Tests append
        // "levels/" straight to it, so it has to end with a separator.
        folder = TUL::PackageManager::getActivePackageFolder().c_str();
    }
    std::string folder;
};

TEST_F(GwenUserPackageTest, TheNewLevelDialogOffersTheTemplatesByTheirFirstNamePart) {
    show();
    EXPECT_FALSE(window().newLevelButton->Hidden());
    press("NewLevel");
    EXPECT_FALSE(window().newLevelButton->GetChecked()) << "the toggle springs back";
    auto* dialog = dynamic_cast<Gwen::Controls::WindowControl*>(named("New Level"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Width(), 256);
    EXPECT_EQ(dialog->Height(), 200);
    auto* selector = dynamic_cast<Gwen::Controls::RadioButtonController*>(named("levelKindSelector"));
    ASSERT_NE(selector, nullptr);
    std::vector<std::string> options;
    for (Base* c : selector->GetChildren())
        if (auto* option = dynamic_cast<Gwen::Controls::LabeledRadioButton*>(c)) options.push_back(option->GetName());
    // "sky.night" is offered as "sky", the names are sorted, and "meadow" is missing because it
    // has no description. The first option is the one selected at the start.
    EXPECT_EQ(options, (std::vector<std::string>{"cave", "forest", "sky"}));
    EXPECT_EQ(selector->GetSelectedName(), "cave");
}

TEST_F(GwenUserPackageTest, ReturnAndOkBothMakeTheLevelAndRequestItsKindsState) {
    for (bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "Ok");
        // The two rounds use different names, because createLevel() refuses a level that is
        // already there.
        const std::string level = byReturn ? "cave1" : "cave2";
        window().showNewLevelDialog();
        auto* selector = dynamic_cast<Gwen::Controls::RadioButtonController*>(named("levelKindSelector"));
        ASSERT_NE(selector, nullptr);
        // "forest" is chosen because its kind is "jungle", so the request below shows whether the
        // kind or the template's name was used.
        for (Base* c : selector->GetChildren())
            if (auto* option = dynamic_cast<Gwen::Controls::LabeledRadioButton*>(c); option && option->GetName() == "forest")
                option->GetRadioButton()->SetChecked(true);
        Gwen::Controls::TextBox* box = boxOf("New Level");
        ASSERT_NE(box, nullptr);
        box->SetText(level);
        Base* ok = nullptr;
        for (Base* c : named("New Level")->GetInnerPanel()->GetChildren())
            if (c->GetName() == "Ok") ok = c;
        ASSERT_NE(ok, nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (byReturn)
            box->onReturnPressed.Call(box);
        else
            static_cast<Gwen::Controls::Button*>(ok)->onPress.Call(ok);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        // The new level's objects are those of the template, byte for byte.
        EXPECT_EQ(readAll(folder + "levels/" + level + ".objects.xml"), "<root><node name=\"tree\" /></root>\n");
        const std::string heard = requestAtEndOfFrame();
        // The state asked for is the kind and the level's name joined by a dot, so the first round
        // expects 'jungle.cave1'.
        EXPECT_NE(heard.find("'jungle." + level + "'"), std::string::npos) << heard;
        canvas().ProcessDelayedDeletes();
        EXPECT_EQ(named("New Level"), nullptr);
        const auto& levels = TUL::PackageManager::getActivePackage()->levels;
        // Exactly once, so neither a missing nor a doubled entry in the package's list passes.
        EXPECT_EQ(std::count(levels.begin(), levels.end(), TUL::FixedSymbol(level.c_str())), 1);
    }
    // A template without a description keeps its own name as the kind.
    testing::internal::CaptureStderr();
    // The template's name comes first and the new level's name second.
    EXPECT_TRUE(window().createLevel("meadow", "field"));
    testing::internal::GetCapturedStderr();
    const std::string heard = requestAtEndOfFrame();
    EXPECT_NE(heard.find("'meadow.field'"), std::string::npos) << heard;
}

// A new level over a level of the package would overwrite its files with
// the template's and list the name twice.
TEST_F(GwenUserPackageTest, ANewLevelOverAnExistingLevelIsRefusedAndTheOldFilesStay) {
    putAt(folder + "levels/b.objects.xml", "<root><node name=\"mine\" /></root>\n");
    putAt(folder + "levels/b.desc.xml", "<root><kind value=\"K\" /></root>\n");
    // A copy and not a reference, so the comparison in the loop would notice a change to the
    // package's own list.
    const std::vector<TUL::FixedSymbol> before = TUL::PackageManager::getActivePackage()->levels;
    // The four refusals are the same name, the name in another case, a name that leads out of the
    // levels folder, and no name at all.
    for (const char* name : {"b", "B", "../b", ""}) {
        SCOPED_TRACE(name);
        // Emptied in each round, so the single note counted below comes from this attempt.
        window().notifications.clear();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(window().createLevel("forest", name));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readAll(folder + "levels/b.objects.xml"), "<root><node name=\"mine\" /></root>\n");
        EXPECT_EQ(readAll(folder + "levels/b.desc.xml"), "<root><kind value=\"K\" /></root>\n");
        ASSERT_EQ(window().notifications.size(), 1u);
        // Level 2 marks an error, as against 0 for a plain note.
        EXPECT_EQ(window().notifications[0].level, 2u);
        EXPECT_EQ(TUL::PackageManager::getActivePackage()->levels, before);
        EXPECT_EQ(requestAtEndOfFrame(), "") << "no level change was scheduled";
    }
}

// A template placed from the window and then dragged saves only what was
// changed: its name and position, never the rotation and scale it kept.
TEST_F(GwenWindowTest, APlacedAndDraggedTemplateInstanceSavesOnlyItsPositionAsAnOverride) {
    // The crate's body needs the component pools and a physics world, which
    // the window's own tests do without.
    TUL::runInitCallbacks();
    TUL::ComponentManager::init();
    TUL::ComponentManager::initPools();
    TUL::Box2dManager::init();
    ASSERT_NO_FATAL_FAILURE(loadTemplates("<templates><node templateName=\"crate\"><Box2dBody bodyType=\"dynamic\" />"
                                          "</node><node templateName=\"bush\" /></templates>",
                                          "level"));
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    show();
    // One template with a physics body and one without, since a body could bring further changes
    // of its own into what is saved.
    for (const char* name : {"crate", "bush"}) {
        SCOPED_TRACE(name);
        const std::size_t rootsBefore = TUL::Node::rootNodes().size();
        testing::internal::CaptureStdout();
        window().instantiateTemplate(TUL::Symbol(name));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(TUL::Node::rootNodes().size(), rootsBefore + 1);
        // The new node is put at the end of the root list, as the count checked just above bears
        // out.
        TUL::Node* placed = TUL::Node::rootNodes().back();
        ASSERT_EQ(editor().selection->nodes, std::vector<TUL::PoolHandle>{placed->handle()});
        // A drag moves the node as the graphical editor does.
        TUL::NodeUtils::moveTo(placed, placed->position() + TUL::V2f(200.0f, 0.0f), true, true);

        // Saves into a bare element in memory, so no level file is involved.
        TiXmlElement level("root");
        ASSERT_TRUE(placed->save(&level, false, false));
        const TiXmlElement* saved = level.FirstChildElement("node");
        ASSERT_NE(saved, nullptr);
        std::string text;
        // The whole element as text, which is added to each failure message below.
        text << *saved;
        // The saved node refers to its template by name and lists just what differs from it. A
        // missing rotation or scale attribute means that the template's value goes on applying.
        EXPECT_STREQ(saved->Attribute("ref"), name) << text;
        EXPECT_NE(saved->Attribute("position"), nullptr) << text;
        EXPECT_EQ(saved->Attribute("rotation"), nullptr) << text;
        EXPECT_EQ(saved->Attribute("scale"), nullptr) << text;
    }
    templates.clear();
    // The nodes go before the physics world is shut down, because the crate's body belongs to that
    // world.
    TUL::Node::destroyAll();
    TUL::Box2dManager::shutdown();
}

// Placing a template is an undo step of its own, as a paste is.
TEST_F(GwenWindowTest, APlacedTemplateIsOneUndoStep) {
    ASSERT_NO_FATAL_FAILURE(loadTemplates("<templates><node templateName=\"bush\" /></templates>", "level"));
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    show();
    const std::size_t roots = TUL::Node::rootNodes().size();
    testing::internal::CaptureStdout();
    window().instantiateTemplate(TUL::Symbol("bush"));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(TUL::Node::rootNodes().size(), roots + 1);
    EXPECT_TRUE(editor().hasUnsavedEdits());
    // Counts of root nodes are compared and not pointers, so the test does not depend on redo
    // giving back the same object.
    TUL::UndoManager::instance().undo();
    EXPECT_EQ(TUL::Node::rootNodes().size(), roots);
    TUL::UndoManager::instance().redo();
    EXPECT_EQ(TUL::Node::rootNodes().size(), roots + 1);
    templates.clear();
    TUL::Node::destroyAll();
}

TEST_F(GwenWindowTest, AHeldNodeComesBackAfterHidingAndSelectsItsNode) {
    TUL::Node* crate = TUL::NodeUtils::createNode("crate", TUL::Symbol("level"));
    crate->initialize(nullptr);
    // The node is put among the roots by hand. The next line makes sure that it can be found by
    // its full name, because the held entry stores that name and not a pointer.
    TUL::Node::rootNodes().push_back(crate);
    ASSERT_EQ(TUL::Node::find(TUL::Symbol(crate->fullName().c_str())), crate);
    show();
    window().addStackedObject(1, TUL::Symbol(crate->fullName().c_str()));
    // Switching the editor off is what writes the held entries to the "stack" setting, where a
    // node's name gets the prefix "#NODE#".
    editor().setEditorEnabled(false);
    const TUL::ConfigurationValue* stored = TUL::ConfigurationManager::instance().findValue("stack", "editor");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(TUL::ConfigurationManager::instance().getValueText(stored),
              std::string("#NODE#") + crate->fullName().c_str());
    // Emptied while the editor is off, so the row found after the next show() can only come from
    // the stored setting.
    window().stackBox->clear();
    show();
    Gwen::Controls::Layout::Table* rows = window().stackBox->GetStackBox()->GetTable();
    ASSERT_EQ(rows->RowCount(), 1);
    // Cleared first, so that the node selected at the end was selected by the row.
    editor().selection->clear();
    auto* row = dynamic_cast<Gwen::Controls::StackableView*>(rows->GetRow(0));
    ASSERT_NE(row, nullptr);
    row->onRowSelected.Call(row);
    EXPECT_EQ(editor().selection->nodes, std::vector<TUL::PoolHandle>{crate->handle()});
}

TEST_F(GwenWindowTest, NotesAreShortenedAndAnErrorEventAddsAnErrorRow) {
    show();
    window().onLevelChanged();
    // 100 characters in three distinct parts. The first 30 and the last 30 are kept with " ... "
    // between them, and the 40 in the middle drop out, which leaves 65.
    const std::string longText = std::string(30, 'a') + std::string(40, 'm') + std::string(30, 'z');
    testing::internal::CaptureStderr();
    editor().notify(0, longText.c_str());
    const char* text = "the event's text";
    // The event takes its payload as a pointer to non-const, hence the cast. The text has to stay
    // alive until the call returns.
    TUL::EventManager::instance().sendKey(TUL::Symbol("error"), const_cast<char*>(text));
    testing::internal::GetCapturedStderr();
    Gwen::Controls::ListBox* list = window().notificationList->GetList();
    ASSERT_EQ(list->GetTable()->RowCount(), 2);
    EXPECT_EQ(list->GetTable()->GetRow(0)->GetText(0), std::string(30, 'a') + " ... " + std::string(30, 'z'));
    EXPECT_EQ(list->GetTable()->GetRow(1)->GetText(0), text);
    EXPECT_EQ(window().notificationList->GetWindow()->GetTitle(), "Error");
    // Unloading the level empties the list, so notes about one level do not stay for the next.
    TUL::EventManager::instance().sendKey(TUL::Symbol("unloadLevel"), nullptr);
    EXPECT_EQ(list->GetTable()->RowCount(), 0);
}

// The notification window at 1280 x 720: a long error's row shows whole
// (the window widens, never over the property panel), the pointer over it leaves
// the keys to the scene (over the property panel it does not), and its close
// button shows and closes it.
TEST_F(GwenWindowTest, TheNotificationWindowShowsWholeRowsLetsKeysThroughAndCloses) {
    show();
    const std::string error = "failed to save /home/designer/.wings-of-kestrane/levels/scratch.objects.xml: no space";
    window().notificationList->addNotification(2, error.c_str(), nullptr);
    // Several passes, so that a window width which follows from the row's text has settled before
    // it is measured.
    for (int pass = 0; pass < 3; ++pass) canvas().LayoutNow();
    Gwen::Controls::WindowControl* notes = window().notificationList->GetWindow();
    ASSERT_FALSE(notes->Hidden());
    Gwen::Controls::Label* cell = window().notificationList->GetList()->GetTable()->GetRow(0)->GetCellContents(0);
    const Gwen::Rect cellRect = canvasRect(cell);
    const Gwen::Point textAt = cell->TextPosition();
    EXPECT_LE(cellRect.x + textAt.x + cell->TextSize().x, cellRect.x + cellRect.w) << "the row is cut";
    EXPECT_TRUE(inside(cellRect, canvasRect(notes->GetInnerPanel())));
    EXPECT_TRUE(inside(canvasRect(notes), Gwen::Rect(0, 0, 1280, 720)));
    EXPECT_FALSE(overlap(canvasRect(notes), canvasRect(window().inspectorWindow)));
    // The window grows in width for a long row, while its height stays at 400.
    EXPECT_EQ(notes->Height(), 400);

    // Moves the pointer to the middle of a control: for a rectangle at x 3 with width 260 that is
    // 133. What lies under the pointer then decides the answers below.
    auto pointAt = [](Base* c) {
        const Gwen::Rect r = canvasRect(c);
        canvas().InputMouseMoved(r.x + r.w / 2, r.y + r.h / 2, 0, 0);
    };
    pointAt(cell);
    // Two separate questions: whether the pointer is on some control, so that clicks belong to the
    // window, and whether keys do. Over a note the first is true and the second false.
    EXPECT_TRUE(GwenManager::pointerHeldOn(&canvas())) << "the pointer's clicks stay the window's";
    EXPECT_FALSE(window().isGuiBusy()) << "keys such as Delete reach the scene";
    pointAt(window().inspectorWindow);
    EXPECT_TRUE(window().isGuiBusy());

    // The close button hides the window.
    Gwen::Controls::Button* close = notes->GetCloseButton();
    ASSERT_FALSE(close->Hidden());
    const Gwen::Rect closeRect = canvasRect(close);
    EXPECT_TRUE(inside(closeRect, canvasRect(notes)));
    pointAt(close);
    // A real press and release at the pointer's place, so this also fails if another control lies
    // over the close button. pointAt() has to come first.
    canvas().InputMouseButton(0, true);
    canvas().InputMouseButton(0, false);
    EXPECT_TRUE(notes->Hidden());
}

TEST_F(GwenWindowTest, ControlFFocusesFindAGonePackageActivatesNothingAndQuitSwitchesTheEditorOff) {
    show();
    window().input->onKeyDown(TUL::Key::LCTRL, false, true, false);
    window().input->onKeyDown(TUL::Key::F, false, true, false);
    window().input->onKeyUp(TUL::Key::F, false, true, false);
    window().input->onKeyUp(TUL::Key::LCTRL, false, false, false);
    EXPECT_EQ(canvas().GetKeyboardFocus(), named("Find"));
    // The box's text is selected as it gets the focus, so what is typed next replaces it.
    EXPECT_TRUE(window().findBox->HasSelection());
    EXPECT_TRUE(window().hasKeyboardFocus());
    // Gives up the keyboard focus before the package part of the test.
    window().findBox->Blur();

    // A row whose package went since the list was filled.
    TUL::PackageInfo* before = TUL::PackageManager::getActivePackage();
    // The row is given a package name that no package has. Selecting it and calling the handler by
    // hand plays through a choice from an outdated list.
    Gwen::Controls::ListBoxRow* row = window().packageList->AddItem("Gone", "gone");
    window().packageList->SetSelectedRow(row);
    testing::internal::CaptureStderr();
    window().onPackageSelected(window().packageList);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TUL::PackageManager::getActivePackage(), before);

    // Quitting from the strip switches the editor off and hides the canvas.
    press("Quit");
    EXPECT_FALSE(editor().editorEnabled);
    EXPECT_TRUE(canvas().Hidden());
}

class GwenHeadlessStartTest : public GwenWindowTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which copies it into the window size and then builds the
        // window.
        startSize = TUL::V2u(0, 0);
        GwenWindowTest::SetUp();
    }
};

// A start without a game window builds the canvas at 0 x 0; the window
// that comes later sizes it and everything placed after it.
TEST_F(GwenHeadlessStartTest, TheWindowThatComesLaterSizesTheCanvasAndItsWindows) {
    EXPECT_EQ(canvas().Width(), 0);
    window().update();
    EXPECT_TRUE(gl.drawn.empty()) << "a canvas without an area draws nothing";
    // Changes just the size that the source reports. The canvas takes it over when the window is
    // shown.
    gwenTestWindowSize() = TUL::V2u(1280, 720);
    show();
    EXPECT_EQ(canvas().Width(), 1280);
    // The same 680 as after a start at full size, so nothing of the 0 x 0 layout is left in it.
    EXPECT_EQ(window().inspectorWindow->GetBounds().h, 680);
    EXPECT_EQ(window().animationsWindow->GetBounds().y, 450);
    EXPECT_EQ(named("Stats")->Right(), 1280);
    EXPECT_EQ(named("Debug")->Width(), 70);
}

// Runs the same window with the store client started, which brings in the "Browse" and "Publish"
// rows.
class GwenStoreTest : public GwenWindowTest {
protected:
    void SetUp() override {
        withStore = true;
        GwenWindowTest::SetUp();
    }
};

TEST_F(GwenStoreTest, PublishingNotesTheUploadAndOneCompletionBringsTheButtonBack) {
    ASSERT_TRUE(SteamClient::isInitialized());
    ASSERT_NE(named("Browse"), nullptr);
    ASSERT_NE(window().publishButton, nullptr);
    show();
    // Called several times on purpose: if each call added another listener, the single completion
    // below would be noted more than once.
    for (int i = 0; i < 3; ++i) window().onLevelChanged();
    window().notifications.clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    press("Publish");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(window().notifications.empty());
    EXPECT_EQ(window().notifications.back().text, "Uploading to Steam Workshop");
    // The button is hidden while the upload runs and comes back with the "SteamPublished" event,
    // so a second upload cannot be started from it in between.
    EXPECT_TRUE(window().publishButton->Hidden());
    testing::internal::CaptureStderr();
    TUL::EventManager::instance().sendKey(TUL::Symbol("SteamPublished"), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(window().publishButton->Hidden());
    int completions = 0;
    // Adds 1 for each row whose text matches, as a bool counts as 0 or 1.
    for (const auto& row : window().notifications) completions += row.text == "Upload complete";
    EXPECT_EQ(completions, 1);
}

// The window shown says where the editor camera looks, and so does putting
// back the camera that a reload of the same level kept.
TEST_F(GwenWindowTest, ShowingTheWindowAndPuttingBackAStoredCameraLogTheEditorCamera) {
    TUL::Camera2D* first = TUL::RenderManager::instance().firstCamera();
    ASSERT_NE(first, nullptr);
    // Moves the game's camera before the editor is shown. The logged position is this one, so the
    // editor camera starts from where the game was looking.
    first->setTargetPosition(TUL::V2f(120.0f, -40.0f), true);
    testing::internal::CaptureStdout();
    show();
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("editor camera 120.000000 -40.000000 zoom 1.000000"), std::string::npos) << shown;

    TUL::Camera2D* camera = TUL::RenderManager::instance().directorsCamera();
    ASSERT_NE(camera, nullptr);
    camera->setZoom(true, 2.5f);
    camera->setTargetPosition(TUL::V2f(-8.5f, 30.25f), true);
    editor().saveCamera();
    // Moves the camera away after saving, so the values logged by restoreCamera() can only be the
    // stored ones.
    camera->setZoom(true, 1.0f);
    camera->setTargetPosition(TUL::V2f(0.0f, 0.0f), true);
    testing::internal::CaptureStdout();
    editor().restoreCamera();
    const std::string restored = testing::internal::GetCapturedStdout();
    EXPECT_NE(restored.find("editor camera -8.500000 30.250000 zoom 2.500000"), std::string::npos) << restored;
}

// Runs the window with layout listings switched on, so that tests can count how often the layout
// is written out and read what was written.
class GwenListingTest : public GwenWindowTest {
protected:
    void SetUp() override {
        withListing = true;
        GwenWindowTest::SetUp();
    }
    // The layout passes' output: how many listings, and the last of them.
    int listed(const std::function<void()>& pass, KestraneTest::LayoutListing& last) {
        testing::internal::CaptureStdout();
        pass();
        const std::string out = testing::internal::GetCapturedStdout();
        int count = 0;
        // Counts the opening marks of the listings. Searching on from at + 1 keeps the same mark
        // from being found twice.
        for (std::size_t at = out.find("editor layout begin"); at != std::string::npos;
             at = out.find("editor layout begin", at + 1))
            ++count;
        // With no listing in the output, last keeps what an earlier call put there, so read it
        // only after a count above 0.
        if (count > 0) KestraneTest::lastLayoutListing(out, 0, last);
        return count;
    }
};

// A listing follows every change of what it shows, a box's text or a row's
// value as well as a rectangle, but not the statistics line's text, which
// changes every frame; a pass that changes nothing writes none, and the
// window shown again lists itself again.
TEST_F(GwenListingTest, AListingIsWrittenWhenAListedTextChangesButNotForTheStatisticsLine) {
    KestraneTest::LayoutListing last;
    EXPECT_EQ(listed([] { show(); }, last), 1);
    ASSERT_NE(last.find("Find"), nullptr);
    // The listing gives the text that the search box holds, which is "Find" until something else
    // is put in.
    EXPECT_EQ(last.find("Find")->text, "Find");
    EXPECT_EQ(listed([] { canvas().LayoutNow(); }, last), 0);

    // Frames whose statistics line differs each time.
    EXPECT_EQ(listed([] {
                  for (int frame = 0; frame < 3; ++frame) {
                      // x runs through 0, 7 and 14, so the statistics text differs in every frame
                      // while the rest of the window stays as it was.
                      editor().graphicalEditor->currentWorld = TUL::V2f(static_cast<float>(frame) * 7.0f, 1.0f);
                      window().update();
                  }
              },
              last),
              0);

    EXPECT_EQ(listed([] {
                  window().findBox->SetText("crat");
                  canvas().LayoutNow();
              },
              last),
              1);
    ASSERT_NE(last.find("Find"), nullptr);
    EXPECT_EQ(last.find("Find")->text, "crat");
    EXPECT_EQ(listed([] { canvas().LayoutNow(); }, last), 0);

    // Shown again as it was (the editor off and on around a level change):
    // the window lists itself once more.
    EXPECT_EQ(listed([] {
                  // A layout pass runs while the editor is off, so that the window has really been
                  // away when show() brings it back with the same contents.
                  editor().setEditorEnabled(false);
                  canvas().LayoutNow();
                  show();
              },
              last),
              1);
    EXPECT_NE(last.find("MainStrip"), nullptr);
}

} // namespace GwenWindowTests
