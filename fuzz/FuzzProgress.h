#pragma once
// What the progress-file fuzz targets share: an active package whose sync
// folder is the run's temporary folder, so the managers read and write
// their "user." files there, and the per-user folder below it too.
#include <cstdlib>
#include <string>
#include "FuzzFiles.h"
#include "core/Symbol.h"
#include "core/gameManagement/PackageManager.h"

namespace KestraneFuzz {

inline void activateRunPackage() {
    static const bool active = [] {
        ::setenv("HOME", runFolder().c_str(), 1);
        TUL::registerPredefinedSymbols();
        static TUL::PackageInfo package;
        package.id = TUL::FixedSymbol("master");
        package.syncFolder = TUL::FixedSymbol(runFolder());
        package.folder = TUL::FixedSymbol(runFolder());
        package.builtIn = true;
        TUL::PackageManager::setActivePackage(&package, false);
        return true;
    }();
    (void)active;
}

} // namespace KestraneFuzz
