#include "data/Keyset.h"
#include "data/BookKeys.h"
#include "data/Database.h"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {
// Small first reads keep opening cheap; a run's later chunks grow with it, up to a size whose
// read stays well under a millisecond.
constexpr std::size_t firstChunk = 64;
constexpr std::size_t maxChunk = 1024;
constexpr std::int64_t noKey = std::numeric_limits<std::int64_t>::min();
// Keys this close past what is read are counted from it: fewer rows than a read of the end costs.
constexpr std::int64_t nearEnough = 256;
} // namespace

bool Keyset::Run::isGone(std::int64_t key) const
{
    return std::binary_search(gone.begin(), gone.end(), key);
}

std::int64_t Keyset::Run::goneBefore(std::int64_t key) const
{
    return std::lower_bound(gone.begin(), gone.end(), key) - gone.begin();
}

std::size_t Keyset::Run::chunk() const
{
    return std::clamp(keys.size(), firstChunk, maxChunk);
}

Keyset::Keyset(BookKeys &keys) : m_source(keys) { }

Keyset::Runs::iterator Keyset::firstRunAfter(std::int64_t key)
{
    return std::upper_bound(m_runs.begin(), m_runs.end(), key,
                            [](std::int64_t k, const Run &r) { return k < r.keys.front(); });
}

Keyset::Runs::iterator Keyset::runCovering(std::int64_t key)
{
    auto r = firstRunAfter(key);
    if (r == m_runs.begin() || std::prev(r)->keys.back() < key)
        return m_runs.end();
    return std::prev(r);
}

Keyset::Runs::const_iterator Keyset::runCovering(std::int64_t key) const
{
    return const_cast<Keyset *>(this)->runCovering(key);
}

void Keyset::shiftFrom(Runs::iterator from, std::int64_t delta)
{
    for (; from != m_runs.end(); ++from)
        from->start += delta;
}

void Keyset::keepOrder(Runs::iterator at)
{
    if (at != m_runs.begin())
        --at;
    for (; at != m_runs.end() && std::next(at) != m_runs.end(); ++at) {
        const auto next = std::next(at);
        if (next->start < at->end())
            shiftFrom(next, at->end() - next->start);
    }
}

void Keyset::join(Runs::iterator earlier)
{
    const auto later = std::next(earlier);
    const std::int64_t delta = earlier->end() - later->start;
    earlier->keys.insert(earlier->keys.end(), later->keys.begin(), later->keys.end());
    earlier->gone.insert(earlier->gone.end(), later->gone.begin(), later->gone.end());
    // What follows keeps its distance to the joined run: positions count from the front.
    shiftFrom(std::next(later), delta);
    m_runs.erase(later);
}

bool Keyset::extendForward(Runs::iterator r)
{
    const std::size_t limit = r->chunk();
    std::vector<std::int64_t> read;
    read.reserve(limit);
    m_source.after(r->keys.back(), limit, read);
    const auto next = std::next(r);
    if (next == m_runs.end()) {
        r->keys.insert(r->keys.end(), read.begin(), read.end());
        if (read.size() < limit)
            m_atEnd = true;
        return !read.empty();
    }
    const auto reached = std::lower_bound(read.begin(), read.end(), next->keys.front());
    r->keys.insert(r->keys.end(), read.begin(), reached);
    if (reached != read.end() || read.size() < limit)
        join(r); // the stretch between them is read
    else
        keepOrder(r);
    return true;
}

bool Keyset::extendBackward(Runs::iterator r)
{
    const std::size_t limit = r->chunk();
    std::vector<std::int64_t> read; // descending
    read.reserve(limit);
    m_source.before(r->keys.front(), limit, read);
    if (r != m_runs.begin()) {
        const auto prev = std::prev(r);
        const std::int64_t prevLast = prev->keys.back();
        const auto reached = std::find_if(read.begin(), read.end(), [&](std::int64_t k) { return k <= prevLast; });
        if (reached != read.end() || read.size() < limit) {
            prev->keys.insert(prev->keys.end(), std::make_reverse_iterator(reached), read.rend());
            join(prev);
            return true;
        }
        r->keys.insert(r->keys.begin(), read.rbegin(), read.rend());
        r->start -= std::int64_t(read.size());
        keepOrder(prev);
        return true;
    }
    r->keys.insert(r->keys.begin(), read.rbegin(), read.rend());
    r->start -= std::int64_t(read.size());
    if (read.size() < limit) {
        m_atStart = true;
        shiftFrom(r, -r->start); // the table's first key is at 0, whatever the count said
    } else if (r->start < 0) {
        shiftFrom(r, -r->start);
    }
    return !read.empty();
}

