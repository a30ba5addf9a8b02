/*
 * Keeps the registry of built-in and user packages and decides which of them is active. loadAll
 * fills it in a fixed order: built-in packages, the master, user folders, then packages.xml, whose
 * ids can match only packages that are already registered. The methods share one process-wide
 * record, whose map owns the packages while its other fields point into them. setActivePackage
 * moves those pointers and can restart the game, and savePackagesXml writes the last active and
 * last edited package back for the next loadAll. A user package's own data lives in its info.xml,
 * which copyPackage creates and saveInfo updates.
 */
#include "core/gameManagement/PackageManager.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>
#include "core/EditorView.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelCollection.h"
#include "core/stateMachine/State.h"
#include "networking/SteamClient.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"
#include "utils/XmlUtils.h"

namespace TUL {

namespace {

// The map owns the packages through unique_ptr, so their addresses stay the same while the map
// grows. The four pointers own nothing and may be null; they must be reset whenever the map is
// emptied.
struct Packages {
    PackageManager::PackageMap map;
    PackageInfo* active = nullptr;
    PackageInfo* lastActive = nullptr;
    PackageInfo* lastEdited = nullptr;
    PackageInfo* master = nullptr;
};

// Created on first use and not deleted, so it can still be reached while other static objects are
// destroyed at exit.
Packages& packageManagerState() {
    static Packages* packages = new Packages();
    return *packages;
}

// A set save-game user means the game is being played, an empty one that it is not. This decides
// whether an activation is remembered as last active or last edited, and whether a restart loads
// the save game.
bool playing() { return !SavegameManager::instance().currentUser().empty(); }

// The account id is asked for in this code only after this check; without the store, user names
// take its place.
bool storeRunning() { return SteamClient::isInitialized(); }

// A missing attribute and an empty one both give the empty symbol, so callers can't tell them
// apart.
FixedSymbol attributeText(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value && *value ? FixedSymbol(value) : FixedSymbol();
}

// Account numbers are written as signed 32-bit numbers; read either form.
u32 readAccount(const char* text) {
    if (!text || !*text)
        return 0;
    // Parsed with 64 bits and then cut to 32, which makes both forms meet: "-1294967296" and
    // "3000000000" each give 3000000000. Text without a leading number gives 0, which stands for
    // no recorded account.
    return static_cast<u32>(std::strtoll(text, nullptr, 10));
}

u64 readWorkshopId(const char* text) {
    if (!text || !*text)
        return 0;
    return static_cast<u64>(std::strtoull(text, nullptr, 10));
}

// The largest u64 has 20 digits, so 32 bytes are enough. Workshop ids are written as text because
// an int attribute could not hold 64 bits.
std::string decimal(u64 value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

// An id that can name a package folder: a plain file name, so never "."
// or "..", nor a hidden folder such as those the archive unpacker works in.
bool isUsableId(const char* id) { return PathNames::isPlainFileName(id); }

// Whether "p<id>" parses back as an element name.
bool isElementNameText(const char* text) {
    // The "p" in front of the id is already a valid first character, so an id may begin with a
    // digit, '-' or '.' and needs no separate test for its first byte.
    for (const char* c = text; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '.';
        if (!plain)
            return false;
    }
    return true;
}

// Keeps [A-Za-z0-9_-] of a name; every other byte becomes '_'.
std::string plainIdText(const std::string& name) {
    // Works on bytes, not characters: a two-byte UTF-8 letter becomes two underscores, and the
    // length stays the same. Dots are replaced too, so the result can't begin with one and pass
    // for a hidden folder.
    std::string out = name;
    for (char& c : out) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
        if (!plain)
            c = '_';
    }
    return out;
}

// The first package with an id wins. A second one is destroyed here and the caller gets the
// registered record unchanged, so a user folder can't displace a built-in package, and reading a
// folder again doesn't refresh its record.
PackageInfo* addPackage(std::unique_ptr<PackageInfo> package) {
    auto found = packageManagerState().map.find(package->id);
    if (found != packageManagerState().map.end())
        return found->second.get();
    // Taken before the move, which leaves the unique_ptr empty.
    PackageInfo* added = package.get();
    packageManagerState().map.emplace(package->id, std::move(package));
    return added;
}

void readBuiltInPackage(const std::string& file) {
    // Takes off the 12 characters of ".package.xml": "master.package.xml" has 18, which leaves
    // "master". A shorter name is used whole.
    const std::string id = file.size() >= 12 ? file.substr(0, file.size() - 12) : file;
    // The id names the package's sync folder.
    if (!isUsableId(id.c_str())) {
        TUL_LOG_ERROR("Package file '%s' refused: '%s' can't name a package", file.c_str(), id.c_str());
        return;
    }
    const std::string path = std::string(System::getGameDataFolder().c_str()) + "packages/" + file;
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(&document, path.c_str(), true))
        return;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    auto package = std::make_unique<PackageInfo>();
    package->id = FixedSymbol(id);
    package->friendlyName = attributeText(root, "friendlyName");
    package->gameVersion = System::getVersionNumber();
    package->buildNumber = System::getBuildNumber();
    package->folder = System::getGameDataFolder();
    package->syncFolder = PackageManager::getPackageSyncFolder(package->id);
    package->globalFolder = System::getGlobalDataFolder();
    package->startLevel = attributeText(root, "startLevel");
    package->startKind = attributeText(root, "startKind");
    package->levels = PackageManager::readLevels(root->Attribute("levels"), package->id.c_str());
    package->builtIn = true;
    System::createDirectory(package->syncFolder.c_str());
    addPackage(std::move(package));
}

// Must run after the packages are registered, since an entry whose package is not in the map is
// dropped.
void readPackageList() {
    const std::string path = std::string(System::getUserFolder().c_str()) + "packages.xml";
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(&document, path.c_str(), true))
        return;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    // Looked up, never interned: ids, level names and kinds are fixed
    // symbols by now, and text naming none of them names nothing.
    if (const char* id = root->Attribute("lastActivePackage"))
        packageManagerState().lastActive = PackageManager::findPackage(FixedSymbol::find(id));
    if (const char* id = root->Attribute("lastEditedPackage"))
        packageManagerState().lastEdited = PackageManager::findPackage(FixedSymbol::find(id));
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = child->Value();
        if (!name || !*name)
            continue;
        // Skips the one letter that savePackagesXml puts before the id: "pmaster" is looked up as
        // "master".
        PackageInfo* package = PackageManager::findPackage(FixedSymbol::find(name + 1));
        if (!package)
            continue;
        const char* levelName = child->Attribute("lastEditedLevelName");
        const char* levelKind = child->Attribute("lastEditedLevelKind");
        package->lastEditedLevelName = levelName ? FixedSymbol::find(levelName) : FixedSymbol();
        package->lastEditedLevelKind = levelKind ? FixedSymbol::find(levelKind) : FixedSymbol();
    }
}

} // namespace

