#include "core/SceneManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>
#include <tinyxml.h>

#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EditorView.h"
#include "core/MusicManager.h"
#include "core/SavegameManager.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/FMod/SoundManager.h"
#include "resources/FontManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureAtlas.h"
#include "resources/TextureManager.h"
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
#include "core/TemplateDetail.h"
#include "utils/CompactXml.h"
#include "utils/StringConversions.h"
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

// The template files of the level's scopes, in reading order.
std::vector<std::string> templateFiles(const SceneManager::LevelFiles& files) {
    std::vector<std::string> templates = {files.dataFolder + "levels/templates.xml",
                                          files.projectFolder + "project.templates.xml"};
    for (const std::string& environment : files.environments)
        templates.push_back(files.projectFolder + "environments/" + environment + ".templates.xml");
    templates.push_back(files.projectFolder + "levels/" + files.levelName + ".templates.xml");
    return templates;
}

// A file of nodes of a level, read into the compact tree or, in the forms
// that tree leaves to TinyXML, into a TinyXML document.
struct NodesFile {
    CompactXml compact;
    TiXmlDocument document;
    XmlUtils::Loaded loaded = XmlUtils::Loaded::Nothing;

    void read(const std::string& path, bool report) {
        loaded = XmlUtils::loadLevelFile(compact, document, path.c_str(), report);
    }
    // The first entry (the first child element of the root); none or null
    // when the file holds none.
    u32 firstCompactEntry() const {
        return loaded == XmlUtils::Loaded::Compact ? compact.firstChildElement(compact.root()) : CompactXml::none;
    }
    const TiXmlElement* firstDocumentEntry() const {
        const TiXmlElement* root =
            loaded == XmlUtils::Loaded::Document ? document.RootElement() : nullptr;
        return root ? root->FirstChildElement() : nullptr;
    }
    void release() {
        compact = CompactXml();
        document.Clear();
        loaded = XmlUtils::Loaded::Nothing;
    }
};

// The two trees walked alike by the counting below.
struct CompactTree {
    const CompactXml& xml;
    using Element = u32;
    static bool valid(u32 element) { return element != CompactXml::none; }
    u32 first(u32 element) const { return xml.firstChildElement(element); }
    u32 next(u32 element) const { return xml.nextSiblingElement(element); }
    const char* name(u32 element) const { return xml.name(element); }
    const char* attribute(u32 element, const char* name) const { return xml.attribute(element, name); }
};
struct DocumentTree {
    using Element = const TiXmlElement*;
    static bool valid(const TiXmlElement* element) { return element != nullptr; }
    static const TiXmlElement* first(const TiXmlElement* element) { return element->FirstChildElement(); }
    static const TiXmlElement* next(const TiXmlElement* element) { return element->NextSiblingElement(); }
    static const char* name(const TiXmlElement* element) { return element->Value(); }
    static const char* attribute(const TiXmlElement* element, const char* name) { return element->Attribute(name); }
};

// What the files of a level create, counted before anything is: the nodes,
// and the components of each type. A pool sized from these holds every
// object of the files, however few the statistics count.
class LevelCounts {
public:
    u32 nodes = 0;
    // By type id.
    std::vector<u32> components;

    LevelCounts() : components(ComponentManager::typeCount(), 0) {}

