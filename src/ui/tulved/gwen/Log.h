#pragma once
// Where the kit's messages go. By default they go to the engine's log,
// which writes the log file and echoes to standard output; tests set a sink
// of their own to read them.
#include <functional>
#include <string>

namespace Gwen::Log {

using Sink = std::function<void(const std::string& line)>;

// An empty sink restores the default.
void SetSink(Sink sink);
void Message(const std::string& line);

} // namespace Gwen::Log
