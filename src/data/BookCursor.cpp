#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "data/NumberText.h"
#include "data/TransactionRetry.h"
#include "core/Error.h"
#include "core/OnFailure.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <QtEndian>
#include <limits>

namespace vantrel {

namespace {

// SQLite would store "1e999" as infinity, which no one typed and no window can show back.
bool isFiniteOrNoNumber(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    char *end = nullptr;
    const double value = std::strtod(latin.constData(), &end);
    return end == latin.constData() || *end != '\0' || std::isfinite(value);
}

// Numbers are stored as typed in full-width or with spaces around them.
QString storedText(int column, const QString &text)
{
    return BookSchema::isNumeric(BookSchema::columns().at(column)) ? NumberText::normalized(text) : text;
}

// A number as the server gives it back (45.5) and as typed (45.50) are the same value.
bool sameValue(int column, const QVariant &stored, const QVariant &written)
{
    if (stored.isNull() || written.isNull())
        return stored.isNull() == written.isNull();
    bool storedNumber = false, writtenNumber = false;
    const double a = stored.toDouble(&storedNumber), b = written.toDouble(&writtenNumber);
    if (BookSchema::isNumeric(BookSchema::columns().at(column)) && storedNumber && writtenNumber)
        return a == b;
    return stored.toString() == written.toString();
}

// A price of more digits than a stored number keeps would be stored as another number.
bool refusedHere(int column, const QString &stored)
{
    const QString &name = BookSchema::columns().at(column);
    if (!BookSchema::isNumeric(name))
        return false;
    return !isFiniteOrNoNumber(stored) || (name == QStringLiteral("图书定价") && !NumberText::keepsItsDigits(stored));
}

} // namespace

BookCursor::BookCursor(const QString &path, const QString &table, int busyTimeoutMs)
    : m_table(path, table, busyTimeoutMs),
      m_keys(m_table.keys())
{
}

ChangeWatch &BookCursor::watch()
{
    if (!m_watch)
        m_watch = m_table.watchChanges();
    return *m_watch;
}

QByteArray BookCursor::encodeKey(std::int64_t key)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(key, bytes.data());
    return bytes;
}

std::int32_t BookCursor::position() const
{
    if (m_state != State::Current)
        return -1;
    const std::int64_t position = m_keys.positionOf(m_key);
    return position < 0 ? -1 : positionOf(std::size_t(position)); // -1: a key the file lacks
}