// ---- PackageInfo --------------------------------------------------------------

bool PackageInfo::saveInfo() {
    // Packages that aren't editable are never written. For the others the file is loaded first and
    // just the attributes below are replaced, so whatever else it holds is kept.
    if (!editable)
        return false;
    const std::string path = std::string(folder.c_str()) + "info.xml";
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(&document, path.c_str(), true))
        return false;
    TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return false;
    root->SetAttribute("levels", PackageManager::joinLevels(levels));
    root->SetAttribute("workshopId", decimal(workshopId));
    // The account is added only where the package has none yet, so a recorded owner is never
    // overwritten. The cast writes large ids as negative numbers, which readAccount turns back.
    if (storeRunning() && steamId == 0)
        root->SetAttribute("steamId", static_cast<int>(SteamClient::getAccountId()));
    // TinyXML keeps a document's file name as its value, so this sets the path to save to.
    document.SetValue(path);
    return XmlUtils::saveDocument(&document);
}

// ---- Names and folders ----------------------------------------------------------

PackageManager& PackageManager::instance() {
    static PackageManager* manager = new PackageManager();
    return *manager;
}

// Folder names here end with a slash; callers append file names to them directly.
FixedSymbol PackageManager::getUserPackageFolder(Symbol id) {
    return FixedSymbol(std::string(System::getPackagesFolder().c_str()) + id.c_str() + "/");
}

FixedSymbol PackageManager::getUserPackageGlobalFolder(Symbol id) {
    return FixedSymbol(std::string(System::getPackagesFolder().c_str()) + id.c_str() + "/global/");
}

FixedSymbol PackageManager::getPackageSyncFolder(Symbol id) {
    return FixedSymbol(std::string(System::getSyncFolder().c_str()) + id.c_str() + "/");
}

