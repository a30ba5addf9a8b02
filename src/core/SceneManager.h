#pragma once
// STAND-IN for the scene manager until game flow and packages land: it
// loads a level's templates and objects from files the caller names and
// unloads the scene again, so the engine's managers meet the same seam they
// will meet with real levels. Resources, configuration files, save-game
// sync files and the package bookkeeping are not loaded here.
//
//   SceneManager::LevelFiles files;
//   files.dataFolder = "data/";
//   files.projectFolder = "data/packages/master/";
//   files.levelName = "forest01";
//   files.environments = {"forest"};
//   files.objectsFiles = {{"data/packages/master/levels/forest01.objects.xml", Symbol("level")}};
//   SceneManager::instance().loadLevel(files);
//   ...
//   SceneManager::instance().unload();
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class SceneManager {
public:
    struct ObjectsFile {
        std::string path;
        Symbol scope;
    };
    // Where a level's files are. Folders end with '/'.
    struct LevelFiles {
        // The global data folder: its "levels/templates.xml" has scope "global".
        std::string dataFolder;
        // The project's folder: "project.templates.xml" (scope "project"),
        // "environments/<name>.templates.xml" (scope: the environment's
        // name) and "levels/<level>.templates.xml" (scope "level").
        std::string projectFolder;
        std::string levelName;
        std::vector<std::string> environments;
        // The project statistics file, whose "nodeCount" sizes the node pool.
        std::string statisticsFile;
        // Files of root nodes, created in this order.
        std::vector<ObjectsFile> objectsFiles;
    };

    // Node pool size when the statistics give no node count.
    static constexpr u32 defaultNodePoolSize = 15000;
    // The slots a node handle's 16-bit index can address.
    static constexpr u32 maxNodePoolSize = 65536;

    static SceneManager& instance();

    // Loads the level (unloading the loaded one first): load state 0; the
    // node pool sized from the statistics; the template files in passes
    // until no reference is unresolved or a pass resolves nothing more
    // ("missing template %s" for each name left); the roots of the objects files;
    // the root list; load state 1 and every node raised to stage 3.
    void loadLevel(const LevelFiles& files);
    // The template passes alone; the unresolved references of the last pass.
    u32 loadTemplates(const LevelFiles& files);
    // The node pool size the statistics file asks for: 1.5 times the
    // "count" of its "nodeCount" element (at most maxNodePoolSize), else
    // defaultNodePoolSize. The recorded count goes to `expected` (0 without
    // one).
    static u32 nodePoolSize(const std::string& statisticsFile, u32* expected);

    // Unloads the scene, in this order: the global event "unloadLevel"; the
    // running actions, the undo history and the scheduled tasks; the
    // configuration entries other than the persistent ones; the level's
    // templates and temporary property references; the nodes (load state 4)
    // and the root list; the events; last the level symbol table.
    void unload();
    // Unloads the loaded level, if any (engine shutdown).
    void shutdown();

    bool isLevelLoaded() const { return levelLoaded; }
    // Whoever builds a scene without loadLevel marks it (tests).
    void setLevelLoaded(bool loaded) { levelLoaded = loaded; }

private:
    SceneManager() = default;
    bool levelLoaded = false;
};

} // namespace TUL
