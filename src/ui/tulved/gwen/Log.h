#pragma once
// Where the kit's messages go. By default they are written to standard
// output; the editor points the sink at the engine's log, which writes the
// log file and echoes to standard output.
#include <functional>
#include <string>

namespace Gwen::Log {

using Sink = std::function<void(const std::string& line)>;

// An empty sink restores the default.
void SetSink(Sink sink);
void Message(const std::string& line);

} // namespace Gwen::Log