    // The entries of an objects or sync file and all below them: every
    // entry is a node whatever its element's name, every "node" element
    // below is one, every element named after a component type is one, and
    // an instance of a template adds what the template makes.
    template <class Tree> void countEntries(const Tree& tree, typename Tree::Element first) {
        for (typename Tree::Element entry = first; Tree::valid(entry); entry = tree.next(entry)) {
            ++nodes;
            countInstance(tree, entry);
            countBelow(tree, tree.first(entry));
        }
    }
    // A template file's elements: each template's tree once, which covers
    // what game code makes of a template that no object of the level uses.
    template <class Tree> void countTemplates(const Tree& tree, typename Tree::Element first) {
        countBelow(tree, first);
    }
    // The nodes and components an instance of the template makes.
    void countTemplate(const NodeTemplate& templ) {
        ++nodes;
        for (const ComponentTemplate* component : templ.components)
            if (component)
                countComponent(component->typeName);
        for (const NodeTemplate* child : templ.children)
            if (child)
                countTemplate(*child);
    }

private:
    template <class Tree> void countBelow(const Tree& tree, typename Tree::Element first) {
        for (typename Tree::Element element = first; Tree::valid(element); element = tree.next(element)) {
            const char* name = tree.name(element);
            if (std::strcmp(name, "node") == 0) {
                ++nodes;
                countInstance(tree, element);
            } else {
                countComponent(name);
            }
            countBelow(tree, tree.first(element));
        }
    }
    template <class Tree> void countInstance(const Tree& tree, typename Tree::Element element) {
        const char* ref = tree.attribute(element, "ref");
        if (!ref || !ref[0])
            return;
        if (const NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(Symbol::find(ref)))
            countTemplate(*templ);
    }
    void countComponent(const char* name) {
        // Elements of one kind come in runs: the last name is looked up once
        // (kept as a copy: the file it came from may be gone).
        if (m_lastName == name) {
            if (m_lastType < components.size())
                ++components[m_lastType];
            return;
        }
        m_lastName = name;
        m_lastType = ComponentType::noId;
        const FixedSymbol type = TemplateDetail::concreteComponentType(name);
        if (type.empty())
            return;
        if (ComponentPoolBase* pool = ComponentManager::getPool(type))
            m_lastType = pool->type().id;
        if (m_lastType < components.size())
            ++components[m_lastType];
    }
    void countComponent(FixedSymbol typeName) {
        if (ComponentPoolBase* pool = typeName.empty() ? nullptr : ComponentManager::getPool(typeName)) {
            const u32 type = pool->type().id;
            if (type < components.size())
                ++components[type];
        }
    }

    std::string m_lastName;
    u32 m_lastType = ComponentType::noId;
};

void countFile(LevelCounts& counts, const NodesFile& file) {
    if (file.loaded == XmlUtils::Loaded::Compact)
        counts.countEntries(CompactTree{file.compact}, file.firstCompactEntry());
    else if (file.loaded == XmlUtils::Loaded::Document)
        counts.countEntries(DocumentTree{}, file.firstDocumentEntry());
}

// Each template file's trees once (see LevelCounts::countTemplates).
void countTemplateFiles(LevelCounts& counts, const SceneManager::LevelFiles& files) {
    for (const std::string& path : templateFiles(files)) {
        TiXmlDocument document;
        const TiXmlElement* first = firstEntry(document, path);
        if (first)
            counts.countTemplates(DocumentTree{}, first);
    }
}

// The scopes of a level's files, in reading order, with the folder and the
// file of each part: "levels/<part>.xml" of the global folder,
// "project.<part>.xml", "environments/<env>.<part>.xml" and
// "levels/<level>.<part>.xml" of the package folder.
void scopedFiles(const SceneManager::LevelFiles& files, std::vector<SceneManager::ObjectsFile>& list,
                 const char* part) {
    list.push_back({files.dataFolder + "levels/" + part + ".xml", Symbol("global")});
    list.push_back({files.projectFolder + "project." + part + ".xml", Symbol("project")});
    for (const std::string& environment : files.environments)
        list.push_back({files.projectFolder + "environments/" + environment + "." + part + ".xml",
                        Symbol(environment)});
    list.push_back({files.projectFolder + "levels/" + files.levelName + "." + part + ".xml", Symbol("level")});
}

std::string syncFilePath(const SceneManager::LevelFiles& files) {
    return files.projectFolder + "levels/" + files.levelName + ".sync.xml";
}

