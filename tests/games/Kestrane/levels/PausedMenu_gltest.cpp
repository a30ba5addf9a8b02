// The main menu drawn for real: a game level of a small package, paused,
// shows its main menu's root (a magenta square of its own) in the window's
// centre half a second of real time later, and no longer half a second
// after resuming. The test draws in a child process under the sanitizers
// (support/DrawnTest.h).
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/levels/GameLevel.h"
#include "core/ConfigurationManager.h"
#include "core/SceneManager.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "platform/System.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "resources/MaterialManager.h"
#include "support/DrawnTest.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;

// Makes the parent folder first, from everything before the last slash, so
// ".../levels/menu.desc.xml" gets its "levels" folder. The path must hold a slash: without one the
// whole name would be taken as the folder.
void writeFile(const std::string& path, const std::string& text) {
    System::createDirectory(path.substr(0, path.rfind('/')).c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    // A file that can't be opened is skipped without a word; the run notices it later, when the
    // level, material or rectangle that depended on it isn't found.
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Holds the frame stepping and the colour test; the package, the level and their teardown live in
// the test body, since all of it has to happen inside the run.
class PausedMenuGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        // The level brings its own materials.
        (void)problems;
        return true;
    }

    // Real time goes on while the game stands: the actions step with the
    // real frame time only; then one frame's render work.
    Pixels frameAfter(double seconds) {
        // 0.5 s becomes about thirty steps of 1/60 s, the last one cut to what remains. The small
        // threshold stops rounding leftovers from adding a step of almost no length, and 0.0 runs
        // no step at all: it just draws the current state.
        while (seconds > 1e-9) {
            const double step = seconds < 1.0 / 60.0 ? seconds : 1.0 / 60.0;
            seconds -= step;
            // The scaled time is 0, as in a paused game, so a slide that ran on game time would
            // never move here and the centre check after pausing would fail.
            ActionManager::instance().update(0.0f, static_cast<f32>(step));
        }
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameLate));
        // Node changes made by the actions and the two phases above are processed before the
        // render phases, so that the picture shows this frame's positions.
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRenderLate));
        KestraneTest::drawScreen(width, height);
        ComponentManager::update(static_cast<i32>(UpdatePhase::PostRender));
        return KestraneTest::readScreen(width, height);
    }
    // Pure magenta is 255, 0, 255; the margins leave room for rounding. White fails on green,
    // black on red.
    static bool magenta(const u8* p) { return p[0] > 200 && p[1] < 50 && p[2] > 200; }
};

