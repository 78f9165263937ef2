/*
 * Keeps a current place among a table's records and moves, adds, deletes and saves from there.
 * m_keys holds the row keys, m_table does the reading and writing, and m_values caches the current
 * row. In state New a record is pending and not yet stored; in state Gap, m_index names the row
 * that follows a deleted or dropped one. Moves pick an index and end in makeCurrent(), while
 * save() and deleteRecord() commit to the table first and adjust keys and state afterwards.
 */
#include "data/RecordsetEngine.h"
#include "data/BookSchema.h"
#include "core/Error.h"

#include <QLocale>
#include <QtEndian>
#include <limits>

namespace vantrel {

// The lambdas capture this, so the engine has to stay at one address.
RecordsetEngine::RecordsetEngine(const QString &path, const QString &table, int busyTimeoutMs)
    : m_table(path, table, busyTimeoutMs),
      m_keys([this](std::int64_t after, std::size_t limit,
                    std::vector<std::int64_t> &out) { return m_table.keysAfter(after, limit, out); },
             [this](std::int64_t after, std::vector<std::int64_t> &out) { m_table.allKeysAfter(after, out); }),
      m_watch(m_table.watchChanges())
{
}

QByteArray RecordsetEngine::encodeKey(std::int64_t key)
{
    // Key 258 becomes the bytes 02 01 00 00 00 00 00 00 on every machine, and goToBookmark() reads
    // them back the same way.
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(key, bytes.data());
    return bytes;
}

std::int32_t RecordsetEngine::position() const
{
    return m_state == State::Current ? positionOf(m_index) : -1;
}

std::int32_t RecordsetEngine::positionOf(std::size_t index)
{
    if (index > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw Error(ErrorCatalog::PositionOutOfRange, {QString::number(index + 1)});
    return std::int32_t(index);
}

QByteArray RecordsetEngine::bookmark() const
{
    if (m_state != State::Current)
        throw Error(ErrorCatalog::NoCurrentRecord);
    return encodeKey(m_key);
}

QByteArray RecordsetEngine::lastModified() const
{
    if (!m_lastModified)
        throw Error(ErrorCatalog::NoCurrentRecord);
    return encodeKey(*m_lastModified);
}

QString RecordsetEngine::fieldText(int column) const
{
    if (m_state != State::Current && m_state != State::New)
        throw Error(ErrorCatalog::NoCurrentRecord);
    return column >= 0 && column < m_values.size() ? BookSchema::text(m_values.at(column)) : QString();
}

bool RecordsetEngine::makeCurrent(std::optional<std::size_t> index)
{
    if (!index) {
        // No rows: a pending new record left untouched goes without a trace.
        if (m_state == State::New) {
            // With no rows left, the record that was current before cannot be returned to.
            m_state = m_before.state == State::Current ? State::None : m_before.state;
            m_values.clear();
        }
        if (m_state == State::Gap)
            m_state = State::None;
        return false;
    }
    const std::int64_t key = m_keys.at(*index);
    QVariantList values;
    if (!m_table.read(key, values)) {
        // Deleted through another connection: forget it and stay where we were.
        m_keys.removeAt(*index);
        // Places above the removed key slide down by one: with the current record at 5 and row 4
        // found deleted, it is now at 4.
        auto shift = [&](std::size_t &at) {
            if (*index < at)
                --at;
        };
        if (m_state == State::New) {
            shift(m_before.index);
        } else if (m_state == State::Current && *index == m_index) {
            // It was the current record itself: what followed it now stands in its place.
            m_state = State::Gap;
            m_values.clear();
        } else if (m_state == State::Current || m_state == State::Gap) {
            shift(m_index);
        }
        throw Error(ErrorCatalog::RecordDeleted);
    }
    m_state = State::Current;
    m_index = *index;
    m_key = key;
    m_values = values;
    return true;
}

bool RecordsetEngine::moveFirst()
{
    return makeCurrent(m_keys.has(0) ? std::optional<std::size_t>(0) : std::nullopt);
}

bool RecordsetEngine::moveLast()
{
    const std::ptrdiff_t last = m_keys.lastIndex();
    return makeCurrent(last >= 0 ? std::optional<std::size_t>(std::size_t(last)) : std::nullopt);
}

bool RecordsetEngine::moveNext()
{
    // From a current record at 4 the target is 5; from a gap at 4 it is 4 itself, since the
    // following row has slid there. Otherwise the move starts at row 0.
    const Place at = base();
    std::size_t target = 0;
    if (at.state == State::Current)
        target = at.index + 1;
    else if (at.state == State::Gap)
        target = at.index;
    if (m_keys.has(target))
        return makeCurrent(target);
    // Past the end the last record stays (or becomes) current.
    return moveLast();
}

bool RecordsetEngine::movePrevious()
{
    // Index minus one fits both states, because a gap's index names the row after it. At index 0
    // the target stays 0.
    const Place at = base();
    std::size_t target = 0;
    if ((at.state == State::Current || at.state == State::Gap) && at.index > 0)
        target = at.index - 1;
    if (m_keys.has(target))
        return makeCurrent(target);
    return moveLast(); // only when fewer rows remain than the place assumed
}

bool RecordsetEngine::goToBookmark(const QByteArray &bookmark)
{
    if (bookmark.size() != 8)
        throw Error(ErrorCatalog::InvalidBookmark);
    const std::int64_t key = qFromLittleEndian<qint64>(bookmark.constData());
    const std::ptrdiff_t index = m_keys.find(key);
    // A key that is in the table but not in m_keys is called invalid; one that is in neither is
    // reported as deleted.
    if (index < 0) {
        if (!m_table.exists(key))
            throw Error(ErrorCatalog::RecordDeleted);
        throw Error(ErrorCatalog::InvalidBookmark);
    }
    return makeCurrent(std::size_t(index));
}

void RecordsetEngine::takePlaceOf(const RecordsetEngine &old)
{
    m_lastModified = old.m_lastModified;
    if (old.m_state == State::New) {
        // The old place was an index into the other engine's keys, so it is not carried over.
        m_before = Place{};
        m_state = State::New;
        m_values = old.m_values;
        return;
    }
    if (old.m_state != State::Current)
        return;
    // A key the new file lacks stays current: its save then finds the book gone.
    m_index = std::size_t(std::max<std::ptrdiff_t>(m_keys.find(old.m_key), 0));
    m_state = State::Current;
    m_key = old.m_key;
    m_values = old.m_values;
}

void RecordsetEngine::addNew()
{
    // A second addNew() keeps the place noted by the first; overwriting it would lose where to
    // return to.
    if (m_state != State::New)
        m_before = Place{m_state, m_index};
    m_state = State::New;
    m_values.clear();
    for (int i = 0; i < BookSchema::columns().size(); ++i)
        m_values << QVariant();
}

void RecordsetEngine::deleteRecord()
{
    if (m_state == State::New) {
        dropPending(); // never stored
        return;
    }
    if (m_state != State::Current)
        throw Error(ErrorCatalog::NoCurrentRecord);
    {
        Database::Transaction tx(m_table.database());
        m_table.remove(m_key); // already gone through another connection: the same outcome
        tx.commit();
    }
    // Keys and state change only after the commit, so an exception above leaves the record
    // current. m_index stays and now names the row that followed.
    m_keys.removeAt(m_index);
    m_state = State::Gap;
    m_values.clear();
}

void RecordsetEngine::dropPending()
{
    // The place becomes the gap just after the record that was current: from 4 the gap is at 5, so
    // moveNext() goes to 5 and movePrevious() back to 4.
    if (m_before.state == State::Current)
        m_before = Place{State::Gap, m_before.index + 1};
    m_state = m_before.state;
    m_index = m_before.index;
    m_values.clear();
}

void RecordsetEngine::save(const std::vector<std::pair<int, QString>> &edits)
{
    if (m_state != State::Current && m_state != State::New)
        throw Error(ErrorCatalog::NoCurrentRecord);
    if (m_state == State::Current && edits.empty()) {
        m_lastModified = m_key;
        return;
    }
    std::int64_t key = m_key;
    {
        // Leaving by an exception skips the commit and the state changes below, so a new record
        // stays pending and the edits can be saved again.
        Database::Transaction tx(m_table.database());
        if (m_state == State::New)
            key = m_table.insertEmpty();
        QVariant bookNumber = m_state == State::New ? QVariant() : m_values.value(0);
        for (const auto &[column, text] : edits) {
            const QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
            // The value last read goes along so that a field changed by someone else meanwhile is
            // refused, not overwritten; exists() then tells a changed row from a deleted one.
            const QVariant expected = m_state == State::New ? QVariant() : m_values.value(column);
            if (!m_table.writeField(key, column, value, expected, bookNumber, text)) {
                if (!m_table.exists(key))
                    throw Error(ErrorCatalog::RecordDeleted);
                throw Error(ErrorCatalog::ChangedByOtherUser, {BookSchema::columns().at(column)});
            }
            if (column == 0)
                bookNumber = value; // the later fields of this save find the row by its new number
        }
        tx.commit();
    }
    m_lastModified = key;
    QVariantList values;
    // Reading back gives m_values what the table really stored, which the next save passes as its
    // expected values.
    const bool stillThere = m_table.read(key, values);
    if (m_state == State::New) {
        m_keys.insert(key);
        const std::ptrdiff_t index = m_keys.find(key);
        if (index < 0 || !stillThere) {
            // Deleted through another connection right after it was stored: it is not
            // current anywhere, and no other record takes its place.
            if (index >= 0)
                m_keys.removeAt(std::size_t(index));
            dropPending();
            return;
        }
        m_state = State::Current;
        m_index = std::size_t(index);
        m_key = key;
    }
    if (stillThere)
        m_values = values;
}

bool RecordsetEngine::othersChanged()
{
    return m_watch->changed(m_state == State::Current ? m_key : -1);
}

// Returns true when the cached record no longer holds, through changed values or a deletion. A
// pending new record is left alone.
bool RecordsetEngine::rereadCurrent()
{
    if (m_state != State::Current)
        return false;
    QVariantList values;
    if (!m_table.read(m_key, values)) {
        m_keys.removeAt(m_index);
        m_state = State::Gap;
        m_values.clear();
        return true;
    }
    if (values == m_values)
        return false;
    m_values = values;
    return true;
}

} // namespace vantrel
