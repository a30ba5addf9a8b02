// The game's own demo data in data/: every XML file parses, every file a
// resource names is where the scene manager looks for it, every name the
// level uses is defined, fonts match their pages, images are PNGs the
// texture loader takes, the editor's skin holds the regions the editor cuts
// from it, and the generator writes exactly the committed binary files.
#include <gtest/gtest.h>

#include <SOIL/SOIL.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "core/Layer.h"
#include "platform/Mixer/AudioDecoder.h"
#include "resources/ResourcePaths.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using KestraneTest::readAll;

const std::string dataFolder = KestraneTest::sourceDir() + "/data/";
const std::string globalFolder = dataFolder + "global/";
const std::string gameFolder = dataFolder + "Kestrane/";

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every file below the folder, as paths relative to it, sorted.
void listFiles(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
    DIR* dir = opendir((root + relative).c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (stat((root + relative + name).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            listFiles(root, relative + name + "/", out);
        else
            out.push_back(relative + name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
}

std::vector<std::string> dataFiles(const std::string& suffix) {
    std::vector<std::string> all, matching;
    listFiles(dataFolder, "", all);
    for (const std::string& file : all)
        if (endsWith(file, suffix)) matching.push_back(file);
    return matching;
}

// Parses a file; the test fails with the parser's message when it doesn't.
bool load(TiXmlDocument& document, const std::string& path) {
    const std::string text = readAll(path);
    document.Parse(text.c_str());
    if (document.Error() || !document.RootElement()) {
        ADD_FAILURE() << path << ": " << document.ErrorDesc() << " at line " << document.ErrorRow();
        return false;
    }
    return true;
}

std::string attribute(const TiXmlElement* element, const char* name) {
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

// The header of a PNG file: size, bit depth and colour type (2 RGB, 6 RGBA).
struct PngHeader {
    bool valid = false;
    unsigned width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
};

PngHeader pngHeader(const std::string& path) {
    const std::string bytes = readAll(path);
    PngHeader header;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 33 || std::memcmp(bytes.data(), signature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return header;
    auto u32 = [&bytes](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    header.valid = true;
    header.width = u32(16);
    header.height = u32(20);
    header.bitDepth = static_cast<unsigned char>(bytes[24]);
    header.colourType = static_cast<unsigned char>(bytes[25]);
    return header;
}

// Decoded RGBA pixels of an image.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    unsigned char alpha(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }
};

Pixels decode(const std::string& path) {
    Pixels pixels;
    int channels = 0;
    unsigned char* data = SOIL_load_image(path.c_str(), &pixels.width, &pixels.height, &channels, SOIL_LOAD_RGBA);
    if (data) {
        pixels.rgba.assign(data, data + static_cast<std::size_t>(pixels.width) * pixels.height * 4);
        SOIL_free_image_data(data);
    }
    return pixels;
}

// One resource definition of a resources file, with the files it names
// resolved as the scene manager resolves them.
struct Resource {
    std::string kind, name, scopeFile;
    std::vector<std::string> files;  // resolved paths ("" when refused)
    const TiXmlElement* element = nullptr;
};

const char* kindFolder(const std::string& kind) {
    static const std::map<std::string, const char*> folders = {
        {"texture", "textures/"}, {"animation", "animations/"}, {"font", "fonts/"}, {"sound", "sounds/"},
        {"shader", "shaders/"},   {"atlas", "atlases/"},        {"material", ""},   {"forcegrid", ""},
        {"language", ""}};
    const auto found = folders.find(kind);
    return found == folders.end() ? nullptr : found->second;
}

// The resources files of every scope: global, project, environments, levels.
class DemoResources {
public:
    DemoResources() {
        read(globalFolder, "levels/resources.xml");
        read(gameFolder, "project.resources.xml");
        std::vector<std::string> files;
        listFiles(gameFolder, "", files);
        for (const std::string& file : files)
            if ((file.rfind("environments/", 0) == 0 || file.rfind("levels/", 0) == 0) && endsWith(file, ".resources.xml"))
                read(gameFolder, file);
    }

    std::vector<Resource> resources;
    std::vector<std::string> unknownKinds;

    std::set<std::string> names(const std::string& kind) const {
        std::set<std::string> out;
        for (const Resource& r : resources)
            if (r.kind == kind) out.insert(r.name);
        return out;
    }
    const Resource* find(const std::string& kind, const std::string& name) const {
        for (const Resource& r : resources)
            if (r.kind == kind && r.name == name) return &r;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<TiXmlDocument>> documents;

    void read(const std::string& base, const std::string& file) {
        auto document = std::make_unique<TiXmlDocument>();
        if (!exists(base + file) || !load(*document, base + file)) return;
        for (const TiXmlElement* e = document->RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* folder = kindFolder(e->Value());
            if (!folder) {
                unknownKinds.push_back(file + ": " + e->Value());
                continue;
            }
            Resource r;
            r.kind = e->Value();
            r.name = e->Attribute("name") ? attribute(e, "name") : attribute(e, "filename");
            r.scopeFile = file;
            r.element = e;
            const std::string resourceFolder = base + folder;
            for (const char* key : {"filename", "vertexProgram", "fragmentProgram", "gshShader", "lib"}) {
                if (!e->Attribute(key) || (r.kind != "shader" && std::strcmp(key, "filename") != 0)) continue;
                // The built-in package: its folder and the data folder are one.
                const TUL::FixedSymbol path =
                    TUL::ResourcePaths::resolve(resourceFolder.c_str(), resourceFolder.c_str(), e->Attribute(key));
                r.files.push_back(path.empty() ? "" : path.c_str());
            }
            resources.push_back(r);
        }
        documents.push_back(std::move(document));
    }
};

TEST(DemoData, EveryXmlFileParses) {
    std::vector<std::string> files = dataFiles(".xml");
    for (const std::string& font : dataFiles(".fnt")) files.push_back(font);
    ASSERT_GE(files.size(), 20u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TiXmlDocument document;
        load(document, dataFolder + file);
    }
}

TEST(DemoData, EveryFileAResourceNamesIsWhereTheSceneManagerLooks) {
    const DemoResources defs;
    EXPECT_TRUE(defs.unknownKinds.empty()) << defs.unknownKinds.front();
    ASSERT_FALSE(defs.resources.empty());
    for (const Resource& r : defs.resources) {
        SCOPED_TRACE(r.scopeFile + ": " + r.kind + " " + r.name);
        EXPECT_FALSE(r.name.empty());
        if (r.kind == "texture" || r.kind == "font" || r.kind == "shader") {
            EXPECT_FALSE(r.files.empty());
        }
        for (const std::string& path : r.files) EXPECT_TRUE(exists(path)) << "'" << path << "' does not exist";
        // Languages are read from the game data folder by name.
        if (r.kind == "language") {
            EXPECT_TRUE(exists(gameFolder + "languages/" + r.name + ".strings"));
        }
    }
    // What the engine asks for by name.
    for (const char* material : {"defaultMaterial", "textured", "font", "flat", "flatVColored", "defaultEditorMaterial"})
        EXPECT_TRUE(defs.find("material", material)) << material;
    EXPECT_TRUE(defs.find("shader", "defaultShader"));
    EXPECT_TRUE(defs.find("texture", "defaultTexture"));
    EXPECT_TRUE(defs.find("language", "English"));
}

// Names in the level's objects and templates, and the materials' shaders,
// all refer to something defined.
TEST(DemoData, EveryNameTheLevelUsesIsDefined) {
    const DemoResources defs;
    std::set<std::string> textures = defs.names("texture"), fonts = defs.names("font");
    const std::set<std::string> materials = defs.names("material"), shaders = defs.names("shader");
    // Built in by the texture and font managers.
    textures.insert({"defaultSkin", "editorFont"});
    fonts.insert("editorFont");
    for (const Resource& r : defs.resources) {
        if (r.kind == "material" && r.element->Attribute("shader")) {
            EXPECT_TRUE(shaders.count(attribute(r.element, "shader"))) << "material " << r.name;
        }
    }

    std::vector<std::string> files;
    listFiles(dataFolder, "", files);
    std::set<std::string> templates;
    std::vector<std::pair<std::string, const TiXmlElement*>> nodes;
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
    for (const std::string& file : files) {
        const bool objects = endsWith(file, "objects.xml") || endsWith(file, ".sync.xml");
        const bool templateFile = endsWith(file, "templates.xml");
        if (!objects && !templateFile) continue;
        auto document = std::make_unique<TiXmlDocument>();
        if (!load(*document, dataFolder + file)) continue;
        std::vector<const TiXmlElement*> open{document->RootElement()};
        while (!open.empty()) {
            const TiXmlElement* element = open.back();
            open.pop_back();
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
                open.push_back(child);
                nodes.emplace_back(file, child);
                if (templateFile && child->Attribute("templateName")) templates.insert(attribute(child, "templateName"));
            }
        }
        documents.push_back(std::move(document));
    }
    int renderers = 0;
    for (const auto& [file, element] : nodes) {
        SCOPED_TRACE(file + ": <" + element->ValueStr() + " name=\"" + attribute(element, "name") + "\">");
        if (element->Attribute("ref") && element->ValueStr() == "node") {
            EXPECT_TRUE(templates.count(attribute(element, "ref"))) << "no template " << attribute(element, "ref");
        }
        if (element->Attribute("texture")) {
            ++renderers;
            EXPECT_TRUE(textures.count(attribute(element, "texture"))) << "no texture " << attribute(element, "texture");
        }
        if (element->Attribute("font")) {
            ++renderers;
            EXPECT_TRUE(fonts.count(attribute(element, "font"))) << "no font " << attribute(element, "font");
        }
        if (element->Attribute("material")) {
            EXPECT_TRUE(materials.count(attribute(element, "material"))) << "no material " << attribute(element, "material");
        }
    }
    EXPECT_GE(renderers, 4) << "the sky, the hills, the ground and the title";
}

// A font, its page and the texture the font manager looks up by the font's
// name.
struct FontCase {
    std::string name, description, page;
};

std::vector<FontCase> demoFonts() {
    const DemoResources defs;
    std::vector<FontCase> fonts{{"editorFont", globalFolder + "fonts/editor/editor.fnt", globalFolder + "fonts/editor/editor.png"}};
    for (const Resource& r : defs.resources) {
        if (r.kind != "font") continue;
        const Resource* texture = defs.find("texture", r.name);
        fonts.push_back({r.name, r.files.empty() ? "" : r.files[0],
                         texture && !texture->files.empty() ? texture->files[0] : ""});
    }
    return fonts;
}

TEST(DemoData, EveryFontHasAPageOfItsNameAndTheCharactersOfNames) {
    const std::vector<FontCase> fonts = demoFonts();
    ASSERT_GE(fonts.size(), 2u) << "the editor's font and the demo's";
    for (const FontCase& font : fonts) {
        SCOPED_TRACE(font.name);
        ASSERT_FALSE(font.page.empty()) << "no texture named like the font";
        TiXmlDocument document;
        ASSERT_TRUE(load(document, font.description));
        const TiXmlElement* root = document.RootElement();
        EXPECT_EQ("font", root->ValueStr());
        EXPECT_EQ("0,0", attribute(root->FirstChildElement("info"), "spacing"));
        const TiXmlElement* common = root->FirstChildElement("common");
        ASSERT_TRUE(common);
        const PngHeader page = pngHeader(font.page);
        ASSERT_TRUE(page.valid) << font.page;
        EXPECT_EQ(std::to_string(page.width), attribute(common, "scaleW"));
        EXPECT_EQ(std::to_string(page.height), attribute(common, "scaleH"));
        EXPECT_GT(std::atoi(attribute(common, "lineHeight").c_str()), 0);

        std::set<int> codes;
        std::set<std::string> tags;
        const Pixels pixels = decode(font.page);
        ASSERT_EQ(page.width, static_cast<unsigned>(pixels.width));
        const TiXmlElement* chars = root->FirstChildElement("chars");
        ASSERT_TRUE(chars);
        for (const TiXmlElement* c = chars->FirstChildElement("char"); c; c = c->NextSiblingElement("char")) {
            int id = -1, x = 0, y = 0, w = 0, h = 0;
            c->QueryIntAttribute("id", &id);
            c->QueryIntAttribute("x", &x);
            c->QueryIntAttribute("y", &y);
            c->QueryIntAttribute("width", &w);
            c->QueryIntAttribute("height", &h);
            EXPECT_TRUE(codes.insert(id).second) << "character " << id << " twice";
            if (c->Attribute("name")) {
                EXPECT_TRUE(tags.insert(attribute(c, "name")).second) << attribute(c, "name");
            }
            if (w == 0 || h == 0) continue;
            // Inside the page, and ringed by transparent pixels: linear
            // filtering at the rectangle's edge reaches no other glyph and,
            // at the page's border, no wrapped pixel.
            EXPECT_TRUE(x >= 1 && y >= 1 && x + w + 1 <= pixels.width && y + h + 1 <= pixels.height) << "char " << id;
            int opaque = 0;
            for (int i = x - 1; i <= x + w; ++i) opaque += (pixels.alpha(i, y - 1) != 0) + (pixels.alpha(i, y + h) != 0);
            for (int j = y; j < y + h; ++j) opaque += (pixels.alpha(x - 1, j) != 0) + (pixels.alpha(x + w, j) != 0);
            EXPECT_EQ(0, opaque) << "char " << id << " touches something outside its rectangle";
        }
        for (const char* range : {"AZ", "az", "09", "__"})
            for (int code = range[0]; code <= range[1]; ++code)
                EXPECT_TRUE(codes.count(code)) << "no glyph for '" << static_cast<char>(code) << "'";
        EXPECT_FALSE(tags.empty()) << "no named glyph";
    }
}

TEST(DemoData, LanguageTablesAreEntriesAndCommentsWithoutByteOrderMark) {
    const std::vector<std::string> tables = dataFiles(".strings");
    ASSERT_FALSE(tables.empty());
    for (const std::string& file : tables) {
        SCOPED_TRACE(file);
        const std::string text = readAll(dataFolder + file);
        EXPECT_NE(0u, text.rfind("\xEF\xBB\xBF", 0)) << "starts with a byte-order mark";
        int entries = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            line.erase(0, line.find_first_not_of(" \t\r"));
            line.erase(line.find_last_not_of(" \t\r") + 1);
            start = end + 1;
            if (line.empty() || line[0] == '/') continue;
            EXPECT_TRUE(line[0] == '"' && line.find('=') != std::string::npos && line.back() == ';' &&
                        line.find('"', line.find('=')) != std::string::npos)
                << "not an entry: " << line;
            ++entries;
        }
        EXPECT_GT(entries, 0);
    }
}

// The keys of the English table: the text between the first pair of quotes
// of every entry line.
std::set<std::string> englishKeys() {
    std::set<std::string> keys;
    const std::string text = readAll(gameFolder + "languages/English.strings");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t open = line.find('"');
        if (open != 0) continue;
        const std::size_t close = line.find('"', 1);
        if (close != std::string::npos) keys.insert(line.substr(1, close - 1));
    }
    return keys;
}

// Every element of the file below the root, depth first.
void demoDataElements(const TiXmlElement* element, std::vector<const TiXmlElement*>& out) {
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        out.push_back(child);
        demoDataElements(child, out);
    }
}

// A label that translates shows its key raw when the table lacks it, and a
// slider's label names a key whose entry lists the slider's values, each a
// key again.
TEST(DemoData, EveryKeyALocalizedLabelShowsIsInTheEnglishTable) {
    const std::set<std::string> keys = englishKeys();
    ASSERT_FALSE(keys.empty());
    int labels = 0;
    for (const std::string& file : dataFiles("objects.xml")) {
        TiXmlDocument document;
        ASSERT_TRUE(load(document, dataFolder + file)) << file;
        std::vector<const TiXmlElement*> elements;
        demoDataElements(document.RootElement(), elements);
        for (const TiXmlElement* element : elements) {
            if (element->ValueStr() != "LocalizedLabel") continue;
            ++labels;
            const std::string key = attribute(element, "text");
            EXPECT_TRUE(keys.count(key)) << file << ": no entry \"" << key << "\"";
        }
    }
    EXPECT_GE(labels, 20) << "the menus' entries, questions and captions";
    // The sliders' values.
    const std::string text = readAll(gameFolder + "languages/English.strings");
    for (const char* steps : {"switchSteps", "volumeSteps"}) {
        const std::size_t at = text.find(std::string("\"") + steps + "\" = \"");
        ASSERT_NE(std::string::npos, at) << steps;
        const std::size_t open = text.find('"', text.find('=', at)) + 1;
        const std::string values = text.substr(open, text.find('"', open) - open);
        std::size_t from = 0;
        while (from <= values.size()) {
            std::size_t comma = values.find(',', from);
            if (comma == std::string::npos) comma = values.size();
            EXPECT_TRUE(keys.count(values.substr(from, comma - from))) << steps << ": " << values.substr(from, comma - from);
            from = comma + 1;
        }
    }
}

// What the game's level and menu states look up by name: each menu root
// with the list and pointer below its "knobgroup", the settings' slider
// nodes, the controls page's key labels, and the HUD's parts.
TEST(DemoData, TheNodesTheGameLooksUpByNameAreThere) {
    std::map<std::string, const TiXmlElement*> roots;
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
    for (const char* file : {"environments/menus.objects.xml", "environments/hud.objects.xml"}) {
        auto document = std::make_unique<TiXmlDocument>();
        ASSERT_TRUE(load(*document, gameFolder + file)) << file;
        for (const TiXmlElement* node = document->RootElement()->FirstChildElement("node"); node;
             node = node->NextSiblingElement("node"))
            roots[attribute(node, "name")] = node;
        documents.push_back(std::move(document));
    }
    auto child = [](const TiXmlElement* parent, const std::string& name) -> const TiXmlElement* {
        for (const TiXmlElement* node = parent ? parent->FirstChildElement("node") : nullptr; node;
             node = node->NextSiblingElement("node"))
            if (attribute(node, "name") == name) return node;
        return nullptr;
    };
    auto count = [](const TiXmlElement* parent, const char* component) {
        int found = 0;
        for (const TiXmlElement* node = parent ? parent->FirstChildElement("node") : nullptr; node;
             node = node->NextSiblingElement("node"))
            found += node->FirstChildElement(component) != nullptr;
        return found;
    };
    const std::pair<const char*, int> menus[] = {{"mainMenu", 7},    {"editorMainMenu", 6}, {"controlsMenu", 1},
                                                 {"statsPanel", 1},  {"settingsMenu", 6},   {"quitMenu", 2},
                                                 {"newGameMenu", 2}, {"returnToMainGameMenu", 2}, {"editorMenu", 4}};
    for (const auto& [name, entries] : menus) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(roots.count(name));
        const TiXmlElement* group = child(roots[name], "knobgroup");
        ASSERT_TRUE(group);
        const TiXmlElement* list = child(group, "list");
        EXPECT_TRUE(list && list->FirstChildElement("List"));
        EXPECT_TRUE(child(group, "pointer"));
        EXPECT_EQ(entries, count(group, "ListOption"));
    }
    EXPECT_TRUE(roots.count("menuBackground"));
    for (const char* slider : {"fullscreen", "mouse", "postProcessing", "musicVolume", "sfxVolume"}) {
        const TiXmlElement* option = child(child(roots["settingsMenu"], "knobgroup"), slider);
        ASSERT_TRUE(option) << slider;
        const TiXmlElement* component = option->FirstChildElement("ListOption");
        ASSERT_TRUE(component) << slider;
        EXPECT_EQ("true", attribute(component, "isSlider")) << slider;
    }
    // The editor menu's package sliders and the lines its code writes.
    const TiXmlElement* editorGroup = child(roots["editorMenu"], "knobgroup");
    for (const char* slider : {"playScene", "editScene"}) {
        const TiXmlElement* option = child(editorGroup, slider);
        ASSERT_TRUE(option) << slider;
        const TiXmlElement* component = option->FirstChildElement("ListOption");
        ASSERT_TRUE(component) << slider;
        EXPECT_EQ("true", attribute(component, "isSlider")) << slider;
        EXPECT_TRUE(option->FirstChildElement("LocalizedLabel")) << slider;
    }
    for (const char* line : {"steamWorkshop", "steamWorkshopLabel", "playSceneAuthorLabel", "editSceneAuthorLabel"})
        EXPECT_TRUE(child(editorGroup, line) && child(editorGroup, line)->FirstChildElement("LocalizedLabel")) << line;
    const TiXmlElement* keys = child(roots["controlsMenu"], "key_buttons");
    for (const char* action : {"key_flap", "key_fold", "key_grab", "key_left", "key_right"})
        EXPECT_TRUE(child(keys, action)) << action;

    ASSERT_TRUE(roots.count("modeHUD"));
    const TiXmlElement* hud = child(roots["modeHUD"], "HUD");
    ASSERT_TRUE(hud);
    EXPECT_TRUE(child(roots["modeHUD"], "HUDDebugLabel"));
    for (const char* part : {"slivers", "coins"}) EXPECT_TRUE(child(child(hud, part), "label")) << part;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(child(child(hud, "lives"), "heart_00" + std::to_string(i))) << i;
}

TEST(DemoData, EveryImageIsAnRgbOrRgbaPng) {
    std::vector<std::string> all;
    listFiles(dataFolder, "", all);
    int images = 0;
    for (const std::string& file : all) {
        SCOPED_TRACE(file);
        for (const char* other : {".tga", ".jpg", ".jpeg", ".bmp", ".dds"}) EXPECT_FALSE(endsWith(file, other));
        if (!endsWith(file, ".png")) continue;
        ++images;
        const PngHeader header = pngHeader(dataFolder + file);
        ASSERT_TRUE(header.valid);
        EXPECT_EQ(8, header.bitDepth);
        EXPECT_TRUE(header.colourType == 2 || header.colourType == 6) << "colour type " << header.colourType;
        EXPECT_EQ(static_cast<int>(header.width), decode(dataFolder + file).width) << "the texture loader can't read it";
    }
    EXPECT_GE(images, 9);
}

// The editor cuts its controls from these rectangles (x, y, width, height).
TEST(DemoData, EditorSkinHoldsEveryRegionTheEditorCuts) {
    const std::string path = globalFolder + "textures/editor/DarkSkin2.png";
    const PngHeader header = pngHeader(path);
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(512u, header.width);
    EXPECT_EQ(256u, header.height);
    EXPECT_EQ(6, header.colourType) << "RGBA";
    struct Region {
        std::string name;
        int x, y, w, h;
    };
    std::vector<Region> regions = {
        {"ButtonNormal", 194, 0, 24, 24},     {"ButtonHovered", 194, 25, 24, 24}, {"ButtonPressed", 194, 50, 24, 24},
        {"MenuStrip", 194, 75, 62, 21},       {"MenuPadded", 194, 97, 62, 32},    {"MenuPlain", 194, 130, 62, 32},
        {"Shadow", 223, 0, 32, 32},           {"TextBoxNormal", 0, 122, 24, 24},  {"TextBoxFocus", 25, 122, 24, 24},
        {"WindowFocused", 0, 0, 32, 40},      {"WindowUnfocused", 32, 0, 32, 40}, {"CheckBoxOff", 80, 100, 10, 10},
        {"CheckBoxOn", 92, 100, 10, 10},      {"RadioOff", 110, 97, 16, 16},      {"RadioOn", 127, 97, 16, 16},
        {"TreeOpen", 159, 99, 11, 11},        {"TreeClosed", 169, 99, 11, 11},    {"ScrollBarHandle", 203, 187, 10, 10},
        {"PillNormal", 136, 0, 24, 16},       {"PillPressed", 136, 16, 24, 16},   {"PillHovered", 136, 32, 24, 16},
        {"KeyframeMark", 180, 98, 13, 13},    {"PopUpArrowTop", 64, 122, 24, 13}, {"PopUpArrowLeft", 88, 122, 13, 24},
        {"MaterialPreview", 0, 49, 32, 32},   {"ColorLerpOverlay", 128, 162, 64, 64},
        {"SliderKnob", 176, 128, 9, 8},       {"TreeOpenAlt", 159, 90, 9, 9},     {"TreeClosedAlt", 169, 90, 9, 9},
    };
    for (int i = 0; i < 32; ++i)
        regions.push_back({"menuIcons[" + std::to_string(32 + i) + "]", 32 * (i % 16) + 16 * (i / 16), 232, 16, 16});
    // The small menu icons: eight-pixel cells in pairs at y = 200.
    for (int i = 0; i < 16; ++i)
        for (int half = 0; half < 2; ++half)
            regions.push_back({"menuIcons[" + std::to_string(2 * i + half) + "] at x " + std::to_string(80 + 16 * i + 8 * half),
                               80 + 16 * i + 8 * half, 200, 8, 8});
    for (int j = 0; j < 16; ++j)
        regions.push_back({"buttonIcons[" + std::to_string(j) + "]", j < 6 ? 72 : 85, 13 * (j < 6 ? j : j - 6), 13, 13});

    const Pixels skin = decode(path);
    ASSERT_EQ(512, skin.width);
    int visibleOutside = 0, total = 0;
    std::vector<bool> inRegion(512 * 256, false);
    for (const Region& r : regions) {
        int visible = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                visible += skin.alpha(x, y) != 0;
                inRegion[static_cast<std::size_t>(y) * 512 + x] = true;
            }
        EXPECT_GT(visible, 0) << r.name << " is empty";
    }
    // Nothing is painted where no region is: a stray pixel would be a region
    // at the wrong place.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            ++total;
            visibleOutside += !inRegion[static_cast<std::size_t>(y) * 512 + x] && skin.alpha(x, y) != 0;
        }
    EXPECT_EQ(0, visibleOutside) << "of " << total << " pixels";
}

