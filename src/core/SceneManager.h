#pragma once
// STAND-IN for the scene manager until scene loading lands: there is no
// level loading yet, only the unload sequence that every level change and
// engine shutdown run, so the engine's managers meet the same seam they
// will meet with real levels.
namespace TUL {

class SceneManager {
public:
    static SceneManager& instance();

    // Unloads the scene, in this order: the global event "unloadLevel"; the
    // running actions, the undo history and the scheduled tasks; the configuration entries
    // other than the persistent ones; the level's templates and temporary
    // property references; the nodes (load state 4); the events; last the
    // level symbol table.
    void unload();
    // Unloads the loaded level, if any (engine shutdown).
    void shutdown();

    bool isLevelLoaded() const { return levelLoaded; }
    // Whoever loads a level marks it (tests, until loading lands).
    void setLevelLoaded(bool loaded) { levelLoaded = loaded; }

private:
    SceneManager() = default;
    bool levelLoaded = false;
};

} // namespace TUL
