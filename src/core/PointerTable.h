#pragma once
// A hash table keyed by non-null pointers, stored in one flat array with
// linear probing: inserting allocates only when the array grows, so tables
// that gain an entry per node of a level (interned texts, node paths) cost
// no allocation per entry. Traits decide what a key's hash and equality are:
// the pointer itself, or the text it points to.
//
// Removed entries leave a marker that lookups step over and inserts reuse;
// the array is rebuilt when entries and markers fill half of it.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace TUL {

// Keys compared by identity.
struct PointerIdentity {
    static std::size_t hash(const void* key) {
        // The low bits of an address are mostly alignment: mix them away.
        std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return static_cast<std::size_t>(x);
    }
    static bool equal(const void* a, const void* b) { return a == b; }
};

// Keys compared by the zero-terminated texts they point to.
struct TextContent {
    static std::size_t hash(const char* key) { return std::hash<std::string_view>()(std::string_view(key)); }
    static bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};

template <class Key, class Value, class Traits> class PointerTable {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The entry of a key equal to `key`, or null.
    std::pair<Key, Value>* find(Key key) { return findHashed(key, Traits::hash(key)); }
    const std::pair<Key, Value>* find(Key key) const {
        return const_cast<PointerTable*>(this)->findHashed(key, Traits::hash(key));
    }
    std::pair<Key, Value>* findHashed(Key key, std::size_t hash) {
        Slot* slot = findSlot(key, hash);
        return slot ? &slot->entry : nullptr;
    }

    // Adds the entry unless an equal key is there; the entry of the key
    // either way, and whether it was added.
    std::pair<std::pair<Key, Value>*, bool> insert(Key key, Value value) {
        return insertHashed(key, std::move(value), Traits::hash(key));
    }
    std::pair<std::pair<Key, Value>*, bool> insertHashed(Key key, Value value, std::size_t hash) {
        if (std::pair<Key, Value>* found = findHashed(key, hash))
            return {found, false};
        if ((m_size + m_removed + 1) * 2 > m_slots.size())
            rebuild(m_size + 1 > m_slots.size() / 4 ? m_slots.size() * 2 : m_slots.size());
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.entry.first)
                continue;
            if (slot.removed) {
                slot.removed = false;
                --m_removed;
            }
            slot.entry = {key, std::move(value)};
            slot.hash = static_cast<std::uint32_t>(hash);
            ++m_size;
            return {&slot.entry, true};
        }
    }

    // Removes the entry of a key equal to `key`; whether there was one.
    bool erase(Key key) {
        Slot* slot = findSlot(key, Traits::hash(key));
        if (!slot)
            return false;
        slot->entry = {};
        slot->removed = true;
        --m_size;
        ++m_removed;
        return true;
    }

    // Empties the table and keeps its array, so the next level fills it
    // without growing it again.
    void clear() {
        if (m_size == 0 && m_removed == 0)
            return;
        for (Slot& slot : m_slots)
            slot = Slot{};
        m_size = 0;
        m_removed = 0;
    }

    template <class F> void forEach(F f) const {
        for (const Slot& slot : m_slots)
            if (slot.entry.first)
                f(slot.entry);
    }

private:
    // The hash's low half is kept: it places the entry (no table grows
    // past 2^32 places) and turns away most unequal keys without reading
    // them, and the place stays a quarter smaller than with the whole hash,
    // which matters to tables much larger than the caches.
    struct Slot {
        std::pair<Key, Value> entry{};
        std::uint32_t hash = 0;
        bool removed = false;
    };

    Slot* findSlot(Key key, std::size_t hash) {
        if (m_size == 0)
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.entry.first == nullptr && !slot.removed)
                return nullptr;
            if (slot.entry.first && slot.hash == static_cast<std::uint32_t>(hash) &&
                Traits::equal(slot.entry.first, key))
                return &slot;
        }
    }

    void rebuild(std::size_t capacity) {
        if (capacity < 16)
            capacity = 16;
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(capacity);
        m_size = 0;
        m_removed = 0;
        const std::size_t mask = capacity - 1;
        for (Slot& slot : old) {
            if (!slot.entry.first)
                continue;
            std::size_t i = slot.hash & mask;
            while (m_slots[i].entry.first)
                i = (i + 1) & mask;
            m_slots[i].entry = std::move(slot.entry);
            m_slots[i].hash = slot.hash;
            ++m_size;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    std::size_t m_removed = 0;
};

} // namespace TUL