TEST(DemoData, TheMasterPackagesLevelsAreDescribed) {
    TiXmlDocument package;
    ASSERT_TRUE(load(package, gameFolder + "packages/master.package.xml"));
    const TiXmlElement* root = package.RootElement();
    EXPECT_EQ("Singleplayer", attribute(root, "startKind"));
    EXPECT_EQ("demo", attribute(root, "startLevel"));
    const std::string levels = attribute(root, "levels");
    ASSERT_FALSE(levels.empty());
    std::size_t start = 0;
    while (start < levels.size()) {
        std::size_t end = levels.find_first_of(", ", start);
        if (end == std::string::npos) end = levels.size();
        const std::string level = levels.substr(start, end - start);
        start = end + 1;
        if (level.empty()) continue;
        SCOPED_TRACE(level);
        TiXmlDocument description;
        ASSERT_TRUE(load(description, gameFolder + "levels/" + level + ".desc.xml"));
        const std::string kind = attribute(description.RootElement()->FirstChildElement("kind"), "value");
        // The demo's end is the credits level, under the one name whose
        // entry records the finished game.
        EXPECT_EQ(level == "sp_credits" ? "Credits" : "Singleplayer", kind);
        const std::string envs = attribute(description.RootElement()->FirstChildElement("envs"), "value");
        EXPECT_FALSE(envs.empty());
        // The single-player level adds the player bird's environment.
        for (std::string rest = envs + (kind == "Singleplayer" ? ",player_hoopoe" : ""); !rest.empty();) {
            const std::size_t comma = rest.find(',');
            const std::string env = rest.substr(0, comma);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            EXPECT_TRUE(exists(gameFolder + "environments/" + env + ".objects.xml")) << env;
        }
        EXPECT_TRUE(exists(gameFolder + "levels/" + level + ".objects.xml"));
    }
    EXPECT_NE(std::string::npos, ("," + levels + ",").find(",sp_credits,")) << "the demo's end";
}