// The folders the level's resource files name their files below: where
// the level was read from, also when its files are written elsewhere.
const std::string& resourceDataFolder(const SceneManager::LevelFiles& files) {
    return files.resourceDataFolder.empty() ? files.dataFolder : files.resourceDataFolder;
}
const std::string& resourceProjectFolder(const SceneManager::LevelFiles& files) {
    return files.resourceProjectFolder.empty() ? files.projectFolder : files.resourceProjectFolder;
}

// Where a resource file of the scope names its files, for the kind: below
// the package's folders, or below the game's data folders.
std::string resourceFolder(const SceneManager::LevelFiles& files, Symbol scope, FixedSymbol kind, bool package) {
    const bool global = scope == Symbol("global");
    const std::string& dataFolder = resourceDataFolder(files);
    const std::string& projectFolder = resourceProjectFolder(files);
    std::string base = global ? (package ? dataFolder : files.globalDataFolder)
                              : (package ? projectFolder : files.gameDataFolder);
    return base + SceneManager::resourceSubfolder(kind);
}

// The nine resource kinds in the order their managers are refreshed:
// shaders before the materials that link them, textures before the atlases
// and fonts that draw from them.
const char* const refreshOrder[] = {"shader", "material", "texture", "atlas", "animation",
                                    "font",   "sound",    "forcegrid", "language"};

bool isResourceKind(FixedSymbol kind) {
    for (const char* name : refreshOrder)
        if (kind == FixedSymbol(name))
            return true;
    return false;
}

// Missing or unreadable counts are 0.
u32 countAttribute(const char* text) {
    u32 value = 0;
    if (text)
        StringUtils::fromStringU32(value, text);
    return value;
}

u64 maskAttribute(const char* text) {
    u64 value = 0;
    if (text)
        StringUtils::fromStringU64(value, text);
    return value;
}

template <class Manager, class Definition>
void addResource(Manager& manager, FixedSymbol name, Definition* definition, Symbol scope) {
    if (!definition)
        return;
    definition->scope = FixedSymbol(scope.c_str());
    manager.addDefinition(name, std::unique_ptr<Definition>(definition));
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
    files.globalDataFolder = System::getGlobalDataFolder().c_str();
    files.gameDataFolder = System::getGameDataFolder().c_str();
    files.dataFolder = package ? package->globalFolder.c_str() : files.globalDataFolder;
    files.projectFolder = package ? package->folder.c_str() : files.gameDataFolder;
    files.levelName = level.levelName.c_str();
    for (FixedSymbol environment : level.environments)
        files.environments.push_back(environment.c_str());
    files.forceGridFileSuffix = level.forceGridFileSuffix;
    files.statisticsFile = files.gameDataFolder + "project.stats.xml";
    // Paths are built whole, so a long name never cuts into another file's.
    scopedFiles(files, files.objectsFiles, "objects");
    scopedFiles(files, files.configFiles, "config");
    scopedFiles(files, files.resourcesFiles, "resources");
    return files;
}

SceneManager::LevelFiles SceneManager::filesBelow(const LevelFiles& files, const std::string& folder) {
    LevelFiles below = files;
    below.resourceDataFolder = resourceDataFolder(files);
    below.resourceProjectFolder = resourceProjectFolder(files);
    below.dataFolder = folder + "global/";
    below.projectFolder = folder;
    below.objectsFiles.clear();
    below.configFiles.clear();
    below.resourcesFiles.clear();
    scopedFiles(below, below.objectsFiles, "objects");
    scopedFiles(below, below.configFiles, "config");
    scopedFiles(below, below.resourcesFiles, "resources");
    return below;
}

void SceneManager::readNextLoadFrom(FixedSymbol levelName, const std::string& folder) {
    nextLoadLevel = folder.empty() ? FixedSymbol() : levelName;
    nextLoadFolder = folder;
}

std::string SceneManager::getBaseFolder(Symbol scope, bool package) {
    const PackageInfo* active = PackageManager::getActivePackage();
    if (scope == Symbol("global"))
        return package && active ? active->globalFolder.c_str() : System::getGlobalDataFolder().c_str();
    return package && active ? active->folder.c_str() : System::getGameDataFolder().c_str();
}

