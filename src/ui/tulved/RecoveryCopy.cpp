/*
 * Keeps a second set of the open level's files in a folder built from the user folder, the package
 * id and the level name. Writing points the force grid and animation managers at that folder for
 * the duration of the save, points them back, then lists what lies in the folder. That list is
 * deleted before the first level file is written and saved after the last one, so its presence
 * marks a finished write. Checking starts from the list and goes through its entries, and an
 * object with an empty folder path does none of this.
 */
#include "ui/tulved/RecoveryCopy.h"

#include <tinyxml.h>
#include <vector>

#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "utils/PathNames.h"
#include "utils/XmlUtils.h"

namespace TUL {

namespace {

// The folders of a copy that the level's writer fills, below the copy's own.
const char* const recoveryCopyFolders[] = {"", "global/levels/", "levels/", "environments/", "forcegrids/",
                                           "animations/"};

// The length test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool recoveryCopyEndsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Each early return hands back the default object, whose empty folder is what valid() reads as
// false.
RecoveryCopy RecoveryCopy::ofOpenLevel() {
    RecoveryCopy copy;
    const LevelState* state = GameStateManager::instance().currentLevelState();
    const PackageInfo* package = PackageManager::getActivePackage();
    if (!state || !package) return copy;
    const std::string packageName = package->id.c_str();
    const std::string levelName = state->levelName.c_str();
    // Both names come from data and become folders of the user's own.
    if (!PathNames::isPlainFileName(packageName) || !PathNames::isPlainFileName(levelName)) {
        TUL_LOG_ERROR("Level '%s' of package '%s' gets no recovery copy: its names are no plain file names",
                      levelName.c_str(), packageName.c_str());
        return copy;
    }
    copy.folder_ = std::string(System::getUserFolder().c_str()) + "recovery/" + packageName + "/" + levelName + "/";
    copy.level_ = state->levelName;
    return copy;
}

bool RecoveryCopy::exists() const { return valid() && System::folderExists(folder_.c_str()); }

bool RecoveryCopy::write() const {
    LevelState* state = GameStateManager::instance().currentLevelState();
    // The object keeps the level name it was made with. If another level has been opened since,
    // writing would put that level's content into this one's folder, so it is refused.
    if (!valid() || !state || state->levelName != level_) return false;
    SceneManager& scenes = SceneManager::instance();
    // This test stands before anything on disk is touched, so a partly loaded level leaves an
    // earlier complete copy as it was.
    if (scenes.isLevelLoaded() && !scenes.wholeLevelLoaded()) {
        TUL_LOG_ERROR("Level '%s' did not load whole: no recovery copy is written of it", level_.c_str());
        return false;
    }
    // The first entry is the empty string, so the copy's own folder is made before the folders
    // inside it.
    for (const char* below : recoveryCopyFolders) {
        const std::string path = folder_ + below;
        if (!System::createDirectory(path.c_str())) {
            TUL_LOG_ERROR("The recovery copy of level '%s' was not written: the folder %s could not be made",
                          level_.c_str(), path.c_str());
            return false;
        }
        System::removeStaleTemporaryFiles(path.c_str());
    }
    // The old list goes first: a write killed from here on leaves a folder
    // that is no copy, never a copy that mixes two.
    const std::string list = folder_ + listName;
    if (System::fileExists(list.c_str()) && !System::deleteFile(list.c_str())) {
        TUL_LOG_ERROR("The recovery copy of level '%s' was not written: its old list %s could not be removed",
                      level_.c_str(), list.c_str());
        return false;
    }

    // The package's own paths are kept beside the redirected ones because the animation manager is
    // set back from them after the write.
    const SceneManager::LevelFiles own = SceneManager::levelFiles(*state);
    const SceneManager::LevelFiles files = SceneManager::filesBelow(own, folder_);
    // The force file and the bundles go into the copy too, and the two
    // managers point at the package again whatever the write did.
    ForceGridResourceManager& grids = ForceGridResourceManager::instance();
    AnimationManager& animations = AnimationManager::instance();
    // Both values are read before the redirect, since they are what the grid manager is given back
    // afterwards.
    const std::string gridLevel = grids.currentLevelName();
    const std::string gridFolder = grids.activePackageFolder();
    grids.beginLevelSave();
    grids.setCurrentLevel(gridLevel, folder_);
    animations.setBundleFolders(folder_, own.gameDataFolder);
    std::string failed, reason;
    // The result is held instead of returned at once, so that the two calls that restore the
    // managers also run after a failed write.
    const bool written = SceneManager::writeLevelFiles(files, false, failed, reason);
    grids.setCurrentLevel(gridLevel, gridFolder);
    animations.setBundleFolders(own.projectFolder, own.gameDataFolder);
    if (!written) {
        TUL_LOG_ERROR("The recovery copy of level '%s' was not written: '%s' could not be written (%s)",
                      level_.c_str(), failed.c_str(), reason.c_str());
        return false;
    }

    TiXmlDocument document(list.c_str());
    auto* root = new TiXmlElement("recovery");
    root->SetAttribute("level", level_.c_str());
    document.LinkEndChild(root);
    std::vector<std::string> names;
    for (const char* below : recoveryCopyFolders) {
        System::listFiles(names, (folder_ + below).c_str());
        for (const std::string& name : names) {
            // The list's own name is skipped in the top folder only; a file of that name in a
            // subfolder would still be listed.
            if (System::isTemporaryFileName(name.c_str()) || (*below == '\0' && name == listName)) continue;
            auto* file = new TiXmlElement("file");
            // Paths are stored relative to the copy, so a file "a.xml" found in "levels/" becomes
            // "levels/a.xml", and check puts the folder in front again.
            file->SetAttribute("path", (std::string(below) + name).c_str());
            root->LinkEndChild(file);
        }
    }
    if (!XmlUtils::saveDocument(&document)) {
        TUL_LOG_ERROR("The recovery copy of level '%s' was not written: its list %s could not be written",
                      level_.c_str(), list.c_str());
        return false;
    }
    TUL_LOG("Recovery copy of level '%s' written to %s", level_.c_str(), folder_.c_str());
    return true;
}

// Stops at the first problem and describes that one; on success the text in why is left untouched.
bool RecoveryCopy::check(std::string& why) const {
    if (!valid()) {
        why = "no copy";
        return false;
    }
    TiXmlDocument document;
    const std::string list = folder_ + listName;
    if (!XmlUtils::tryLoadDocument(&document, list.c_str(), false)) {
        why = "its list " + list + " is missing or does not read";
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    const char* level = root ? root->Attribute("level") : nullptr;
    // The order of the tests matters: the root and the attribute are known to be there before
    // either is turned into a string or symbol.
    if (!root || std::string(root->Value()) != "recovery" || !level || level_ != FixedSymbol(level)) {
        why = "its list " + list + " is not the list of level '" + level_.c_str() + "'";
        return false;
    }
    for (const TiXmlElement* file = root->FirstChildElement("file"); file; file = file->NextSiblingElement("file")) {
        const char* name = file->Attribute("path");
        // The path was read from a file on disk and is about to be joined to the folder, so a
        // missing or outward-leading one is turned down before any file is looked up.
        if (!name || !PathNames::isRelativePathBelow(name)) {
            why = "its list names a file outside the copy";
            return false;
        }
        const std::string path = folder_ + name;
        if (!System::fileExists(path.c_str())) {
            why = "'" + path + "' is missing";
            return false;
        }
        TiXmlDocument part;
        // Only names ending in exactly ".xml" are parsed; for other files being present is enough.
        if (recoveryCopyEndsWith(path, ".xml") && !XmlUtils::tryLoadDocument(&part, path.c_str(), false)) {
            why = "'" + path + "' does not read";
            return false;
        }
    }
    return true;
}

// The validity test keeps the recursive removal from being called with an empty path. A failure is
// logged and not reported to the caller.
void RecoveryCopy::remove() const {
    if (!valid() || !System::folderExists(folder_.c_str())) return;
    if (!System::removeDirectory(folder_.c_str(), true))
        TUL_LOG_ERROR("The recovery copy in %s could not be removed", folder_.c_str());
}

} // namespace TUL