// The materials that renderers and the colour-grade components take by
// name, whatever the level says, must be among the game's own resources:
// otherwise they silently draw with the default material and show nothing
// of what they are for. Where the engine writes values into the material's
// parameters, the shader declares them under the type it writes.
TEST(DemoData, EveryComponentInTheLevelsFindsTheMaterialItDrawsWith) {
    const DemoResources defs;
    const std::vector<std::pair<std::string, std::string>> grade = [] {
        std::vector<std::pair<std::string, std::string>> names = {{"shiftColor", "V3f"}, {"time", "f32"}};
        for (const char* name : {"exposure", "offset", "gamma", "applyHSL", "saturation", "ligthness", "noiseFactor",
                                 "noiseStrength", "tonemap", "filmicTMShoulderStrength", "filmicTMLinearStrength",
                                 "filmicTMLinearAngle", "filmicTMToeStrength", "filmicTMToeNumerator",
                                 "filmicTMToeDenominator", "filmicTMLinearWhitePoint", "userExposure", "userOffset",
                                 "userGamma"})
            names.emplace_back(name, "f32");
        return names;
    }();
    struct Needs {
        std::vector<std::string> materials;
        std::vector<std::pair<std::string, std::string>> parameters;  // of the first material's shader
    };
    const std::map<std::string, Needs> needs = {
        {"SpriteRenderer", {{"textured"}, {}}},
        {"BitmapFontLabel", {{"font"}, {}}},
        // Baked into a triangle soup of its layer while the level loads.
        {"FilledPathRenderer", {{"flat", "flatVColored"}, {}}},
        {"GradientRenderer", {{"gradient"}, {}}},
        {"MovingTextureRenderer", {{"movingTextureAlpha"}, {{"scale", "V2f"}, {"speed", "V2f"}, {"time", "f32"}}}},
        {"ColorTemperature", {{"pp_colorandlight"}, grade}},
        {"Exposure", {{"pp_colorandlight"}, grade}},
        {"HueShiftLigthness", {{"pp_colorandlight"}, grade}},
        {"Noise", {{"pp_colorandlight"}, grade}},
        {"TonemapFilmic", {{"pp_colorandlight"}, grade}},
    };

    std::vector<std::string> files;
    listFiles(dataFolder, "", files);
    std::set<std::string> used;
    for (const std::string& file : files) {
        if (!endsWith(file, "objects.xml") && !endsWith(file, "templates.xml")) continue;
        TiXmlDocument document;
        if (!load(document, dataFolder + file)) continue;
        std::vector<const TiXmlElement*> open{document.RootElement()};
        while (!open.empty()) {
            const TiXmlElement* element = open.back();
            open.pop_back();
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
                open.push_back(child);
                if (needs.count(child->ValueStr())) used.insert(child->ValueStr());
            }
        }
    }
    // The demo shows what the engine can draw.
    for (const char* kind : {"GradientRenderer", "MovingTextureRenderer", "FilledPathRenderer", "SpriteRenderer",
                             "BitmapFontLabel"})
        EXPECT_TRUE(used.count(kind)) << "the demo has no " << kind;

    for (const std::string& kind : used) {
        SCOPED_TRACE(kind);
        const Needs& need = needs.at(kind);
        for (const std::string& name : need.materials) {
            const Resource* material = defs.find("material", name);
            ASSERT_TRUE(material) << "no material " << name;
            EXPECT_EQ("levels/resources.xml", material->scopeFile) << name << " is not global: another level lacks it";
        }
        if (need.parameters.empty()) continue;
        const Resource* material = defs.find("material", need.materials.front());
        const Resource* shader = defs.find("shader", attribute(material->element, "shader"));
        ASSERT_TRUE(shader) << "material " << need.materials.front() << " has no shader of the game";
        for (const auto& [name, type] : need.parameters)
            EXPECT_EQ(type, attribute(shader->element, name.c_str())) << "parameter " << name;
    }
}

