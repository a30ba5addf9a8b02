/*
 * Takes each listed workshop item through a chain of store answers: a listing starts one handler
 * per item id, the handler asks for the details, then if needed for the archive, and unpacks that
 * into the user packages folder. Control returns to the manager through the workshopItemDone
 * event, which success and failure both send. The handlers map is the shared state: an id stays in
 * it while its item is in progress, and the map running empty starts the package scan. Retired
 * handlers live until collectRetired, which must therefore not be called from inside a handler's
 * callback.
 */
#include "networking/UgcSubscriptionManager.h"

#include <cinttypes>
#include <tinyxml.h>
#include "core/EventManager.h"
#include "core/gameManagement/PackageManager.h"
#include "networking/SteamClient.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"
#include "utils/XmlUtils.h"

using namespace TUL;

namespace {

// Cuts four characters without looking at them, so the name must already have passed the length
// and ending test of isPackageArchiveName: "maps.zip" gives "maps".
std::string packageIdOf(const std::string& archiveName) { return archiveName.substr(0, archiveName.size() - 4); }

} // namespace

bool UgcSubscriptionManager::isPackageArchiveName(const std::string& name) {
    const std::string ending = ".zip";
    // A bare ".zip" has 4 characters and fails the <= test, so the stem is never empty. The
    // comparison is case-sensitive, so "maps.ZIP" fails too.
    if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    // The stem becomes the package's folder: the plain-name rule keeps it
    // one component that is neither "." nor ".." nor hidden (the package
    // listing skips hidden folders).
    return PathNames::isPlainFileName(name) && PathNames::isPlainFileName(packageIdOf(name));
}

// ---- Download handler ------------------------------------------------------------

UgcSubscriptionManager::DownloadHandler::DownloadHandler(UgcSubscriptionManager& manager, u64 id)
    : publishedFileId(id), owner(manager) {}

// Either call may be the outstanding one, so both are dropped; their callbacks capture this and
// must not run once the handler is deleted.
void UgcSubscriptionManager::DownloadHandler::cancel() {
    detailsResult.cancel();
    downloadResult.cancel();
}

void UgcSubscriptionManager::DownloadHandler::done() {
    // The payload is a local copy of the id, because the listener takes this handler out of the
    // map while the event is being sent.
    u64 id = publishedFileId;
    SteamClient::workshopItemDone().send(&id);
}

// Callers pass c_str() of a temporary string, which lives until the whole call has returned, so
// why must not be kept.
void UgcSubscriptionManager::DownloadHandler::fail(const char* why) {
    TUL_LOG_ERROR("Workshop: item %" PRIu64 " %s; it is left out", publishedFileId, why);
    done();
}

bool UgcSubscriptionManager::DownloadHandler::requestDetails() {
    StoreLayer::Backend* store = StoreLayer::backend();
    // A missing backend is folded into noCall, so both cases return false and startItems announces
    // the item.
    const StoreLayer::CallHandle call = store ? store->getPublishedFileDetails(publishedFileId, 0) : StoreLayer::noCall;
    if (call == StoreLayer::noCall)
        return false;
    detailsResult.set(call, [this](const StoreLayer::FileDetailsResult& answer) { onDetails(answer); });
    return true;
}

void UgcSubscriptionManager::DownloadHandler::onDetails(const StoreLayer::FileDetailsResult& answer) {
    if (answer.result != StoreLayer::resultOk)
        return fail(("has no details (" + std::to_string(answer.result) + ")").c_str());
    // The name is tested before the id cut from it becomes part of a folder path.
    if (!isPackageArchiveName(answer.fileName))
        return fail(("has the file name '" + answer.fileName + "', which can't name a package archive").c_str());
    fileName = answer.fileName;
    const std::string id = packageIdOf(fileName);

    PackageInfo* known = PackageManager::findPackage(Symbol::find(id.c_str()));
    if (known && known->steamId == SteamClient::getAccountId()) {
        // The user's own package: nothing to download.
        known->friendlyName = FixedSymbol(answer.title);
        known->saveInfo();
        return done();
    }
    // Kept for onDownloaded, whose own answer isn't asked for a title.
    title = answer.title;
    const std::string folder = std::string(System::getPackagesFolder().c_str()) + id;
    // The folder's modification time stands for the version on disk: with an item updated at 1000,
    // a folder dated 1000 is kept and one dated 999 is downloaded again.
    if (System::folderExists(folder.c_str()) && System::getModificationTime(folder.c_str()) >= answer.timeUpdated)
        return done();

    StoreLayer::Backend* store = StoreLayer::backend();
    const StoreLayer::CallHandle call = store ? store->ugcDownload(answer.file, 0) : StoreLayer::noCall;
    if (call == StoreLayer::noCall)
        return fail("can't be downloaded (refused)");
    downloadResult.set(call, [this](const StoreLayer::DownloadResult& a) { onDownloaded(a); });
}

