/*
 * Reads level descriptions, kind texts and hints from XML into maps keyed by symbols, and keeps
 * the playlists built from those levels. Loading passes each accepted level through addLevel,
 * which reaches its set through setFor, the one place here that creates sets and numbers them. An
 * entry normally holds just a key into the environments map, so both are filled together and
 * cleared together. Lookups of unknown kinds or keys give empty results instead of failing. The
 * file operations work on disk and on the active package's level list and leave the loaded maps
 * alone.
 */
#include "core/gameManagement/LevelCollection.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>
#include "core/gameManagement/PackageManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"
#include "utils/XmlUtils.h"

namespace TUL {

namespace {

// This name is a key of the sets map like any other; copySetToRandom and removeFromRandom have to
// use the same spelling to meet on one set.
const char* const randomSetName = "RANDOM";
const char* const defaultSetName = "default";

std::string levelCollectionTrimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast matters: isspace is undefined for negative char values, which bytes above 127 can
    // be. Text of white space alone moves begin up to end and gives an empty string.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// A missing attribute and an empty one both give the empty symbol, so callers need a single test
// for "no text".
FixedSymbol textOf(const TiXmlElement* element, const char* attribute) {
    const char* value = element->Attribute(attribute);
    return value && *value ? FixedSymbol(value) : FixedSymbol();
}

FixedSymbol levelCollectionLookUp(const std::map<FixedSymbol, FixedSymbol>& texts, FixedSymbol kind) {
    auto it = texts.find(kind);
    return it == texts.end() ? FixedSymbol() : it->second;
}

} // namespace

// With a dot allowed, kind "a.b" and level "c" would form "a.b.c", which splits into kind "a" and
// level "b.c".
bool LevelCollection::isKindName(const char* kind) {
    // The state name "<kind>.<level>" is split at its first '.' (force-grid
    // files, the last edited level), so the kind holds none.
    return PathNames::isPlainFileName(kind) && !std::strchr(kind, '.');
}

std::vector<std::string> LevelCollection::splitList(const char* text) {
    std::vector<std::string> pieces;
    if (!text)
        return pieces;
    const std::string all(text);
    std::size_t start = 0;
    // For "a, b," the pieces are "a" and "b": after the last comma start is 5, the text's size,
    // and the loop ends. "a,,b" gives "a", an empty piece and "b".
    while (start < all.size()) {
        const std::size_t comma = all.find(',', start);
        const std::size_t end = comma == std::string::npos ? all.size() : comma;
        pieces.push_back(levelCollectionTrimmed(all.substr(start, end - start)));
        // Without this exit the last piece would set start to npos + 1, which wraps to 0, and the
        // list would be read again without end.
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

// ---- Loading ----------------------------------------------------------------

void LevelCollection::load(const char* packageFolder, const std::vector<FixedSymbol>* allowedNames) {
    // Clearing comes first, so a folder without descriptions leaves both maps empty. Playlists
    // such as "RANDOM" go as well and have to be rebuilt after a load.
    environments.clear();
    sets.clear();
    // Subfolder names are appended without a separator, so the folder has to end in one. A null
    // folder becomes the empty string, which makes the paths relative.
    const std::string folder = packageFolder ? packageFolder : "";
    std::vector<std::string> files;
    System::listFiles(files, (folder + "levels").c_str(), ".desc.xml");
    const FixedSymbol defaultSet(defaultSetName);
    for (const std::string& file : files) {
        // Backups such as "x.desc.xml.bak1" are listed too; their level name
        // is the name less nine characters, as for any description file.
        const std::string levelName = file.size() >= 9 ? file.substr(0, file.size() - 9) : file;
        // A null list admits every file. The comparison uses the shortened name: "x.desc.xml.bak1"
        // has 15 characters, keeps 6 and counts as "x.desc", so a list with just "x" does not
        // admit it.
        if (allowedNames) {
            bool allowed = false;
            for (const FixedSymbol& name : *allowedNames) {
                if (levelName == name.c_str()) {
                    allowed = true;
                    break;
                }
            }
            if (!allowed)
                continue;
        }
        TiXmlDocument document;
        if (!XmlUtils::loadDocument(&document, (folder + "levels/" + file).c_str(), true))
            continue;
        const TiXmlElement* root = document.RootElement();
        if (!root)
            continue;
        const TiXmlElement* kindElement = root->FirstChildElement("kind");
        const TiXmlElement* envsElement = root->FirstChildElement("envs");
        const char* kindText = kindElement ? kindElement->Attribute("value") : nullptr;
        const char* envsText = envsElement ? envsElement->Attribute("value") : nullptr;
        // Both elements need a "value" attribute, but "envs" may be empty: splitList then gives no
        // pieces and the level is added with an empty environment list.
        if (!kindText || !envsText)
            continue;
        // Level and kind end up in file names (the level's files and its
        // force-grid file): names that could reach elsewhere are refused.
        if (!PathNames::isPlainFileName(levelName)) {
            TUL_LOG_ERROR("Level description '%s' refused: the level name is not a plain file name", file.c_str());
            continue;
        }
        if (!isKindName(kindText)) {
            TUL_LOG_ERROR("Level %s refused: its kind '%s' is not a plain name without dots", levelName.c_str(),
                          kindText);
            continue;
        }

        const FixedSymbol kind(kindText);
        std::vector<FixedSymbol> list;
        // A refused environment name costs just that piece; the level is still added with the
        // names that remain.
        for (const std::string& piece : splitList(envsText)) {
            if (!PathNames::isPlainFileName(piece)) {
                TUL_LOG_ERROR("Level %s: environment name '%s' is not a plain name, skipped", levelName.c_str(),
                              piece.c_str());
                continue;
            }
            list.push_back(FixedSymbol(piece));
        }
        const FixedSymbol level(levelName);
        // Level "demo" of kind "Level" gets the key "env.demo.Level". The same key goes into the
        // map and into the entry, which is how getEnvironments finds the list later.
        const FixedSymbol key("env." + levelName + "." + kind.c_str());
        // emplace keeps the first list of a key. A second file that yields the same level name and
        // kind still appends an entry to the set, and that entry shares the first list.
        environments.emplace(key, list);
        addLevel(level, kind, key, defaultSet);
    }
}

void LevelCollection::loadKindFile(const std::string& path) {
    TiXmlDocument document;
    // A file that can't be loaded leaves the maps as they are, so either kind file may be absent.
    if (!XmlUtils::loadDocument(&document, path.c_str(), false)) {
        TUL_LOG("Cannot load kind file '%s', skipping", path.c_str());
        return;
    }
    const TiXmlElement* root = document.RootElement();
    for (const TiXmlElement* kind = root ? root->FirstChildElement("kind") : nullptr; kind;
         kind = kind->NextSiblingElement("kind")) {
        const FixedSymbol name = textOf(kind, "name");
        // emplace ignores a kind that is already present. A missing attribute is stored as an
        // empty text and counts as the first one, so a later file does not fill it in.
        kindDescriptions.emplace(name, textOf(kind, "description"));
        kindAlternativeDescriptions.emplace(name, textOf(kind, "alternativeDescription"));
        kindDisplayNames.emplace(name, textOf(kind, "displayName"));
    }
}

void LevelCollection::loadKinds() {
    kindDisplayNames.clear();
    kindDescriptions.clear();
    kindAlternativeDescriptions.clear();
    // The order of the two calls decides which text wins: a kind described in the global file
    // keeps those texts, and the game's file adds the kinds not named there.
    loadKindFile(std::string(System::getGlobalDataFolder().c_str()) + "configuration/kinds.xml");
    loadKindFile(std::string(System::getGameDataFolder().c_str()) + "configuration/kinds.xml");
}

void LevelCollection::loadHints() {
    hints.clear();
    const std::string path = std::string(System::getGameDataFolder().c_str()) + "configuration/hints.xml";
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(&document, path.c_str(), false)) {
        TUL_LOG("No hints file to load: '%s'", path.c_str());
        return;
    }
    const TiXmlElement* root = document.RootElement();
    for (const TiXmlElement* hint = root ? root->FirstChildElement("hint") : nullptr; hint;
         hint = hint->NextSiblingElement("hint")) {
        const FixedSymbol kind = textOf(hint, "kind");
        const FixedSymbol text = textOf(hint, "hint");
        // A hint without a kind or without text is dropped. The multimap keeps several hints per
        // kind, which randomHint collects again.
        if (kind && text)
            hints.emplace(kind, text);
    }
}

// ---- Queries ----------------------------------------------------------------

std::vector<FixedSymbol> LevelCollection::getEnvironments(FixedSymbol key) const {
    auto it = environments.find(key);
    return it == environments.end() ? std::vector<FixedSymbol>() : it->second;
}

FixedSymbol LevelCollection::getKindDisplayName(FixedSymbol kind) const { return levelCollectionLookUp(kindDisplayNames, kind); }
FixedSymbol LevelCollection::getKindDescription(FixedSymbol kind) const { return levelCollectionLookUp(kindDescriptions, kind); }
FixedSymbol LevelCollection::getKindAlternativeDescription(FixedSymbol kind) const {
    return levelCollectionLookUp(kindAlternativeDescriptions, kind);
}

FixedSymbol LevelCollection::randomHint(FixedSymbol kind) const {
    std::vector<FixedSymbol> list;
    auto range = hints.equal_range(kind);
    for (auto it = range.first; it != range.second; ++it)
        list.push_back(it->second);
    // This test protects front() below, which is undefined on an empty vector.
    if (list.empty())
        return FixedSymbol();
    // Each step swaps element i with one at 0 to i. With three hints, the third reaches the front
    // when j is 0 out of 0, 1 and 2, and the other two share the remaining cases evenly. A single
    // hint skips the loop and uses no random number.
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::size_t j = static_cast<std::size_t>(std::rand()) % (i + 1);
        std::swap(list[i], list[j]);
    }
    return list.front();
}

// ---- Sets -------------------------------------------------------------------

LevelSet& LevelCollection::setFor(FixedSymbol setName) {
    auto it = sets.find(setName);
    if (it != sets.end())
        return it->second;
    LevelSet set;
    set.name = setName;
    // The size is read before the insertion: the first set gets 0, the third gets 2. Sets are not
    // erased singly in this code, so the indices run without gaps.
    set.index = static_cast<i32>(sets.size());
    // References to map elements survive later insertions, so callers may hold this one while
    // other sets are created. It ends when load clears the map.
    return sets.emplace(setName, set).first->second;
}

std::vector<FixedSymbol> LevelCollection::getSetNames() const {
    std::vector<FixedSymbol> names(sets.size());
    // The map runs in key order, not creation order, so each name is placed by its index. The
    // bounds test guards the write, since the sets map is public and an index could be changed
    // from outside.
    for (const auto& entry : sets) {
        const i32 index = entry.second.index;
        if (index >= 0 && static_cast<std::size_t>(index) < names.size())
            names[static_cast<std::size_t>(index)] = entry.first;
    }
    return names;
}

LevelEntry& LevelCollection::addLevel(FixedSymbol levelName, FixedSymbol kind, FixedSymbol environmentKey,
                                      FixedSymbol setName) {
    LevelSet& set = setFor(setName);
    LevelEntry entry;
    entry.name = levelName;
    entry.kind = kind;
    entry.environmentKey = environmentKey;
    set.entries.push_back(entry);
    return set.entries.back();
}

LevelEntry& LevelCollection::addLevelWithEnvironments(FixedSymbol levelName, FixedSymbol kind,
                                                      const std::vector<FixedSymbol>& environmentList,
                                                      FixedSymbol setName) {
    // The empty key marks an entry that carries its own list. The list is assigned at once,
    // because another append to the set may move the entries and end the reference.
    LevelEntry& entry = addLevel(levelName, kind, FixedSymbol(), setName);
    entry.environmentList = environmentList;
    return entry;
}

void LevelCollection::defineSet(FixedSymbol setName, FixedSymbol label) {
    LevelSet& set = setFor(setName);
    // Only the entries and the label change for an existing set; its index stays, and with it its
    // place in getSetNames.
    set.entries.clear();
    set.label = label;
}

void LevelCollection::clearSet(FixedSymbol setName) {
    // Uses find and not setFor, so clearing an unknown name creates no set. A known set stays
    // registered with its label and index.
    auto it = sets.find(setName);
    if (it != sets.end())
        it->second.entries.clear();
}

bool LevelCollection::setContains(FixedSymbol setName, FixedSymbol levelName, FixedSymbol kind) {
    // Going through setFor means that asking about an unknown name creates that set, empty and
    // with the next index; hence the method is not const. Name and kind both have to match, as one
    // level name may occur with several kinds.
    for (const LevelEntry& entry : setFor(setName).entries) {
        if (entry.name == levelName && entry.kind == kind)
            return true;
    }
    return false;
}

void LevelCollection::copySetToRandom(FixedSymbol setName) {
    const FixedSymbol randomName(randomSetName);
    // Makes sure the source exists, so the find below can be dereferenced without a test. It also
    // fixes the numbering: when neither set exists yet, the source gets the lower index and
    // "RANDOM" the next.
    setFor(setName);
    LevelSet& random = setFor(randomName);
    random.entries.clear();
    // With "RANDOM" as its own source the call ends here, with the set emptied.
    if (setName == randomName)
        return;
    // The entries are copied by value, so removing levels from "RANDOM" later leaves the source
    // set whole.
    const std::vector<LevelEntry> copied = sets.find(setName)->second.entries;
    random.entries.insert(random.entries.end(), copied.begin(), copied.end());
}

void LevelCollection::removeFromRandom(FixedSymbol levelName, FixedSymbol kind) {
    auto it = sets.find(FixedSymbol(randomSetName));
    if (it == sets.end())
        return;
    std::vector<LevelEntry>& entries = it->second.entries;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->name == levelName && entry->kind == kind) {
            // Erasing invalidates the loop's iterators, so the method returns right away. Of
            // several equal entries the first one goes and the others stay.
            entries.erase(entry);
            return;
        }
    }
}