// A material left at the default wrap mode ("clamp") filters the texture's
// black, transparent border into its outer half texel: every sprite edge
// that falls between pixels shows a dark seam (the top of the demo's ground
// did). The materials that draw whole pictures clamp to their edge texels.
TEST(DemoData, PictureMaterialsClampToTheirEdgeTexels) {
    const DemoResources defs;
    for (const char* name : {"textured", "font", "gradient", "pp_colorandlight"}) {
        SCOPED_TRACE(name);
        const Resource* material = defs.find("material", name);
        ASSERT_TRUE(material);
        EXPECT_EQ("clampToEdge", attribute(material->element, "wrapMode"));
    }
}

// The layers (clouds, hills, woods, grass, ground) repeat their picture
// with the texture's "repeat" wrap and are filtered between texels. Two
// things then draw a thin dark line across the sky: a top row that is
// clear over a bottom row that is not (the quad's top edge reads the
// bottom row through the wrap), and clear texels left black beside
// covered ones (the filter mixes that black into the edge's colour).
void layerTextures(const TiXmlElement* parent, std::set<std::string>& out) {
    for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Value(), "MovingTextureRenderer") == 0 && e->Attribute("texture"))
            out.insert(e->Attribute("texture"));
        layerTextures(e, out);
    }
}

