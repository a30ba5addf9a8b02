// Folders, names, versions, clock and machine information on Linux.
#include "platform/System.h"
#include "platform/Logger.h"
#include "platform/Linux/LocalTime.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/utsname.h>
#include <thread>
#include <tinyxml.h>
#include <unistd.h>

namespace TUL::System {

namespace {

const char* const gameFolderName = "wings-of-kestrane";

// A value kept as text and handed out as a fixed symbol. The symbol is made
// again when the fixed table no longer holds it (the table is emptied at
// engine shutdown), so a cached pointer never outlives its text.
class Cached {
public:
    bool empty() const { return text.empty(); }
    void set(const std::string& value) {
        text = value;
        symbol = FixedSymbol();
    }
    void clear() { set(std::string()); }
    FixedSymbol get() {
        if (text.empty()) return FixedSymbol();
        if (symbol.empty() || !FixedSymbol::isFixed(symbol.get()) || text != symbol.get()) symbol = FixedSymbol(text);
        return symbol;
    }

private:
    std::string text;
    FixedSymbol symbol;
};

Cached dataFolder;
Cached gameDataFolder;
Cached globalDataFolder;
Cached userFolder;
std::string userFolderHome;  // the home the user folder was built for
Cached packagesFolder;
Cached systemInfoSyncFolder;
Cached gameName;
Cached gameTitle;
Cached versionNumber;
Cached buildNumber;
Cached compatibleVersion;
std::string clipboard;
GraphicsInfo graphics;
std::string (*systemInfoPersonaNameSource)() = nullptr;

using Clock = std::chrono::steady_clock;

const Clock::time_point& clockOrigin() {
    static const Clock::time_point origin = Clock::now();
    return origin;
}
// Starts the clock during static initialisation, whoever asks first.
[[maybe_unused]] const bool clockStarted = (clockOrigin(), true);

// The user database's entry of the effective user, read into storage that
// lives as long as the call needs it.
struct PasswdEntry {
    passwd entry{};
    std::vector<char> storage;
    bool found = false;

    PasswdEntry() {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        storage.resize(size > 0 ? static_cast<size_t>(size) : 16384);
        for (;;) {
            passwd* result = nullptr;
            int error = ::getpwuid_r(::geteuid(), &entry, storage.data(), storage.size(), &result);
            if (error == ERANGE && storage.size() < (1u << 20)) {
                storage.resize(storage.size() * 2);
                continue;
            }
            found = error == 0 && result != nullptr;
            return;
        }
    }
};

// The home folder: HOME when it is set and not empty, else the user
// database's entry; empty when neither is known.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    PasswdEntry user;
    if (user.found && user.entry.pw_dir && *user.entry.pw_dir) return user.entry.pw_dir;
    return std::string();
}

} // namespace

// ---------------------------------------------------------------------------
// Folders and names

FixedSymbol getDataFolder() {
    if (dataFolder.empty()) dataFolder.set("./data/");
    return dataFolder.get();
}

FixedSymbol getGameDataFolder() {
    return gameDataFolder.get();
}

FixedSymbol getGlobalDataFolder() {
    if (globalDataFolder.empty()) globalDataFolder.set(std::string(getDataFolder().c_str()) + "/global/");
    return globalDataFolder.get();
}

FixedSymbol getUserFolder() {
    // Built once for the home it lies in. The game's home never changes; a
    // process that moves HOME elsewhere (a test's folder of its own) finds
    // its files there, not in the home it left, which may be gone.
    std::string home = homeFolder();
    if (userFolder.empty() || home != userFolderHome) {
        userFolderHome = home;
        packagesFolder.clear();
        systemInfoSyncFolder.clear();
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        std::string path;
        if (home.empty()) {
            // No home known at all: keep the user's files beside the game
            // rather than in a folder every user of the machine can write.
            path = std::string("./.") + gameFolderName + "/";
        } else {
            path = (home == "/" ? std::string() : home) + "/." + gameFolderName + "/";
        }
        userFolder.set(path);
        TUL_LOG("created user folder path: '%s'", path.c_str());
    }
    return userFolder.get();
}

FixedSymbol getConfigurationFolder() {
    return getUserFolder();
}

// The user folder first: it empties these when it is built again.
FixedSymbol getPackagesFolder() {
    const FixedSymbol user = getUserFolder();
    if (packagesFolder.empty()) packagesFolder.set(std::string(user.c_str()) + "packages/");
    return packagesFolder.get();
}

FixedSymbol getSyncFolder() {
    const FixedSymbol user = getUserFolder();
    if (systemInfoSyncFolder.empty()) systemInfoSyncFolder.set(std::string(user.c_str()) + "sync/");
    return systemInfoSyncFolder.get();
}

FixedSymbol getTempFolder() {
    return FixedSymbol("/var/tmp/");
}

void setGameName(const char* name, const char* title) {
    gameName.set(name ? name : "");
    gameTitle.set(title ? title : "");
    gameDataFolder.set(std::string(getDataFolder().c_str()) + (name ? name : "") + "/");
    // The version file lives in the game data folder: read it anew.
    versionNumber.clear();
    buildNumber.clear();
    compatibleVersion.clear();
    // The folders below the user folder follow it when it is built again.
    userFolder.clear();
    packagesFolder.clear();
    systemInfoSyncFolder.clear();
}

