/*
 * Keeps the game's named values and score boards in two maps and moves them between memory and
 * XML. Definitions create the achievement entries first; a user's file is then merged in, so
 * values for names without an entry are not taken, while an unknown board is created on the spot.
 * Methods that need a ranking sort the board in place before they look at it, so the order of
 * entries in memory counts for nothing between calls. Saving walks both maps and writes names,
 * current values and scores, leaving scopes and targets to the definitions.
 */
#include "stats/StatisticsManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <tinyxml.h>

#include "core/EventManager.h"
#include "core/SavegameManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/XmlUtils.h"

namespace TUL {
namespace {

FixedSymbol statisticsManagerAttributeSymbol(const TiXmlElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text && *text ? FixedSymbol(text) : FixedSymbol();
}

// TinyXML reports success only when the attribute exists and reads as a number; with fallback 10,
// both a missing limit and limit="abc" give 10.
i32 attributeInt(const TiXmlElement* element, const char* name, i32 fallback) {
    int value = 0;
    return element->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? static_cast<i32>(value) : fallback;
}

// The order of a board: by score (highest first unless ascending), then
// by player name byte by byte.
bool comesBefore(const StatisticsManager::Score& a, const StatisticsManager::Score& b, bool ascending) {
    // Only unequal scores are decided here. Of 900 and 700 the 900 comes first, or last when
    // ascending; two 900s go on to the names, and of two equal pairs neither comes before the
    // other, as std::stable_sort requires.
    if (a.score != b.score)
        return ascending ? a.score < b.score : a.score > b.score;
    return std::strcmp(a.player.c_str(), b.player.c_str()) < 0;
}

} // namespace

StatisticsManager& StatisticsManager::instance() {
    static StatisticsManager* manager = new StatisticsManager();
    return *manager;
}

void StatisticsManager::shutdown() {
    achievements.clear();
    scoreboards.clear();
}

std::string StatisticsManager::definitionsPath() {
    return std::string(System::getGameDataFolder().c_str()) + "configuration/achievements.xml";
}

std::string StatisticsManager::userFilePath() {
    // An empty prefix must not become the bare name "scores.xml": loadScores, save and
    // deleteScores take an empty path as the sign to leave the disk alone.
    const std::string prefix = SavegameManager::instance().getUserFilePrefix();
    return prefix.empty() ? std::string() : prefix + "scores.xml";
}

void StatisticsManager::loadDefinitions() {
    const std::string path = definitionsPath();
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(&document, path.c_str(), true)) {
        TUL_LOG("Didn't find '%s'. Skipping", path.c_str());
        return;
    }
    const TiXmlElement* first = document.FirstChildElement();
    if (!first)
        return;
    for (const TiXmlElement* element = first->FirstChildElement("achievement"); element;
         element = element->NextSiblingElement("achievement"))
        addAchievement(statisticsManagerAttributeSymbol(element, "name"), statisticsManagerAttributeSymbol(element, "description"),
                       attributeInt(element, "maxValue", 0), attributeInt(element, "scope", 0));
    for (const TiXmlElement* element = first->FirstChildElement("scoreboard"); element;
         element = element->NextSiblingElement("scoreboard"))
        addScoreboard(statisticsManagerAttributeSymbol(element, "name"), attributeInt(element, "limit", 10), 0);
}

i32 StatisticsManager::addAchievement(FixedSymbol name, FixedSymbol description, i32 maxValue, i32 scope) {
    AchievementEntry& entry = achievements[name];
    entry.name = name;
    entry.description = description;
    entry.maxValue = maxValue;
    entry.scope = scope;
    // Defining a name again resets its value, so definitions have to be loaded before a user's
    // values, not after.
    entry.currentValue = 0;
    // The result counts entries and is no position: with three entries, defining one of them again
    // returns 2 whichever it was.
    return static_cast<i32>(achievements.size()) - 1;
}

i32 StatisticsManager::addScoreboard(FixedSymbol name, i32 limit, i32 ascending) {
    Scoreboard& board = scoreboards[name];
    board.name = name;
    board.limit = limit;
    board.ascending = ascending;
    board.entries.clear();
    return static_cast<i32>(scoreboards.size()) - 1;
}

StatisticsManager::AchievementEntry* StatisticsManager::findAchievement(FixedSymbol name) {
    const auto found = achievements.find(name);
    // std::map keeps its nodes in place, so the pointer stays good while other entries are added,
    // until shutdown clears the map.
    return found == achievements.end() ? nullptr : &found->second;
}