const char* SceneManager::resourceSubfolder(FixedSymbol kind) {
    static const std::pair<const char*, const char*> folders[] = {
        {"texture", "textures/"}, {"animation", "animations/"}, {"font", "fonts/"},
        {"sound", "sounds/"},     {"shader", "shaders/"},       {"atlas", "atlases/"}};
    for (const auto& [name, folder] : folders)
        if (kind == FixedSymbol(name))
            return folder;
    return "";
}

std::string SceneManager::getResourceFolder(Symbol scope, FixedSymbol kind, bool package) {
    return getBaseFolder(scope, package) + resourceSubfolder(kind);
}

void SceneManager::registerResources(const LevelFiles& files, const TiXmlElement* first, Symbol scope,
                                     FixedSymbol kindFilter) {
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        const char* nameText = element->Attribute("name");
        if (!nameText)
            nameText = element->Attribute("filename");
        const FixedSymbol name(nameText ? nameText : "");
        // Only names that are already kinds: a resource file never adds symbols.
        const FixedSymbol kind = FixedSymbol::find(element->Value());
        if (!kind.get() || !isResourceKind(kind) || (!kindFilter.empty() && kind != kindFilter))
            continue;
        const std::string package = resourceFolder(files, scope, kind, true);
        const std::string data = resourceFolder(files, scope, kind, false);
        const char* packageFolder = package.c_str();
        const char* dataFolder = data.c_str();
        if (kind == FixedSymbol("texture"))
            addResource(TextureManager::instance(), name,
                        TextureManager::parseDefinition(*element, packageFolder, dataFolder), scope);
        else if (kind == FixedSymbol("atlas"))
            addResource(TextureAtlasManager::instance(), name,
                        TextureAtlasManager::parseDefinition(*element, packageFolder, dataFolder), scope);
        else if (kind == FixedSymbol("font"))
            addResource(FontManager::instance(), name, FontManager::parseDefinition(*element, packageFolder, dataFolder),
                        scope);
        else if (kind == FixedSymbol("shader"))
            addResource(ShaderManager::instance(), name,
                        ShaderManager::parseDefinition(*element, packageFolder, dataFolder), scope);
        else if (kind == FixedSymbol("material"))
            addResource(MaterialManager::instance(), name, MaterialManager::parseDefinition(*element), scope);
        else if (kind == FixedSymbol("language"))
            addResource(LanguageManager::instance(), name, LanguageManager::parseDefinition(*element), scope);
        else if (kind == FixedSymbol("forcegrid"))
            addResource(ForceGridResourceManager::instance(), name,
                        ForceGridResourceManager::parseDefinition(*element, files.forceGridFileSuffix), scope);
        else if (kind == FixedSymbol("animation"))
            addResource(AnimationManager::instance(), name, AnimationManager::parseDefinition(*element), scope);
        else if (kind == FixedSymbol("sound"))
            addResource(SoundManager::instance(), name,
                        SoundManager::parseDefinition(*element, packageFolder, dataFolder), scope);
    }
}

void SceneManager::loadResources(LevelState* level, FixedSymbol kind) {
    if (level)
        loadResources(levelFiles(*level), kind);
}

void SceneManager::loadResources(const LevelFiles& files, FixedSymbol kind) {
    for (const ObjectsFile& file : files.resourcesFiles) {
        TiXmlDocument document;
        if (const TiXmlElement* first = firstEntry(document, file.path))
            registerResources(files, first, file.scope, kind);
    }
    for (const char* name : refreshOrder) {
        const FixedSymbol current(name);
        if (!kind.empty() && kind != current)
            continue;
        if (current == FixedSymbol("shader"))
            ShaderManager::instance().refresh();
        else if (current == FixedSymbol("material"))
            MaterialManager::instance().refresh();
        else if (current == FixedSymbol("texture"))
            TextureManager::instance().refresh();
        else if (current == FixedSymbol("atlas"))
            TextureAtlasManager::instance().refresh();
        else if (current == FixedSymbol("animation"))
            AnimationManager::instance().refresh();
        else if (current == FixedSymbol("font"))
            FontManager::instance().refresh();
        else if (current == FixedSymbol("sound"))
            SoundManager::instance().refresh();
        else if (current == FixedSymbol("forcegrid"))
            ForceGridResourceManager::instance().refresh();
        else if (current == FixedSymbol("language"))
            LanguageManager::instance().refresh();
    }
}

