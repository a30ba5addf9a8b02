#include "core/SavegameManager.h"

#include "core/gameManagement/PackageManager.h"
#include "platform/System.h"

namespace TUL {

bool SavegameManager::resetProgress(PackageInfo* package) {
    PackageInfo* active = PackageManager::getActivePackage();
    if (!package || package == active) {
        ++activeResets;
        package = active;
    }
    if (!package || package->syncFolder.empty())
        return true;
    System::removeDirectory(package->syncFolder.c_str(), true);
    System::createDirectory(package->syncFolder.c_str());
    return true;
}

} // namespace TUL
