#pragma once
// STAND-IN for the statistics manager (achievements and score boards) until
// game flow and persistence land: engine start-up initialises it and the
// game object shuts it down; neither does anything yet.
namespace TUL {

class StatisticsManager {
public:
    static StatisticsManager& instance() {
        static StatisticsManager manager;
        return manager;
    }
    void init() {}
    void shutdown() {}

private:
    StatisticsManager() = default;
};

} // namespace TUL
