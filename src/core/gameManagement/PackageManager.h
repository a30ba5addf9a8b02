#pragma once
// STAND-IN for the package manager until game flow lands: engine start-up
// loads the packages and activates the master package; there are no
// packages yet.
namespace TUL {

class PackageManager {
public:
    static PackageManager& instance() {
        static PackageManager manager;
        return manager;
    }
    void loadAll() {}
    void activateMasterPackage(bool /*restart*/) {}

private:
    PackageManager() = default;
};

} // namespace TUL
