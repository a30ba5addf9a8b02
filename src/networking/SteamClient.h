#pragma once
// STAND-IN for the store client until the store subsystem lands: engine
// start-up starts it, every normal frame runs its callbacks, shutdown stops
// it. There is no store yet, so it never starts and the game runs without
// one, as it does when a real store fails to start.
class SteamClient {
public:
    static SteamClient& instance();

    // Logs that no store is available and returns false.
    bool init();
    // Nothing to run while the store is off.
    void runCallbacks() {}
    void shutdown() { started = false; }
    bool isStarted() const { return started; }

private:
    SteamClient() = default;
    bool started = false;
};
