// The package files: a user package's "info.xml", the package list
// "packages.xml" and a built-in "<id>.package.xml" (the size of the input
// picks which, so package files seed it as they are). Each is read by the package
// manager at start-up and written back: "info.xml" by the package's own
// save, the list by its save, and a built-in package into the "info.xml"
// of the user's copy of it. What loaded saves to a file that loads to the
// same packages, and saving again gives the same bytes.
#include <algorithm>
#include "FuzzFiles.h"
#include "FuzzPackages.h"

namespace {
using TUL::FixedSymbol;
using TUL::PackageInfo;
using TUL::PackageManager;

std::string loadAll() {
    PackageManager::clear();
    PackageManager::loadAll();
    return KestraneFuzz::describePackages();
}

// A user package's info, saved as its owner saves it.
void userPackageInfo(const std::string& bytes) {
    const std::string info = KestraneFuzz::userPackages() + "fuzzpkg/info.xml";
    TUL::System::createDirectory((KestraneFuzz::userPackages() + "fuzzpkg").c_str());
    KestraneFuzz::writeText(info, bytes);
    const std::string first = loadAll();
    PackageInfo* package = PackageManager::findPackage(FixedSymbol("fuzzpkg"));
    if (!package) return;
    package->editable = true;  // as its owner
    if (!package->saveInfo()) return;
    const std::string saved = KestraneFuzz::readFile(info);
    KestraneFuzz::expectSame("the packages loaded from the saved info", first, loadAll());
    package = PackageManager::findPackage(FixedSymbol("fuzzpkg"));
    package->editable = true;
    package->saveInfo();
    KestraneFuzz::expectSame("the info saved again", saved, KestraneFuzz::readFile(info));
}

void packageList(const std::string& bytes) {
    const std::string list = std::string(TUL::System::getUserFolder().c_str()) + "packages.xml";
    TUL::System::createDirectory(TUL::System::getUserFolder().c_str());
    // Packages for the list to name.
    for (const char* id : {"p1", "p2"}) {
        TUL::System::createDirectory((KestraneFuzz::userPackages() + id).c_str());
        KestraneFuzz::writeText(KestraneFuzz::userPackages() + id + "/info.xml",
                                "<root friendlyName=\"P\" startKind=\"Menu\" startLevel=\"a\" levels=\"a,b\" />");
    }
    KestraneFuzz::writeText(list, bytes);
    const std::string first = loadAll();
    if (!PackageManager::savePackagesXml()) return;
    const std::string saved = KestraneFuzz::readFile(list);
    KestraneFuzz::expectSame("the packages loaded from the saved list", first, loadAll());
    PackageManager::savePackagesXml();
    KestraneFuzz::expectSame("the list saved again", saved, KestraneFuzz::readFile(list));
}

// The fields a copy takes from its source.
std::string copiedFields(const PackageInfo* package) {
    std::string out = std::string(package->friendlyName.c_str()) + "|" + package->startKind.c_str() + "|" +
                      package->startLevel.c_str() + "|";
    for (FixedSymbol level : package->levels) out += std::string(level.c_str()) + ",";
    return out;
}

void builtInPackage(const std::string& bytes) {
    const std::string file = "./data/Kestrane/packages/fuzz.package.xml";
    KestraneFuzz::writeText(file, bytes);
    loadAll();
    const PackageInfo* source = PackageManager::findPackage(FixedSymbol("fuzz"));
    if (source) {
        const std::string fields = copiedFields(source);
        PackageInfo* copy = PackageManager::copyPackage(FixedSymbol("fuzz"), FixedSymbol("fuzzcopy"),
                                                        source->friendlyName.c_str());
        if (copy) {
            KestraneFuzz::expectSame("the copy of the built-in package", fields, copiedFields(copy));
            const std::string info = KestraneFuzz::userPackages() + "fuzzcopy/info.xml";
            if (copy->saveInfo()) {
                const std::string saved = KestraneFuzz::readFile(info);
                const std::string first = KestraneFuzz::describePackage(copy);
                loadAll();
                copy = PackageManager::findPackage(FixedSymbol("fuzzcopy"));
                KestraneFuzz::expectSame("the copy loaded again", first, KestraneFuzz::describePackage(copy));
                if (copy) copy->saveInfo();
                KestraneFuzz::expectSame("the copy's info saved again", saved, KestraneFuzz::readFile(info));
            }
        }
    }
    TUL::System::deleteFile(file.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startPackages();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    switch (size % 3) {
    case 0: userPackageInfo(bytes); break;
    case 1: packageList(bytes); break;
    default: builtInPackage(bytes); break;
    }
    KestraneFuzz::forgetPackages();
    return 0;
}