bool Keyset::readFront()
{
    std::vector<std::int64_t> read;
    read.reserve(firstChunk);
    m_source.after(noKey, firstChunk, read);
    m_atStart = true;
    if (m_runs.empty()) {
        if (read.size() < firstChunk)
            m_atEnd = true;
        if (read.empty())
            return false;
        m_runs.push_back(Run{0, {read.begin(), read.end()}, {}});
        return true;
    }
    const auto first = m_runs.begin();
    const auto reached = std::lower_bound(read.begin(), read.end(), first->keys.front());
    if (reached != read.end() || read.size() < firstChunk) {
        first->keys.insert(first->keys.begin(), read.begin(), reached);
        shiftFrom(first, -first->start);
        return true;
    }
    m_runs.insert(first, Run{0, {read.begin(), read.end()}, {}});
    keepOrder(m_runs.begin());
    return true;
}

void Keyset::readEnd()
{
    std::vector<std::int64_t> read; // descending
    read.reserve(firstChunk);
    const std::int64_t count = m_source.last(firstChunk, read);
    m_atEnd = true;
    const bool whole = read.size() < firstChunk;
    if (m_runs.empty()) {
        if (whole)
            m_atStart = true;
        if (!read.empty())
            m_runs.push_back(Run{whole ? 0 : std::max<std::int64_t>(0, count - std::int64_t(read.size())),
                                 {read.rbegin(), read.rend()},
                                 {}});
        return;
    }
    const auto last = std::prev(m_runs.end());
    const std::int64_t lastKey = last->keys.back();
    const auto reached = std::find_if(read.begin(), read.end(), [&](std::int64_t k) { return k <= lastKey; });
    if (reached != read.end() || whole) {
        last->keys.insert(last->keys.end(), std::make_reverse_iterator(reached), read.rend());
        return;
    }
    m_runs.push_back(Run{std::max(count - std::int64_t(read.size()), last->end()), {read.rbegin(), read.rend()}, {}});
}

void Keyset::placeAlone(std::int64_t key, std::int64_t position)
{
    const auto at = m_runs.insert(firstRunAfter(key), Run{std::max<std::int64_t>(position, 0), {key}, {}});
    if (at != m_runs.begin() && at->start < std::prev(at)->end())
        at->start = std::prev(at)->end();
    keepOrder(at);
}

std::optional<std::int64_t> Keyset::first()
{
    if (!m_atStart)
        readFront();
    if (m_runs.empty())
        return std::nullopt;
    const std::int64_t key = m_runs.front().keys.front();
    return m_runs.front().isGone(key) ? after(key) : std::optional<std::int64_t>(key);
}

std::optional<std::int64_t> Keyset::last()
{
    if (m_atEnd) {
        // Keys another connection added at the end since: a few are read on; many, and the
        // end is read afresh.
        m_atEnd = false;
        if (!m_runs.empty())
            extendForward(std::prev(m_runs.end()));
    }
    if (!m_atEnd)
        readEnd();
    if (m_runs.empty())
        return std::nullopt;
    const std::int64_t key = m_runs.back().keys.back();
    return m_runs.back().isGone(key) ? before(key) : std::optional<std::int64_t>(key);
}

