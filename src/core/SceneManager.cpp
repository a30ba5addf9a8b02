#include "core/SceneManager.h"

#include <cstdlib>
#include <tinyxml.h>

#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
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

void SceneManager::loadLevel(const LevelFiles& files) {
    if (levelLoaded)
        unload();
    SceneState::setLoadState(SceneState::Loading);

    u32 expected = 0;
    const u32 capacity = nodePoolSize(files.statisticsFile, &expected);
    Node::initPool(capacity);
    Node::setExpectedCount(expected);
    // The old world body went with the old nodes; group numbers start again.
    Box2dManager::reset();

    loadTemplates(files);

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