void UgcSubscriptionManager::DownloadHandler::onDownloaded(const StoreLayer::DownloadResult& answer) {
    if (answer.result != StoreLayer::resultOk)
        return fail(("failed to download (" + std::to_string(answer.result) + ")").c_str());
    // The id comes from the answer: the handler is retired once the item
    // is announced done.
    const std::string name = answer.fileName.empty() ? fileName : answer.fileName;
    // The answer may carry another name than the details did, so it is tested again before paths
    // are built from it.
    if (!isPackageArchiveName(name))
        return fail(("was downloaded as '" + name + "', which can't name a package archive").c_str());
    StoreLayer::Backend* store = StoreLayer::backend();
    // The size is tested before the cast below, which would turn a negative one into a huge
    // allocation.
    if (!store || answer.size <= 0)
        return fail("was downloaded empty");

    std::string bytes(static_cast<std::size_t>(answer.size), '\0');
    u32 read = 0;
    // The store may hand out the file in pieces: for 10 bytes, a first read of 6 moves the next
    // one to offset 6 with 4 bytes left. A result of 0 or less ends the loop early, and the size
    // test after it then fails the item.
    while (read < bytes.size()) {
        const i32 got = store->ugcRead(answer.file, &bytes[read], static_cast<i32>(bytes.size() - read), read);
        if (got <= 0)
            break;
        read += static_cast<u32>(got);
    }
    if (read != bytes.size())
        return fail("could not be read whole after its download");

    const std::string packagesFolder = System::getPackagesFolder().c_str();
    System::createDirectory(packagesFolder.c_str());
    const std::string archive = packagesFolder + name;
    if (!System::writeFile(archive.c_str(), bytes.data(), static_cast<i32>(bytes.size())))
        return fail(("could not be written to '" + archive + "'").c_str());
    const bool unpacked = System::extractZip(archive.c_str(), packagesFolder.c_str());
    // The archive is removed whether or not it could be unpacked, which is why the result is held
    // in a variable first.
    System::deleteFile(archive.c_str());
    if (!unpacked)
        return fail(("could not be unpacked from '" + archive + "'").c_str());

    FixedSymbol packageId(packageIdOf(name));
    const std::string info = packagesFolder + packageId.c_str() + "/info.xml";
    TiXmlDocument document;
    // The workshop title replaces the friendly name that came in the archive. If info.xml can't be
    // loaded, the name stays as it is and the item still counts as downloaded.
    if (XmlUtils::tryLoadDocument(&document, info.c_str(), true) && document.FirstChildElement()) {
        document.FirstChildElement()->SetAttribute("friendlyName", title);
        // TinyXML uses a document's value as its file name when it is saved without one.
        document.SetValue(info);
        XmlUtils::saveDocument(&document);
    }
    done();
    // Sent after done(), so for the last item the rescan comes before this event. packageId is a
    // local and doesn't depend on the retired handler.
    SteamClient::packageDownloaded().send(&packageId);
}

// ---- Manager ------------------------------------------------------------------------

UgcSubscriptionManager::UgcSubscriptionManager() = default;

// Only the live handlers need this; the retired ones were cancelled when they were retired.
UgcSubscriptionManager::~UgcSubscriptionManager() {
    for (auto& [id, handler] : handlers)
        handler->cancel();
}

bool UgcSubscriptionManager::refresh() {
    StoreLayer::Backend* store = StoreLayer::backend();
    if (!store)
        return false;
    const StoreLayer::CallHandle subscribed = store->enumerateUserSubscribedFiles(0);
    if (subscribed != StoreLayer::noCall)
        subscribedResult.set(subscribed, [this](const StoreLayer::EnumerateFilesResult& a) { onSubscribedFiles(a); });
    else
        TUL_LOG_ERROR("Workshop: the subscribed items can't be listed");
    const StoreLayer::CallHandle published = store->enumerateUserPublishedFiles(0);
    if (published != StoreLayer::noCall)
        publishedResult.set(published, [this](const StoreLayer::EnumerateFilesResult& a) { onPublishedFiles(a); });
    else
        TUL_LOG_ERROR("Workshop: the published items can't be listed");
    // One accepted listing is enough for true; the refused one is only logged.
    return subscribed != StoreLayer::noCall || published != StoreLayer::noCall;
}

void UgcSubscriptionManager::onSubscribedFiles(const StoreLayer::EnumerateFilesResult& answer) {
    startItems(answer, "subscribed");
}

void UgcSubscriptionManager::onPublishedFiles(const StoreLayer::EnumerateFilesResult& answer) {
    startItems(answer, "published");
}

void UgcSubscriptionManager::startItems(const StoreLayer::EnumerateFilesResult& answer, const char* listing) {
    if (answer.result != StoreLayer::resultOk) {
        TUL_LOG_ERROR("Workshop: listing the %s items failed (%d)", listing, answer.result);
        return;
    }
    std::vector<u64> refused;
    for (u64 id : answer.publishedFileIds) {
        // An item that is both subscribed and published comes up in both listings but gets a
        // single handler while the first is at work.
        if (handlers.count(id))
            continue;
        auto handler = std::make_unique<DownloadHandler>(*this, id);
        DownloadHandler* started = handler.get();
        // Filed before the request is made, because onItemDone can only retire and count items it
        // finds in this map.
        handlers[id] = std::move(handler);
        if (!started->requestDetails())
            refused.push_back(id);
    }
    // Ended after the whole listing is in hand, so the rescan comes once,
    // after the last item, not in the middle of the listing.
    for (u64 id : refused) {
        TUL_LOG_ERROR("Workshop: the details of item %" PRIu64 " can't be requested; it is left out", id);
        u64 item = id;
        SteamClient::workshopItemDone().send(&item);
    }
}

void UgcSubscriptionManager::onItemDone(void* payload) {
    if (!payload)
        return;
    const u64 id = *static_cast<const u64*>(payload);
    auto it = handlers.find(id);
    // An id without a handler, such as one announced a second time, must not start another scan.
    if (it == handlers.end())
        return;
    // The handler may be the one running this: retire it now, delete it at
    // the next pump.
    it->second->cancel();
    retired.push_back(std::move(it->second));
    handlers.erase(it);
    if (handlers.empty())
        PackageManager::loadUserPackages();
}

void UgcSubscriptionManager::collectRetired() { retired.clear(); }
