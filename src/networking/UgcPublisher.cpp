/*
 * Packs a package folder into a zip, uploads it as a remote file and turns it into a workshop item
 * through a chain of store answers. publish does the packing, the upload and the share request
 * within the call. onFileShared then asks for a new item or an update, and onPublished or
 * onUpdated finishes by showing the item's page and sending "SteamPublished". fileName and
 * packageId carry the context between these steps, so a new publish gives up the answers of the
 * previous one.
 */
#include "networking/UgcPublisher.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include "core/EventManager.h"
#include "core/gameManagement/PackageManager.h"
#include "networking/SteamClient.h"
#include "platform/Logger.h"
#include "platform/System.h"

using namespace TUL;

namespace {

constexpr i32 chunkSize = 1024;
const char* const previewName = "workshopPreview.jpg";

// Writes the bytes as a remote file in chunks; false at the first refusal.
// The stream is closed only when every chunk was accepted.
bool upload(StoreLayer::Backend& store, const char* remoteName, const char* data, i32 size) {
    const StoreLayer::StreamHandle stream = store.fileWriteStreamOpen(remoteName);
    if (stream == StoreLayer::invalidStream)
        return false;
    // The last chunk takes what is left: 2500 bytes go as 1024, 1024 and 452. With size 0 the loop
    // is skipped and an empty file is opened and closed.
    for (i32 offset = 0; offset < size; offset += chunkSize) {
        if (!store.fileWriteStreamWriteChunk(stream, data + offset, std::min(chunkSize, size - offset)))
            return false;
    }
    return store.fileWriteStreamClose(stream);
}

} // namespace

PackageInfo* UgcPublisher::currentPackage() const {
    // Package records live for the run, but a store answer may outlast a
    // reload of the packages: take the record that holds the id now.
    return packageId.empty() ? nullptr : PackageManager::findPackage(packageId);
}

bool UgcPublisher::publish(PackageInfo* target) {
    StoreLayer::Backend* store = StoreLayer::backend();
    // Refusals up to the upload return before fileName, packageId and the result holders are
    // touched, so an earlier publish still under way goes on.
    if (!store || !target)
        return false;
    const std::string archive = std::string(System::getPackagesFolder().c_str()) + target->id.c_str() + ".zip";
    System::createDirectory(System::getPackagesFolder().c_str());
    if (!System::zipFolder(archive.c_str(), target->folder.c_str())) {
        TUL_LOG_ERROR("Workshop: the package '%s' could not be packed into '%s'", target->id.c_str(), archive.c_str());
        return false;
    }
    // Packing an empty folder may leave no archive at all (an older one of
    // that name is gone too): there is nothing to upload then.
    if (!System::fileExists(archive.c_str())) {
        TUL_LOG_ERROR("Workshop: packing the package '%s' left no archive '%s'; nothing is published",
                      target->id.c_str(), archive.c_str());
        return false;
    }
    // The remote file carries the bare name: "packages/abc.zip" becomes "abc.zip". Without a slash
    // rfind gives npos, which wraps to 0 when 1 is added and keeps the whole name.
    const std::string remoteName = archive.substr(archive.rfind('/') + 1);

    char* data = nullptr;
    i32 size = 0;
    if (!System::readFile(archive.c_str(), data, size)) {
        // The archive serves only the upload, so the exits from here on delete it.
        System::deleteFile(archive.c_str());
        return false;
    }
    const bool uploaded = upload(*store, remoteName.c_str(), data, size);
    // readFile leaves the buffer to the caller; it is freed before the result is examined so that
    // both paths release it.
    delete[] data;
    if (!uploaded) {
        System::deleteFile(archive.c_str());
        return false;
    }

    // A missing or refused preview does not stop the publishing.
    const std::string previewPath = std::string(System::getGameDataFolder().c_str()) + "textures/interface/" + previewName;
    char* preview = nullptr;
    i32 previewSize = 0;
    if (System::readFile(previewPath.c_str(), preview, previewSize)) {
        upload(*store, previewName, preview, previewSize);
        delete[] preview;
    }

    fileName = remoteName;
    package = target;
    packageId = target->id;
    // An answer to an earlier publish would otherwise be handled under the new packageId, and
    // onPublished would write the old item's id into the new package. shareResult is replaced or
    // cancelled just below.
    publishResult.cancel();
    updateResult.cancel();
    const StoreLayer::CallHandle call = store->fileShare(fileName.c_str());
    if (call != StoreLayer::noCall)
        shareResult.set(call, [this](const StoreLayer::FileShareResult& answer) { onFileShared(answer); });
    else
        shareResult.cancel();
    System::deleteFile(archive.c_str());
    // True means only that sharing was asked for; later failures are logged and not reported to
    // the caller.
    return call != StoreLayer::noCall;
}

