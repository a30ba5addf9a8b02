/*
 * Hands each line to one program-wide sink if set, otherwise to the engine's log.
 */
#include "ui/tulved/gwen/Log.h"

#include "platform/Logger.h"

namespace Gwen::Log {

namespace {
Sink& gwenLogSink() {
    static Sink sink;
    return sink;
}
} // namespace

void SetSink(Sink sink) { gwenLogSink() = std::move(sink); }

void Message(const std::string& line) {
    if (gwenLogSink()) {
        gwenLogSink()(line);
        return;
    }
    // Passed as an argument, so percent signs in the line print literally.
    TUL_LOG("%s", line.c_str());
}

} // namespace Gwen::Log