std::optional<std::int64_t> Keyset::after(std::int64_t key)
{
    for (;;) {
        const auto r = runCovering(key);
        if (r == m_runs.end()) {
            // Never read around it: the table says what follows, and where it stands.
            std::vector<std::int64_t> next;
            m_source.after(key, 1, next);
            if (next.empty() || !locate(next.front()))
                return std::nullopt;
            return next.front();
        }
        for (auto it = std::upper_bound(r->keys.begin(), r->keys.end(), key); it != r->keys.end(); ++it) {
            if (!r->isGone(*it))
                return *it;
        }
        if (!extendForward(r))
            return std::nullopt;
    }
}

std::optional<std::int64_t> Keyset::before(std::int64_t key)
{
    for (;;) {
        const auto r = runCovering(key);
        if (r == m_runs.end()) {
            std::vector<std::int64_t> prev;
            m_source.before(key, 1, prev);
            if (prev.empty() || !locate(prev.front()))
                return std::nullopt;
            return prev.front();
        }
        for (auto it = std::lower_bound(r->keys.begin(), r->keys.end(), key); it != r->keys.begin();) {
            --it;
            if (!r->isGone(*it))
                return *it;
        }
        if (r == m_runs.begin() && m_atStart)
            return std::nullopt;
        if (!extendBackward(r))
            return std::nullopt;
    }
}

bool Keyset::contains(std::int64_t key) const
{
    const auto r = runCovering(key);
    return r != m_runs.end() && std::binary_search(r->keys.begin(), r->keys.end(), key) && !r->isGone(key);
}

std::int64_t Keyset::positionOf(std::int64_t key) const
{
    const auto r = runCovering(key);
    if (r == m_runs.end())
        return -1;
    const auto index = std::lower_bound(r->keys.begin(), r->keys.end(), key) - r->keys.begin();
    return r->start + index - r->goneBefore(key);
}

bool Keyset::placeFromEnd(std::int64_t key)
{
    // Past every stretch read: the table's ends and row count (one statement) tell where the
    // key stands when nothing between the ends was ever deleted, else how far the end is. The
    // rows from there are counted when they are few (a count of rows costs about twelve times
    // one of the small index's entries), else those below the key through that index. Nothing
    // of the end is read that the key does not need.
    Database::Transaction snapshot(m_source.database(), Database::Transaction::Kind::Read);
    const auto ends = m_source.ends();
    if (!ends || key > ends->last || key < ends->first)
        return false; // not a row of this table as it stands now
    BookKeys::Placing placing{*ends, {}, {}, {}};
    if (!ends->whole()) {
        const double fromEnd = double(ends->last) - double(key);
        const double fromLast = m_runs.empty() ? double(std::numeric_limits<std::int64_t>::max())
                                               : double(key) - double(m_runs.back().keys.back());
        if (std::min(fromEnd, fromLast) > std::max(double(nearEnough), double(ends->count) / 12))
            placing.below = m_source.countBelow(key);
        else if (fromEnd <= fromLast)
            placing.after = key == ends->last ? 0 : m_source.countBetween(key, ends->last) + 1;
        else
            placing.between = m_source.countBetween(m_runs.back().keys.back(), key);
    }
    snapshot.commit();
    return placeBeyond(key, placing);
}

std::optional<std::int64_t> Keyset::lastRead() const
{
    if (m_runs.empty())
        return std::nullopt;
    return m_runs.back().keys.back();
}

bool Keyset::placeBeyond(std::int64_t key, const BookKeys::Placing &placing)
{
    const BookKeys::Ends &ends = placing.ends;
    if (key > ends.last || key < ends.first || (!m_runs.empty() && key <= m_runs.back().keys.back()))
        return false;
    std::int64_t position = 0;
    bool follows = false; // the next row after the last stretch: that stretch grows by it
    if (ends.whole()) {
        position = key - ends.first;
        follows = !m_runs.empty() && key - 1 == m_runs.back().keys.back();
    } else if (placing.after) {
        position = ends.count - 1 - *placing.after;
    } else if (placing.between && !m_runs.empty()) {
        position = m_runs.back().end() + *placing.between;
        follows = *placing.between == 0;
    } else if (placing.below) {
        position = *placing.below;
    } else {
        return false;
    }
    if (follows)
        m_runs.back().keys.push_back(key);
    else
        placeAlone(key, position);
    m_atEnd = key == ends.last; // the last stretch now ends at the table's last key, or not
    return contains(key);
}

