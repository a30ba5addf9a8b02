#pragma once
// Per-session reporting of the engine. This platform has nowhere to send a
// session report, so the service keeps its (empty) record and does nothing.
#include <map>
#include <string>

namespace TUL {

class SessionLogger {
public:
    // The one session logger, created on first use.
    static SessionLogger& getInstance();

    // Called after the system information is printed, once per frame, and
    // at engine shutdown.
    void init();
    void update();
    void shutdown();

private:
    SessionLogger() = default;
    std::map<std::string, std::string> values;
};

} // namespace TUL