// Counterpart of readLevels: a, the empty name and b become "a,,b", and an empty list becomes
// empty text.
std::string PackageManager::joinLevels(const std::vector<FixedSymbol>& levels) {
    std::string text;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0)
            text += ',';
        text += levels[i].c_str();
    }
    // The list is read back by splitList, which drops the piece after a
    // comma at the very end: a list ending in the empty name says so with
    // one comma more ("a," for a and the empty name; "," for it alone).
    if (!levels.empty() && levels.back().empty())
        text += ',';
    return text;
}

// A refused name is missing from the returned list, so the next saveInfo of the package also
// writes the list without it. The package id serves the log line alone and may be null.
std::vector<FixedSymbol> PackageManager::readLevels(const char* text, const char* packageId) {
    std::vector<FixedSymbol> levels;
    for (const std::string& piece : LevelCollection::splitList(text)) {
        // Two commas in a row give the empty name, which the list keeps so
        // that it is written back as it was read; it names no level file.
        if (!piece.empty() && !PathNames::isPlainFileName(piece)) {
            TUL_LOG_ERROR("Package %s: level name '%s' is not a plain name, skipped", packageId ? packageId : "",
                          piece.c_str());
            continue;
        }
        levels.push_back(piece.empty() ? FixedSymbol() : FixedSymbol(piece));
    }
    return levels;
}

// ---- Loading ------------------------------------------------------------------

void PackageManager::loadAll() {
    // Once per engine start; records of an earlier start in the same process
    // hold names of a fixed table that has been emptied since.
    clear();
    std::vector<std::string> files;
    System::listFiles(files, (std::string(System::getGameDataFolder().c_str()) + "packages/").c_str(), "package.xml");
    for (const std::string& file : files)
        readBuiltInPackage(file);

    // While Sym::master is still empty the symbol is made from its text, so the lookup doesn't
    // depend on that constant being filled.
    packageManagerState().master = findPackage(Sym::master.empty() ? FixedSymbol("master") : Sym::master);
    if (!packageManagerState().master) {
        // Without the master package loading stops here: no user package and no package list is
        // read.
        TUL_FATAL("master package (%spackages/master.package.xml) is missing or corrupt!)",
                  System::getGameDataFolder().c_str());
        return;
    }
    // An install that a kill cut short is finished before the folders are
    // read: an old copy renamed aside comes back, leftovers go.
    System::finishInterruptedUnpacks(System::getPackagesFolder().c_str());
    SteamClient::refreshWorkshopItems();
    loadUserPackages();
    // Comes last because its ids are resolved against both built-in and user packages.
    readPackageList();
    // Covers a first run without a list as well as a list naming a package that is gone; after a
    // complete load the last active package is never null.
    if (!packageManagerState().lastActive)
        packageManagerState().lastActive = packageManagerState().master;
}

void PackageManager::loadUserPackages() {
    std::vector<std::string> folders;
    System::listFolders(folders, System::getPackagesFolder().c_str());
    for (const std::string& name : folders) {
        // "." and "..", and the hidden folders of unpacks in progress, are
        // passed over quietly; other names that can't be package ids are
        // refused with a log line.
        if (name.empty() || name[0] == '.')
            continue;
        // The result is not needed: a folder that can't be read as a package is left out and the
        // loop goes on to the next.
        loadUserPackage(FixedSymbol(name));
    }
    // Refreshed once after the whole scan instead of once per package.
    EditorView::current().refreshPackageList();
}

PackageInfo* PackageManager::loadUserPackage(Symbol id) {
    // Checked before any path is built, because the id is joined into folder names as it stands.
    if (!isUsableId(id.c_str())) {
        TUL_LOG_ERROR("'%s' can't name a user package folder; not read", id.c_str());
        return nullptr;
    }
    const FixedSymbol fixedId(id);
    const FixedSymbol folder = getUserPackageFolder(fixedId);
    TiXmlDocument document;
    // The info.xml is what makes a folder a package; without a readable one nothing is registered
    // and no sync folder is created.
    if (!XmlUtils::loadDocument(&document, (std::string(folder.c_str()) + "info.xml").c_str(), true))
        return nullptr;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return nullptr;

    auto package = std::make_unique<PackageInfo>();
    package->id = fixedId;
    package->friendlyName = attributeText(root, "friendlyName");
    package->username = attributeText(root, "username");
    package->steamId = readAccount(root->Attribute("steamId"));
    package->gameVersion = attributeText(root, "gameVersion");
    package->buildNumber = attributeText(root, "buildNumber");
    package->folder = folder;
    package->syncFolder = getPackageSyncFolder(fixedId);
    package->globalFolder = getUserPackageGlobalFolder(fixedId);
    package->startLevel = attributeText(root, "startLevel");
    package->startKind = attributeText(root, "startKind");
    package->levels = readLevels(root->Attribute("levels"), fixedId.c_str());
    package->builtIn = false;
    package->workshopId = readWorkshopId(root->Attribute("workshopId"));

    // Decides who may edit. With the store running, a recorded account counts alone: for steamId 5
    // and account 7 the package is read-only even if the user names match. The name decides when
    // no account is recorded or the store isn't running.
    const bool ownName = package->username == FixedSymbol(System::getUserName());
    if (storeRunning()) {
        if (package->steamId != 0)
            package->editable = package->steamId == SteamClient::getAccountId();
        else
            package->editable = ownName;
    } else {
        package->editable = ownName;
    }
    System::createDirectory(package->syncFolder.c_str());
    // For an id that is already registered this returns the older record and drops the one just
    // read.
    return addPackage(std::move(package));
}