// ---- Files ------------------------------------------------------------------

void LevelCollection::copyLevelFiles(const char* sourceFolder, const char* sourceName, const char* targetFolder,
                                     const char* targetName) {
    // Null pointers have to be turned away before the names are logged or built into strings
    // below.
    if (!sourceFolder || !sourceName || !targetFolder || !targetName)
        return;
    // A template's level is "templates/<name>": names are relative paths
    // below the levels folder.
    if (!PathNames::isRelativePathBelow(sourceName) || !PathNames::isRelativePathBelow(targetName)) {
        TUL_LOG_ERROR("Level files of '%s' not copied to '%s': not plain level names", sourceName, targetName);
        return;
    }
    static const char* const levelSuffixes[] = {".config.xml", ".desc.xml", ".objects.xml", ".resources.xml",
                                                ".sync.xml"};
    const std::string from(sourceFolder);
    const std::string to(targetFolder);
    for (const char* suffix : levelSuffixes) {
        // The source name may contain a folder: "templates/demo" is read from
        // "levels/templates/demo.config.xml", while the target "cave" is written to
        // "levels/cave.config.xml". Note that copyFile takes the target first.
        const std::string source = from + "levels/" + sourceName + suffix;
        if (System::fileExists(source.c_str()))
            System::copyFile((to + "levels/" + targetName + suffix).c_str(), source.c_str());
    }
    const std::string grid = from + "forcegrids/" + sourceName + ".bfg";
    if (System::fileExists(grid.c_str()))
        System::copyFile((to + "forcegrids/" + targetName + ".bfg").c_str(), grid.c_str());
}