void StatisticsManager::loadUser() {
    // Merging first and clearing second makes scope 0 end at 0 whatever the file held; the other
    // order would let saved session values back in.
    loadScores();
    clearSessionValues();
}

void StatisticsManager::loadScores() {
    const std::string path = userFilePath();
    if (path.empty())
        return;
    TiXmlDocument document;
    switch (XmlUtils::loadPlayerFile(&document, path.c_str())) {
    case XmlUtils::LoadResult::Loaded:
        break;
    case XmlUtils::LoadResult::Missing:
        if (!XmlUtils::createEmptyDocument(path.c_str()))
            TUL_LOG_ERROR("the statistics file '%s' could not be created", path.c_str());
        return;
    case XmlUtils::LoadResult::Damaged:
        SavegameManager::keepDamagedFile(path, "statistics and scores");
        return;
    case XmlUtils::LoadResult::Unreadable:
        // Logged; the file stays, and no save replaces it.
        return;
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    EventManager& events = EventManager::instance();
    for (const TiXmlElement* element = root->FirstChildElement("achievement"); element;
         element = element->NextSiblingElement("achievement")) {
        FixedSymbol name = statisticsManagerAttributeSymbol(element, "name");
        // Held 5 against 3 in the file stays 5; held 2 becomes 3. A name without an entry is
        // passed over, yet the event below still goes out for it.
        if (AchievementEntry* entry = findAchievement(name))
            entry->currentValue = std::max(entry->currentValue, attributeInt(element, "currentValue", 0));
        events.send(nullptr, ".achievementChanged", &name);
    }
    for (const TiXmlElement* element = root->FirstChildElement("scoreboard"); element;
         element = element->NextSiblingElement("scoreboard")) {
        const FixedSymbol name = statisticsManagerAttributeSymbol(element, "name");
        const i32 limit = attributeInt(element, "limit", 10);
        // A new board takes the file's limit; one already held keeps its own limit field, though
        // the trim at the end uses the file's number.
        if (scoreboards.find(name) == scoreboards.end())
            addScoreboard(name, limit, 0);
        Scoreboard& board = scoreboards[name];
        // Every return from the editor loads the same file again: a pair is
        // added only beyond the number of times the board holds it already.
        std::map<std::pair<const char*, i32>, u32> held, read;
        // Counted once, before anything is added, so that the additions below don't raise the
        // number they are measured against. The keys compare name pointers, not text.
        for (const Score& entry : board.entries)
            ++held[{entry.player.get(), entry.score}];
        for (const TiXmlElement* scoreElement = element->FirstChildElement("score"); scoreElement;
             scoreElement = scoreElement->NextSiblingElement("score")) {
            Score entry;
            entry.player = statisticsManagerAttributeSymbol(scoreElement, "player");
            entry.score = attributeInt(scoreElement, "score", 0);
            const std::pair<const char*, i32> key{entry.player.get(), entry.score};
            // With (ann, 100) held once and listed twice in the file, the first gives 1 > 1 and is
            // skipped, the second 2 > 1 and is added: the board ends with two. A pair not held
            // counts as 0, so its first is added.
            if (++read[key] > held[key])
                board.entries.push_back(entry);
        }
        // A negative limit is taken as 0, which empties the board; cast directly it would become a
        // huge count and trim nothing.
        trimScoreboard(name, limit > 0 ? static_cast<u32>(limit) : 0u);
    }
}

bool StatisticsManager::save() {
    const std::string path = userFilePath();
    if (path.empty()) {
        TUL_LOG_ERROR("no active package: the statistics are not saved");
        return false;
    }
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    // LinkEndChild hands ownership to the parent, so the document frees the whole tree on every
    // return.
    document.LinkEndChild(root);
    for (const auto& [name, entry] : achievements) {
        auto* element = new TiXmlElement("achievement");
        element->SetAttribute("name", entry.name.c_str());
        element->SetAttribute("currentValue", entry.currentValue);
        root->LinkEndChild(element);
    }
    for (auto& [name, board] : scoreboards) {
        sortScoreboard(board);
        auto* element = new TiXmlElement("scoreboard");
        element->SetAttribute("name", board.name.c_str());
        for (const Score& entry : board.entries) {
            auto* scoreElement = new TiXmlElement("score");
            scoreElement->SetAttribute("player", entry.player.c_str());
            scoreElement->SetAttribute("score", entry.score);
            element->LinkEndChild(scoreElement);
        }
        root->LinkEndChild(element);
    }
    if (!root->FirstChildElement())
        return true;
    return XmlUtils::saveDocument(&document);
}

void StatisticsManager::deleteScores() {
    const std::string path = userFilePath();
    if (!path.empty())
        System::deleteFile(path.c_str());
}

void StatisticsManager::clearScope(i32 scope) {
    for (auto& [name, entry] : achievements)
        if (entry.scope == scope)
            entry.currentValue = 0;
}

std::string StatisticsManager::progressText() const {
    // "%s %d/%d\n" or "%s %d\n", built whole: a description is never cut.
    std::string text;
    // The longest text is " -2147483648/2147483647\n", 24 characters and the terminator, so 32 is
    // enough.
    char numbers[32];
    for (const auto& [name, entry] : achievements) {
        if (entry.scope < 2)
            continue;
        if (entry.maxValue > 0)
            std::snprintf(numbers, sizeof numbers, " %d/%d\n", entry.currentValue, entry.maxValue);
        else
            std::snprintf(numbers, sizeof numbers, " %d\n", entry.currentValue);
        text += entry.description.c_str();
        text += numbers;
    }
    return text;
}

void StatisticsManager::sortScoreboard(Scoreboard& board) {
    const bool ascending = board.ascending != 0;
    std::stable_sort(board.entries.begin(), board.entries.end(),
                     [ascending](const Score& a, const Score& b) { return comesBefore(a, b, ascending); });
}

i32 StatisticsManager::addScore(FixedSymbol player, i32 score, FixedSymbol boardName) {
    auto found = scoreboards.find(boardName);
    if (found == scoreboards.end()) {
        addScoreboard(boardName, 10, 0);
        found = scoreboards.find(boardName);
    }
    Scoreboard& board = found->second;
    // Not trimmed here, so a board may hold more than its limit. Adding 1000 to a board of 1200
    // and 900 gives place 1; a repeated pair gives the place of its first copy.
    board.entries.push_back(Score{player, score});
    sortScoreboard(board);
    for (std::size_t i = 0; i < board.entries.size(); ++i)
        if (board.entries[i].player == player && board.entries[i].score == score)
            return static_cast<i32>(i);
    return -1;
}

i32 StatisticsManager::rankOf(FixedSymbol player, FixedSymbol boardName) {
    const auto found = scoreboards.find(boardName);
    if (found == scoreboards.end())
        return -1;
    sortScoreboard(found->second);
    const std::vector<Score>& entries = found->second.entries;
    // Counts places from 1, where addScore counts from 0. A player with several entries is ranked
    // by the first, the best one.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].player == player)
            return static_cast<i32>(i) + 1;
    return -1;
}

i32 StatisticsManager::bestScore(FixedSymbol boardName, Score* out) {
    auto found = scoreboards.find(boardName);
    if (found == scoreboards.end()) {
        addScoreboard(boardName, 10, 0);
        found = scoreboards.find(boardName);
    }
    Scoreboard& board = found->second;
    sortScoreboard(board);
    if (board.entries.empty())
        return -1;
    if (out)
        *out = board.entries.front();
    return board.entries.front().score;
}

std::vector<StatisticsManager::Score> StatisticsManager::scores(FixedSymbol boardName) {
    const auto found = scoreboards.find(boardName);
    if (found == scoreboards.end())
        return {};
    sortScoreboard(found->second);
    return found->second.entries;
}

void StatisticsManager::topScores(std::vector<Score>& out, u32 count, FixedSymbol boardName) {
    const auto found = scoreboards.find(boardName);
    if (found == scoreboards.end())
        return;
    sortScoreboard(found->second);
    const std::vector<Score>& entries = found->second.entries;
    // Appends to what out already holds and stops at the end of a shorter board: asking for 5 of 3
    // entries adds 3.
    for (std::size_t i = 0; i < entries.size() && i < count; ++i)
        out.push_back(entries[i]);
}

void StatisticsManager::trimScoreboard(FixedSymbol boardName, u32 count) {
    const auto found = scoreboards.find(boardName);
    if (found == scoreboards.end())
        return;
    sortScoreboard(found->second);
    // Cuts only: without the test, resize would pad a shorter board with empty entries of score 0.
    if (found->second.entries.size() > count)
        found->second.entries.resize(count);
}

} // namespace TUL