void SceneManager::applyStatistics(const TiXmlElement* root) {
    if (!root)
        return;
    if (const TiXmlElement* renderStats = root->FirstChildElement("renderStats")) {
        for (const TiXmlElement* format = renderStats->FirstChildElement(); format;
             format = format->NextSiblingElement()) {
            const u64 mask = maskAttribute(format->Attribute("mask"));
            const u32 vertexMax = countAttribute(format->Attribute("vertexMax"));
            const u32 indexMax = countAttribute(format->Attribute("indexMax"));
            // Twice the recorded maxima, so a level that grew a little in
            // the editor still fits without the batches growing mid-frame.
            const u64 floats = 2ull * vertexMax * Renderer2D::vertexStride(mask & Renderer2D::batchKeyMask);
            const u64 indices = 2ull * indexMax;
            VertexBatch* batch = RenderManager::instance().vertexBatch(
                mask, floats > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<u32>(floats),
                indices > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<u32>(indices));
            batch->recordedVertexMax = vertexMax;
            batch->recordedIndexMax = indexMax;
        }
    }
    if (const TiXmlElement* counts = root->FirstChildElement("componentCounts")) {
        for (const TiXmlElement* entry = counts->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
            ComponentType* type = ComponentManager::findType(Symbol(entry->Value()));
            const TiXmlAttribute* first = entry->FirstAttribute();
            if (!type || !first)
                continue;
            ComponentManager::setExpectedCount(type->id, countAttribute(first->Value()));
        }
    }
}

void SceneManager::reclaimPoolSpace() {
    // Nothing in a running scene can be given back; what matters is that a
    // level whose components did not all fit is never saved over its files.
    SceneManager& manager = instance();
    if (manager.loadingNodes)
        manager.levelWhole = false;
}

void SceneManager::loadLevel(LevelState* level) {
    if (!level)
        return;
    levelState = level;
    const LevelFiles files = levelFiles(*level);
    // Asked for once: the level's files from elsewhere, its force file and
    // bundles too, after which both managers point at the package again.
    const bool fromElsewhere = !nextLoadFolder.empty() && nextLoadLevel == level->levelName;
    const std::string folder = fromElsewhere ? nextLoadFolder : files.projectFolder;
    nextLoadLevel = FixedSymbol();
    nextLoadFolder.clear();
    // The resource kinds that keep files of their own per package: force
    // grids per level, animation bundles in the package, else the game data.
    const std::string gridLevel = std::string(level->kind.c_str()) + "." + level->levelName.c_str();
    ForceGridResourceManager::instance().setCurrentLevel(gridLevel, folder);
    AnimationManager::instance().setBundleFolders(folder, files.gameDataFolder);
    if (!fromElsewhere) {
        loadLevel(files);
        return;
    }
    TUL_LOG("reading level '%s' from %s", level->levelName.c_str(), folder.c_str());
    loadLevel(filesBelow(files, folder));
    ForceGridResourceManager::instance().setCurrentLevel(gridLevel, files.projectFolder);
    AnimationManager::instance().setBundleFolders(files.projectFolder, files.gameDataFolder);
}

u32 SceneManager::countNodes(const LevelFiles& files) {
    LevelCounts counts;
    for (const ObjectsFile& file : files.objectsFiles) {
        NodesFile read;
        read.read(file.path, false);
        countFile(counts, read);
    }
    countTemplateFiles(counts, files);
    return counts.nodes;
}