bool LevelCollection::createLevelFromTemplate(const char* templateName, const char* newLevelName) {
    // Stricter than copyLevelFiles, which accepts relative paths: the "templates/" prefix is added
    // here, and the new name goes into the package's level list, where names have to be plain.
    if (!PathNames::isPlainFileName(templateName) || !PathNames::isPlainFileName(newLevelName)) {
        TUL_LOG_ERROR("Cannot create level '%s' from template '%s': not plain names", newLevelName ? newLevelName : "",
                      templateName ? templateName : "");
        return false;
    }
    PackageInfo* package = PackageManager::getActivePackage();
    if (!package) {
        TUL_LOG_ERROR("Cannot create level '%s': no active package", newLevelName);
        return false;
    }
    const std::string source = std::string("templates/") + templateName;
    // The copy returns no result, so the name joins the package's list whichever template files
    // were present. The loaded sets don't know the new level until the collection is loaded again.
    copyLevelFiles(package->folder.c_str(), source.c_str(), package->folder.c_str(), newLevelName);
    package->levels.push_back(FixedSymbol(newLevelName));
    return true;
}

// ---- Reports ----------------------------------------------------------------

void LevelCollection::printSet(FixedSymbol setName) const {
    auto it = sets.find(setName);
    if (it == sets.end()) {
        TUL_LOG("LevelCollection::printSet: Set %s not found!", setName.c_str());
        return;
    }
    TUL_LOG("Level set %s:", setName.c_str());
    // Prints the entries in playlist order, by level name alone; equal names of different kinds
    // look the same here.
    for (const LevelEntry& entry : it->second.entries)
        TUL_LOG("%s", entry.name.c_str());
}

void LevelCollection::printEnvironment(FixedSymbol key) const {
    // Expects the whole key, such as "env.demo.Level", and not the level name.
    auto it = environments.find(key);
    if (it == environments.end()) {
        TUL_LOG("LevelCollection::printEnvironment: Environment %s not found!", key.c_str());
        return;
    }
    TUL_LOG("Environment %s:", key.c_str());
    for (const FixedSymbol& name : it->second)
        TUL_LOG("\"%s\"", name.c_str());
}

} // namespace TUL
