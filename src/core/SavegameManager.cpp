#include "core/SavegameManager.h"

#include <vector>
#include <tinyxml.h>

#include "components/box2d/Box2dJoint.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"
#include "utils/StringConversions.h"
#include "utils/XmlUtils.h"

namespace TUL {
namespace {

// Empties a package's sync folder: removed with everything in it, made again.
void recreateFolder(FixedSymbol folder) {
    if (folder.empty())
        return;
    System::removeDirectory(folder.c_str(), true);
    if (!System::createDirectory(folder.c_str()))
        TUL_LOG_ERROR("the sync folder '%s' could not be created again", folder.c_str());
}

// A version text in thousandths, rounded: "1.2" is 1200, "" is 0.
i32 thousandths(const char* text) {
    f32 value = 0.0f;
    if (text && *text)
        StringUtils::fromStringF32(value, text);
    return static_cast<i32>(value * 1000.0f + 0.5f);
}

// Reads a sync file and creates a root node of the level scope from each
// child element of its "root". False when the file was not read. A file of
// the player's own that read whole but can't be parsed is moved aside, so
// the next save doesn't replace it unseen; one that could not be read at
// all stays where it is, and no save replaces it (XmlUtils::mayReplace).
bool createNodesFrom(const std::string& path, bool playersOwn) {
    TiXmlDocument document;
    if (playersOwn) {
        const XmlUtils::LoadResult result = XmlUtils::loadPlayerFile(&document, path.c_str());
        if (result == XmlUtils::LoadResult::Damaged)
            SavegameManager::keepDamagedFile(path, "saved level state");
        if (result != XmlUtils::LoadResult::Loaded)
            return false;
    } else if (!XmlUtils::tryLoadDocument(&document, path.c_str(), false)) {
        if (System::fileExists(path.c_str()))
            TUL_LOG_ERROR("the sync file '%s' could not be read", path.c_str());
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    const Symbol level("level");
    for (const TiXmlElement* element = root ? root->FirstChildElement() : nullptr; element;
         element = element->NextSiblingElement())
        Node::createFromXml(element, level);
    return true;
}

// Finds or creates a shown entry of section "versionInfo" and gives it
// the text; the entry belongs to the user's "Options.xml".
void storeVersionValue(const char* name, FixedSymbol text) {
    ConfigurationManager& configuration = ConfigurationManager::instance();
    if (ConfigurationValue* value = configuration.addValue(name, "versionInfo", Symbol(), true, false))
        configuration.setValueText(value, text.c_str());
}

} // namespace

SavegameManager& SavegameManager::instance() {
    static SavegameManager* manager = new SavegameManager();
    return *manager;
}

Event& SavegameManager::loadEvent() {
    static Event event{Symbol()};
    return event;
}

Event& SavegameManager::saveEvent() {
    static Event event{Symbol()};
    return event;
}

Event& SavegameManager::resetEvent() {
    static Event event{Symbol()};
    return event;
}

void SavegameManager::removeStaleTemporaries() {
    // The settings and the store live in the user folder; the progress in
    // each package's sync folder, copied into its "backup" at every save;
    // a level's save of the editor writes into every folder of a package
    // that holds level files, and so does the recovery copy below the
    // user's "recovery/<package>/<level>/".
    const std::string user = System::getUserFolder().c_str();
    std::vector<std::string> folders{user, user + "store/"};
    const auto levelFolders = [&folders](const std::string& root, const std::string& global) {
        for (const char* below : {"", "levels/", "environments/", "animations/", "forcegrids/"})
            folders.push_back(root + below);
        folders.push_back(global + "levels/");
    };
    for (const auto& [id, package] : PackageManager::getPackages()) {
        // A package of the game's own is saved into while it is editable
        // (a development checkout).
        if (package && (!package->builtIn || package->editable) && !package->folder.empty()) {
            const std::string root = package->folder.c_str();
            levelFolders(root, package->globalFolder.empty() ? root + "global/" : package->globalFolder.c_str());
        }
        if (!package || package->syncFolder.empty())
            continue;
        folders.push_back(package->syncFolder.c_str());
        folders.push_back(std::string(package->syncFolder.c_str()) + "backup/");
    }
    std::vector<std::string> packages, levels;
    System::listFolders(packages, (user + "recovery/").c_str());
    for (const std::string& package : packages) {
        if (package == "." || package == "..") continue;
        System::listFolders(levels, (user + "recovery/" + package + "/").c_str());
        for (const std::string& level : levels) {
            if (level == "." || level == "..") continue;
            const std::string copy = user + "recovery/" + package + "/" + level + "/";
            levelFolders(copy, copy + "global/");
        }
    }
    for (const std::string& folder : folders)
        if (const u32 removed = System::removeStaleTemporaryFiles(folder.c_str()))
            TUL_LOG("removed %u temporary file%s that unfinished saves left in '%s'", removed,
                    removed == 1 ? "" : "s", folder.c_str());
}

void SavegameManager::init() {
    removeStaleTemporaries();
    ConfigurationManager& configuration = ConfigurationManager::instance();
    bool resetOnStart = false;
    if (const ConfigurationValue* value = configuration.findValue("resetOnStart", "progress"))
        resetOnStart = StringUtils::fromStringBool(configuration.getValueText(value).c_str());
    setUser(Symbol(System::getPlayerName()));
    // Both are asked: the version check logs its verdict either way.
    const bool compatible = checkVersion();
    if (!compatible || resetOnStart)
        resetAllProgress();
    saveEnabled = true;
    levelRestored = false;
    lastLevelName = FixedSymbol();
    lastLevelKind = FixedSymbol();
    if (!user.empty())
        load();
}

void SavegameManager::setUser(Symbol name) {
    user = name.empty() ? FixedSymbol() : FixedSymbol(name);
    if (!user.empty())
        StatisticsManager::instance().loadUser();
}

bool SavegameManager::load() {
    if (user.empty())
        return false;
    UniqueObjectManager::instance().load();
    loadEvent().send(nullptr);
    return true;
}

bool SavegameManager::checkVersion() {
    ConfigurationManager& configuration = ConfigurationManager::instance();
    const ConfigurationValue* stored = configuration.findValue("version", "versionInfo");
    // Nothing was ever saved: nothing to keep or erase.
    if (!stored)
        return true;
    const FixedSymbol current = System::getVersionNumber();
    const FixedSymbol compatibleVersion = System::getCompatibleVersion();
    const FixedSymbol allowed = compatibleVersion.empty() ? current : compatibleVersion;
    const std::string found = configuration.getValueText(stored);
    const i32 foundValue = thousandths(found.c_str());
    const bool compatible =
        foundValue <= thousandths(current.c_str()) && foundValue >= thousandths(allowed.c_str());
    TUL_LOG("checking version compatibility: allowed %s, found %s - %s progress.", allowed.c_str(), found.c_str(),
            compatible ? "keeping" : "erasing");
    return compatible;
}

std::string SavegameManager::getUserFilePrefix() const {
    const FixedSymbol folder = PackageManager::getActiveSyncFolder();
    return folder.empty() ? std::string() : std::string(folder.c_str()) + "user.";
}

FixedSymbol& SavegameManager::getCheckpointLevel() { return UniqueObjectManager::instance().checkpoint.levelName; }

bool SavegameManager::save(Node* transcendingNode) {
    bool written = true;
    const FixedSymbol version = System::getVersionNumber();
    const FixedSymbol build = System::getBuildNumber();
    if (!version.empty())
        storeVersionValue("version", version);
    if (!build.empty())
        storeVersionValue("build", build);
    // The settings don't hold the progress back: they are another folder's
    // file, and the progress files depend only on each other.
    if (!ConfigurationManager::instance().save()) {
        TUL_LOG_ERROR("the version record of the save could not be written to the settings");
        written = false;
    }
    if (!saveEnabled || user.empty())
        return written;

    const FixedSymbol syncFolder = PackageManager::getActiveSyncFolder();
    if (syncFolder.empty()) {
        TUL_LOG_ERROR("no active package: the progress is not saved");
        return false;
    }
    System::createDirectory(syncFolder.c_str());
    // The backup comes first, so it holds the whole previous save, the
    // carried node included.
    backUp(syncFolder.c_str());
    if (!saveTranscendingNode(transcendingNode))
        return false;
    saveEvent().send(nullptr);
    EventManager::instance().sendKey(Symbol("gameSaves"), nullptr);

    // A quit before any level has no level to write.
    const LevelState* level = GameStateManager::instance().currentLevelState();
    if (level && !saveLevelSync(Symbol(level->levelName)))
        return false;
    if (!UniqueObjectManager::instance().save())
        return false;
    if (!StatisticsManager::instance().save())
        return false;
    return written;
}

bool SavegameManager::saveLevelSync(Symbol levelName) {
    const std::string path = getUserFilePrefix() + levelName.c_str() + ".sync.xml";
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    saveUserData(root, Symbol("level"));
    if (!XmlUtils::saveDocument(&document)) {
        TUL_LOG_ERROR("the progress of level '%s' was not saved", levelName.c_str());
        return false;
    }
    return true;
}

void SavegameManager::backUp(const std::string& syncFolder) {
    std::vector<std::string> files;
    System::listFiles(files, syncFolder.c_str());
    const std::string backupFolder = syncFolder + "backup";
    if (!System::createDirectory(backupFolder.c_str())) {
        TUL_LOG_ERROR("the backup folder '%s' could not be created; saving without a backup", backupFolder.c_str());
        return;
    }
    for (const std::string& file : files) {
        // A write in progress is no part of the save it belongs to.
        if (System::isTemporaryFileName(file.c_str()))
            continue;
        const std::string target = backupFolder + "/" + file;
        if (!System::copyFile(target.c_str(), (syncFolder + file).c_str()))
            TUL_LOG_ERROR("could not back up '%s' into '%s'", file.c_str(), backupFolder.c_str());
    }
}

bool SavegameManager::saveTranscendingNode(Node* node) {
    const std::string path = getUserFilePrefix() + "transcending.xml";
    if (!node) {
        // Nothing is carried out of this level: the last carried node must
        // not come back at the next load. A file that could not be read
        // holds a node the player never got back: it stays.
        if (!XmlUtils::mayReplace(path.c_str())) {
            TUL_LOG_ERROR("the carried object's file '%s' is kept", path.c_str());
            return false;
        }
        if (System::fileExists(path.c_str()) && !System::deleteFile(path.c_str())) {
            TUL_LOG_ERROR("the carried object's file '%s' could not be removed", path.c_str());
            return false;
        }
        return true;
    }
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    EventManager::instance().sendKey(Symbol("transcendingNodeSaved"), nullptr);

    std::vector<Node*> detached;
    collectDetachedChildren(node, detached);
    Node::Def* def = node->createDef(true);
    def->transcending = true;
    def->name = Symbol();
    def->save(root, node->parent() != nullptr, false);
    def->deleteRecursive();
    // What was left behind stays in this level, as a root of its own.
    for (Node* child : detached) {
        if (Node* parent = child->parent())
            parent->removeChild(child->handle());
        child->clearParent();
        child->setDeleted(false);
    }
    node->setDeleted(true);
    if (!XmlUtils::saveDocument(&document)) {
        TUL_LOG_ERROR("the carried object was not saved to '%s'", path.c_str());
        return false;
    }
    return true;
}

void SavegameManager::collectDetachedChildren(Node* node, std::vector<Node*>& detached) {
    const u32 jointType = Box2dJoint::s_componentType.id;
    if (jointType == ComponentType::noId)
        return;
    const Symbol name = node->name();
    for (Node* child : node->children()) {
        std::vector<Component*> joints;
        child->getComponents(joints, static_cast<u16>(jointType), true, false, true);
        bool held = false;
        bool broken = false;
        for (Component* component : joints) {
            auto* joint = static_cast<Box2dJoint*>(component);
            if (joint->bodyA() != name)
                continue;
            if (joint->joint())
                held = true;
            else
                broken = true;
        }
        if (broken) {
            // Its joint to the carried node is gone: it stays behind.
            Node::rootNodes().push_back(child);
            child->setDeleted(true);
            detached.push_back(child);
        } else if (held) {
            collectDetachedChildren(child, detached);
        }
    }
}

void SavegameManager::saveUserData(TiXmlElement* root, Symbol scope) {
    EventManager::instance().sendKey(Symbol("userDataSaved"), nullptr);
    // Copied: a component's save must not disturb the walk.
    const std::vector<Node*> roots = Node::rootNodes();
    for (Node* node : roots) {
        if (!node || node->scope() != scope || !node->persistent() || node->deleted())
            continue;
        Node::Def* def = node->createDef(true);
        def->save(root, node->templateName().empty(), false);
        def->deleteRecursive();
    }
}

bool SavegameManager::loadLevelSync(LevelState* level) {
    if (!level)
        return false;
    const std::string packageFile =
        std::string(PackageManager::getActivePackageFolder().c_str()) + "levels/" + level->levelName.c_str() +
        ".sync.xml";
    return loadLevelSync(Symbol(level->levelName), packageFile);
}

bool SavegameManager::loadLevelSync(Symbol levelName, const std::string& packageSyncFile) {
    levelRestored = false;
    if (user.empty()) {
        UniqueObjectManager::instance().clear();
    } else {
        const std::string prefix = getUserFilePrefix();
        if (!prefix.empty()) {
            const bool restored = createNodesFrom(prefix + levelName.c_str() + ".sync.xml", true);
            levelRestored = restored;
            createNodesFrom(prefix + "transcending.xml", true);
            if (restored)
                return true;
        }
    }
    return createNodesFrom(packageSyncFile, false);
}

bool SavegameManager::resetProgress(PackageInfo* package) {
    StatisticsManager::instance().clearProgressValues();
    PackageInfo* active = PackageManager::getActivePackage();
    if (package && package != active) {
        recreateFolder(package->syncFolder);
        return true;
    }
    resetEvent().send(nullptr);
    UniqueObjectManager::instance().clearConsumed();
    if (active)
        recreateFolder(active->syncFolder);
    return true;
}

bool SavegameManager::resetAllProgress() {
    resetEvent().send(nullptr);
    UniqueObjectManager::instance().clearConsumed();
    for (const auto& [id, package] : PackageManager::getPackages())
        if (package && package->builtIn)
            recreateFolder(package->syncFolder);
    return true;
}

bool SavegameManager::resetActiveProgress() {
    resetProgress(nullptr);
    UniqueObjectManager::instance().reset();
    StatisticsManager::instance().deleteScores();
    return true;
}

void SavegameManager::connectBlockEvents() {
    saveEnabled = true;
    EventManager& events = EventManager::instance();
    Event* block = events.getEvent(Symbol("blockSaveProgress"));
    if (block && !block->isConnected(this)) {
        block->connect<SavegameManager, &SavegameManager::onBlockSaveProgress>(this);
        events.addListener(this, block);
    }
    Event* unblock = events.getEvent(Symbol("unblockSaveProgress"));
    if (unblock && !unblock->isConnected(this)) {
        unblock->connect<SavegameManager, &SavegameManager::onUnblockSaveProgress>(this);
        events.addListener(this, unblock);
    }
}

void SavegameManager::onBlockSaveProgress(void*) { saveEnabled = false; }
void SavegameManager::onUnblockSaveProgress(void*) { saveEnabled = true; }

void SavegameManager::keepDamagedFile(const std::string& path, const char* what) {
    const std::string kept = path + ".damaged";
    if (System::copyFile(kept.c_str(), path.c_str()) && System::deleteFile(path.c_str())) {
        TUL_LOG_ERROR("The %s in '%s' could not be read: the file is kept as '%s' and the game goes on without it",
                      what, path.c_str(), kept.c_str());
        return;
    }
    TUL_LOG_ERROR("The %s in '%s' could not be read, nor moved aside: the game goes on without it", what,
                  path.c_str());
}

void SavegameManager::reset() {
    EventManager::instance().disconnectAll(this);
    saveEnabled = true;
    user = FixedSymbol();
    levelRestored = false;
    lastLevelName = FixedSymbol();
    lastLevelKind = FixedSymbol();
}

} // namespace TUL