FixedSymbol getGameName() {
    return gameName.get();
}

FixedSymbol getGameTitle() {
    return gameTitle.get();
}

std::string getUserName() {
    PasswdEntry user;
    if (user.found && user.entry.pw_name && *user.entry.pw_name) return user.entry.pw_name;
    // Accounts without an entry (containers running under an arbitrary id)
    // still need a name: the save games are kept under it.
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "player";
}

std::string getPlayerName() {
    if (systemInfoPersonaNameSource) {
        std::string persona = systemInfoPersonaNameSource();
        if (!persona.empty()) return persona;
    }
    return getUserName();
}

void setPersonaNameSource(std::string (*source)()) {
    systemInfoPersonaNameSource = source;
}

// ---------------------------------------------------------------------------
// Version information

void readVersionInfo() {
    if (gameDataFolder.empty()) return;
    const std::string path = std::string(gameDataFolder.get().c_str()) + "versionInfo.xml";
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) return;
    const TiXmlElement* root = document.RootElement();
    if (!root) return;
    struct Entry {
        const char* element;
        Cached* value;
    };
    for (const Entry& entry : {Entry{"versionNumber", &versionNumber}, Entry{"buildNumber", &buildNumber},
                               Entry{"compatibleVersion", &compatibleVersion}}) {
        const TiXmlElement* element = root->FirstChildElement(entry.element);
        const char* text = element ? element->Attribute("value") : nullptr;
        if (text) entry.value->set(text);
    }
}

FixedSymbol getVersionNumber() {
    if (versionNumber.empty()) readVersionInfo();
    return versionNumber.get();
}

FixedSymbol getBuildNumber() {
    if (buildNumber.empty()) readVersionInfo();
    return buildNumber.get();
}

FixedSymbol getCompatibleVersion() {
    if (compatibleVersion.empty()) readVersionInfo();
    return compatibleVersion.get();
}

// ---------------------------------------------------------------------------
// Clock and time

f64 getTime() {
    return std::chrono::duration<f64>(Clock::now() - clockOrigin()).count();
}

std::string getTimeStamp() {
    return LocalTime::timeStampText(LocalTime::now());
}

std::string getClockTime() {
    return LocalTime::clockText(LocalTime::now());
}

void sleep(f64 milliseconds) {
    if (!(milliseconds > 0)) return;
    std::this_thread::sleep_for(std::chrono::duration<f64, std::milli>(milliseconds));
}

// ---------------------------------------------------------------------------
// Machine

std::string getOsInfo() {
    utsname info;
    int result = ::uname(&info);
    char text[1024];
    if (result != 0) std::snprintf(text, sizeof text, "Error in uname: %i", result);
    else std::snprintf(text, sizeof text, "%s %s:%s", info.sysname, info.release, info.machine);
    return text;
}

f32 parseOsVersion(const char* release) {
    if (!release) return -1.0f;
    // Digits, and at most one full stop followed by digits: "5.15" of "5.15.0-91".
    const char* end = release;
    while (*end >= '0' && *end <= '9') ++end;
    if (end == release) return -1.0f;
    if (*end == '.' && end[1] >= '0' && end[1] <= '9') {
        ++end;
        while (*end >= '0' && *end <= '9') ++end;
    }
    f32 value = -1.0f;
    std::from_chars(release, end, value);
    return value;
}

f32 getOsVersion() {
    utsname info;
    if (::uname(&info) != 0) return -1.0f;
    return parseOsVersion(info.release);
}

void setGraphicsInfo(const GraphicsInfo& info) {
    graphics = info;
}

const GraphicsInfo& graphicsInfo() {
    return graphics;
}

std::string getGraphicsCard() {
    return graphics.renderer + ", " + graphics.vendor;
}

void printSystemInfo() {
    static const char* const stars = "********************************";
    TUL_LOG("%s", stars);
    TUL_LOG("* System infos:");
    TUL_LOG("* Version: %s", getOsInfo().c_str());
    TUL_LOG("* Graphics card: %s", getGraphicsCard().c_str());
    TUL_LOG("* OpenGL version: %3.1f (%s)", static_cast<f64>(graphics.version), graphics.versionText.c_str());
    TUL_LOG("* Supported GL extensions: %s", graphics.extensions.c_str());
    TUL_LOG("* GL extension GL_ARB_instanced_arrays: %s", graphics.instancedArrays ? "available" : "not found!");
    TUL_LOG("* GL extension GL_EXT_gpu_shader4: %s", graphics.gpuShader4 ? "available" : "not found!");
    TUL_LOG("%s", stars);
    TUL_LOG("* Playing build: %s (%s)", getVersionNumber().c_str(), getBuildNumber().c_str());
    TUL_LOG("%s", stars);
}

void quit() {
    std::exit(0);
}

// ---------------------------------------------------------------------------
// Clipboard and hooks

bool setClipboardText(const char* text) {
    clipboard = text ? text : "";
    return true;
}

std::string getClipboardText() {
    return clipboard;
}

void preInit() {}

void postInit() {}

} // namespace TUL::System