// ---- New packages -------------------------------------------------------------

PackageInfo* PackageManager::copyPackage(Symbol sourceId, Symbol newId, const char* friendlyName) {
    // Source and new id are both checked before the first folder is created, so a refused copy
    // leaves nothing on disk.
    PackageInfo* source = findPackage(sourceId);
    if (!source) {
        TUL_LOG_ERROR("Cannot copy package '%s': there is no such package", sourceId.c_str());
        return nullptr;
    }
    if (!isUsableId(newId.c_str())) {
        TUL_LOG_ERROR("Cannot copy package '%s': '%s' can't name a package folder", sourceId.c_str(), newId.c_str());
        return nullptr;
    }
    const std::string target = getUserPackageFolder(newId).c_str();
    const std::string from = source->folder.c_str();
    System::createDirectory(target.c_str());

    std::vector<std::string> projectFiles;
    System::listFiles(projectFiles, from.c_str(), "project.");
    for (const std::string& file : projectFiles)
        System::copyFile((target + file).c_str(), (from + file).c_str());
    System::copySubfolder(target.c_str(), from.c_str(), "environments", false);
    System::copySubfolder(target.c_str(), from.c_str(), "animations", false);
    // Taken from the source's globalFolder and not from below its package folder: a built-in
    // package has its global data in a folder of its own.
    System::copyDirectory((target + "global/levels").c_str(),
                          (std::string(source->globalFolder.c_str()) + "levels").c_str(), false);
    // Made explicitly, so that both folders exist even when the source lists no levels.
    System::createDirectory((target + "levels").c_str());
    System::createDirectory((target + "forcegrids").c_str());
    for (const FixedSymbol& level : source->levels) {
        // The list holds only plain names (checked when it was read) and the
        // empty name of two commas in a row, which names no level.
        if (level.empty())
            continue;
        LevelCollection::copyLevelFiles(from.c_str(), level.c_str(), target.c_str(), level.c_str());
    }
    System::copyDirectory((target + "levels/templates").c_str(), (from + "levels/templates").c_str(), true);

    // Written after the files are copied. Since loadUserPackage needs info.xml, a copy that was
    // cut short before this point isn't taken for a package.
    TiXmlDocument document((target + "info.xml").c_str());
    TiXmlElement* root = new TiXmlElement("root");
    // The same user name and account that loadUserPackage compares, which makes the copy editable
    // for the user who created it, whoever owns the source. No workshopId is written, so the copy
    // reads back as 0 and isn't tied to the source's workshop item.
    root->SetAttribute("username", System::getUserName());
    if (storeRunning())
        root->SetAttribute("steamId", static_cast<int>(SteamClient::getAccountId()));
    root->SetAttribute("gameVersion", source->gameVersion.c_str());
    root->SetAttribute("buildNumber", source->buildNumber.c_str());
    root->SetAttribute("friendlyName", friendlyName ? friendlyName : "");
    root->SetAttribute("startLevel", source->startLevel.c_str());
    root->SetAttribute("startKind", source->startKind.c_str());
    root->SetAttribute("levels", joinLevels(source->levels));
    // Hands the element over to the document, which deletes it; it must not be deleted here.
    document.LinkEndChild(root);
    if (!XmlUtils::saveDocument(&document)) {
        TUL_LOG_ERROR("Cannot write the package file '%sinfo.xml'", target.c_str());
        return nullptr;
    }
    // Registers the copy by reading it back from disk, so it takes the same path as a package
    // found at start.
    return loadUserPackage(newId);
}