bool Keyset::locate(std::int64_t key)
{
    if (runCovering(key) != m_runs.end())
        return contains(key);
    return m_source.exists(key) && locateRow(key);
}

bool Keyset::locateRow(std::int64_t key)
{
    if (runCovering(key) != m_runs.end())
        return contains(key);
    if (m_runs.empty() || key > m_runs.back().keys.back())
        return placeFromEnd(key);
    if (key < m_runs.front().keys.front() && !m_atStart)
        readFront();
    if (runCovering(key) != m_runs.end())
        return contains(key);
    const auto next = firstRunAfter(key);
    if (next == m_runs.begin() || next == m_runs.end())
        return false; // beyond the table's ends as just read: not a row of this table
    const auto prev = std::prev(next);
    // Counting a stretch of keys walks its (wide) rows; counting from the start walks the small
    // index once, about a twelfth of the cost a row. Whichever is cheaper.
    const double fromPrev = double(key) - double(prev->keys.back());
    const double toNext = double(next->keys.front()) - double(key);
    const double total = double(m_runs.back().end());
    if (std::min(fromPrev, toNext) > double(nearEnough)) {
        // Far from both: where nothing between the table's ends was deleted, the key's
        // distance from the first is its position.
        Database::Transaction snapshot(m_source.database(), Database::Transaction::Kind::Read);
        const auto ends = m_source.ends();
        if (ends && ends->whole() && key >= ends->first && key <= ends->last) {
            snapshot.commit();
            placeAlone(key, key - ends->first);
            return contains(key);
        }
    }
    if (std::min(fromPrev, toNext) * 12 > total) {
        placeAlone(key, m_source.countBelow(key));
    } else if (fromPrev <= toNext) {
        const std::int64_t between = m_source.countBetween(prev->keys.back(), key);
        if (between == 0) {
            prev->keys.push_back(key);
            keepOrder(prev);
        } else {
            placeAlone(key, prev->end() + between);
        }
    } else {
        const std::int64_t between = m_source.countBetween(key, next->keys.front());
        if (between == 0) {
            next->keys.push_front(key);
            next->start -= 1;
            keepOrder(next);
        } else {
            placeAlone(key, next->start - 1 - between);
        }
    }
    return contains(key);
}

std::optional<std::int64_t> Keyset::keyAt(std::int64_t position, std::int64_t count)
{
    if (position < 0 || position >= count)
        return std::nullopt;
    for (;;) {
        // The stretches on either side of the position; one holding it answers at once.
        auto below = m_runs.end(), above = m_runs.end();
        for (auto r = m_runs.begin(); r != m_runs.end(); ++r) {
            if (r->live() == 0)
                continue;
            if (r->start <= position && position < r->end()) {
                std::size_t index = std::size_t(position - r->start);
                for (const std::int64_t g : r->gone) {
                    if (std::size_t(std::lower_bound(r->keys.begin(), r->keys.end(), g) - r->keys.begin()) > index)
                        break;
                    ++index; // a removed key takes no position
                }
                return r->keys[index];
            }
            if (r->end() <= position)
                below = r;
            else if (above == m_runs.end())
                above = r;
        }
        // Close to what is read, reading on costs less than skipping rows.
        if (below != m_runs.end() && position - below->end() < std::int64_t(below->chunk())) {
            if (!extendForward(below))
                return std::nullopt;
            continue;
        }
        if (below == m_runs.end() && !m_atStart && position < std::int64_t(firstChunk)) {
            if (!readFront())
                return std::nullopt;
            continue;
        }
        if (above != m_runs.end() && above->start - position <= std::int64_t(above->chunk())) {
            if (!extendBackward(above))
                return std::nullopt;
            continue;
        }
        // Far from both: rows skipped from the nearer known key, or from the table's end.
        const std::int64_t fromBelow = below == m_runs.end() ? position + 1 : position - below->end() + 1;
        const std::int64_t fromAbove = above == m_runs.end() ? count - position : above->start - position;
        std::optional<std::int64_t> key;
        if (fromBelow <= fromAbove) {
            std::int64_t from = noKey; // the last live key below
            if (below != m_runs.end())
                from = *std::find_if(below->keys.rbegin(), below->keys.rend(), [&](std::int64_t k) { return !below->isGone(k); });
            key = m_source.skipAfter(from, fromBelow - 1);
        } else {
            std::int64_t from = std::numeric_limits<std::int64_t>::max(); // the first live key above
            if (above != m_runs.end())
                from = *std::find_if(above->keys.begin(), above->keys.end(), [&](std::int64_t k) { return !above->isGone(k); });
            key = m_source.skipBefore(from, fromAbove - 1);
        }
        if (!key)
            return std::nullopt; // the table holds fewer rows than counted
        placeAlone(*key, position);
        return key;
    }
}