TEST(DemoData, LayerPicturesShowNoDarkEdgeWhereTheyAreFilteredOrWrapped) {
    std::set<std::string> names;
    std::vector<std::string> files;
    listFiles(gameFolder, "levels/", files);
    for (const std::string& file : files) {
        if (!endsWith(file, ".objects.xml")) continue;
        TiXmlDocument level;
        ASSERT_TRUE(load(level, gameFolder + file)) << file;
        layerTextures(level.RootElement(), names);
    }
    ASSERT_GE(names.size(), 4u);
    const DemoResources defs;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Resource* texture = defs.find("texture", name);
        ASSERT_TRUE(texture && !texture->files.empty());
        const Pixels pixels = decode(texture->files[0]);
        ASSERT_GT(pixels.width, 0);
        const int w = pixels.width, h = pixels.height;
        auto at = [&](int x, int y) { return &pixels.rgba[(static_cast<std::size_t>(y) * w + x) * 4]; };
        int wrapped = 0, blackened = 0;
        for (int x = 0; x < w; ++x)
            if (std::abs(pixels.alpha(x, 0) - pixels.alpha(x, h - 1)) > 8) ++wrapped;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* clear = at(x, y);
                if (clear[3] != 0) continue;
                // The neighbours as the repeating texture has them.
                const int near[4][2] = {{(x + 1) % w, y}, {(x + w - 1) % w, y}, {x, (y + 1) % h}, {x, (y + h - 1) % h}};
                // Its colour lies among those of its covered neighbours.
                int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
                bool beside = false;
                for (const auto& n : near) {
                    const unsigned char* covered = at(n[0], n[1]);
                    if (covered[3] < 64) continue;
                    beside = true;
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], static_cast<int>(covered[c]));
                        high[c] = std::max(high[c], static_cast<int>(covered[c]));
                    }
                }
                bool among = true;
                for (int c = 0; c < 3; ++c) among = among && clear[c] + 16 >= low[c] && clear[c] <= high[c] + 16;
                if (beside && !among) ++blackened;
            }
        EXPECT_EQ(0, wrapped) << "columns whose top and bottom rows differ in cover";
        EXPECT_EQ(0, blackened) << "clear texels beside covered ones with another colour";
    }
}

