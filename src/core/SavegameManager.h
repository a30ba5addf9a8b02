#pragma once
// The player's progress, kept per package in the package's sync folder
// under the prefix "user.": the persistent nodes of each level as the
// player left them ("user.<level>.sync.xml"), the node carried out of the
// last level ("user.transcending.xml"), the unique-object records
// ("user.uo.xml"), the statistics ("user.scores.xml") and the game's own
// progress file, which the game writes from the save event. A save first
// copies the folder's files into "backup/".
//
// The save-game user decides the mode of the whole system: with a user the
// game plays and saves progress ("sync mode"); without one (the editor) no
// progress is read or written and the editor may write level files.
//
//   SavegameManager& saves = SavegameManager::instance();
//   saves.setUser(Symbol(System::getPlayerName()));   // play
//   if (!saves.save(carriedNode)) ...                 // a file was not written
//   saves.setUser(Symbol());                          // the editor
//
// Main thread only.
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

class TiXmlElement;

namespace TUL {

class Event;
class LevelState;
class Node;
class PackageInfo;

class SavegameManager {
public:
    static SavegameManager& instance();

    // Start-up, once the packages are loaded and the master package is
    // active: removes the temporary files that killed saves left (in the
    // user folder, its store, and each package's sync and backup folders),
    // reads "resetOnStart" (section "progress"), sets the player as
    // the user, erases every built-in package's progress when the stored
    // version is not compatible or resetOnStart is set, then loads the
    // user's progress.
    void init();
    // Sets the user; a non-empty one has the statistics read its values.
    void setUser(Symbol name);
    Symbol currentUser() const { return user; }

    // False in editor mode; else reads the unique-object records and calls
    // the listeners of loadEvent.
    bool load();
    // Stores the version record in "Options.xml"; then, unless saving is
    // blocked or there is no user: backs the sync folder up, writes the
    // carried node (none: its file goes), calls the saveEvent listeners,
    // fires "gameSaves", writes the current level's sync file, the
    // unique-object records and the statistics. The progress files are
    // written in that order and the save stops at the first that can't be
    // written (logged), so the later ones keep the previous save. False when
    // any file was not written; a failed copy into "backup" is only logged.
    bool save(Node* transcendingNode);

    // Creates the level's persistent nodes while its scene loads: in sync
    // mode from the user's sync file of the level (plus the carried node),
    // falling back to the package's sync file; in editor mode the
    // unique-object records in memory are cleared and the package's file
    // is read. True when the last sync file tried was read.
    bool loadLevelSync(LevelState* level);
    bool loadLevelSync(Symbol levelName, const std::string& packageSyncFile);
    // Writes the user's sync file of the level: its persistent root nodes
    // of the level scope that are not deleted, as the player left them (the
    // step of save that writes the level). False (logged) when not written.
    bool saveLevelSync(Symbol levelName);

    // Erases a package's progress (none: the active package). For the
    // active package the reset listeners run and the consumed records go.
    bool resetProgress(PackageInfo* package);
    // Erases the progress of every built-in package.
    bool resetAllProgress();
    // resetProgress of the active package, then the unique-object records
    // and the statistics file go too (a new game, the editor's level save).
    bool resetActiveProgress();

    // The active package's sync folder followed by "user."; empty while no
    // package is active.
    std::string getUserFilePrefix() const;
    // The level name of the unique-object records' checkpoint.
    FixedSymbol& getCheckpointLevel();
    // Saving is enabled again and the manager listens to the global events
    // "blockSaveProgress" and "unblockSaveProgress" (every level change:
    // an unload drops every connection).
    void connectBlockEvents();
    // Whether the version stored with the last save is one this build
    // accepts (logged, unless nothing was ever saved).
    bool checkVersion();

    // Listeners are called newest first, without payload: after the user's
    // unique objects were read, during a save before the level's sync file
    // is written, and when progress is erased.
    static Event& loadEvent();
    static Event& saveEvent();
    static Event& resetEvent();

    // A save file that read whole but can't be parsed is moved aside as
    // "<path>.damaged" (logged), so that nothing written later replaces what
    // the player had. A file that could not be read is never moved: it is
    // left as it is and no save replaces it (XmlUtils::loadPlayerFile).
    static void keepDamagedFile(const std::string& path, const char* what);
    // The start-up clean-up of init, on its own.
    static void removeStaleTemporaries();

    // Back to a new manager's state (tests): no user, saving enabled.
    void reset();

    // False while "blockSaveProgress" is in force.
    bool saveEnabled = true;
    // The save-game user; empty in editor mode. Fixed: it outlives levels.
    FixedSymbol user;
    // The current level's persistent nodes came from the user's sync file.
    bool levelRestored = false;
    // The level to resume, set by the game's progress reader.
    FixedSymbol lastLevelName;
    FixedSymbol lastLevelKind;

private:
    SavegameManager() = default;
    bool saveTranscendingNode(Node* node);
    void collectDetachedChildren(Node* node, std::vector<Node*>& detached);
    void saveUserData(TiXmlElement* root, Symbol scope);
    void backUp(const std::string& syncFolder);
    void onBlockSaveProgress(void* payload);
    void onUnblockSaveProgress(void* payload);
};

} // namespace TUL
