#pragma once
// Random numbers. Everything draws from the C library's generator (rand),
// seeded once at start-up; the helpers turn its integers into floats in a
// range, weighted picks and steps of a small Markov chain.
#include <vector>
#include "core/Types.h"

namespace TUL {

// The divisor that turns rand() into a fraction in [0, 1] (RAND_MAX here).
constexpr f64 randomDivisor = 2147483647.0;

// Seeds the generator from the wall clock and the process id, so that runs
// started within the same second still draw different sequences. Called
// once during engine start-up. Returns the seed used (for the log).
u32 seedRandomFromClock();
// Seeds the generator with a given value, for reproducible sequences
// (tests, replays).
void setRandomSeed(u32 seed);

// One draw of the generator as a fraction in [0, 1]: rand() / RAND_MAX in
// double precision. Callers that work in f32 cut the result themselves, so
// each keeps the rounding it always had.
f64 randomFraction();
// min + (max - min) * q with q = rand() / RAND_MAX: inclusive at both ends;
// works with min above max too.
f32 randomRange(f32 min, f32 max);
// A value from 0 to max inclusive.
f32 randomFloat(f32 max);
// min + (max - min) * q, truncated toward zero: max itself only when rand()
// returns RAND_MAX. Worked in double precision, so max below min gives
// min - (min - max) * q rather than a wrapped difference.
u32 randomIndex(u32 min, u32 max);
// Picks an index with probability proportional to its weight. total is the
// sum of the weights. The first index whose running sum exceeds the drawn
// value wins; when none does (the draw equals the total, or all weights are
// 0) the last index is returned. count 0 gives 0.
u32 pickWeighted(const f32* weights, u32 count, f32 total);

// A chain of n states whose next state is picked by the weights of the
// current state's row of an n x n matrix.
class MarkovChain {
public:
    MarkovChain() = default;

    // Takes the weights row by row. n = ceil(sqrt(count)); missing entries
    // of the n x n matrix are 0. An empty vector clears the chain.
    void setWeights(const std::vector<f32>& weights);
    void clear();
    // Recomputes the row sums and moves states that are out of range to 0.
    void updateRowSums();

    const std::vector<f32>& weights() const { return m_weights; }
    u32 stateCount() const { return m_stateCount; }
    u32 previous() const { return m_previous; }
    u32 current() const { return m_current; }
    void setCurrent(u32 state) { m_current = state; }

    // A state picked by the weights of the given row; 0 for a row outside
    // the chain.
    u32 pickNext(u32 row) const;
    // Steps the chain: previous = current, current = a pick from current's
    // row. Returns the new current state.
    u32 next();

private:
    std::vector<f32> m_weights;
    std::vector<f32> m_rowSums;
    u32 m_stateCount = 0;
    u32 m_previous = 0;
    u32 m_current = 0;
};

} // namespace TUL
