#pragma once
// Packages of game content. Built-in packages are described by
// "<id>.package.xml" files in the game data folder's "packages/" ("master"
// is the game itself); user packages are folders with an "info.xml" in the
// user folder's "packages/", made by the editor or downloaded. One package
// is active; its folders are where levels are read and progress is kept.
//
// The user folder's "packages.xml" remembers the package last played, the
// one last edited and, per package, the level last open in the editor.
//
// Static operations over static state, main thread only. Package records
// live until clear() (engine shutdown and tests).
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class PackageInfo {
public:
    // Writes the levels, the workshop id and, while the store runs and the
    // package has no owner account yet, the owner account into the
    // existing "info.xml". Only for editable packages; a missing file is
    // not created. False when nothing was written.
    bool saveInfo();

    FixedSymbol id;
    FixedSymbol friendlyName;
    FixedSymbol username;
    // The owner's store account number; 0 = none.
    u32 steamId = 0;
    FixedSymbol gameVersion;
    FixedSymbol buildNumber;
    FixedSymbol folder;
    FixedSymbol syncFolder;
    FixedSymbol globalFolder;
    FixedSymbol startLevel;
    FixedSymbol startKind;
    FixedSymbol lastEditedLevelName;
    FixedSymbol lastEditedLevelKind;
    std::vector<FixedSymbol> levels;
    bool builtIn = false;
    // The current user owns the package.
    bool editable = false;
    u64 workshopId = 0;
};

class PackageManager {
public:
    using PackageMap = std::map<FixedSymbol, std::unique_ptr<PackageInfo>>;

    // The engine calls the static operations through this.
    static PackageManager& instance();

    // Reads the built-in packages, finishes the installs of user packages
    // that a killed process left (System::finishInterruptedUnpacks), asks
    // the workshop for its items, reads the user packages and the package
    // list. Without a master package the rest is skipped and the game runs
    // on without levels.
    static void loadAll();
    static void loadUserPackages();
    // The package of the folder of that name; the known record when the id
    // was read before; none when its "info.xml" can't be read.
    static PackageInfo* loadUserPackage(Symbol id);
    // Makes a user package from another package.
    static PackageInfo* copyPackage(Symbol sourceId, Symbol newId, const char* friendlyName);
    // copyPackage of the active package under a new id made of the owner's
    // account number (or the player's name, kept to [A-Za-z0-9_-]) and the
    // clock's bits.
    static PackageInfo* createPackage(const char* friendlyName);
    static PackageInfo* findPackage(Symbol id);
    static void setActivePackage(PackageInfo* package, bool restart);
    static void setActivePackageById(Symbol id, bool restart);
    static void activateMasterPackage(bool restart);
    static bool isMasterPackageActive();
    static const PackageMap& getPackages();
    static PackageInfo* getActivePackage();
    static PackageInfo* getLastActivePackage();
    static PackageInfo* getLastEditedPackage();
    static PackageInfo* getMasterPackage();
    static FixedSymbol getActivePackageFolder();
    static FixedSymbol getActiveSyncFolder();
    static FixedSymbol getActiveGlobalFolder();
    static bool isActivePackageEditable();
    // Writes "packages.xml"; false when the write failed.
    static bool savePackagesXml();
    // Erases the progress of the package; false for an unknown id.
    static bool resetPackageProgress(FixedSymbol id);

    static FixedSymbol getUserPackageFolder(Symbol id);
    static FixedSymbol getUserPackageGlobalFolder(Symbol id);
    static FixedSymbol getPackageSyncFolder(Symbol id);

    // The "levels" text: the names joined by single commas, never cut.
    static std::string joinLevels(const std::vector<FixedSymbol>& levels);
    // The names of a "levels" text; names that aren't plain are skipped
    // with a log line.
    static std::vector<FixedSymbol> readLevels(const char* text, const char* packageId);

    // Forgets every package (engine shutdown and tests).
    static void clear();

private:
    PackageManager() = default;
};

} // namespace TUL
