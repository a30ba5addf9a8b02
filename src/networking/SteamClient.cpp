#include "networking/SteamClient.h"

#include "platform/Logger.h"

SteamClient& SteamClient::instance() {
    static SteamClient* client = new SteamClient();
    return *client;
}

bool SteamClient::init() {
    started = false;
    TUL_LOG("* Store client not started: no store is available; playing without it");
    return false;
}
