#pragma once
// What the engine benchmarks share: the process's heap allocation count,
// processor time of the calling thread, a once-per-process start of the
// engine core, and the median of repeated back-to-back measurements.
#include <algorithm>
#include <vector>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"

namespace KestraneBench {

inline constexpr TUL::f32 fixedStep = 1.0f / 180.0f;

// The smallest component with an update: it advances a clock. Registered
// with the fixed logic phase.
class BenchClock : public TUL::Component {
    TUL_COMPONENT(BenchClock, TUL::Component)
public:
    BenchClock() : TUL::Component(&s_componentType) {}
    void update(TUL::u32 /*phase*/) { elapsed += fixedStep; }
    TUL::f32 elapsed = 0.0f;
};

// Every allocation of the process so far (operator new in all its forms).
unsigned long long allocationCount();

// Processor time of the calling thread, in seconds: on a shared machine
// wall time says more about the neighbours than about the code.
double threadSeconds();

// Registers the fixed symbols and every component type, resolves the type
// tables and sizes the pools; harmless when called again.
void startEngineCore();

// The median of the values (the vector is reordered).
inline double median(std::vector<double>& values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Seconds per call of f, timed over `repeats` calls in one block.
template <class F> double secondsPerCall(F&& f, int repeats) {
    const double start = threadSeconds();
    for (int i = 0; i < repeats; ++i)
        f();
    return (threadSeconds() - start) / repeats;
}

// Times the engine pass and its reference back to back, `rounds` times,
// each round a block of `repeats` calls of each; gives the medians of the
// per-call times. Alternating keeps a slow phase of the machine from
// landing on one side only.
struct PairedTimes {
    double engine = 0.0;
    double reference = 0.0;
    double ratio() const { return reference > 0.0 ? engine / reference : 0.0; }
};
template <class E, class R> PairedTimes pairedMedians(E&& engine, R&& reference, int rounds, int repeats) {
    std::vector<double> engineTimes, referenceTimes;
    for (int round = 0; round < rounds; ++round) {
        const double r = secondsPerCall(reference, repeats);
        const double e = secondsPerCall(engine, repeats);
        referenceTimes.push_back(r);
        engineTimes.push_back(e);
    }
    PairedTimes times;
    times.engine = median(engineTimes);
    times.reference = median(referenceTimes);
    return times;
}

} // namespace KestraneBench
