#pragma once
// Publishing a package to the workshop: the package folder is packed into
// "<user packages folder><id>.zip", uploaded with the preview image as
// remote files, shared, and published as a new item or as a new version of
// the item the package was published as before. "SteamPublished" is sent
// when the item is out; a failure on the way is logged and sends nothing.
#include <string>
#include "core/Symbol.h"
#include "networking/Store.h"

namespace TUL {
class PackageInfo;
}

class UgcPublisher {
public:
    // The upload, synchronous; true when the share request was made, and
    // the publishing then goes on inside later pumps.
    bool publish(TUL::PackageInfo* package);

    void onFileShared(const TUL::StoreLayer::FileShareResult& answer);
    void onPublished(const TUL::StoreLayer::PublishFileResult& answer);
    void onUpdated(const TUL::StoreLayer::UpdatePublishedFileResult& answer);

    // The remote file name of the archive being published.
    std::string fileName;
    // The package being published; looked up again by id at each answer.
    TUL::PackageInfo* package = nullptr;
    TUL::FixedSymbol packageId;

private:
    TUL::PackageInfo* currentPackage() const;
    void openItemPage(TUL::u64 publishedFileId);

    TUL::StoreLayer::CallResult<TUL::StoreLayer::FileShareResult> shareResult;
    TUL::StoreLayer::CallResult<TUL::StoreLayer::PublishFileResult> publishResult;
    TUL::StoreLayer::CallResult<TUL::StoreLayer::UpdatePublishedFileResult> updateResult;
};
