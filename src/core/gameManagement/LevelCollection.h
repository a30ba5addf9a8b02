#pragma once
// The levels of the active package with their kinds and environments, the
// texts shown for level kinds, hints, and named level sets (playlists).
//
// A level is described by "<name>.desc.xml" in the package's "levels"
// folder: "kind" gives its kind, "envs" its environments (comma separated).
// Every level read from a package goes into the set "default". Sets that
// any operation creates get the number of sets that existed before as
// their index, so the indices of getSetNames never collide.
//
// Names read from data that become parts of paths (level names, kinds and
// environment names here, level names of package lists) must be plain file
// names (utils/PathNames.h); others are skipped with a log line.
#include <map>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

struct LevelEntry {
    FixedSymbol name;
    FixedSymbol kind;
    // The key of the level's list in LevelCollection::environments; empty
    // for entries that carry their own list.
    FixedSymbol environmentKey;
    std::vector<FixedSymbol> environmentList;
};

struct LevelSet {
    FixedSymbol name;
    FixedSymbol label;
    std::vector<LevelEntry> entries;
    // Creation order: the number of sets that existed when it was made.
    i32 index = 0;
};

class LevelCollection {
public:
    LevelCollection() = default;
    virtual ~LevelCollection() = default;

    // Replaces the environments and sets with the described levels of the
    // package folder. With a list of allowed names only those levels are
    // taken (an empty list admits none).
    void load(const char* packageFolder, const std::vector<FixedSymbol>* allowedNames);
    // Replaces the kind texts from "configuration/kinds.xml" of the global
    // data folder, then of the game's data folder; the first text of a kind
    // wins.
    void loadKinds();
    // Replaces the hints from the game's "configuration/hints.xml".
    void loadHints();

    std::vector<FixedSymbol> getEnvironments(FixedSymbol key) const;
    FixedSymbol getKindDisplayName(FixedSymbol kind) const;
    FixedSymbol getKindDescription(FixedSymbol kind) const;
    FixedSymbol getKindAlternativeDescription(FixedSymbol kind) const;
    // One of the kind's hints, shuffled with rand(); empty when it has none.
    FixedSymbol randomHint(FixedSymbol kind) const;

    // Every set name at its set's index.
    std::vector<FixedSymbol> getSetNames() const;
    // Appends an entry to the set (created when missing). The reference
    // lasts until the set changes.
    LevelEntry& addLevel(FixedSymbol levelName, FixedSymbol kind, FixedSymbol environmentKey, FixedSymbol setName);
    LevelEntry& addLevelWithEnvironments(FixedSymbol levelName, FixedSymbol kind,
                                         const std::vector<FixedSymbol>& environmentList, FixedSymbol setName);
    // A new set gets the label; an existing one is emptied and gets it.
    void defineSet(FixedSymbol setName, FixedSymbol label);
    void clearSet(FixedSymbol setName);
    bool setContains(FixedSymbol setName, FixedSymbol levelName, FixedSymbol kind);
    // "RANDOM" becomes a copy of the set.
    void copySetToRandom(FixedSymbol setName);
    void removeFromRandom(FixedSymbol levelName, FixedSymbol kind);

    // Copies the level files of "templates/<templateName>" of the active
    // package to the new name and appends the name to the package's level
    // list. False, with a log line, for names that aren't safe or without an
    // active package.
    bool createLevelFromTemplate(const char* templateName, const char* newLevelName);
    // Copies the config, description, objects, resources and sync files and
    // the force grid of one level; missing sources are skipped silently.
    // Both names must be relative paths below the levels folder (a level
    // template is "templates/<name>"); otherwise nothing is copied.
    static void copyLevelFiles(const char* sourceFolder, const char* sourceName, const char* targetFolder,
                               const char* targetName);

    void printSet(FixedSymbol setName) const;
    void printEnvironment(FixedSymbol key) const;

    // A kind that can stand in a level state's name "<kind>.<level>": a
    // plain file name without dots.
    static bool isKindName(const char* kind);
    // Splits a comma list, trimming white space around each piece. Empty
    // pieces stay (as empty names), except after a comma at the very end.
    static std::vector<std::string> splitList(const char* text);

    std::map<FixedSymbol, std::vector<FixedSymbol>> environments;
    std::map<FixedSymbol, LevelSet> sets;
    std::map<FixedSymbol, FixedSymbol> kindDisplayNames;
    std::map<FixedSymbol, FixedSymbol> kindDescriptions;
    std::map<FixedSymbol, FixedSymbol> kindAlternativeDescriptions;
    std::multimap<FixedSymbol, FixedSymbol> hints;

private:
    LevelSet& setFor(FixedSymbol setName);
    void loadKindFile(const std::string& path);
};

} // namespace TUL