void Keyset::learn(std::int64_t position, const std::vector<std::int64_t> &keys)
{
    if (keys.empty())
        return;
    auto r = runCovering(keys.front());
    if (r == m_runs.end()) {
        placeAlone(keys.front(), position);
        r = runCovering(keys.front());
    }
    // What follows the stretch's last key among the keys read are its neighbours.
    auto from = std::upper_bound(keys.begin(), keys.end(), r->keys.back());
    const auto next = std::next(r);
    const auto to = next == m_runs.end() ? keys.end() : std::lower_bound(from, keys.end(), next->keys.front());
    r->keys.insert(r->keys.end(), from, to);
    if (to != keys.end())
        join(r); // the keys read reach the next stretch
    else
        keepOrder(r);
    keepWithin(r);
}

void Keyset::keepWithin(Runs::iterator kept)
{
    if (m_keepLimit == 0 || loaded() <= m_keepLimit)
        return;
    const bool first = kept == m_runs.begin(), last = std::next(kept) == m_runs.end();
    Run run = std::move(*kept);
    // The newest half of the stretch stays; positions of what stays do not move.
    while (run.keys.size() > m_keepLimit / 2) {
        const std::int64_t front = run.keys.front();
        if (run.isGone(front))
            run.gone.erase(std::lower_bound(run.gone.begin(), run.gone.end(), front));
        else
            ++run.start;
        run.keys.pop_front();
    }
    m_atStart = m_atStart && first && run.start == 0 && run.gone.empty();
    m_atEnd = m_atEnd && last;
    m_runs.clear();
    m_runs.push_back(std::move(run));
}

bool Keyset::insert(std::int64_t key)
{
    if (const auto r = runCovering(key); r != m_runs.end()) {
        const auto it = std::lower_bound(r->keys.begin(), r->keys.end(), key);
        if (it == r->keys.end() || *it != key) {
            r->keys.insert(it, key);
        } else if (r->isGone(key)) {
            r->gone.erase(std::lower_bound(r->gone.begin(), r->gone.end(), key)); // a key handed out again
        } else {
            return true;
        }
        shiftFrom(std::next(r), 1);
        return true;
    }
    shiftFrom(firstRunAfter(key), 1); // the stretch before them holds one more row
    if (m_atEnd && !m_runs.empty() && key > m_runs.back().keys.back()) {
        extendForward(std::prev(m_runs.end()));
        if (runCovering(key) != m_runs.end())
            return contains(key);
    }
    return locate(key);
}

void Keyset::remove(std::int64_t key)
{
    const auto r = runCovering(key);
    if (r == m_runs.end() || !std::binary_search(r->keys.begin(), r->keys.end(), key) || r->isGone(key))
        return;
    r->gone.insert(std::lower_bound(r->gone.begin(), r->gone.end(), key), key);
    shiftFrom(std::next(r), -1);
}

std::size_t Keyset::loaded() const
{
    std::size_t n = 0;
    for (const Run &r : m_runs)
        n += r.keys.size();
    return n;
}

std::size_t Keyset::bytes() const
{
    std::size_t n = 0;
    for (const Run &r : m_runs)
        n += (r.keys.size() + r.gone.capacity()) * sizeof(std::int64_t);
    return n;
}

} // namespace vantrel
