/*
 * Sets the process up once for package work, then turns the package manager's state into plain
 * text so that two states can be compared as strings. startPackages comes first, because it moves
 * the process into the run's folder and points HOME below it. describePackages builds on
 * describePackage for the whole set, and forgetPackages drops the state between inputs without
 * undoing that set-up.
 */
#pragma once
// What the package fuzz targets share: the game's own data copied below
// the run's folder (the working folder of the run, with its master
// package), the per-user folder below it too, and a description of the
// package records to compare.
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "FuzzFiles.h"
#include "core/Symbol.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/System.h"

namespace KestraneFuzz {

inline void startPackages() {
    static const bool started = [] {
        const std::string& run = runFolder();
        TUL::System::copyDirectory((run + "data").c_str(), KESTRANE_SOURCE_DIR "/data", true);
        // From here relative paths resolve inside the copy; going on after a failure would leave
        // them pointing at the folder the run was started from.
        if (::chdir(run.c_str()) != 0) std::abort();
        ::setenv("HOME", (run + "home").c_str(), 1);
        TUL::System::createDirectory((run + "home").c_str());
        TUL::registerPredefinedSymbols();
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
        return true;
    }();
    (void)started;
}

inline std::string userPackages() { return TUL::System::getPackagesFolder().c_str(); }

inline std::string describePackage(const TUL::PackageInfo* package) {
    // A null record still gives text, so a package missing on one side shows up as a difference.
    if (!package) return "(none)\n";
    std::string out = std::string("package ") + package->id.c_str() + "\n friendlyName [" +
                      package->friendlyName.c_str() + "]\n username [" + package->username.c_str() +
                      "]\n steamId " + std::to_string(package->steamId) + "\n version [" +
                      package->gameVersion.c_str() + "] build [" + package->buildNumber.c_str() + "]\n folders " +
                      package->folder.c_str() + " " + package->syncFolder.c_str() + " " +
                      package->globalFolder.c_str() + "\n start [" + package->startKind.c_str() + "] [" +
                      package->startLevel.c_str() + "]\n last edited [" + package->lastEditedLevelKind.c_str() +
                      "] [" + package->lastEditedLevelName.c_str() + "]\n levels";
    // Levels keep their stored order, so the same levels in another order compare as different.
    for (TUL::FixedSymbol level : package->levels) out += std::string(" [") + level.c_str() + "]";
    out += "\n builtIn " + std::to_string(package->builtIn) + " editable " + std::to_string(package->editable) +
           " workshopId " + std::to_string(package->workshopId) + "\n";
    return out;
}

inline std::string describePackages() {
    std::string out;
    std::vector<std::string> ids;
    for (const auto& entry : TUL::PackageManager::getPackages()) ids.push_back(entry.first.c_str());
    // Sorting by text keeps the container's iteration order out of the result: ids met as "b", "a"
    // are described as "a", "b".
    std::sort(ids.begin(), ids.end());
    // Each record is fetched again by its id, so the lookup is exercised too, and an id it can't
    // find prints "(none)".
    for (const std::string& id : ids) out += describePackage(TUL::PackageManager::findPackage(TUL::Symbol(id.c_str())));
    const TUL::PackageInfo* lastActive = TUL::PackageManager::getLastActivePackage();
    const TUL::PackageInfo* lastEdited = TUL::PackageManager::getLastEditedPackage();
    out += std::string("last active ") + (lastActive ? lastActive->id.c_str() : "(none)") + "\nlast edited " +
           (lastEdited ? lastEdited->id.c_str() : "(none)") + "\n";
    return out;
}

// Every package forgotten and the user's packages folder emptied.
inline void forgetPackages() {
    TUL::PackageManager::clear();
    TUL::System::removeDirectory(TUL::System::getUserFolder().c_str(), true);
}

} // namespace KestraneFuzz