void SceneManager::loadLevel(const LevelFiles& files) {
    if (levelLoaded)
        unload();
    SceneState::setLoadState(SceneState::Loading);
    levelWhole = true;
    // From here on an unload has something to take down, even when a quit
    // stops the load half way.
    levelLoaded = true;

    TiXmlDocument statistics;
    const TiXmlElement* statisticsRoot = nullptr;
    if (!files.statisticsFile.empty() &&
        XmlUtils::tryLoadDocument(&statistics, files.statisticsFile.c_str(), true))
        statisticsRoot = statistics.RootElement();

    // The queues and batches are emptied once; the batches themselves stay
    // for the next level. The old level's cameras go: the new level's
    // configuration builds its own, numbered from 0, and no camera of the
    // old one may keep drawing or take a picture's layer.
    RenderManager& render = RenderManager::instance();
    render.resetBatches();
    loadResources(files, FixedSymbol());
    render.clearCameras();

    // The old world body went with the old nodes; group numbers start again.
    Box2dManager::reset();
    applyStatistics(statisticsRoot);
    ComponentManager::initPools();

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
    render.setupCameras();
    if (!Tulvar::running)
        return;

    u32 expected = 0;
    u32 capacity = nodePoolSize(files.statisticsFile, &expected);
    // The objects files are read once: counted here, built below. The
    // statistics may count fewer nodes or components than the files hold
    // (objects added since they were written, or a level without
    // statistics): the pools get room for every one of them.
    std::vector<NodesFile> objectFiles(files.objectsFiles.size());
    LevelCounts counts;
    for (std::size_t i = 0; i < files.objectsFiles.size(); ++i) {
        objectFiles[i].read(files.objectsFiles[i].path, true);
        countFile(counts, objectFiles[i]);
    }
    countTemplateFiles(counts, files);
    {
        // The package's sync file: read again when its nodes are made.
        NodesFile sync;
        sync.read(syncFilePath(files), false);
        countFile(counts, sync);
    }
    for (u32 type = 0; type < counts.components.size(); ++type) {
        if (counts.components[type] == 0 || !ComponentManager::makeRoomFor(type, counts.components[type]))
            continue;
        TUL_LOG("the level's files hold %u %s components, more than its statistics count; their pool gets room "
                "for them",
                counts.components[type], ComponentManager::getTypeName(type).c_str());
    }
    const u32 counted = counts.nodes;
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

    LanguageManager& languages = LanguageManager::instance();
    languages.setCurrentLanguage(languages.find(FixedSymbol("English")));

    loadingNodes = true;
    for (std::size_t i = 0; i < files.objectsFiles.size(); ++i) {
        const Symbol scope = files.objectsFiles[i].scope;
        NodesFile& file = objectFiles[i];
        for (u32 element = file.firstCompactEntry(); element != CompactXml::none;
             element = file.compact.nextSiblingElement(element))
            Node::createFromCompact(file.compact, element, scope);
        for (const TiXmlElement* element = file.firstDocumentEntry(); element; element = element->NextSiblingElement())
            Node::createFromXml(element, scope);
        // What was built no longer needs the file's elements.
        file.release();
    }
    loadLevelSync(files);

    Node::rebuildRootList();
    SceneState::setLoadState(SceneState::Loaded);
    Node::setStageForAllNodes(3);
    loadingNodes = false;
    levelLoaded = true;
    // The pool's peak since it was sized for this level: its high water
    // counts every level before, and a larger one loaded earlier would make
    // this one look cut short and never saved.
    if (Node::nodePool().peak() >= capacity && capacity > 0) {
        levelWhole = false;
        TUL_LOG_ERROR("level '%s' did not fit into its node pool of %u: it did not load whole and will not be saved",
                      files.levelName.c_str(), capacity);
    } else if (!levelWhole) {
        TUL_LOG_ERROR("level '%s' did not fit into its component pools: it did not load whole and will not be "
                      "saved",
                      files.levelName.c_str());
    }
    // The new scene's listeners of "onBeat" and "onBar" are reached from here on.
    MusicManager::instance().bindEvents();
    EventManager::instance().sendKey(Symbol("levelLoaded"), nullptr);

    // The editor remembers the level it last had open in the package.
    const PackageInfo* package = PackageManager::getActivePackage();
    if (SavegameManager::instance().currentUser().empty() && package && package->editable)
        PackageManager::savePackagesXml();
}

