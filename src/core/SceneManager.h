#pragma once
// Turns a level into a running scene and back. A level's content is spread
// over four scopes ("global", "project", each environment the level names,
// "level"), each with its own objects, templates, config and resources
// files (and the level's sync file of persistent nodes); a level state hands
// itself to loadLevel and the files are found in the active package. The
// LevelFiles form names the files directly (tests, tools).
//
//   SceneManager::instance().loadLevel(levelState);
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

class TiXmlElement;

namespace TUL {

class LevelState;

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
        // Configuration files, read in this order with the scope as owner.
        std::vector<ObjectsFile> configFiles;
        // Resource definition files, read in this order.
        std::vector<ObjectsFile> resourcesFiles;
        // Where resource files name their files: the kind's folder below
        // the package's folders first ("dataFolder" for global resources,
        // "projectFolder" for the others), then below these two.
        std::string globalDataFolder;
        std::string gameDataFolder;
        // The level's force-grid file value.
        FixedSymbol forceGridFileSuffix;
        // Where the package's resource files name their files when the
        // level's own files are read from another folder (a recovery copy);
        // empty: dataFolder and projectFolder.
        std::string resourceDataFolder;
        std::string resourceProjectFolder;
    };

    // What the editor's save writes, per part of a scope.
    enum class PartKind { Node, UniqueObjects, Template, Configuration, Resource };

    // Node pool size when the statistics give no node count.
    static constexpr u32 defaultNodePoolSize = 15000;
    // The slots a node handle's 16-bit index can address.
    static constexpr u32 maxNodePoolSize = 65536;

    static SceneManager& instance();

    // Loads the level of the state from the active package's folders:
    // "levels/<part>.xml" of the package's global folder, "project.<part>.xml",
    // "environments/<environment>.<part>.xml" and "levels/<level>.<part>.xml"
    // of the package folder; "project.stats.xml" of the game data folder.
    void loadLevel(LevelState* level);
    // The files of the level's four scopes (no reading).
    static LevelFiles levelFiles(const LevelState& level);
    // The same level's files under the same names below another folder:
    // the global scope's in "<folder>global/", the others in the folder;
    // resource files still name the package's textures, sounds and fonts.
    static LevelFiles filesBelow(const LevelFiles& files, const std::string& folder);
    // The next load of the level of that name reads its files from the
    // folder (as filesBelow names them) in place of the package's, once;
    // the level's own files stay as they are. An empty folder forgets it.
    void readNextLoadFrom(FixedSymbol levelName, const std::string& folder);
    // A scope's folder: for "global" the package's global folder (package
    // set) or the global data folder, for the others the package's folder
    // or the game data folder. Ends with '/'.
    static std::string getBaseFolder(Symbol scope, bool package);
    // The base folder followed by the kind's own folder ("textures/",
    // "animations/", "fonts/", "sounds/", "shaders/", "atlases/"); materials,
    // force grids and languages live in the base folder itself.
    static std::string getResourceFolder(Symbol scope, FixedSymbol kind, bool package);
    static const char* resourceSubfolder(FixedSymbol kind);

    // Reads the resources files of the four scopes for one kind (the empty
    // symbol: every kind) and refreshes the managers of the kinds read, in
    // the order shaders, materials, textures, atlases, animations, fonts,
    // sounds, force grids, languages.
    void loadResources(LevelState* level, FixedSymbol kind);
    void loadResources(const LevelFiles& files, FixedSymbol kind);
    // Hands the element and its following siblings to their kinds' managers
    // as definitions of the scope; elements of other names are skipped.
    static void registerResources(const LevelFiles& files, const TiXmlElement* first, Symbol scope,
                                  FixedSymbol kindFilter);

    // The editor's save of every part of the level's scopes into the active
    // package. Nothing is written while a save-game user is set (a notice
    // says so), for a package the user may not edit (the editor's dialog
    // for an own copy opens), or for a level that did not load whole. True
    // when the files were written.
    bool saveLevel(LevelState* level);
    bool saveLevel(const LevelFiles& files);
    // Rewrites one part file of a scope with what the scene holds now; a
    // part with nothing to write creates no file, an existing file becomes
    // an empty "root". False when a write failed.
    static bool saveFile(PartKind kind, Symbol scope, const std::string& path);
    // Writes every part of the scopes into the files' folders, all of the
    // files or none (the force file and animation bundles go where the
    // grid and animation managers are pointed), with the user's settings
    // too when asked. On failure the first file that failed and the reason
    // (a part refused names what was refused), and whether the old files
    // are all kept. An exception on the way fails the save the same way.
    static bool writeLevelFiles(const LevelFiles& files, bool withUserSettings, std::string& failedPath,
                                std::string& reason, bool* oldFilesKept = nullptr);

    // Called by a full component pool before it reports that it is full.
    // Nothing can be freed; a pool that fills while a level loads means the
    // level did not load whole.
    static void reclaimPoolSpace();

    // Loads the level (unloading the loaded one first): load state 0; the
    // node pool sized from the statistics; the template files in passes
    // until no reference is unresolved or a pass resolves nothing more
    // ("missing template %s" for each name left); the roots of the objects files;
    // the root list; load state 1 and every node raised to stage 3; the
    // global event "levelLoaded". A quit requested while the configuration
    // loads stops the load there (no nodes). The node pool and the
    // component pools hold every node and component of the objects, sync
    // and templates files (template instances included), however few the
    // statistics count.
    void loadLevel(const LevelFiles& files);
    // False when the last load could not create every node of its files
    // (logged): saving such a level would lose the objects left out.
    bool wholeLevelLoaded() const { return levelWhole; }
    // The nodes the files' objects make: their node elements, each
    // template's tree once, and, for every instance of a template loaded
    // now, the template's tree.
    static u32 countNodes(const LevelFiles& files);
    // The level state given to the last loadLevel; null for none.
    LevelState* levelState = nullptr;
    // The template passes alone; the unresolved references of the last pass.
    u32 loadTemplates(const LevelFiles& files);
    // The node pool size the statistics file asks for: 1.5 times the
    // "count" of its "nodeCount" element (at most maxNodePoolSize), else
    // defaultNodePoolSize. The recorded count goes to `expected` (0 without
    // one).
    static u32 nodePoolSize(const std::string& statisticsFile, u32* expected);

    // Unloads the scene, in this order: load state 4; the global event
    // "unloadLevel"; the running actions, the undo history and the scheduled
    // tasks; the configuration entries other than the persistent ones; the
    // level's templates and temporary property references; the nodes and
    // the root list; the events; the level's sounds; last the level symbol
    // table.
    void unload();
    // Unloads the loaded level, if any (engine shutdown).
    void shutdown();

    bool isLevelLoaded() const { return levelLoaded; }
    // Whoever builds a scene without loadLevel marks it (tests).
    void setLevelLoaded(bool loaded) { levelLoaded = loaded; }

private:
    SceneManager() = default;
    bool levelLoaded = false;
    bool levelWhole = true;
    // readNextLoadFrom's level and folder.
    FixedSymbol nextLoadLevel;
    std::string nextLoadFolder;
    bool loadingNodes = false;
    // Creates the level's persistent nodes from its sync file.
    void loadLevelSync(const LevelFiles& files);
    // Applies "renderStats" and "componentCounts" of the statistics file.
    static void applyStatistics(const TiXmlElement* root);
};

} // namespace TUL
