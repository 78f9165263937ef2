#include "data/Keyset.h"
#include "data/BookTable.h"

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

Keyset::Keyset(BookTable &table) : m_table(table) {}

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
    m_table.keysAfter(r->keys.back(), limit, read);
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
    m_table.keysBefore(r->keys.front(), limit, read);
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
    m_table.keysAfter(noKey, firstChunk, read);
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
    const std::int64_t count = m_table.lastKeys(firstChunk, read);
    m_atEnd = true;
    const bool whole = read.size() < firstChunk;
    if (m_runs.empty()) {
        if (whole)
            m_atStart = true;
        if (!read.empty())
            m_runs.push_back(Run{whole ? 0 : std::max<std::int64_t>(0, count - std::int64_t(read.size())),
                                 {read.rbegin(), read.rend()}, {}});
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
            m_table.keysAfter(key, 1, next);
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
            m_table.keysBefore(key, 1, prev);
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

bool Keyset::locate(std::int64_t key)
{
    if (runCovering(key) != m_runs.end())
        return contains(key);
    if (!m_table.exists(key))
        return false;
    // Both ends are cheap to read, and a key near one of them is then counted from it; a key
    // a few rows past the last stretch read is counted from there, with no need of the end.
    const bool justPastLast = !m_runs.empty() && !m_atEnd && key > m_runs.back().keys.back()
        && double(key) - double(m_runs.back().keys.back()) <= double(nearEnough);
    if (justPastLast) {
        const auto last = std::prev(m_runs.end());
        const std::int64_t between = m_table.countBetween(last->keys.back(), key);
        if (between == 0)
            last->keys.push_back(key);
        else
            placeAlone(key, last->end() + between);
        return contains(key);
    }
    if (m_runs.empty() || key > m_runs.back().keys.back())
        readEnd();
    if (m_runs.empty())
        return false;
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
    if (std::min(fromPrev, toNext) * 12 > total) {
        placeAlone(key, m_table.countBelow(key));
    } else if (fromPrev <= toNext) {
        const std::int64_t between = m_table.countBetween(prev->keys.back(), key);
        if (between == 0) {
            prev->keys.push_back(key);
            keepOrder(prev);
        } else {
            placeAlone(key, prev->end() + between);
        }
    } else {
        const std::int64_t between = m_table.countBetween(key, next->keys.front());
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
