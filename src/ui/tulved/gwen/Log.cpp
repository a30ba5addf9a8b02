#include "ui/tulved/gwen/Log.h"

#include <cstdio>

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
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Gwen::Log