void SceneManager::loadLevelSync(const LevelFiles& files) {
    // The level's persistent nodes: the player's own state of them when
    // there is a save, else the package's sync file.
    SavegameManager::instance().loadLevelSync(Symbol(files.levelName), syncFilePath(files));
}

bool SceneManager::saveLevel(LevelState* level) {
    return level && saveLevel(levelFiles(*level));
}

bool SceneManager::saveLevel(const LevelFiles& files) {
    // Each scope is saved on its own, but a level has one force file: the
    // first grid with forces in this save writes it, whatever its scope.
    ForceGridResourceManager::instance().beginLevelSave();
    if (!SavegameManager::instance().currentUser().empty()) {
        EditorView::current().notifyNode(2, "Cannot save in sync mode! your changes will be lost. sorry.", nullptr);
        return false;
    }
    const PackageInfo* package = PackageManager::getActivePackage();
    if (package && !package->editable) {
        // The editor offers to copy the package into one of the user's own,
        // which the level is then saved into.
        TUL_LOG("package '%s' is not editable: the level is not saved", package->id.c_str());
        EditorView::current().showNewSceneDialog();
        return false;
    }
    if (levelLoaded && !levelWhole) {
        // Writing now would drop every object the load left out.
        TUL_LOG_ERROR("level '%s' did not load whole: not saving over its files", files.levelName.c_str());
        EditorView::current().notifyNode(2, "This level did not load whole: saving it would lose objects.", nullptr);
        return false;
    }
    // The level's persistent objects change: progress saved against the
    // old ones would no longer fit.
    SavegameManager::instance().resetActiveProgress();
    // The files kept per package (animation bundles, the level's force
    // file) go where this save goes: the package may have changed since
    // the level loaded, as when a built-in package was just copied into one
    // of the user's own to save into, and the built-in one is never written.
    AnimationManager::instance().setBundleFolders(files.projectFolder, files.gameDataFolder);
    ForceGridResourceManager& grids = ForceGridResourceManager::instance();
    grids.setCurrentLevel(grids.currentLevelName(), files.projectFolder);
    TUL_LOG("saving to %s", files.projectFolder.c_str());
    std::string path, reason;
    bool oldFilesKept = true;
    if (writeLevelFiles(files, true, path, reason, &oldFilesKept)) return true;
    const std::string text = "Level '" + std::string(files.levelName.c_str()) + "' not saved: '" + path +
                             "' could not be written (" + reason + "); " +
                             (oldFilesKept ? "its old files are kept"
                                           : "some of its files may hold the new content, others the old");
    TUL_LOG_ERROR("%s", text.c_str());
    EditorView::current().notifyNode(2, text.c_str(), nullptr);
    return false;
}

namespace {

// The file group of a save is closed on every way out: left open, every
// later write would only leave a temporary file and say it was written.
struct SceneManagerFileGroup {
    SceneManagerFileGroup() { System::beginFileGroup(); }
    ~SceneManagerFileGroup() {
        if (!committed) System::abandonFileGroup();
    }
    bool commit() {
        committed = true;
        return System::commitFileGroup();
    }
    bool committed = false;
};

} // namespace

