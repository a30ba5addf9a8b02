#pragma once
// The game's statistics: one integer per named achievement statistic (with
// a target and a scope that decides when it is cleared) and score boards,
// ranked lists of (player, score) under a board name. It is a store only:
// the achievement components read and raise the values themselves and
// report them to the store client.
//
// The definitions come once from "<game data>configuration/achievements.xml";
// a save-game user's values are read from the save file "user.scores.xml"
// when the user is set, written with every save and deleted when the active
// package's progress starts over.
//
//   StatisticsManager& stats = StatisticsManager::instance();
//   stats.addScore(FixedSymbol("user"), 1200, FixedSymbol("forest01.0"));
//   i32 rank = stats.rankOf(FixedSymbol("user"), FixedSymbol("forest01.0"));
//
// Scopes: 0, cleared after every load of a user's values; 1, cleared when a
// package's progress is reset; 2 and above, never cleared (and listed in
// the progress text). Main thread only.
#include <map>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class StatisticsManager {
public:
    struct AchievementEntry {
        FixedSymbol name;
        FixedSymbol description;
        i32 maxValue = 0;
        i32 scope = 0;
        i32 currentValue = 0;
    };
    struct Score {
        FixedSymbol player;
        i32 score = 0;
    };
    struct Scoreboard {
        FixedSymbol name;
        // 0: the highest score first.
        i32 ascending = 0;
        i32 limit = 10;
        std::vector<Score> entries;
    };

    static StatisticsManager& instance();

    // loadDefinitions; once at engine start-up.
    void init() { loadDefinitions(); }
    // Forgets every value and board (the game's shutdown).
    void shutdown();

    // Reads the definitions file; a missing one is logged and skipped.
    void loadDefinitions();
    // Creates or overwrites the entry (value 0); the number of entries - 1.
    i32 addAchievement(FixedSymbol name, FixedSymbol description, i32 maxValue, i32 scope);
    // Creates or overwrites the board (no entries); the number of boards - 1.
    i32 addScoreboard(FixedSymbol name, i32 limit, i32 ascending);
    AchievementEntry* findAchievement(FixedSymbol name);

    // loadScores, then clearSessionValues.
    void loadUser();
    // Merges the user's values file into what is held: a value becomes the
    // larger of the two, and a board holds each (player, score) pair as
    // often as the held board or the file does, whichever more, trimmed to
    // the file's "limit" (10 without one). A missing file is created empty;
    // a file that can't be parsed is kept aside and nothing is read.
    void loadScores();
    // Writes the values file when there is anything to write (an existing
    // file stays otherwise). False, logged, when the write failed or there
    // is no active package to write it in.
    bool save();
    bool saveScores() { return save(); }
    // Deletes the user's values file; the held values stay.
    void deleteScores();
    void clearSessionValues() { clearScope(0); }
    void clearProgressValues() { clearScope(1); }

    // For each statistic of scope 2 and above: "%s %d/%d\n" (description,
    // value, target) with a target above 0, else "%s %d\n".
    std::string progressText() const;

    // Appends the entry (creating the board when missing), sorts, and gives
    // the 0-based place of the first entry with that player and score.
    i32 addScore(FixedSymbol player, i32 score, FixedSymbol board);
    // The 1-based place of the player's first entry; -1 when there is none.
    i32 rankOf(FixedSymbol player, FixedSymbol board);
    // The best score (copied to out when given); -1 for an empty board. A
    // missing board is created with limit 10.
    i32 bestScore(FixedSymbol board, Score* out);
    std::vector<Score> scores(FixedSymbol board);
    void topScores(std::vector<Score>& out, u32 count, FixedSymbol board);
    // Sorts and keeps the first count entries.
    void trimScoreboard(FixedSymbol board, u32 count);
    // Score order: by score, highest first (lowest first when ascending),
    // equal scores by player name in byte order.
    static void sortScoreboard(Scoreboard& board);

    // Level-change and level-exit hooks of the game flow; nothing to do.
    void onLevelChange() {}
    void onLevelExit() {}

    static std::string definitionsPath();
    // The save-file prefix followed by "scores.xml"; empty with no active package.
    static std::string userFilePath();

    // Both maps in pointer order of their names.
    std::map<FixedSymbol, AchievementEntry> achievements;
    std::map<FixedSymbol, Scoreboard> scoreboards;

private:
    StatisticsManager() = default;
    void clearScope(i32 scope);
};

} // namespace TUL
