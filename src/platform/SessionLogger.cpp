/*
 * Creates one logger on first request and never deletes it; its three hooks are empty.
 */
#include "platform/SessionLogger.h"

namespace TUL {

SessionLogger& SessionLogger::getInstance() {
    static SessionLogger* instance = new SessionLogger();
    return *instance;
}

void SessionLogger::init() {}

void SessionLogger::update() {}

void SessionLogger::shutdown() {}

} // namespace TUL
