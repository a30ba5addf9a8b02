#include "core/SceneManager.h"

#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/System.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "core/UndoManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/XmlUtils.h"

namespace TUL {

namespace {

// The first entry of a level file (the first child of its root element);
// null when the file is missing, broken or empty. Missing files are normal
// (most scopes have no file of every kind) and pass silently.
const TiXmlElement* firstEntry(TiXmlDocument& document, const std::string& path) {
    if (!XmlUtils::loadDocument(&document, path.c_str(), false))
        return nullptr;
    const TiXmlElement* root = document.RootElement();
    return root ? root->FirstChildElement() : nullptr;
}

// Node elements in the element and its following siblings, nested ones included.
u32 countNodeElements(const TiXmlElement* element) {
    u32 count = 0;
    for (; element; element = element->NextSiblingElement()) {
        if (std::strcmp(element->Value(), "node") == 0)
            ++count;
        count += countNodeElements(element->FirstChildElement());
    }
    return count;
}

u32 countFileNodes(const std::string& path) {
    TiXmlDocument document;
    const TiXmlElement* first = firstEntry(document, path);
    // An objects file's entries are nodes whatever their element name.
    u32 count = 0;
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement())
        count += (std::strcmp(element->Value(), "node") == 0 ? 0 : 1);
    return count + countNodeElements(first);
}

u32 loadTemplatesFile(const std::string& path, Symbol scope) {
    TiXmlDocument document;
    const TiXmlElement* first = firstEntry(document, path);
    return first ? TemplateManager::instance().load(first, scope) : 0;
}

} // namespace

SceneManager& SceneManager::instance() {
    static SceneManager* manager = new SceneManager();
    return *manager;
}

u32 SceneManager::nodePoolSize(const std::string& statisticsFile, u32* expected) {
    if (expected)
        *expected = 0;
    TiXmlDocument document;
    if (statisticsFile.empty() || !XmlUtils::tryLoadDocument(&document, statisticsFile.c_str(), true))
        return defaultNodePoolSize;
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* nodeCount = root ? root->FirstChildElement("nodeCount") : nullptr;
    if (!nodeCount)
        return defaultNodePoolSize;
    // A pool sized from a missing, broken or zero count would hold no node,
    // and the level would load (and save) empty: such a count counts as none.
    const char* text = nodeCount->Attribute("count");
    char* end = nullptr;
    const unsigned long long count = text ? std::strtoull(text, &end, 10) : 0;
    if (!text || end == text || *end != '\0' || text[0] == '-' || count == 0 || count > 0xFFFFFFFFull / 2) {
        TUL_LOG_ERROR("no usable node count in '%s', the node pool gets %u records", statisticsFile.c_str(),
                      defaultNodePoolSize);
        return defaultNodePoolSize;
    }
    if (expected)
        *expected = static_cast<u32>(count);
    const u32 size = static_cast<u32>(static_cast<f64>(count) * 1.5);
    // Node handles address at most this many slots.
    if (size > maxNodePoolSize) {
        TUL_LOG_ERROR("node count %u is more than a node handle can address, the node pool gets %u records",
                      static_cast<u32>(count), maxNodePoolSize);
        return maxNodePoolSize;
    }
    return size;
}

u32 SceneManager::loadTemplates(const LevelFiles& files) {
    // A template may derive from one further down its file or in a file
    // read later: repeat the passes while they resolve more.
    const Symbol global("global");
    const Symbol project("project");
    const Symbol level("level");
    u32 previous = 0;
    u32 total = 0;
    for (bool first = true;; first = false) {
        total = loadTemplatesFile(files.dataFolder + "levels/templates.xml", global);
        total += loadTemplatesFile(files.projectFolder + "project.templates.xml", project);
        for (const std::string& environment : files.environments)
            total += loadTemplatesFile(files.projectFolder + "environments/" + environment + ".templates.xml",
                                       Symbol(environment));
        total += loadTemplatesFile(files.projectFolder + "levels/" + files.levelName + ".templates.xml", level);
        if (total == 0 || (!first && total == previous))
            break;
        previous = total;
    }
    if (total != 0)
        for (Symbol name : TemplateManager::instance().missingTemplates)
            TUL_LOG("missing template %s", name.c_str());
    return total;
}

SceneManager::LevelFiles SceneManager::levelFiles(const LevelState& level) {
    LevelFiles files;
    const PackageInfo* package = PackageManager::getActivePackage();
    files.dataFolder = package ? package->globalFolder.c_str() : System::getGlobalDataFolder().c_str();
    files.projectFolder = package ? package->folder.c_str() : System::getGameDataFolder().c_str();
    files.levelName = level.levelName.c_str();
    for (FixedSymbol environment : level.environments)
        files.environments.push_back(environment.c_str());
    files.statisticsFile = std::string(System::getGameDataFolder().c_str()) + "project.stats.xml";
    // Paths are built whole, so a long name never cuts into another file's.
    const auto scoped = [&](std::vector<ObjectsFile>& list, const char* part) {
        list.push_back({files.dataFolder + "levels/" + part + ".xml", Symbol("global")});
        list.push_back({files.projectFolder + "project." + part + ".xml", Symbol("project")});
        for (const std::string& environment : files.environments)
            list.push_back({files.projectFolder + "environments/" + environment + "." + part + ".xml",
                            Symbol(environment)});
        list.push_back({files.projectFolder + "levels/" + files.levelName + "." + part + ".xml", Symbol("level")});
    };
    scoped(files.objectsFiles, "objects");
    scoped(files.configFiles, "config");
    return files;
}