std::int32_t BookCursor::positionOf(std::size_t index)
{
    if (index > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw Error(ErrorCatalog::PositionOutOfRange, {QString::number(index + 1)});
    return std::int32_t(index);
}

QByteArray BookCursor::bookmark() const
{
    if (m_state != State::Current)
        throw Error(ErrorCatalog::NoCurrentRecord);
    return encodeKey(m_key);
}

std::optional<std::int64_t> BookCursor::currentKey() const
{
    return m_state == State::Current ? std::optional<std::int64_t>(m_key) : std::nullopt;
}

bool BookCursor::holds(std::int64_t key)
{
    return m_keys.contains(key) || m_keys.locate(key);
}

QByteArray BookCursor::lastModified() const
{
    if (!m_lastModified)
        throw Error(ErrorCatalog::NoCurrentRecord);
    return encodeKey(*m_lastModified);
}

QString BookCursor::fieldText(int column) const
{
    if (m_state != State::Current && m_state != State::New)
        throw Error(ErrorCatalog::NoCurrentRecord);
    return column >= 0 && column < m_values.size() ? BookSchema::text(m_values.at(column)) : QString();
}

bool BookCursor::makeCurrent(std::optional<std::int64_t> key)
{
    if (!key) {
        // No rows: a pending new record left untouched goes without a trace.
        if (m_state == State::New) {
            m_state = m_before.state == State::Current ? State::None : m_before.state;
            m_key = m_before.key;
            m_afterKey = m_before.afterKey;
            m_values.clear();
        }
        if (m_state == State::Gap)
            m_state = State::None;
        return false;
    }
    QVariantList values;
    if (!m_table.read(*key, values)) {
        // Deleted through another connection: forget it and stay where we were. When it was
        // the current record itself, what followed it now stands in its place.
        m_keys.remove(*key);
        if (m_state == State::New && m_before.state == State::Current && m_before.key == *key)
            m_before = Place{State::Gap, *key, false};
        if (m_state == State::Current && m_key == *key) {
            m_state = State::Gap;
            m_afterKey = false;
            m_values.clear();
        }
        throw Error(ErrorCatalog::RecordDeleted);
    }
    show(*key, std::move(values));
    return true;
}

void BookCursor::show(std::int64_t key, QVariantList values)
{
    m_state = State::Current;
    m_key = key;
    m_afterKey = false;
    m_values = std::move(values);
    m_readElsewhere = false;
}

std::optional<std::int64_t> BookCursor::endKey(bool last)
{
    // Keys read at that end bring the end's book along (on a server one round trip for both);
    // the read that shows it takes it.
    BookKeys &keys = m_table.keys();
    keys.bringRow(true);
    const OnFailure drop([&keys] {
        keys.bringRow(false);
        keys.takeRow();
    });
    const std::optional<std::int64_t> key = last ? m_keys.last() : m_keys.first();
    keys.bringRow(false);
    return key;
}

bool BookCursor::moveFirst()
{
    return makeCurrent(endKey(false));
}

bool BookCursor::moveLast()
{
    return makeCurrent(endKey(true));
}

bool BookCursor::moveNext()
{
    const Place at = base();
    const std::optional<std::int64_t> next = at.state == State::None ? m_keys.first() : m_keys.after(at.key);
    if (next)
        return makeCurrent(next);
    // Past the end the last record stays (or becomes) current.
    return moveLast();
}

bool BookCursor::movePrevious()
{
    const Place at = base();
    std::optional<std::int64_t> previous;
    if (at.state == State::Gap && at.afterKey && m_keys.contains(at.key))
        previous = at.key;
    else if (at.state != State::None)
        previous = m_keys.before(at.key);
    // Before the start the first record stays (or becomes) current.
    return makeCurrent(previous ? previous : m_keys.first());
}

bool BookCursor::goToBookmark(const QByteArray &bookmark)
{
    if (bookmark.size() != 8)
        throw Error(ErrorCatalog::InvalidBookmark);
    const std::int64_t key = qFromLittleEndian<qint64>(bookmark.constData());
    if (m_keys.contains(key))
        return makeCurrent(key);
    // A book not walked to: its row and its place in one read, so the position counted is
    // the one of the row shown. Past what the set has read (a bookmark near the end, or near
    // the start of a set just opened) that is one statement.
    if (const auto lastRead = m_keys.lastRead(); lastRead && key > *lastRead) {
        QVariantList values;
        BookKeys::Placing placing;
        if (const auto read = m_table.readPlaced(key, *lastRead, values, placing)) {
            if (!*read)
                throw Error(ErrorCatalog::RecordDeleted);
            if (placing.complete()) {
                if (!m_keys.placeBeyond(key, placing))
                    throw Error(ErrorCatalog::InvalidBookmark);
                show(key, std::move(values));
                return true;
            }
        }
    }
    // Else the row read first says whether it is there at all.
    Database::Transaction snapshot(m_table.database(), Database::Transaction::Kind::Read);
    QVariantList values;
    if (!m_table.read(key, values))
        throw Error(ErrorCatalog::RecordDeleted);
    if (!m_keys.locateRow(key))
        throw Error(ErrorCatalog::InvalidBookmark); // a row the set does not hold as one of its own
    snapshot.commit();
    show(key, std::move(values));
    return true;
}

void BookCursor::takePlaceOf(const BookCursor &old, bool otherDatabase)
{
    m_lastModified = old.m_lastModified;
    m_inDoubt = old.m_inDoubt;
    if (old.m_state == State::New) {
        m_before = Place{};
        m_state = State::New;
        m_values = old.m_values;
        return;
    }
    if (old.m_state != State::Current)
        return;
    // A key the new file lacks stays current: its save then finds the book gone.
    m_keys.locate(old.m_key);
    m_state = State::Current;
    m_key = old.m_key;
    m_values = old.m_values;
    m_readElsewhere = otherDatabase || old.m_readElsewhere;
}

bool BookCursor::readStored(QVariantList &now)
{
    return m_state == State::Current && m_table.read(m_key, now);
}

void BookCursor::rebase(const std::vector<int> &columns, const QVariantList &now)
{
    for (int column : columns) {
        if (column >= 0 && column < m_values.size() && column < now.size())
            m_values[column] = now[column];
    }
    m_readElsewhere = false;
}

void BookCursor::addNew()
{
    if (m_state != State::New)
        m_before = Place{m_state, m_key, m_afterKey};
    m_state = State::New;
    m_values.clear();
    for (int i = 0; i < BookSchema::columns().size(); ++i)
        m_values << QVariant();
}

void BookCursor::deleteRecord()
{
    if (m_state == State::New) {
        dropPending(); // never stored
        return;
    }
    if (m_state != State::Current)
        throw Error(ErrorCatalog::NoCurrentRecord);
    TransactionRetry::run([this] {
        Database::Transaction tx(m_table.database());
        const qint64 mark = m_table.history().mark();
        m_table.remove(m_key); // already gone through another connection: the same outcome
        m_table.history().sign(mark, m_key);
        tx.commit();
    });
    m_keys.remove(m_key);
    m_state = State::Gap;
    m_afterKey = false;
    m_values.clear();
}

void BookCursor::dropPending()
{
    // A gap is left just after where the set stood.
    if (m_before.state == State::Current)
        m_before = Place{State::Gap, m_before.key, true};
    m_state = m_before.state;
    m_key = m_before.key;
    m_afterKey = m_before.afterKey;
    m_values.clear();
}

void BookCursor::save(const std::vector<std::pair<int, QString>> &edits)
{
    if (m_state != State::Current && m_state != State::New)
        throw Error(ErrorCatalog::NoCurrentRecord);
    if (m_state == State::Current && edits.empty()) {
        m_lastModified = m_key;
        return;
    }
    for (const auto &[column, text] : edits) {
        if (!BookSchema::storable(text))
            throw BookSchema::unstorable(column);
    }
    if (m_state == State::Current && m_readElsewhere) {
        // What the user saw came from another database: whatever this one holds under the
        // key, it is not known to be that book.
        if (!m_table.exists(m_key))
            throw Error(ErrorCatalog::RecordDeleted);
        throw Error(ErrorCatalog::ChangedByOtherUser, {BookSchema::columns().at(edits.front().first)});
    }
    std::vector<std::pair<int, QVariant>> values; // as stored; a number the table would refuse as typed
    for (const auto &[column, text] : edits) {
        const QString stored = storedText(column, text);
        values.emplace_back(column, stored.isEmpty() ? QVariant() : QVariant(stored));
    }
    if (m_state == State::Current) {
        settleInDoubt();
        try {
            if (saveAtOnce(values))
                return;
            saveByStatements(edits);
        } catch (const Error &error) {
            if (error.number() == ErrorCatalog::SaveOutcomeUnknown)
                m_inDoubt = InDoubt{m_key, values};
            throw;
        }
        return;
    }
    saveByStatements(edits);
}

void BookCursor::saveAsNew(const std::vector<std::pair<int, QString>> &values)
{
    const State state = m_state;
    const std::int64_t key = m_key;
    const bool afterKey = m_afterKey;
    const Place before = m_before;
    const QVariantList read = m_values;
    const bool elsewhere = m_readElsewhere;
    if (m_state == State::Current && !m_table.exists(m_key))
        m_keys.remove(m_key); // gone: the new book's position counts without it
    addNew();
    const OnFailure restored([&] {
        m_state = state;
        m_key = key;
        m_afterKey = afterKey;
        m_before = before;
        m_values = read; // shared, not copied: nothing here can throw while unwinding
        m_readElsewhere = elsewhere;
    });
    save(values);
}

void BookCursor::saveByStatements(const std::vector<std::pair<int, QString>> &edits)
{
    std::int64_t key = m_key;
    const QVariantList before = m_state == State::New ? QVariantList() : m_values;
    TransactionRetry::run([&] {
        Database::Transaction tx(m_table.database());
        const qint64 mark = m_table.history().mark();
        if (m_state == State::New) {
            key = m_table.insertEmpty();
        } else if (!m_table.keysNeverReused()) {
            // Here a key may have passed to another book: the whole row must be as read.
            const int changed = m_table.changedColumn(key, m_values);
            if (changed >= 0 && !m_table.exists(key))
                throw Error(ErrorCatalog::RecordDeleted);
            if (changed >= 0)
                throw Error(ErrorCatalog::ChangedByOtherUser, {BookSchema::columns().at(changed)});
        }
        QVariant bookNumber = m_state == State::New ? QVariant() : m_values.value(0);
        for (const auto &[column, text] : edits) {
            // The refusal names the text as the user typed it.
            const QString stored = storedText(column, text);
            if (refusedHere(column, stored))
                throw BookSchema::refusal(column, text);
            const QVariant value = stored.isEmpty() ? QVariant() : QVariant(stored);
            const QVariant expected = m_state == State::New ? QVariant() : m_values.value(column);
            if (!m_table.writeField(key, column, value, expected, bookNumber, text)) {
                if (!m_table.exists(key))
                    throw Error(ErrorCatalog::RecordDeleted);
                throw Error(ErrorCatalog::ChangedByOtherUser, {BookSchema::columns().at(column)});
            }
            if (column == 0)
                bookNumber = value; // the later fields of this save find the row by its new number
        }
        m_table.history().sign(mark, key);
        tx.commit();
    });
    m_lastModified = key;
    QVariantList values;
    const bool stillThere = m_table.read(key, values);
    if (m_state == State::New) {
        if (!stillThere || !m_keys.insert(key)) {
            // Deleted through another connection right after it was stored: it is not
            // current anywhere, and no other record takes its place.
            m_keys.remove(key);
            dropPending();
            return;
        }
        m_state = State::Current;
        m_key = key;
        m_afterKey = false;
    }
    if (stillThere) {
        m_values = values;
        std::vector<std::pair<int, QVariant>> written;
        for (const auto &edit : edits)
            written.emplace_back(edit.first, QVariant());
        if (m_state == State::Current && !before.isEmpty() && key == m_key && m_lastModified == key)
            rememberSave(written, before);
    }
}

bool BookCursor::saveAtOnce(const std::vector<std::pair<int, QVariant>> &values)
{
    if (!m_table.writesAtOnce())
        return false;
    for (const auto &[column, value] : values) {
        if (refusedHere(column, value.toString()))
            return false; // refused the other way, in the order the edits meet it
    }
    QVariantList row;
    bool stored = false;
    TransactionRetry::run([&] { stored = m_table.writeRow(m_key, values, m_values, row); });
    if (!stored)
        return false; // the other way finds out what stood in the way, and says it
    m_lastModified = m_key;
    const QVariantList before = m_values;
    m_values = row;
    rememberSave(values, before);
    return true;
}

void BookCursor::rememberSave(const std::vector<std::pair<int, QVariant>> &values, const QVariantList &before)
{
    LastSave last{m_key, {}, before, m_values};
    for (const auto &edit : values) {
        if (!sameValue(edit.first, before.value(edit.first), m_values.value(edit.first)))
            last.columns.push_back(edit.first);
    }
    if (last.columns.empty())
        return; // nothing changed: the save before it stays the one to take back
    m_lastSave = std::move(last);
}

std::vector<std::pair<int, QString>> BookCursor::beginUndo()
{
    if (!m_lastSave)
        throw Error(ErrorCatalog::NothingToUndo);
    const LastSave last = *m_lastSave;
    if (m_state == State::New)
        dropPending();
    m_keys.locate(last.key);
    makeCurrent(last.key);
    // Guarded by what that save stored: a change someone made since is a conflict, not overwritten.
    std::vector<std::pair<int, QString>> edits;
    for (const int column : last.columns) {
        m_values[column] = last.after.value(column);
        edits.emplace_back(column, BookSchema::text(last.before.value(column)));
    }
    return edits;
}

void BookCursor::undoLastSave()
{
    save(beginUndo());
}

bool BookCursor::restoreDeleted(std::int64_t deletedKey)
{
    std::int64_t key = 0;
    bool found = false;
    TransactionRetry::run([&] {
        Database::Transaction tx(m_table.database());
        const QVariantList values = m_table.history().deletedValues(deletedKey);
        found = !values.isEmpty();
        if (!found)
            return;
        const qint64 mark = m_table.history().mark();
        key = m_table.insert(values);
        m_table.history().sign(mark, key, deletedKey);
        tx.commit();
    });
    if (!found)
        return false;
    m_lastModified = key;
    if (m_state == State::New)
        dropPending();
    m_keys.insert(key);
    return makeCurrent(key);
}

void BookCursor::settleInDoubt()
{
    if (!m_inDoubt || m_inDoubt->key != m_key)
        return;
    // When the row holds just what that save would have left, it was stored: the user's own
    // change is no other clerk's, and the guard counts it as read.
    QVariantList now;
    if (m_table.read(m_key, now) && now.size() == m_values.size()) {
        QVariantList after = m_values;
        for (const auto &[column, value] : m_inDoubt->values)
            after[column] = value;
        bool same = true;
        for (int i = 0; i < now.size() && same; ++i)
            same = sameValue(i, now[i], after[i]);
        if (same)
            m_values = now;
    }
    m_inDoubt.reset();
}

bool BookCursor::othersChanged()
{
    return watch().changed(m_state == State::Current ? m_key : -1);
}

bool BookCursor::rereadCurrent()
{
    if (m_state != State::Current)
        return false;
    QVariantList values;
    if (!m_table.read(m_key, values)) {
        m_keys.remove(m_key);
        m_state = State::Gap;
        m_afterKey = false;
        m_values.clear();
        return true;
    }
    if (values == m_values && !m_readElsewhere)
        return false;
    m_values = values;
    m_readElsewhere = false;
    return true;
}

} // namespace vantrel