void UgcPublisher::onFileShared(const StoreLayer::FileShareResult& answer) {
    StoreLayer::Backend* store = StoreLayer::backend();
    PackageInfo* target = currentPackage();
    if (!store || !target)
        return;
    if (answer.result != StoreLayer::resultOk) {
        TUL_LOG_ERROR("Workshop: sharing '%s' failed (%d); the package '%s' is not published", fileName.c_str(),
                      answer.result, target->id.c_str());
        return;
    }
    // A package with an item id becomes a new version of that item; 0 means it has none yet and
    // takes the publishing path below.
    if (target->workshopId != 0) {
        const StoreLayer::UpdateHandle update = store->createPublishedFileUpdateRequest(target->workshopId);
        if (update == StoreLayer::invalidUpdate || !store->updatePublishedFileFile(update, fileName.c_str())) {
            TUL_LOG_ERROR("Workshop: the item %" PRIu64 " can't take the file '%s'; not updated", target->workshopId,
                          fileName.c_str());
            return;
        }
        const StoreLayer::CallHandle call = store->commitPublishedFileUpdate(update);
        if (call == StoreLayer::noCall) {
            TUL_LOG_ERROR("Workshop: the update of the item %" PRIu64 " was refused", target->workshopId);
            return;
        }
        updateResult.set(call, [this](const StoreLayer::UpdatePublishedFileResult& a) { onUpdated(a); });
        return;
    }
    StoreLayer::PublishRequest request;
    request.file = fileName;
    request.previewFile = previewName;
    request.consumerAppId = store->appId();
    request.title = target->friendlyName.c_str();
    request.description = "description needed here!";
    request.visibility = 0;
    request.fileType = 0;
    const StoreLayer::CallHandle call = store->publishWorkshopFile(request);
    if (call == StoreLayer::noCall) {
        TUL_LOG_ERROR("Workshop: publishing the package '%s' was refused", target->id.c_str());
        return;
    }
    publishResult.set(call, [this](const StoreLayer::PublishFileResult& a) { onPublished(a); });
}

void UgcPublisher::openItemPage(u64 publishedFileId) {
    StoreLayer::Backend* store = StoreLayer::backend();
    if (!store)
        return;
    char address[128];
    // The address with a 20-digit id takes 78 characters, which fits the buffer with its
    // terminator.
    std::snprintf(address, sizeof address, "%s/sharedfiles/filedetails/?id=%" PRIu64, StoreLayer::communityHost,
                  publishedFileId);
    store->openWebPage(address);
}

void UgcPublisher::onPublished(const StoreLayer::PublishFileResult& answer) {
    PackageInfo* target = currentPackage();
    if (!target)
        return;
    // A failed publish carries no item: the package keeps the id it had.
    if (answer.result != StoreLayer::resultOk || answer.publishedFileId == 0) {
        TUL_LOG_ERROR("Workshop: publishing the package '%s' failed (%d)", target->id.c_str(), answer.result);
        return;
    }
    // Stored before the page opens and the event goes out, so listeners find the id. It stays in
    // memory even if saving fails, and the next publish of this record then updates the item
    // instead of creating another.
    target->workshopId = answer.publishedFileId;
    if (!target->saveInfo())
        TUL_LOG_ERROR("Workshop: the item id of the package '%s' could not be written to its info.xml",
                      target->id.c_str());
    openItemPage(answer.publishedFileId);
    EventManager::instance().sendKey(FixedSymbol("SteamPublished"), this);
}

void UgcPublisher::onUpdated(const StoreLayer::UpdatePublishedFileResult& answer) {
    // No package is looked up here: the item id comes with the answer, and the update began from a
    // package that already held one.
    if (answer.result != StoreLayer::resultOk) {
        TUL_LOG_ERROR("Workshop: updating the item %" PRIu64 " failed (%d)", answer.publishedFileId, answer.result);
        return;
    }
    openItemPage(answer.publishedFileId);
    EventManager::instance().sendKey(FixedSymbol("SteamPublished"), this);
}