bool SceneManager::writeLevelFiles(const LevelFiles& files, bool withUserSettings, std::string& failedPath,
                                   std::string& reason, bool* oldFilesKept) {
    if (oldFilesKept) *oldFilesKept = true;
    std::vector<ObjectsFile> objects, templates, config, resources;
    scopedFiles(files, objects, "objects");
    scopedFiles(files, templates, "templates");
    scopedFiles(files, config, "config");
    scopedFiles(files, resources, "resources");
    // All of the level's files change or none: a level whose objects are
    // new beside an old force grid or sync file is a level nobody made.
    SceneManagerFileGroup group;
    // The first file not written; a part refused names itself in the
    // group, and this names the file when nothing did.
    std::string notWritten;
    auto save = [&notWritten](PartKind kind, Symbol scope, const std::string& path) {
        if (!saveFile(kind, scope, path) && notWritten.empty()) notWritten = path;
    };
    try {
        for (const ObjectsFile& file : objects)
            save(PartKind::Node, file.scope, file.path);
        save(PartKind::UniqueObjects, Symbol("level"), syncFilePath(files));
        for (const ObjectsFile& file : templates)
            save(PartKind::Template, file.scope, file.path);
        // The user's settings once for the whole save, not once per file.
        if (withUserSettings && !config.empty()) ConfigurationManager::instance().save();
        for (const ObjectsFile& file : config)
            save(PartKind::Configuration, file.scope, file.path);
        for (const ObjectsFile& file : resources)
            save(PartKind::Resource, file.scope, file.path);
    } catch (const std::exception& error) {
        // Nothing of the level is written then; the group goes with its
        // temporary files.
        failedPath = files.projectFolder;
        reason = std::string("the save stopped: ") + error.what();
        TUL_LOG_ERROR("saving level '%s' stopped: %s", files.levelName.c_str(), error.what());
        return false;
    }
    if (!notWritten.empty()) System::refuseFileGroup(notWritten.c_str(), "it was not written, the log says why");
    if (group.commit()) return true;
    System::fileGroupFailure(failedPath, reason, oldFilesKept);
    return false;
}

bool SceneManager::saveFile(PartKind kind, Symbol scope, const std::string& path) {
    TiXmlDocument document;
    const bool existed = XmlUtils::tryLoadDocument(&document, path.c_str(), true);
    document.Clear();
    document.SetValue(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    const FixedSymbol fixedScope(scope.c_str());
    bool partWritten = true;
    switch (kind) {
    case PartKind::Node:
        Node::saveRoots(root, scope, false);
        break;
    case PartKind::UniqueObjects:
        Node::saveRoots(root, scope, true);
        break;
    case PartKind::Template:
        TemplateManager::instance().save(root, scope);
        break;
    case PartKind::Configuration:
        ConfigurationManager::instance().saveSection(root, scope);
        break;
    case PartKind::Resource:
        FontManager::instance().saveDefinitions(*root, fixedScope);
        MaterialManager::instance().saveDefinitions(*root, fixedScope);
        ShaderManager::instance().saveDefinitions(*root, fixedScope);
        SoundManager::instance().writeDefinitions(*root, fixedScope);
        TextureManager::instance().saveDefinitions(*root, fixedScope);
        TextureAtlasManager::instance().saveDefinitions(*root, fixedScope);
        // A bundle not written fails the part, and so the save.
        if (!AnimationManager::instance().saveDefinitions(*root, fixedScope)) partWritten = false;
        ForceGridResourceManager::instance().saveDefinitions(*root, fixedScope);
        LanguageManager::instance().saveDefinitions(*root, fixedScope);
        break;
    }
    // A part with nothing to write creates no file; a file that exists but
    // does not parse is left as it is for its owner to mend.
    if (!root->FirstChildElement() && !existed)
        return partWritten;
    return XmlUtils::saveDocument(&document) && partWritten;
}

void SceneManager::unload() {
    SceneState::setLoadState(SceneState::Unloading);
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
    Node::destroyAll();
    events.clear();
    SoundManager::instance().reset();
    MusicManager::instance().unbindEvents();
    Symbol::clearLevelTable();
    levelLoaded = false;
}

void SceneManager::shutdown() {
    if (levelLoaded)
        unload();
}

} // namespace TUL
