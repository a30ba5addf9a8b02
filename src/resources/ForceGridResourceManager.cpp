/*
 * Keeps the force grids by name and moves their forces between memory and the current level's
 * binary file. Parsing takes the size from the XML element, charges it to a budget shared by the
 * level's grids, then fills the forces from the file. Saving goes the other way and lets one grid
 * per path write. The level and package must be set before either, since the file paths are built
 * from them; the budget restarts with refresh or clear.
 */
#include "resources/ForceGridResourceManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tinyxml.h>
#include <vector>
#include "core/EditorView.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "platform/Linux/FileIo.h"
#include "platform/System.h"
#include "utils/PathNames.h"
#include "utils/StringConversions.h"

namespace TUL {
namespace {

// Appends the float's bit pattern lowest byte first, whatever the processor's own order: 1.0f is
// 0x3F800000 and becomes 00 00 80 3F.
void putFloat(std::string& out, f32 value) {
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((bits >> shift) & 0xFFu);
    }
}

f32 takeFloat(const char* bytes) {
    u32 bits = 0;
    for (int i = 3; i >= 0; --i) {
        // Without the cast to u8, a byte such as 0x80 could be sign-extended and overwrite the
        // bits already gathered.
        bits = (bits << 8) | static_cast<u8>(bytes[i]);
    }
    f32 value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void report(const std::string& message) {
    TUL_LOG_ERROR("%s", message.c_str());
    EditorView::current().notifyNode(2, message.c_str(), nullptr);
}

} // namespace

ForceGridResourceManager::ForceGridResourceManager() { setDefaultName(FixedSymbol("defaultForceGridResource")); }

ForceGridResourceManager& ForceGridResourceManager::instance() {
    static ForceGridResourceManager manager;
    return manager;
}

ForceGridResource* ForceGridResourceManager::get(FixedSymbol name) const {
    if (ForceGridResource* grid = find(name)) {
        return grid;
    }
    TUL_FATAL("There is no default forcegrid - probably 'staticgrid0' is missing from the resource file");
    // Reached only if the fatal report returns; the result is null when the default grid isn't
    // loaded either.
    return find(defaultName());
}

ForceGridResource* ForceGridResourceManager::create(FixedSymbol name, const ForceGridResource::Def& definition) {
    return add(name, std::make_unique<ForceGridResource>(definition));
}

void ForceGridResourceManager::refresh() {
    ResourceManager<ForceGridResource>::refresh();
    // The budget is given back after the base class has applied the waiting definitions, so what
    // is parsed next counts from zero.
    parsedCells = 0;
    cellsSpent = false;
}

void ForceGridResourceManager::clear() {
    ResourceManager<ForceGridResource>::clear();
    parsedCells = 0;
    cellsSpent = false;
}

void ForceGridResourceManager::reload(FixedSymbol name, const ForceGridResource::Def& definition) {
    if (ForceGridResource* grid = find(name)) {
        // The existing object is changed in place, so pointers to the grid stay valid. An unknown
        // name is ignored.
        grid->applyDefinition(definition);
    }
}

void ForceGridResourceManager::setCurrentLevel(const std::string& level, const std::string& package) {
    levelName = level;
    packageFolder = package;
}

std::string ForceGridResourceManager::fileName(FixedSymbol fileSuffix) {
    const std::string& level = instance().currentLevelName();
    const std::size_t dot = level.find('.');
    // Only the first dot separates the kind: "level.forest" with the suffix "_a" gives
    // "forest_a.bfg", and "level.a.b" keeps "a.b". A name without a dot, or starting with one, is
    // used whole.
    const std::string part = (dot == std::string::npos || dot == 0) ? level : level.substr(dot + 1);
    const std::string file = part + fileSuffix.c_str() + ".bfg";
    // Level names and kinds come from data: the file stays one plain name in
    // the forcegrids folder, or the grid has no file at all.
    if (!PathNames::isPlainFileName(file)) {
        TUL_LOG_ERROR("Force-grid file name '%s' refused: it is not a plain file name; nothing is read or written",
                      file.c_str());
        return std::string();
    }
    return file;
}

std::string ForceGridResourceManager::readPath(FixedSymbol fileSuffix) {
    const std::string file = fileName(fileSuffix);
    if (file.empty())
        return file;
    std::string path = instance().activePackageFolder() + "forcegrids/" + file;
    if (!System::fileExists(path.c_str())) {
        // The fallback path is returned without a check that it exists, so callers have to expect
        // a missing file.
        path = std::string(System::getGameDataFolder().c_str()) + "forcegrids/" + file;
    }
    return path;
}

// Has no fallback to the game data, unlike readPath: forces that were read from there are saved
// into the active package.
std::string ForceGridResourceManager::writePath(FixedSymbol fileSuffix) {
    const std::string file = fileName(fileSuffix);
    return file.empty() ? file : instance().activePackageFolder() + "forcegrids/" + file;
}

std::string ForceGridResourceManager::encode(const V2fArray& forces) {
    std::string bytes;
    // Two floats of four bytes each per cell: a grid of 166 x 166 cells takes 220448 bytes.
    bytes.reserve(forces.size() * 8u);
    for (const V2f& force : forces) {
        putFloat(bytes, force.x);
        putFloat(bytes, force.y);
    }
    return bytes;
}

void ForceGridResourceManager::decode(const char* bytes, std::size_t length, V2fArray& forces) {
    // The smaller count bounds both sides, and an incomplete pair is dropped: 20 bytes fill two
    // cells and the last four bytes are unused.
    const std::size_t pairs = std::min(forces.size(), length / 8u);
    for (std::size_t i = 0; i < pairs; ++i) {
        forces[i] = V2f(takeFloat(bytes + 8u * i), takeFloat(bytes + 8u * i + 4u));
    }
}

ForceGridResource::Def* ForceGridResourceManager::parseDefinition(const TiXmlElement& element,
                                                                  FixedSymbol fileSuffix) {
    auto* definition = new ForceGridResource::Def;
    if (const char* text = element.Attribute("cells")) {
        // Parsed into a local, so that a refused size leaves the definition's 166 x 166 cells in
        // place.
        V2u cells{0u, 0u};
        StringUtils::fromStringV2u(cells, text);
        if (cells.x > ForceGridResource::maxCellsPerSide || cells.y > ForceGridResource::maxCellsPerSide) {
            TUL_LOG_ERROR("Force grid '%s': cells '%s' refused, at most %u per side; keeping %u %u",
                          element.Attribute("name") ? element.Attribute("name") : "", text,
                          ForceGridResource::maxCellsPerSide, ForceGridResource::defaultColumns,
                          ForceGridResource::defaultRows);
        } else {
            definition->cells = cells;
        }
    }
    ForceGridResourceManager& manager = instance();
    // Widened before multiplying. A 4096 x 4096 grid passes the check per side, yet its 16777216
    // cells exceed the 4194304 of the whole budget and are refused below.
    const u64 cells = u64(definition->cells.x) * definition->cells.y;
    // The subtraction can't wrap, because parsedCells grows only by amounts that fit in what was
    // left. Two grids of 2048 x 1024 use the budget up exactly; one more cell then trips the flag.
    if (!manager.cellsSpent && cells > cellsPerLevel - manager.parsedCells) {
        manager.cellsSpent = true;
        TUL_LOG_ERROR("Force grid '%s': %u x %u cells refused, a level's grids may have %llu cells together; it and "
                      "the level's grids after it get 0 x 0 cells",
                      element.Attribute("name") ? element.Attribute("name") : "", definition->cells.x,
                      definition->cells.y, static_cast<unsigned long long>(cellsPerLevel));
    }
    // The flag stays set, so a later grid gets no cells even if it would have fitted in the
    // remainder.
    if (manager.cellsSpent) {
        definition->cells = V2u(0u, 0u);
    }
    manager.parsedCells += u64(definition->cells.x) * definition->cells.y;
    // Zero forces come first because decode needs a sized array and leaves the cells behind a
    // short file's last pair untouched.
    definition->forces.assign(static_cast<std::size_t>(definition->cells.x) * definition->cells.y, V2f(0.0f, 0.0f));
    definition->fileSuffix = fileSuffix;
    const std::string path = readPath(fileSuffix);
    TUL_LOG("loading binary force grid %s", path.c_str());
    char* bytes = nullptr;
    i32 size = 0;
    // A grid without cells doesn't open the file. The buffer that readFile hands over belongs to
    // this code, hence the delete[] after decoding.
    if (!definition->forces.empty() && System::readFile(path.c_str(), bytes, size)) {
        decode(bytes, static_cast<std::size_t>(size), definition->forces);
        delete[] bytes;
    }
    return definition;
}

void ForceGridResourceManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) {
    std::vector<PropertyBase*> properties;
    PropertyManager::instance().getClassProperties(properties, FixedSymbol("ForceGridResource::Def"));
    const ForceGridResource::Def& defaults = ForceGridResource::defaultDef();
    for (ForceGridResource* grid : resourcesOfScope(scope)) {
        // The kept definition is saved, not the grid's working members, so changed forces must
        // have been copied into it beforehand.
        ForceGridResource::Def* definition = grid->definition();
        auto* element = new TiXmlElement("forcegrid");
        element->SetAttribute("name", grid->name().c_str());
        for (const PropertyBase* property : properties) {
            // Values equal to the defaults are left out. A grid still at 166 x 166 gets no "cells"
            // attribute, and parsing restores that size when the attribute is missing.
            if (property->equals(definition, &defaults)) {
                continue;
            }
            if (std::strcmp(property->name.c_str(), "forces") != 0) {
                std::string text;
                property->toText(definition, text);
                element->SetAttribute(property->name.c_str(), text.c_str());
                continue;
            }
            // No force at all, and no file that would give others: the
            // level reads as many zeros without one, so none is written.
            const bool none = std::all_of(definition->forces.begin(), definition->forces.end(),
                                          [](const V2f& force) { return force == V2f(0.0f, 0.0f); });
            // Zeros are still written when a file can be read. Otherwise the old forces, perhaps
            // those of the game data's file, would return at the next load.
            const std::string existing = readPath(definition->fileSuffix);
            if (none && (existing.empty() || !System::fileExists(existing.c_str()))) continue;
            // The scopes of a level are saved one call each, and every grid
            // of the level shares its file: the second writer would
            // overwrite the first one's forces.
            const std::string path = writePath(definition->fileSuffix);
            // emplace keeps an existing entry, so writer names the first grid to claim the path,
            // even if its write fails below. Claims outlast this call: without beginLevelSave, a
            // repeated save would be refused by the previous one's entries.
            auto [entry, first] = forceFileWriters.emplace(path, grid->name().c_str());
            const std::string& writer = entry->second;
            if (!first) {
                report("Force grid '" + std::string(grid->name().c_str()) + "' not saved: '" + writer +
                       "' already wrote the level's force file " + path);
                continue;
            }
            const std::string bytes = encode(definition->forces);
            // The length is passed as an i32, so larger data is turned away before the cast.
            if (bytes.size() > 0x7FFFFFFFu ||
                !System::writeFile(path.c_str(), bytes.data(), static_cast<i32>(bytes.size()))) {
                // A level's save reports its failed file once, for the whole level.
                if (!FileIo::groupOpen()) report("Force grid '" + writer + "': can't write " + path);
            }
        }
        // Reached whatever became of the force file; the parent then owns the element.
        parent.LinkEndChild(element);
    }
}

} // namespace TUL