// The meadow's title and sun never come under the HUD's top rows (the sliver
// and coin counts on the left, the health bar on the right), wherever the camera
// goes: the lowest the camera looks is with the bird standing on the
// meadow, at the point of the bird it follows. The title is drawn without
// parallax; the sun's layer follows the camera at its factor, which shrinks
// both its offset and its size on the screen.
const TiXmlElement* namedChild(const TiXmlElement* parent, const char* name) {
    for (const TiXmlElement* e = parent ? parent->FirstChildElement("node") : nullptr; e; e = e->NextSiblingElement("node"))
        if (attribute(e, "name") == name) return e;
    return nullptr;
}

double yOf(const TiXmlElement* node) {
    double x = 0.0, y = 0.0;
    if (node && node->Attribute("position")) std::sscanf(node->Attribute("position"), "%lf %lf", &x, &y);
    return y;
}

TEST(DemoData, TheMeadowsTitleAndSunStayBelowTheHudsTopRowWhereverTheCameraLooks) {
    TiXmlDocument hud, player, meadow;
    ASSERT_TRUE(load(hud, gameFolder + "environments/hud.objects.xml"));
    ASSERT_TRUE(load(player, gameFolder + "environments/player_hoopoe.objects.xml"));
    ASSERT_TRUE(load(meadow, gameFolder + "levels/demo.objects.xml"));
    const TiXmlElement* row = namedChild(namedChild(hud.RootElement(), "modeHUD"), "HUD");
    // The row's lowest edge: the counts and the bar, each within 16 units
    // of its node (the sliver's picture is 32 high).
    double rowBottom = 1e9;
    for (const char* part : {"slivers", "coins", "healthBar"}) {
        ASSERT_TRUE(namedChild(row, part)) << part;
        rowBottom = std::min(rowBottom, yOf(namedChild(row, part)) - 16.0);
    }
    // The bird standing on the meadow's top, and the point the camera follows.
    const TiXmlElement* bird = namedChild(player.RootElement(), "thePlayer");
    ASSERT_TRUE(bird);
    const double standing = yOf(namedChild(meadow.RootElement(), "meadowTop")) + 15.0;
    const double lowestView = standing + yOf(namedChild(bird, "trackedNodePivot"));

    const TiXmlElement* title = namedChild(meadow.RootElement(), "title");
    ASSERT_TRUE(title);
    // The title font's glyphs stand at most 20 units above the line's middle.
    EXPECT_LT(yOf(title) + 20.0 - lowestView, rowBottom) << "the title rises under the HUD's row";

    const TiXmlElement* sun = namedChild(meadow.RootElement(), "sun");
    ASSERT_TRUE(sun);
    ASSERT_EQ("backParallax06", attribute(sun, "layer"));
    const TiXmlElement* sprite = sun->FirstChildElement("SpriteRenderer");
    ASSERT_TRUE(sprite);
    double width = 0.0, height = 0.0;
    std::sscanf(sprite->Attribute("size"), "%lf %lf", &width, &height);
    // "backParallax06" is layer 5; its picture moves by 1 - factor of the camera's moves.
    std::vector<TUL::f32> factors(std::begin(TUL::Layer::parallaxFactor), std::end(TUL::Layer::parallaxFactor));
    TUL::Layer::setDefaultParallax();
    const double shown = 1.0 - TUL::Layer::parallaxOf(5);
    std::copy(factors.begin(), factors.end(), std::begin(TUL::Layer::parallaxFactor));
    // The sun picture's disc, with the bright part of its glow: a fifth of its size.
    const double disc = height / 5.0;
    EXPECT_LT((yOf(sun) - lowestView + disc) * shown, rowBottom - 12.0) << "the sun rises under the HUD's row";
}