// A new package is a copy of the active one under a generated id, so one must be active first.
PackageInfo* PackageManager::createPackage(const char* friendlyName) {
    PackageInfo* active = getActivePackage();
    if (!active) {
        TUL_LOG_ERROR("Cannot create a package: no package is active");
        return nullptr;
    }
    const f64 now = System::getTime();
    u64 bits = 0;
    static_assert(sizeof bits == sizeof now);
    // Copies the raw bits of the time instead of rounding it, so that times differing by a
    // fraction of a second still give different ids. Time 1.0 becomes "3ff0000000000000"; 16
    // digits at most fit the buffer.
    std::memcpy(&bits, &now, sizeof bits);
    char clock[24];
    std::snprintf(clock, sizeof clock, "%" PRIx64, bits);
    std::string id;
    if (storeRunning()) {
        char account[16];
        // A signed 32-bit number takes at most 11 characters, so 16 bytes are enough.
        std::snprintf(account, sizeof account, "%i", static_cast<int>(SteamClient::getAccountId()));
        id = account;
    } else {
        // Player names may hold blanks, slashes and any UTF-8: the id is a
        // folder name and part of an element name.
        id = plainIdText(System::getPlayerName());
    }
    id += '_';
    id += clock;
    // Without the store, a player named "A b" at time 1.0 gets the id "A_b_3ff0000000000000".
    return copyPackage(active->id, FixedSymbol(id), friendlyName);
}

// ---- Activation ---------------------------------------------------------------

PackageInfo* PackageManager::findPackage(Symbol id) {
    // Uses the symbol table's lookup, so asking for an unknown id doesn't add it. An empty id
    // gives null whatever the map holds.
    auto it = packageManagerState().map.find(FixedSymbol::find(id.c_str()));
    if (id.empty() || it == packageManagerState().map.end())
        return nullptr;
    return it->second.get();
}

void PackageManager::setActivePackage(PackageInfo* package, bool restart) {
    if (!package) {
        TUL_LOG_ERROR("No package to activate; the game runs on without levels");
        return;
    }
    Packages& packages = packageManagerState();
    // The outgoing package is saved before the pointer moves, so that its level list and workshop
    // id reach its info.xml.
    if (packages.active && packages.active->editable)
        packages.active->saveInfo();
    packages.active = package;
    // The two memories are kept apart: playing a package other than the master sets lastActive,
    // while activating an editable one outside play sets lastEdited. The master is never noted as
    // last active here.
    if (package != packages.master && playing())
        packages.lastActive = package;
    if (package->editable && !playing())
        packages.lastEdited = package;
    // The new package is already active at this point, so the restart runs with it. The states are
    // reset first, then the user's save game is loaded, then the game starts. Without restart only
    // the pointers change.
    if (restart) {
        GameStateManager::instance().resetStates();
        if (playing())
            SavegameManager::instance().load();
        GameStateManager::instance().startGame();
    }
}

void PackageManager::setActivePackageById(Symbol id, bool restart) {
    PackageInfo* package = findPackage(id);
    // An unknown id leaves the current package active.
    if (!package) {
        TUL_LOG_ERROR("There is no package '%s' to activate", id.c_str());
        return;
    }
    setActivePackage(package, restart);
}

void PackageManager::activateMasterPackage(bool restart) {
    if (!packageManagerState().master) {
        TUL_LOG_ERROR("The master package is missing: the game runs on without levels");
        return;
    }
    setActivePackage(packageManagerState().master, restart);
}

// The first test keeps two null pointers from counting as an active master.
bool PackageManager::isMasterPackageActive() { return packageManagerState().active && packageManagerState().active == packageManagerState().master; }
// This is the live map, not a copy: loading adds to it and clear() empties it.
const PackageManager::PackageMap& PackageManager::getPackages() { return packageManagerState().map; }
PackageInfo* PackageManager::getActivePackage() { return packageManagerState().active; }
PackageInfo* PackageManager::getLastActivePackage() { return packageManagerState().lastActive; }
PackageInfo* PackageManager::getLastEditedPackage() { return packageManagerState().lastEdited; }
PackageInfo* PackageManager::getMasterPackage() { return packageManagerState().master; }
// With no active package this and the next two getters give the empty symbol, so a path built from
// it would lack its folder.
FixedSymbol PackageManager::getActivePackageFolder() { return packageManagerState().active ? packageManagerState().active->folder : FixedSymbol(); }
FixedSymbol PackageManager::getActiveSyncFolder() { return packageManagerState().active ? packageManagerState().active->syncFolder : FixedSymbol(); }
FixedSymbol PackageManager::getActiveGlobalFolder() {
    return packageManagerState().active ? packageManagerState().active->globalFolder : FixedSymbol();
}
bool PackageManager::isActivePackageEditable() { return packageManagerState().active && packageManagerState().active->editable; }

