/*
 * Draws numbers from rand() and shapes them into ranges, weighted picks and Markov steps. The
 * helpers all draw through randomFraction, so a sequence depends on the seed and on the order of
 * the draws. MarkovChain keeps a square weight matrix with cached row sums, which setWeights
 * refreshes and pickNext hands to pickWeighted as the total.
 */
#include "utils/Random.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace TUL {

u32 seedRandomFromClock() {
    // Wall-clock nanoseconds mixed with the process id: the engine's own
    // clock reads about 0 s when start-up seeds, which would give every run
    // the same sequence.
    const u64 nanos = static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // The process id goes into the upper half, and the shifts and the multiplication below carry
    // it down, as only the low 32 bits survive as the seed.
    u64 mixed = nanos ^ (static_cast<u64>(getpid()) << 32);
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdull;
    mixed ^= mixed >> 33;
    const u32 seed = static_cast<u32>(mixed);
    setRandomSeed(seed);
    return seed;
}

void setRandomSeed(u32 seed) { std::srand(seed); }

f64 randomFraction() { return static_cast<f64>(std::rand()) / randomDivisor; }

f32 randomRange(f32 min, f32 max) {
    const f32 difference = max - min;
    const f64 q = randomFraction();
    return static_cast<f32>(static_cast<f64>(min) + static_cast<f64>(difference) * q);
}

f32 randomFloat(f32 max) {
    const f32 q = static_cast<f32>(randomFraction());
    return q * max;
}

u32 randomIndex(u32 min, u32 max) {
    const f64 q = randomFraction();
    const f64 value = static_cast<f64>(min) + (static_cast<f64>(max) - static_cast<f64>(min)) * q;
    return value <= 0.0 ? 0u : static_cast<u32>(value);
}

u32 pickWeighted(const f32* weights, u32 count, f32 total) {
    if (!weights || count == 0)
        return 0;
    const f32 drawn = randomFloat(total);
    f32 sum = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        sum += weights[i];
        // The strict test passes over zero weights even for a draw of 0: weights {0, 1, 3} with
        // total 4 give index 1 for a draw of 0.5 and index 2 for a draw of 1.
        if (sum > drawn)
            return i;
    }
    return count - 1;
}

void MarkovChain::setWeights(const std::vector<f32>& weights) {
    if (weights.empty()) {
        clear();
        return;
    }
    const f32 root = std::sqrt(static_cast<f32>(weights.size()));
    // Five weights give ceil(2.236) = 3 states and 9 cells, of which the last four stay 0.
    m_stateCount = static_cast<u32>(std::ceil(root));
    const std::size_t cells = static_cast<std::size_t>(m_stateCount) * m_stateCount;
    m_weights.assign(cells, 0.0f);
    for (std::size_t i = 0; i < weights.size() && i < cells; ++i)
        m_weights[i] = weights[i];
    updateRowSums();
}

void MarkovChain::clear() {
    m_weights.clear();
    m_rowSums.clear();
    m_stateCount = 0;
    m_previous = 0;
    m_current = 0;
}

void MarkovChain::updateRowSums() {
    // A new, smaller matrix may leave the old states beyond its rows.
    if (m_previous >= m_stateCount)
        m_previous = 0;
    if (m_current >= m_stateCount)
        m_current = 0;
    m_rowSums.assign(m_stateCount, 0.0f);
    for (u32 row = 0; row < m_stateCount; ++row) {
        f32 sum = 0.0f;
        for (u32 column = 0; column < m_stateCount; ++column)
            sum += m_weights[static_cast<std::size_t>(row) * m_stateCount + column];
        m_rowSums[row] = sum;
    }
}

u32 MarkovChain::pickNext(u32 row) const {
    // A state set from outside (setCurrent) may lie beyond the matrix; it
    // has no row to pick from.
    if (row >= m_stateCount)
        return 0;
    return pickWeighted(&m_weights[static_cast<std::size_t>(row) * m_stateCount], m_stateCount, m_rowSums[row]);
}

u32 MarkovChain::next() {
    m_previous = m_current;
    m_current = pickNext(m_current);
    return m_current;
}

} // namespace TUL