// The picture goes through the colour grade only when the player switches
// post-processing on; for that the chain needs the node template it makes
// its full-screen sprites from.
TEST(DemoData, TheTemplatesHoldTheSpriteThePostProcessingChainIsMadeOf) {
    TiXmlDocument templates;
    ASSERT_TRUE(load(templates, globalFolder + "levels/templates.xml"));
    const TiXmlElement* sprite = nullptr;
    for (const TiXmlElement* t = templates.RootElement()->FirstChildElement("node"); t; t = t->NextSiblingElement("node"))
        if (attribute(t, "templateName") == "sprite") sprite = t;
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->FirstChildElement("SpriteRenderer"));
}

TEST(DemoData, ConfigurationSetsTheDesignResolutionAndTheGameCamera) {
    TiXmlDocument config;
    ASSERT_TRUE(load(config, globalFolder + "levels/config.xml"));
    const TiXmlElement* rendering = config.RootElement()->FirstChildElement("rendering");
    ASSERT_TRUE(rendering);
    float w = 0.0f, h = 0.0f;
    ASSERT_EQ(2, std::sscanf(attribute(rendering->FirstChildElement("designResolution"), "value").c_str(), "%f %f", &w, &h));
    EXPECT_GT(w, 0.0f);
    EXPECT_GT(h, 0.0f);
    // Post-processing is off in the demo: it names no material list.
    EXPECT_EQ("false", attribute(rendering->FirstChildElement("postProcessing"), "value"));
    const TiXmlElement* camera = config.RootElement()->FirstChildElement("camera1");
    ASSERT_TRUE(camera);
    EXPECT_EQ("true", attribute(camera->FirstChildElement("used"), "value"));
    for (const char* file : {"configuration/kinds.xml", "configuration/hints.xml", "configuration/achievements.xml",
                             "versionInfo.xml", "project.stats.xml"})
        EXPECT_TRUE(exists(gameFolder + file)) << file;
    EXPECT_TRUE(exists(globalFolder + "configuration/kinds.xml"));
}

