#pragma once
// The force grids by name. A grid's size comes from its "forcegrid"
// element; its forces from the current level's one ".bfg" file, read from
// the active package's "forcegrids/" folder, else the game data's.
//
// Every grid defined while a level is current reads that level's file, so
// only one grid per level can keep forces: a level's save writes the first
// grid with forces it meets (scopes in save order, names in byte order
// within a scope) and refuses the others.
#include <map>
#include <string>
#include "resources/ForceGridResource.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class ForceGridResourceManager : public ResourceManager<ForceGridResource> {
public:
    static ForceGridResourceManager& instance();

    // The grid of that name. A name that isn't loaded is a fatal report,
    // then the grid "defaultForceGridResource" or null.
    ForceGridResource* get(FixedSymbol name) const override;
    ForceGridResource* create(FixedSymbol name, const ForceGridResource::Def& definition) override;
    // Applies the definitions as the template does, and gives the next
    // level's definitions the whole budget of cells again.
    void refresh() override;
    // Unloads every grid and gives the budget of cells back.
    void clear() override;
    // A grid defined again takes the new definition's cells and forces.
    void reload(FixedSymbol name, const ForceGridResource::Def& definition) override;

    // A definition from a "forcegrid" element: its "cells", and the forces of
    // the current level's ".bfg" file (the pairs it holds, (0, 0) after them).
    // The definitions waiting for one refresh (a level's) may have
    // cellsPerLevel cells together: past that a grid gets 0 x 0 cells, and
    // so does every grid after it until the refresh, with one log line.
    static ForceGridResource::Def* parseDefinition(const TiXmlElement& element, FixedSymbol fileSuffix);
    // 2048 x 2048 cells, 32 MiB of forces (a grid holds them three times
    // while it is made): a level's grids are a few hundred cells a side, and
    // twelve grids of the largest size would otherwise hold gigabytes.
    static constexpr u64 cellsPerLevel = u64(2048) * 2048;
    // Cells the definitions parsed since the last refresh hold.
    u64 cellsParsed() const { return parsedCells; }
    // One "forcegrid" element per loaded grid of the scope, in name order,
    // with "cells" when it isn't 166 x 166; the forces go to the level's
    // ".bfg" file (none is written for a grid without any force while the
    // level has no file to read). A file that can't be written, and a second grid with
    // forces in the same level save (whatever its scope), are reported (log
    // and editor notice); the elements are written all the same.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope);
    // A level's save begins: no grid has written a force file yet. The
    // scene manager calls it before it saves the scopes one by one.
    void beginLevelSave() { forceFileWriters.clear(); }

    // The ".bfg" file name of the current level: the level part of its name
    // (after the kind and its '.'), the suffix, ".bfg". Empty, with a log
    // line, when that is not a plain file name; the paths are empty then
    // too, and nothing is read or written.
    static std::string fileName(FixedSymbol fileSuffix);
    static std::string readPath(FixedSymbol fileSuffix);
    static std::string writePath(FixedSymbol fileSuffix);

    // The bytes of a ".bfg" file, the same on every processor.
    static std::string encode(const V2fArray& forces);
    // Fills forces (already sized) from the pairs the bytes hold; the
    // elements after them stay as they are.
    static void decode(const char* bytes, std::size_t length, V2fArray& forces);

    // The level being loaded ("kind.level") and the active package folder
    // (ending with '/'): the scene load tells the grids before it reads the
    // level's definitions.
    void setCurrentLevel(const std::string& levelName, const std::string& packageFolder);
    const std::string& currentLevelName() const { return levelName; }
    const std::string& activePackageFolder() const { return packageFolder; }

private:
    ForceGridResourceManager();
    std::string levelName;
    std::string packageFolder;
    // The grid that wrote each force file in the current level save.
    std::map<std::string, std::string> forceFileWriters;
    u64 parsedCells = 0;
    bool cellsSpent = false;
};

} // namespace TUL
