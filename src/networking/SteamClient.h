#pragma once
// STAND-IN for the store client until the store subsystem lands: engine
// start-up starts it, every normal frame runs its callbacks, shutdown stops
// it. There is no store yet, so it never starts and the game runs without
// one, as it does when a real store fails to start. The package manager asks
// it for the local account and for the user's workshop items.
#include "core/Types.h"

class SteamClient {
public:
    static SteamClient& instance();

    // Logs that no store is available and returns false.
    bool init();
    // Nothing to run while the store is off.
    void runCallbacks() {}
    void shutdown() {
        started = false;
        localSteamId = 0;
        itemRequests = 0;
    }
    bool isStarted() const { return started; }

    // The local user's store id while started, else 0.
    TUL::u64 getSteamId() const { return started ? localSteamId : 0; }
    // Its account number: the low 32 bits.
    TUL::u32 getAccountId() const { return static_cast<TUL::u32>(getSteamId()); }
    // Asks for the user's subscribed and published workshop items; the
    // stand-in has none and only counts the requests of the current run.
    void requestUserItems() {
        if (started) ++itemRequests;
    }
    TUL::u32 userItemRequests() const { return itemRequests; }
    // Until the local store lands: runs the stand-in as the given account
    // (tests of what depends on a running store).
    void startAs(TUL::u64 steamId) {
        started = true;
        localSteamId = steamId;
        itemRequests = 0;
    }

private:
    SteamClient() = default;
    bool started = false;
    TUL::u64 localSteamId = 0;
    TUL::u32 itemRequests = 0;
};
