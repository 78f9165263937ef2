#pragma once
#include "data/BookKeys.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace vantrel {

// The record set's row keys in ascending order, read on demand: stretches ("runs") of
// neighbouring keys, each read a chunk at a time from either of its ends, so the memory kept
// grows with the stretch walked, never with the table. The first run may begin at the table's
// first key; a run read from the table's end takes its positions from the table's row count.
// When two runs meet they become one, positions following the earlier one. Nothing here reads
// every key: moves at either end cost the same on a thousand books as on a million.
class Keyset {
public:
    explicit Keyset(BookKeys &keys);

    std::optional<std::int64_t> first();
    std::optional<std::int64_t> last(); // also picks up keys added at the end since
    // The neighbouring keys of a key in the set, or of one that was (removed, or never a
    // member when it lies inside a stretch already read).
    std::optional<std::int64_t> after(std::int64_t key);
    std::optional<std::int64_t> before(std::int64_t key);

    bool contains(std::int64_t key) const;
    // Zero-based position of a key the set contains.
    std::int64_t positionOf(std::int64_t key) const;
    // Brings a key into the set with its position, reading around it when it lies beyond what
    // is read. False when the table has no such row, or when it lies inside a stretch already
    // read without being a member of it.
    bool locate(std::int64_t key);
    // The same for a key the caller has just read as a row, in the read transaction it holds.
    bool locateRow(std::int64_t key);
    // The last key of the last stretch read; none before anything is read. A key past it is
    // placed by its Placing (BookKeys), which a caller may read with the row in one statement.
    std::optional<std::int64_t> lastRead() const;
    // Brings such a key into the set as `placing` (complete, read in one snapshot with the
    // row) says; false when it is no row of the table as read.
    bool placeBeyond(std::int64_t key, const BookKeys::Placing &placing);

    // The key at a zero-based position of a table of `count` rows (the caller's snapshot of
    // it): read around what is known when near it, else reached by skipping rows from the
    // nearest known key or end. None when the table holds fewer rows than counted.
    std::optional<std::int64_t> keyAt(std::int64_t position, std::int64_t count);
    // Keys read in one statement, neighbours in the table, the first at `position`.
    void learn(std::int64_t position, const std::vector<std::int64_t> &keys);
    // At most about this many keys held (0: no bound): beyond it the stretches away from the
    // one last learnt go, so a walk through every row (an export) keeps memory flat.
    void setKeepLimit(std::size_t keys) { m_keepLimit = keys; }

    // A row stored through this set; false when the table no longer has it.
    bool insert(std::int64_t key);
    // A row deleted (here or through another connection): the positions after it close up.
    void remove(std::int64_t key);

    std::size_t runCount() const { return m_runs.size(); }
    std::size_t loaded() const; // keys held
    std::size_t bytes() const;  // the memory they take

private:
    struct Run {
        std::int64_t start = 0;         // position of keys.front()
        std::deque<std::int64_t> keys;  // ascending, neighbours in the table when read
        std::vector<std::int64_t> gone; // members removed since: kept so the run stays whole
        std::int64_t live() const { return std::int64_t(keys.size() - gone.size()); }
        std::int64_t end() const { return start + live(); }
        bool isGone(std::int64_t key) const;
        std::int64_t goneBefore(std::int64_t key) const;
        std::size_t chunk() const;
    };
    using Runs = std::vector<Run>;

    Runs::iterator runCovering(std::int64_t key); // first <= key <= last
    Runs::const_iterator runCovering(std::int64_t key) const;
    Runs::iterator firstRunAfter(std::int64_t key); // first run with first > key
    void shiftFrom(Runs::iterator from, std::int64_t delta);
    // Keeps positions rising from `at` onward after `at`'s start or size changed.
    void keepOrder(Runs::iterator at);
    void join(Runs::iterator earlier); // with the run after it, which follows without a gap

    bool readFront();                     // the first keys of the table; false when none
    void readEnd();                       // the last keys, placed by the row count
    bool extendForward(Runs::iterator r); // false when nothing follows in the table
    bool extendBackward(Runs::iterator r);
    void placeAlone(std::int64_t key, std::int64_t position);
    bool placeFromEnd(std::int64_t key); // a row past every stretch read
    void keepWithin(Runs::iterator kept);

    BookKeys &m_source;
    Runs m_runs;
    bool m_atStart = false; // m_runs.front() begins at the table's first key
    bool m_atEnd = false;   // m_runs.back() ends at its last key, as last read
    std::size_t m_keepLimit = 0;
};

} // namespace vantrel
