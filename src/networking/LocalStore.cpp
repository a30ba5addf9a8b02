/*
 * Acts as a store on the local disk: statistics, remote files and subscriptions live in the user's
 * folder, workshop items in a folder that several users can share. start must come first, as it
 * sets the paths and the user id that the other methods build on. Statistics open up only after
 * requestCurrentStats has read them, and changes reach the disk with storeStats. Requests for
 * files and items take a handle from newCall and deliver their outcome, failures included, through
 * complete. An item is a folder named by its id, holding its files and an "item.xml" that
 * describes them.
 */
#include "networking/LocalStore.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <sys/stat.h>
#include <tinyxml.h>
#include "core/ConfigurationManager.h"
#include "core/SavegameManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"
#include "utils/XmlUtils.h"

namespace TUL::StoreLayer {

namespace {

// Names from the store and from other users (remote files, item files) are
// plain file names before they reach the file system.
using PathNames::isPlainFileName;

// Missing, empty or non-numeric text gives 0, which the callers take as "no id". Reading stops at
// the first character that is not a digit, so "12ab" gives 12.
u64 readU64(const char* text) { return text && *text ? static_cast<u64>(std::strtoull(text, nullptr, 10)) : 0; }

// A missing attribute reads as empty text; building a std::string from the null pointer would be
// undefined.
std::string attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// Paths here are made by plain concatenation, so a folder from outside needs its slash: "shared"
// becomes "shared/". An empty name stays empty and does not turn into the root folder.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// On success the buffer from System::readFile belongs to this function, which copies and frees it.
// On failure the caller's bytes stay as they were.
bool readAll(const std::string& path, std::string& bytes) {
    char* data = nullptr;
    i32 size = 0;
    if (!System::readFile(path.c_str(), data, size))
        return false;
    bytes.assign(data, static_cast<std::size_t>(size));
    delete[] data;
    return true;
}

bool saveXml(TiXmlDocument& document, const std::string& path) {
    // TinyXML keeps a document's file name in its value, and saveDocument gets no other path.
    document.SetValue(path);
    return XmlUtils::saveDocument(&document);
}

} // namespace

bool LocalStore::start() {
    folder = std::string(System::getUserFolder().c_str()) + "store/";
    std::string shared;
    // The environment variable wins over the option "workshopFolder"; with neither set, or both
    // empty, the items go below the user's own store folder.
    if (const char* variable = std::getenv("KESTRANE_WORKSHOP"); variable && *variable) {
        shared = variable;
    } else {
        ConfigurationManager& config = ConfigurationManager::instance();
        if (const ConfigurationValue* value = config.findValue("workshopFolder", "store"))
            shared = config.getValueText(value);
    }
    workshop = shared.empty() ? folder + "workshop/" : withSlash(shared);
    if (!System::createDirectory((folder + "remote").c_str()) || !System::createDirectory(workshop.c_str())) {
        TUL_LOG_ERROR("The local store's folders '%s' and '%s' can't be made", folder.c_str(), workshop.c_str());
        return false;
    }

    // The user's id is made once and kept, so the user owns the same items
    // and packages at every start.
    const std::string userFile = folder + "user.xml";
    TiXmlDocument document;
    if (XmlUtils::tryLoadDocument(&document, userFile.c_str(), false) && document.FirstChildElement())
        id = readU64(document.FirstChildElement()->Attribute("id"));
    // An id of 0 means no file, or one without a usable id. Only the first case may make a new
    // user: replacing an existing file would change the id and cut the user off from the items
    // published under the old one.
    if (id == 0) {
        if (System::fileExists(userFile.c_str())) {
            TUL_LOG_ERROR("The local store's user file '%s' can't be read; it is not replaced", userFile.c_str());
            return false;
        }
        std::random_device random;
        u32 account = 0;
        // The account is the low 32 bits of the id, and 0 is drawn again. An account of 5 gives
        // the id 0x0110000100000005.
        while (account == 0)
            account = static_cast<u32>(random());
        // An individual account in the public universe, as stores number them.
        id = 0x0110000100000000ull | account;
        TiXmlDocument fresh;
        TiXmlElement* root = new TiXmlElement("user");
        root->SetAttribute("id", decimal(id));
        fresh.LinkEndChild(root);
        if (!saveXml(fresh, userFile)) {
            TUL_LOG_ERROR("The local store's user file '%s' can't be written", userFile.c_str());
            return false;
        }
    }
    return true;
}

void LocalStore::stop() {
    // Streams that are still open are dropped with their bytes, since only fileWriteStreamClose
    // writes them to disk. Updates not yet committed are lost as well.
    streams.clear();
    updates.clear();
    downloaded.clear();
}

std::string LocalStore::personaName() { return System::getUserName(); }

void LocalStore::openWebPage(const std::string& address) { TUL_LOG("Store page (not opened here): %s", address.c_str()); }

// ---- Statistics and achievements ----------------------------------------------------

bool LocalStore::loadStats() {
    // Emptied before reading, so entries of an earlier load can't mix with the file's, and a
    // failed read leaves both maps empty.
    stats.clear();
    achievements.clear();
    const std::string path = folder + "stats.xml";
    TiXmlDocument document;
    // No file yet is a valid start with empty statistics. A file that exists but can't be parsed,
    // or has no root element, is a failure instead.
    if (!System::fileExists(path.c_str()))
        return true;
    if (!XmlUtils::tryLoadDocument(&document, path.c_str(), false) || !document.FirstChildElement())
        return false;
    for (const TiXmlElement* e = document.FirstChildElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string name = attribute(e, "name");
        if (name.empty())
            continue;
        if (std::strcmp(e->Value(), "stat") == 0) {
            Stat stat;
            // Any type but "float", a missing one included, is read as an integer.
            stat.isFloat = attribute(e, "type") == "float";
            const std::string value = attribute(e, "value");
            if (stat.isFloat)
                stat.floatValue = std::strtof(value.c_str(), nullptr);
            else
                stat.intValue = static_cast<i32>(std::strtol(value.c_str(), nullptr, 10));
            stats[name] = stat;
        } else if (std::strcmp(e->Value(), "achievement") == 0) {
            achievements[name] = attribute(e, "achieved") == "1";
        }
    }
    return true;
}

// Writes both maps whole, so the file ends up with exactly what is in memory. That is why callers
// first check that the old file was read.
bool LocalStore::saveStats() {
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("stats");
    document.LinkEndChild(root);
    for (const auto& [name, stat] : stats) {
        TiXmlElement* e = new TiXmlElement("stat");
        e->SetAttribute("name", name);
        e->SetAttribute("type", stat.isFloat ? "float" : "int");
        char value[64];
        // Nine significant digits are enough for strtof to give back the same f32: 0.1f is written
        // as 0.100000001.
        if (stat.isFloat)
            std::snprintf(value, sizeof value, "%.9g", static_cast<double>(stat.floatValue));
        else
            std::snprintf(value, sizeof value, "%d", stat.intValue);
        e->SetAttribute("value", value);
        root->LinkEndChild(e);
    }
    for (const auto& [name, achieved] : achievements) {
        TiXmlElement* e = new TiXmlElement("achievement");
        e->SetAttribute("name", name);
        e->SetAttribute("achieved", achieved ? "1" : "0");
        root->LinkEndChild(e);
    }
    return saveXml(document, folder + "stats.xml");
}

// Returns true even when the read fails, because the outcome travels in StatsReceived. Calling it
// again reads the file anew and discards values that were set but not stored.
bool LocalStore::requestCurrentStats() {
    // A damaged file is never replaced by empty statistics: the answer
    // reports the failure and nothing is set or stored this run.
    const bool read = loadStats();
    // Set before the answer goes out: a receiver such as AchievementManager hands over its waiting
    // values on that answer, and they would be refused while this is false.
    statsLoaded = read;
    if (!read)
        TUL_LOG_ERROR("The local store's statistics '%sstats.xml' can't be read", folder.c_str());
    notify(StatsReceived{localAppId, read ? resultOk : resultFail});
    return true;
}

bool LocalStore::setAchievement(const char* name) {
    if (!statsLoaded || !name || !*name)
        return false;
    // A name seen for the first time is entered as false, so it counts as newly achieved just like
    // a known locked one. Setting an achieved name again queues no second notice.
    bool& achieved = achievements[name];
    if (!achieved)
        newlyAchieved.insert(name);
    achieved = true;
    return true;
}

bool LocalStore::getAchievement(const char* name, bool& achieved) {
    achieved = false;
    if (!statsLoaded || !name)
        return false;
    // An unknown name is no error: the call succeeds and reports it as not achieved.
    auto it = achievements.find(name);
    achieved = it != achievements.end() && it->second;
    return true;
}

bool LocalStore::clearAchievement(const char* name) {
    if (!statsLoaded || !name || !*name)
        return false;
    achievements[name] = false;
    // An achievement set and cleared again before storeStats must not be announced as unlocked.
    newlyAchieved.erase(name);
    return true;
}

bool LocalStore::setStat(const char* name, i32 value) {
    if (!statsLoaded || !name || !*name)
        return false;
    // The last setter decides the type. A statistic that was a float and is set here is saved as
    // "int", and its old float value is no longer written.
    Stat& stat = stats[name];
    stat.isFloat = false;
    stat.intValue = value;
    return true;
}

bool LocalStore::setStat(const char* name, f32 value) {
    if (!statsLoaded || !name || !*name)
        return false;
    Stat& stat = stats[name];
    stat.isFloat = true;
    stat.floatValue = value;
    return true;
}

// A failed write still returns true and is reported as resultFail in StatsStored. The names in
// newlyAchieved then stay, so their notices go out with the next write that succeeds.
bool LocalStore::storeStats() {
    if (!statsLoaded)
        return false;
    const bool written = saveStats();
    notify(StatsStored{localAppId, written ? resultOk : resultFail});
    if (written) {
        // Progress 0 of 0 marks a complete unlock, which is how AchievementManager tells it from a
        // progress notice.
        for (const std::string& name : newlyAchieved)
            notify(AchievementStored{localAppId, name, 0, 0});
        newlyAchieved.clear();
    }
    return true;
}

// Saves at once and sends no StatsStored; the return value is the only report. Without
// achievementsToo, the achievements and their waiting notices are kept.
bool LocalStore::resetAllStats(bool achievementsToo) {
    if (!statsLoaded)
        return false;
    stats.clear();
    if (achievementsToo) {
        achievements.clear();
        newlyAchieved.clear();
    }
    return saveStats();
}

// ---- Remote files -----------------------------------------------------------------

std::string LocalStore::remotePath(const std::string& remoteName) const { return folder + "remote/" + remoteName; }

// The name is checked at opening because fileWriteStreamClose later builds the path from it.
// Opening creates nothing on disk.
StreamHandle LocalStore::fileWriteStreamOpen(const char* file) {
    if (!file || !isPlainFileName(file))
        return invalidStream;
    return streams.open(file);
}

bool LocalStore::fileWriteStreamWriteChunk(StreamHandle stream, const void* data, i32 size) {
    // The limit of 100 MiB applies to one chunk; empty and negative sizes are refused.
    if (!data || size <= 0 || size > 100 * 1024 * 1024)
        return false;
    return streams.append(stream, data, size);
}

bool LocalStore::fileWriteStreamClose(StreamHandle stream) {
    std::string file, bytes;
    if (!streams.close(stream, file, bytes))
        return false;
    // The gathered bytes are written in one go, so a stream that is not closed leaves any file of
    // that name untouched.
    return System::writeFile(remotePath(file).c_str(), bytes.data(), static_cast<i32>(bytes.size()));
}

CallHandle LocalStore::fileShare(const char* file) {
    const CallHandle call = newCall();
    const bool exists = file && isPlainFileName(file) && System::fileExists(remotePath(file).c_str());
    // Nothing is copied or recorded: the number of the call itself doubles as the content handle,
    // and 0 goes with a file that isn't there.
    complete(call, FileShareResult{exists ? resultOk : resultFileNotFound, exists ? call : 0});
    return call;
}

// ---- Workshop items ----------------------------------------------------------------

std::string LocalStore::itemFolder(u64 publishedFileId) const { return workshop + decimal(publishedFileId) + "/"; }

// The id comes from the folder's name and is not stored in "item.xml". The item is filled only
// once the document has loaded, so after a false return it is unchanged.
bool LocalStore::readItem(u64 publishedFileId, Item& item) const {
    if (publishedFileId == 0)
        return false;
    TiXmlDocument document;
    const std::string path = itemFolder(publishedFileId) + "item.xml";
    if (!XmlUtils::tryLoadDocument(&document, path.c_str(), false) || !document.FirstChildElement())
        return false;
    const TiXmlElement* root = document.FirstChildElement();
    item.id = publishedFileId;
    // A missing owner reads as 0, which matches no user, since start gives each a nonzero id.
    item.owner = readU64(root->Attribute("owner"));
    item.appId = static_cast<u32>(readU64(root->Attribute("appId")));
    item.title = attribute(root, "title");
    item.description = attribute(root, "description");
    item.fileName = attribute(root, "fileName");
    item.previewName = attribute(root, "preview");
    item.timeUpdated = static_cast<u32>(readU64(root->Attribute("timeUpdated")));
    return true;
}

// The item's folder must exist already; publishWorkshopFile makes it when it takes the id.
bool LocalStore::writeItem(const Item& item) const {
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("item");
    root->SetAttribute("owner", decimal(item.owner));
    root->SetAttribute("appId", decimal(item.appId));
    root->SetAttribute("title", item.title);
    root->SetAttribute("description", item.description);
    root->SetAttribute("fileName", item.fileName);
    root->SetAttribute("preview", item.previewName);
    root->SetAttribute("timeUpdated", decimal(item.timeUpdated));
    document.LinkEndChild(root);
    return saveXml(document, itemFolder(item.id) + "item.xml");
}

// A remote file called "item.xml" is refused, as it would overwrite the item's own description.
// The target must end in a slash, and copyFile takes the destination first.
bool LocalStore::copyRemoteInto(const std::string& remoteName, const std::string& target) const {
    return isPlainFileName(remoteName) && remoteName != "item.xml" &&
           System::copyFile((target + remoteName).c_str(), remotePath(remoteName).c_str());
}

CallHandle LocalStore::publishWorkshopFile(const PublishRequest& request) {
    const CallHandle call = newCall();
    if (!isPlainFileName(request.file) || request.file == "item.xml" ||
        !System::fileExists(remotePath(request.file).c_str())) {
        complete(call, PublishFileResult{resultFileNotFound, 0});
        return call;
    }
    // Several users share the folder: an id is taken by making its folder,
    // which only one of them can do.
    std::vector<std::string> existing;
    System::listFolders(existing, workshop.c_str());
    // Starting at the number of folders skips most taken ids: with 3 folders the first try is
    // 1003, and if another user holds that, 1004 follows.
    u64 candidate = 1000 + existing.size();
    Item item;
    for (int attempt = 0; attempt < 10000; ++attempt, ++candidate) {
        if (::mkdir(itemFolder(candidate).c_str(), 0755) == 0) {
            item.id = candidate;
            break;
        }
        // Only a taken name is worth another number; an error such as missing write permission
        // would meet the next one too.
        if (errno != EEXIST)
            break;
    }
    if (item.id == 0) {
        complete(call, PublishFileResult{resultFail, 0});
        return call;
    }
    item.owner = id;
    item.appId = request.consumerAppId;
    item.title = request.title;
    item.description = request.description;
    item.fileName = request.file;
    item.timeUpdated = static_cast<u32>(std::time(nullptr));
    const std::string target = itemFolder(item.id);
    bool ok = copyRemoteInto(request.file, target);
    // A missing preview leaves the item without one.
    if (ok && copyRemoteInto(request.previewFile, target))
        item.previewName = request.previewFile;
    // The description is written last. Until it exists readItem fails for this folder, so other
    // users don't see an item whose files are still being copied.
    ok = ok && writeItem(item);
    if (!ok) {
        // Removes the folder with whatever was copied, so no half-made item stays behind and its
        // number can be taken again.
        System::removeDirectory(target.c_str(), true);
        complete(call, PublishFileResult{resultFail, 0});
        return call;
    }
    complete(call, PublishFileResult{resultOk, item.id});
    return call;
}

// Only notes the request; whether the item exists and belongs to the user is checked at the
// commit.
UpdateHandle LocalStore::createPublishedFileUpdateRequest(u64 publishedFileId) {
    const UpdateHandle update = ++lastUpdate;
    updates[update] = {publishedFileId, std::string()};
    return update;
}

bool LocalStore::updatePublishedFileFile(UpdateHandle update, const char* file) {
    auto it = updates.find(update);
    if (it == updates.end() || !file || !isPlainFileName(file) || std::strcmp(file, "item.xml") == 0)
        return false;
    // A second call replaces the first name. The file's content is read at the commit, not here.
    it->second.second = file;
    return true;
}

CallHandle LocalStore::commitPublishedFileUpdate(UpdateHandle update) {
    auto it = updates.find(update);
    if (it == updates.end())
        return noCall;
    // A copy, not a reference, because the erase below destroys the entry. Erasing it before any
    // check makes an update good for one commit, whatever the outcome; a second one gets noCall.
    const auto [itemId, file] = it->second;
    updates.erase(it);
    const CallHandle call = newCall();
    Item item;
    if (!readItem(itemId, item)) {
        complete(call, UpdatePublishedFileResult{resultFileNotFound, itemId});
        return call;
    }
    if (item.owner != id) {
        complete(call, UpdatePublishedFileResult{resultAccessDenied, itemId});
        return call;
    }
    const std::string target = itemFolder(itemId);
    if (!file.empty()) {
        if (!copyRemoteInto(file, target)) {
            complete(call, UpdatePublishedFileResult{resultFileNotFound, itemId});
            return call;
        }
        // The old file goes only after the new one has been copied. With an unchanged name the
        // copy has already replaced it, and deleting would remove the new content. The old name
        // comes from the shared folder, so it is checked before a path is made from it.
        if (item.fileName != file && isPlainFileName(item.fileName) && item.fileName != "item.xml")
            System::deleteFile((target + item.fileName).c_str());
        item.fileName = file;
    }
    // An update without a file still gets here and just renews the time.
    item.timeUpdated = static_cast<u32>(std::time(nullptr));
    complete(call, UpdatePublishedFileResult{writeItem(item) ? resultOk : resultFail, itemId});
    return call;
}

std::vector<u64> LocalStore::readSubscriptions() const {
    std::vector<u64> ids;
    TiXmlDocument document;
    const std::string path = folder + "subscriptions.xml";
    const XmlUtils::LoadResult result = XmlUtils::loadPlayerFile(&document, path.c_str());
    // What read whole but holds no list is set aside before a subscription
    // writes a new list; what could not be read stays, and no subscription
    // replaces it (the write is refused).
    if (result == XmlUtils::LoadResult::Damaged ||
        (result == XmlUtils::LoadResult::Loaded && !document.FirstChildElement()))
        SavegameManager::keepDamagedFile(path, "workshop subscriptions");
    // Whatever the reason for having no list, the caller sees an empty one.
    if (result != XmlUtils::LoadResult::Loaded || !document.FirstChildElement())
        return ids;
    for (const TiXmlElement* e = document.FirstChildElement()->FirstChildElement("item"); e;
         e = e->NextSiblingElement("item")) {
        const u64 item = readU64(e->Attribute("id"));
        if (item != 0)
            ids.push_back(item);
    }
    return ids;
}

// An item already listed succeeds without a write. A new one goes to the end, so the positions of
// earlier entries, which the paged listing counts by, don't move.
bool LocalStore::subscribe(u64 publishedFileId) {
    std::vector<u64> ids = readSubscriptions();
    for (u64 known : ids)
        if (known == publishedFileId)
            return true;
    ids.push_back(publishedFileId);
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("subscriptions");
    for (u64 item : ids) {
        TiXmlElement* e = new TiXmlElement("item");
        e->SetAttribute("id", decimal(item));
        root->LinkEndChild(e);
    }
    document.LinkEndChild(root);
    return saveXml(document, folder + "subscriptions.xml");
}

namespace {
// totalCount is the size of the whole list, not of the page, so a caller knows when to stop. With
// 120 ids, a start of 100 and a page size of 50, the result holds 20 ids and a total of 120. A
// start past the end gives an empty page with resultOk.
EnumerateFilesResult page(const std::vector<u64>& all, u32 startIndex, u32 pageSize) {
    EnumerateFilesResult result;
    result.result = resultOk;
    result.totalCount = static_cast<i32>(all.size());
    for (std::size_t i = startIndex; i < all.size() && result.publishedFileIds.size() < pageSize; ++i)
        result.publishedFileIds.push_back(all[i]);
    return result;
}
} // namespace

CallHandle LocalStore::enumerateUserSubscribedFiles(u32 startIndex) {
    const CallHandle call = newCall();
    complete(call, page(readSubscriptions(), startIndex, pageSize));
    return call;
}

CallHandle LocalStore::enumerateUserPublishedFiles(u32 startIndex) {
    std::vector<std::string> names;
    System::listFolders(names, workshop.c_str());
    std::vector<u64> own;
    for (const std::string& name : names) {
        // Only folders named purely by digits can be items; anything else in the shared folder is
        // passed over.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        Item item;
        if (readItem(readU64(name.c_str()), item) && item.owner == id)
            own.push_back(item.id);
    }
    // Each page lists the folders anew, so the ids are sorted to give successive pages the same
    // order.
    std::sort(own.begin(), own.end());
    const CallHandle call = newCall();
    complete(call, page(own, startIndex, pageSize));
    return call;
}

CallHandle LocalStore::getPublishedFileDetails(u64 publishedFileId, u32) {
    const CallHandle call = newCall();
    FileDetailsResult details;
    details.publishedFileId = publishedFileId;
    Item item;
    if (!readItem(publishedFileId, item)) {
        details.result = resultFileNotFound;
    } else {
        details.result = resultOk;
        details.creatorId = item.owner;
        details.title = item.title;
        details.description = item.description;
        details.fileName = item.fileName;
        // The item's id serves as the content handle too: ugcDownload passes the handle it gets
        // straight to readItem.
        details.file = item.id;
        details.timeUpdated = item.timeUpdated;
        struct stat status {};
        // The size is taken from the file on disk. If it is missing, the details are still
        // delivered with resultOk and fileSize keeps its initial value.
        if (isPlainFileName(item.fileName) && ::stat((itemFolder(item.id) + item.fileName).c_str(), &status) == 0)
            details.fileSize = static_cast<i32>(status.st_size);
    }
    complete(call, details);
    return call;
}

CallHandle LocalStore::ugcDownload(ContentHandle file, u32) {
    const CallHandle call = newCall();
    DownloadResult result;
    result.file = file;
    Item item;
    std::string bytes;
    if (readItem(file, item) && isPlainFileName(item.fileName) &&
        readAll(itemFolder(item.id) + item.fileName, bytes)) {
        result.result = resultOk;
        // Size first, then the move below: afterwards bytes no longer holds the content.
        result.size = static_cast<i32>(bytes.size());
        result.fileName = item.fileName;
        // The whole file stays in memory for ugcRead until stop, or until a new download of the
        // same handle replaces it.
        downloaded[file] = std::move(bytes);
    } else {
        result.result = resultFileNotFound;
    }
    complete(call, result);
    return call;
}

// Works on the bytes ugcDownload has kept, so that call must have succeeded for this handle first.
i32 LocalStore::ugcRead(ContentHandle file, void* buffer, i32 size, u32 offset) {
    return readDownloaded(downloaded, file, buffer, size, offset);
}

} // namespace TUL::StoreLayer
