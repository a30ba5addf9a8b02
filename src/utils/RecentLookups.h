#pragma once
// What the few lookups made last found, each under its key of one or two
// texts: a level's nodes and components carry the same few attribute
// names, so each is looked up once instead of at every node. All of it is
// dropped when the revision a lookup gives changes, as what a key found
// may then be found otherwise, or be gone. A key that does not fit is not
// kept.
#include <cstddef>
#include <string_view>
#include "core/Types.h"

namespace TUL {

template <class Value, std::size_t KeyBytes, u32 Capacity = 16> class RecentLookups {
public:
    // Whether the key is among them under this revision; `value` is then
    // what its lookup found.
    bool find(u64 revision, std::string_view first, std::string_view second, Value& value) {
        if (revision != m_revision) {
            m_count = 0;
            m_next = 0;
            m_revision = revision;
            return false;
        }
        for (u32 i = 0; i < m_count; ++i) {
            const Entry& entry = m_entries[i];
            if (entry.firstLength == first.size() && entry.secondLength == second.size() &&
                std::string_view(entry.key, first.size()) == first &&
                std::string_view(entry.key + first.size(), second.size()) == second) {
                value = entry.value;
                return true;
            }
        }
        return false;
    }

    void keep(std::string_view first, std::string_view second, Value value) {
        if (first.size() + second.size() > KeyBytes)
            return;
        Entry& entry = m_entries[m_next];
        // An empty text may have no characters to copy from at all.
        first.copy(entry.key, first.size());
        second.copy(entry.key + first.size(), second.size());
        entry.firstLength = first.size();
        entry.secondLength = second.size();
        entry.value = value;
        m_next = (m_next + 1) % Capacity;
        if (m_count < Capacity)
            ++m_count;
    }

private:
    struct Entry {
        char key[KeyBytes];
        std::size_t firstLength;
        std::size_t secondLength;
        Value value;
    };
    Entry m_entries[Capacity];
    u32 m_count = 0;
    u32 m_next = 0;
    u64 m_revision = 0;
};

} // namespace TUL