// ---- Package list and progress -----------------------------------------------------

bool PackageManager::savePackagesXml() {
    Packages& packages = packageManagerState();
    const std::string path = std::string(System::getUserFolder().c_str()) + "packages.xml";
    TiXmlDocument document;
    // The existing list is loaded and updated, which keeps the entries of other packages. A file
    // without a root element counts as unreadable.
    bool read = XmlUtils::tryLoadDocument(&document, path.c_str(), true) && document.FirstChildElement();
    if (!read) {
        // A missing file is the ordinary first save and needs no copy.
        if (System::fileExists(path.c_str())) {
            // Never replace a file that can't be read without keeping it.
            const std::string kept = path + ".damaged";
            const bool copied = System::copyFile(kept.c_str(), path.c_str());
            TUL_LOG_ERROR("The package list '%s' could not be read; a new one is written%s%s", path.c_str(),
                          copied ? " and the damaged file is kept as " : "", copied ? kept.c_str() : "");
            // With no copy kept, the save is given up and the file on disk stays as it is.
            if (!copied)
                return false;
        }
        // Drops whatever a failed load may have left in the document before the new root is added.
        document.Clear();
        document.LinkEndChild(new TiXmlElement("root"));
    }
    TiXmlElement* root = document.FirstChildElement();
    // A null pointer leaves the attribute already in the file untouched.
    if (packages.lastActive)
        root->SetAttribute("lastActivePackage", packages.lastActive->id.c_str());
    if (packages.lastEdited)
        root->SetAttribute("lastEditedPackage", packages.lastEdited->id.c_str());

    PackageInfo* active = packages.active;
    // The last edited level is recorded outside play, and just for the package being edited, as
    // the current state belongs to the active package.
    if (!playing() && active && active == packages.lastEdited) {
        // Only a level state's name ("<kind>.<level>") has a level to
        // remember; any other state leaves the last edited level as it was.
        const State* current = GameStateManager::instance().stateMachine().current;
        const char* stateName = current ? current->name.c_str() : "";
        const char* dot = std::strchr(stateName, '.');
        if (dot) {
            // Split at the first dot: "arena.cave.2" gives kind "arena" and level "cave.2". With
            // nothing after the dot the level name is empty.
            active->lastEditedLevelKind = FixedSymbol(std::string(stateName, dot));
            active->lastEditedLevelName = dot[1] ? FixedSymbol(dot + 1) : FixedSymbol();
        }
        const std::string elementName = std::string("p") + active->id.c_str();
        // An id that fails costs only its own element; the rest of the list is still saved.
        if (!isElementNameText(active->id.c_str())) {
            TUL_LOG_ERROR("Package id '%s' can't name an element of the package list; its last edited level is "
                          "not kept",
                          active->id.c_str());
        } else {
            // An element from an earlier save is reused, so a package doesn't gather several
            // entries.
            TiXmlElement* element = root->FirstChildElement(elementName.c_str());
            if (!element)
                element = root->LinkEndChild(new TiXmlElement(elementName.c_str()))->ToElement();
            element->SetAttribute("lastEditedLevelName", active->lastEditedLevelName.c_str());
            element->SetAttribute("lastEditedLevelKind", active->lastEditedLevelKind.c_str());
        }
    }
    // The folder may not exist before the first save.
    System::createDirectory(System::getUserFolder().c_str());
    document.SetValue(path);
    return XmlUtils::saveDocument(&document);
}

bool PackageManager::resetPackageProgress(FixedSymbol id) {
    PackageInfo* package = findPackage(id);
    // An unknown id gives false and no progress is touched.
    if (!package)
        return false;
    return SavegameManager::instance().resetProgress(package);
}

// Destroys the package records, so a PackageInfo pointer a caller still holds is invalid
// afterwards. The shared pointers are nulled first so that none is left pointing at a destroyed
// record.
void PackageManager::clear() {
    Packages& packages = packageManagerState();
    packages.active = nullptr;
    packages.lastActive = nullptr;
    packages.lastEdited = nullptr;
    packages.master = nullptr;
    packages.map.clear();
}

} // namespace TUL