void SceneManager::loadLevel(LevelState* level) {
    if (!level)
        return;
    levelState = level;
    const LevelFiles files = levelFiles(*level);
    // The resource kinds that keep files of their own per package: force
    // grids per level, animation bundles in the package, else the game data.
    ForceGridResourceManager::instance().setCurrentLevel(
        std::string(level->kind.c_str()) + "." + level->levelName.c_str(), files.projectFolder);
    AnimationManager::instance().setBundleFolders(files.projectFolder, System::getGameDataFolder().c_str());
    loadLevel(files);
}

u32 SceneManager::countNodes(const LevelFiles& files) {
    u32 count = 0;
    for (const ObjectsFile& file : files.objectsFiles)
        count += countFileNodes(file.path);
    // Template instances add the template's nodes: count each template's
    // tree once, which covers every level that uses a template once.
    std::vector<std::string> templates = {files.dataFolder + "levels/templates.xml",
                                          files.projectFolder + "project.templates.xml"};
    for (const std::string& environment : files.environments)
        templates.push_back(files.projectFolder + "environments/" + environment + ".templates.xml");
    templates.push_back(files.projectFolder + "levels/" + files.levelName + ".templates.xml");
    for (const std::string& path : templates) {
        TiXmlDocument document;
        count += countNodeElements(firstEntry(document, path));
    }
    return count;
}

void SceneManager::loadLevel(const LevelFiles& files) {
    if (levelLoaded)
        unload();
    SceneState::setLoadState(SceneState::Loading);
    levelWhole = true;
    // From here on an unload has something to take down, even when a quit
    // stops the load half way.
    levelLoaded = true;

    u32 expected = 0;
    u32 capacity = nodePoolSize(files.statisticsFile, &expected);
    // The statistics may count fewer nodes than the files hold (objects
    // added since they were written): every node of the files must fit.
    const u32 counted = countNodes(files);
    const u64 needed = static_cast<u64>(counted) + counted / 2;
    if (needed > capacity) {
        TUL_LOG("the level's files hold %u nodes, more than its statistics count; the node pool gets room for them",
                counted);
        capacity = needed > maxNodePoolSize ? maxNodePoolSize : static_cast<u32>(needed);
        if (counted > maxNodePoolSize) {
            levelWhole = false;
            TUL_LOG_ERROR("level '%s' holds %u nodes, more than a scene can: it does not load whole and will not "
                          "be saved",
                          files.levelName.c_str(), counted);
        }
    }
    Node::initPool(capacity);
    Node::setExpectedCount(expected);
    // The old world body went with the old nodes; group numbers start again.
    Box2dManager::reset();

    loadTemplates(files);

    // The first scope that names a value owns it.
    ConfigurationManager& configuration = ConfigurationManager::instance();
    for (const ObjectsFile& file : files.configFiles) {
        TiXmlDocument document;
        if (const TiXmlElement* first = firstEntry(document, file.path))
            configuration.loadSection(first, file.scope, nullptr);
    }
    if (!Tulvar::running)
        return;
    // The user's own options take the values no level file set.
    if (!files.configFiles.empty())
        configuration.load();
    if (!Tulvar::running)
        return;

    for (const ObjectsFile& file : files.objectsFiles) {
        TiXmlDocument document;
        for (const TiXmlElement* element = firstEntry(document, file.path); element;
             element = element->NextSiblingElement())
            Node::createFromXml(element, file.scope);
    }

    Node::rebuildRootList();
    SceneState::setLoadState(SceneState::Loaded);
    Node::setStageForAllNodes(3);
    levelLoaded = true;
    if (Node::highWaterCount() >= capacity && capacity > 0) {
        levelWhole = false;
        TUL_LOG_ERROR("level '%s' did not fit into its node pool of %u: it did not load whole and will not be saved",
                      files.levelName.c_str(), capacity);
    }
    EventManager::instance().sendKey(Symbol("levelLoaded"), nullptr);
}

void SceneManager::unload() {
    EventManager& events = EventManager::instance();
    events.sendKey(Symbol("unloadLevel"), nullptr);
    // Nothing scheduled may fire into the objects about to go.
    ActionManager::instance().clear();
    // Undo entries point at the scene's nodes and definitions.
    UndoManager::instance().clear();
    TaskManager::instance().clear();
    ConfigurationManager::instance().clear(true);
    TemplateManager::instance().clear();
    PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    events.clear();
    Symbol::clearLevelTable();
    levelLoaded = false;
}

void SceneManager::shutdown() {
    if (levelLoaded)
        unload();
}

} // namespace TUL
