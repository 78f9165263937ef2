#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

// The record set's row keys in ascending order, read lazily: a chunk at a time as the
// position moves on, the whole rest at once when the last row is asked for. 8 bytes a row.
class Keyset {
public:
    // Appends up to `limit` keys greater than `after`, ascending; returns how many it added.
    using ChunkReader = std::function<std::size_t(std::int64_t after, std::size_t limit, std::vector<std::int64_t> &out)>;
    // Appends every key greater than `after`, in any order.
    using RestReader = std::function<void(std::int64_t after, std::vector<std::int64_t> &out)>;

    Keyset() = default;
    Keyset(ChunkReader chunk, RestReader rest);

    // True when index i exists, reading further chunks as needed.
    bool has(std::size_t i);
    std::int64_t at(std::size_t i) const { return m_keys[i]; }
    // Index of the last key; reads the rest of the keys once. -1 when there are none.
    std::ptrdiff_t lastIndex();
    bool isEmpty() { return !has(0); }
    // Index of a key by binary search, reading on only when the key lies beyond what is read.
    std::ptrdiff_t find(std::int64_t key);

    void insert(std::int64_t key); // a row stored through this set
    void removeAt(std::size_t i);

    bool complete() const { return m_complete; }
    std::size_t loaded() const { return m_keys.size(); }
    std::size_t bytes() const { return m_keys.capacity() * sizeof(std::int64_t); }

private:
    void readChunk();
    void readRest();

    ChunkReader m_chunk;
    RestReader m_rest;
    std::vector<std::int64_t> m_keys;
    std::size_t m_chunkSize = 64;
    bool m_complete = false;
};

} // namespace vantrel
