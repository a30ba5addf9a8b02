#pragma once
// The CPU side of a vertex batch: a plain array that is filled every frame,
// emptied (not freed) at the end of it, and grows by doubling.
#include <algorithm>
#include <cstddef>
#include <memory>
#include "core/Types.h"

namespace TUL::GL {

template <typename T>
class StagingArray {
public:
    StagingArray() = default;
    StagingArray(const StagingArray&) = delete;
    StagingArray& operator=(const StagingArray&) = delete;

    // Drops the old data and allocates exactly n elements, empty.
    void reserve(std::size_t n) {
        storage = std::make_unique<T[]>(n);
        capacityCount = n;
        end = 0;
    }

    // Sets the fill position to n. When n reaches the capacity the array
    // first moves to 2n elements, keeping the filled part.
    void resize(std::size_t n) {
        if (n >= capacityCount) {
            std::unique_ptr<T[]> grown = std::make_unique<T[]>(2 * n);
            std::copy(storage.get(), storage.get() + end, grown.get());
            storage = std::move(grown);
            capacityCount = 2 * n;
        }
        end = n;
    }

    void clear() { end = 0; }
    std::size_t size() const { return end; }
    std::size_t capacity() const { return capacityCount; }
    bool empty() const { return end == 0; }
    T* data() { return storage.get(); }
    const T* data() const { return storage.get(); }
    T* at(std::size_t i) { return storage.get() + i; }
    const T* at(std::size_t i) const { return storage.get() + i; }

    // Frame hooks of the render manager; nothing to do here.
    void beginFill() {}
    void endFill() {}

private:
    std::unique_ptr<T[]> storage;
    std::size_t end = 0;
    std::size_t capacityCount = 0;
};

using IndexStagingArray = StagingArray<u16>;
using VertexStagingArray = StagingArray<f32>;

} // namespace TUL::GL