// The names in a comma-separated list.
std::vector<std::string> demoDataNames(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        if (end > at) names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// A level's music: its chunk's loops, their length in bars and the clock
// the level sets (120 beats a minute in bars of 4 when it sets none).
struct DemoLevelMusic {
    std::vector<std::string> loops;
    int bars = 0;
    double bpm = 120.0;
    int beatsPerBar = 4;
};

DemoLevelMusic demoLevelMusic(const std::string& level) {
    DemoLevelMusic music;
    TiXmlDocument objects;
    if (!load(objects, gameFolder + "levels/" + level + ".objects.xml")) return music;
    for (const TiXmlElement* n = objects.RootElement()->FirstChildElement("node"); n; n = n->NextSiblingElement("node")) {
        if (const TiXmlElement* chunk = n->FirstChildElement("MusicChunk")) {
            music.loops = demoDataNames(attribute(chunk, "loops"));
            music.bars = std::atoi(attribute(chunk, "loopLength").c_str());
        }
        if (const TiXmlElement* clock = n->FirstChildElement("ConfigureMusicManager")) {
            EXPECT_EQ("true", attribute(clock, "autoApply")) << level << ": the clock is set as the level loads";
            if (clock->Attribute("bpm")) music.bpm = std::atof(attribute(clock, "bpm").c_str());
            if (clock->Attribute("beatsPerBar")) music.beatsPerBar = std::atoi(attribute(clock, "beatsPerBar").c_str());
        }
    }
    return music;
}

// Each level's music chunk plays sounds the level defines, and each of
// them decodes to whole bars of the level's clock at the mixer's rate, so
// that its loops meet without a gap. The dusk's piece is its own: none of
// the meadow's loops, on a clock of its own.
TEST(DemoData, TheLevelsMusicIsLoopsOfWholeBars) {
    const DemoResources defs;
    std::map<std::string, DemoLevelMusic> pieces;
    for (const std::string level : {"demo", "dusk"}) {
        SCOPED_TRACE(level);
        const DemoLevelMusic music = demoLevelMusic(level);
        pieces[level] = music;
        ASSERT_EQ(2u, music.loops.size()) << "the level has no music";
        ASSERT_GT(music.bars, 0);
        // 48000 samples a second: a beat at 120 a minute is 24000 samples.
        const double beatFrames = 48000.0 * 60.0 / music.bpm;
        ASSERT_EQ(beatFrames, std::floor(beatFrames)) << "a beat of whole samples";
        for (const std::string& loop : music.loops) {
            SCOPED_TRACE(loop);
            const Resource* sound = nullptr;
            for (const Resource& r : defs.resources)
                if (r.kind == "sound" && r.name == loop && r.scopeFile == "levels/" + level + ".resources.xml") sound = &r;
            ASSERT_TRUE(sound) << "defined for the level";
            ASSERT_EQ(1u, sound->files.size());
            EXPECT_TRUE(endsWith(sound->files[0], ".ogg"));
            const std::shared_ptr<TUL::AudioData> data = TUL::AudioDecoder::load(sound->files[0].c_str(), false);
            ASSERT_TRUE(data);
            EXPECT_EQ(48000u, data->frequency);
            EXPECT_EQ(static_cast<TUL::u64>(music.bars) * static_cast<TUL::u64>(music.beatsPerBar) *
                          static_cast<TUL::u64>(beatFrames),
                      data->frames);
        }
    }
    for (const std::string& loop : pieces["dusk"].loops)
        EXPECT_EQ(pieces["demo"].loops.end(), std::find(pieces["demo"].loops.begin(), pieces["demo"].loops.end(), loop))
            << loop << " is the meadow's";
    EXPECT_NE(pieces["demo"].bpm, pieces["dusk"].bpm) << "the dusk's piece goes at a tempo of its own";
}

void demoSoundsOfLevel(const std::string& level) {
    const DemoResources defs;
    std::set<std::string> named;
    const std::string levelObjects = "levels/" + level + ".objects.xml";
    const std::string levelTemplates = "levels/" + level + ".templates.xml";
    for (const std::string& file : {levelObjects, levelTemplates, std::string("environments/player_hoopoe.objects.xml")}) {
        if (!exists(gameFolder + file)) continue;
        TiXmlDocument objects;
        ASSERT_TRUE(load(objects, gameFolder + file)) << file;
        std::vector<const TiXmlElement*> open{objects.RootElement()};
        while (!open.empty()) {
            const TiXmlElement* element = open.back();
            open.pop_back();
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
                open.push_back(child);
                if (child->ValueStr() == "SoundEvent" && child->Attribute("sound")) named.insert(attribute(child, "sound"));
                if (child->ValueStr() == "SoundEventMux")
                    for (const std::string& name : demoDataNames(attribute(child, "soundPool"))) named.insert(name);
            }
        }
    }
    EXPECT_TRUE(named.count("flap"));
    // The meadow's songbird sings two songs.
    if (level == "demo") {
        EXPECT_GE(named.size(), 4u);
    }
    // What the bird does and meets at dusk has sounds of its own.
    if (level == "dusk") {
        for (const char* own : {"splash", "windGust", "fireCrackle", "hit", "pickup", "exit"})
            EXPECT_TRUE(named.count(own)) << own;
    }
    // The level state plays the wind loops by name, in every level.
    named.insert({"windLoopAmbient", "windLoopFlight"});
    for (const std::string& name : named) {
        SCOPED_TRACE(name);
        const Resource* sound = nullptr;
        for (const Resource& r : defs.resources)
            if (r.kind == "sound" && r.name == name &&
                (r.scopeFile == "levels/" + level + ".resources.xml" || r.scopeFile.rfind("levels/", 0) != 0))
                sound = &r;
        ASSERT_TRUE(sound);
        ASSERT_EQ(1u, sound->files.size());
        const std::shared_ptr<TUL::AudioData> data = TUL::AudioDecoder::load(sound->files[0].c_str(), false);
        ASSERT_TRUE(data);
        EXPECT_GT(data->frames, 0u);
    }
}

// Every sound each level's sound events and muxes name (the bird's and the
// level's templates' among them) is defined in that level's resources, or
// in a scope every level sees, and decodes; the bird's flap and the wind
// loops the level state plays are among them, and at dusk the level's own
// sounds.
TEST(DemoData, TheSoundEventsPlaySoundsTheLevelDefines) {
    for (const char* level : {"demo", "dusk"}) {
        SCOPED_TRACE(level);
        demoSoundsOfLevel(level);
    }
}

// A sound defined to loop runs from its end into its start without a
// click: the jump across the seam is no bigger than the sound's usual step
// from one sample to the next.
TEST(DemoData, LoopingSoundsMeetTheirStartWithoutAClick) {
    const DemoResources defs;
    int loops = 0;
    for (const Resource& r : defs.resources) {
        if (r.kind != "sound" || attribute(r.element, "loop") != "true") continue;
        SCOPED_TRACE(r.scopeFile + ": " + r.name);
        ++loops;
        ASSERT_EQ(1u, r.files.size());
        const std::shared_ptr<TUL::AudioData> data = TUL::AudioDecoder::load(r.files[0].c_str(), false);
        ASSERT_TRUE(data);
        ASSERT_EQ(1u, data->channels);
        ASSERT_GT(data->samples.size(), 1000u);
        double steps = 0.0;
        for (std::size_t i = 1; i < data->samples.size(); ++i) steps += std::fabs(data->samples[i] - data->samples[i - 1]);
        const double usual = steps / static_cast<double>(data->samples.size() - 1);
        EXPECT_LE(std::fabs(data->samples.front() - data->samples.back()), 4.0 * usual);
    }
    EXPECT_GE(loops, 3) << "the dusk's two wind loops and its fire";
}

// Runs the generator into a folder; true when it exits 0.
bool generate(const std::string& folder) {
    const char* const generator = KestraneTest::datagenPath().c_str();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(generator, generator, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DemoDataGenerator, WritesTheCommittedBytesAndTheSameTwice) {
    if (KestraneTest::datagenPath().empty())
        GTEST_SKIP() << "the data generator is a host tool: the 64-bit build has it";
    KestraneTest::TempDir first, second;
    ASSERT_TRUE(generate(first.path()));
    ASSERT_TRUE(generate(second.path()));
    std::vector<std::string> made, again;
    listFiles(first.path(), "", made);
    listFiles(second.path(), "", again);
    ASSERT_EQ(made, again);
    ASSERT_GE(made.size(), 10u);
    for (const std::string& file : made) {
        SCOPED_TRACE(file);
        const std::string bytes = readAll(first.file(file));
        EXPECT_TRUE(bytes == readAll(second.file(file))) << "differs between two runs";
        EXPECT_TRUE(bytes == readAll(dataFolder + file)) << "differs from the committed file";
    }
    // Every binary file and font description of data/ comes from the generator.
    for (const char* kind : {".png", ".fnt", ".ogg", ".wav"})
        for (const std::string& file : dataFiles(kind))
            EXPECT_TRUE(std::find(made.begin(), made.end(), file) != made.end()) << file << " is not generated";
}

} // namespace