TEST_F(PausedMenuGL, TheMainMenuSlidesIntoTheCentreWhilePausedAndOutOnResuming) {
    run([this](Problems& problems) {
        KestraneTest::TempDir work;
        KestraneTest::TempHome home;
        char previous[4096] = {};
        // The old folder is saved before moving, for the way back at the end. Leaving here is
        // harmless to the teardown, as no game state has been set up yet.
        if (!::getcwd(previous, sizeof previous) || ::chdir(work.path().c_str()) != 0) {
            problems.check(false, "no working folder");
            return;
        }
        System::setGameName("Kestrane", "Wings of Kestrane");
        TulvarGames::registerGameSymbols();
        TulvarGames::initGameState();
        const std::string data = work.path() + "data/Kestrane/";
        writeFile(data + "packages/master.package.xml",
                  "<package friendlyName=\"Menus\" startKind=\"GameLevel\" startLevel=\"menu\" levels=\"menu\" />");
        writeFile(data + "levels/menu.desc.xml", "<root><kind value=\"GameLevel\" /><envs value=\"\" /></root>");
        writeFile(data + "levels/menu.config.xml", "<root>\n\t<camera1><used value=\"true\" /></camera1>\n</root>\n");
        // The game's own flat shader and default material, as its global
        // resources give them to every level.
        const std::string global = work.path() + "data/global/";
        for (const char* program : {"flat.vert", "flat.frag"})
            writeFile(global + "shaders/" + program,
                      KestraneTest::readAll(KestraneTest::sourceDir() + "/data/global/shaders/" + program));
        writeFile(global + "levels/resources.xml",
                  "<root>\n\t<shader name=\"defaultShader\" vertexProgram=\"flat.vert\" fragmentProgram=\"flat.frag\" />\n"
                  "\t<material name=\"defaultMaterial\" shader=\"defaultShader\" />\n</root>\n");
        // The name matters: with no savegame user set, pausing opens "editorMainMenu" and not
        // "mainMenu". The node has no position of its own, and its 40 by 40 square covers the
        // centre pixel.
        writeFile(data + "levels/menu.objects.xml",
                  "<root>\n"
                  "\t<node name=\"editorMainMenu\" layer=\"main\">\n"
                  "\t\t<RectRenderer size=\"40.0 40.0\" blendColor=\"1.0 0.0 1.0 1.0\" />\n"
                  "\t</node>\n"
                  "</root>\n");
        TulvarGames::DefaultGame game;
        GameStateManager& states = GameStateManager::instance();
        // The packages are loaded and the master one activated before the state manager starts,
        // because the start level is named by the package. The last call enters that default
        // state.
        quietly([&] {
            PackageManager::loadAll();
            PackageManager::activateMasterPackage(false);
            states.setGame(&game);
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
        });
        const Material* flat = MaterialManager::instance().find(FixedSymbol("defaultMaterial"));
        problems.check(flat && flat->shader(), "no default material");
        std::vector<Component*> rects;
        // A missing root leaves the list empty, so the count check reports it and nothing is
        // dereferenced.
        if (Node* root = Node::find(Symbol::find("editorMainMenu")))
            root->getComponents(rects, static_cast<u16>(RectRenderer::s_componentType.id), true, false, true);
        problems.check(rects.size() == 1, "no rectangle");
        if (rects.size() == 1) {
            auto* rect = static_cast<RenderBase2D*>(rects[0]);
            // Green is 0 for magenta and 1 for white. Checking the loaded colour before drawing
            // tells a level that was read wrongly from one that was drawn wrongly.
            problems.check(rect->blendColor().g < 0.5f, "the rectangle is not magenta: material " +
                                                          std::string(rect->material().c_str()));
        }
        auto* level = dynamic_cast<TulvarGames::GameLevel*>(states.currentLevelState());
        problems.check(level != nullptr, "the start level is no game level");
        // With another kind of state the drawing checks are skipped, but the teardown below still
        // runs.
        if (level) {
            // The level shows its menu root where it was placed: drawn.
            const Pixels before = frameAfter(0.0);
            // This is the baseline: without it, a square that never draws would pass the "did not
            // start below" check.
            const u8* centre = before.at(width / 2, height / 2);
            problems.check(magenta(centre), "the menu root is not drawn: " + std::to_string(centre[0]) + "," +
                                                std::to_string(centre[1]) + "," + std::to_string(centre[2]));
            Tulvar::instance().setPaused(true);
            problems.check(std::string(level->menus.getCurrentStateName().c_str()) == "editorMainMenu",
                           "pausing opened no main menu");
            // Placed below the window at once, then sliding up.
            const Pixels placed = frameAfter(0.0);
            problems.check(!magenta(placed.at(width / 2, height / 2)), "the main menu did not start below");
            // Half a second is longer than the slide, so the root has come to rest.
            const Pixels paused = frameAfter(0.5);
            problems.check(magenta(paused.at(width / 2, height / 2)), "the main menu is not in the centre");
            Tulvar::instance().setPaused(false);
            // Resuming returns the menus to idle; the same half second covers the slide down,
            // after which the root is switched off.
            const Pixels resumed = frameAfter(0.5);
            problems.check(!magenta(resumed.at(width / 2, height / 2)), "the main menu stayed after resuming");
        }
        quietly([&] {
            // Shut down while the game is still set, then unset it: the game is a local of this
            // run, and the manager must not keep a pointer to it.
            states.shutdown();
            states.setGame(nullptr);
        });
        // Cleared after the shutdown, so that actions and tasks scheduled while the level was
        // being left are dropped too.
        ActionManager::instance().clear();
        TaskManager::instance().clear();
        TulvarGames::releaseGameState();
        PackageManager::clear();
        ConfigurationManager::instance().shutdown();
        // Goes back before the temporary folder, a local of this run, is destroyed at its end;
        // otherwise the process would still be standing in it.
        problems.check(::chdir(previous) == 0, "no way back to the working folder");
    });
}

} // namespace
