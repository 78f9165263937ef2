#include "forms/TextLengthLimit.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace vantrel {

namespace {

bool splitsPair(const QString &s, qsizetype at)
{
    return at > 0 && at < s.size() && s[at - 1].isHighSurrogate() && s[at].isLowSurrogate();
}

// Drops halves of surrogate pairs that stand alone (an insertion at a cursor that code put
// between the two halves), so the text stays valid UTF-16.
void dropLoneSurrogates(QString &s, int &pos)
{
    QString clean;
    clean.reserve(s.size());
    int newPos = pos;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool paired = s[i].isHighSurrogate()  ? i + 1 < s.size() && s[i + 1].isLowSurrogate()
                            : s[i].isLowSurrogate() ? i > 0 && s[i - 1].isHighSurrogate()
                                                    : true;
        if (paired)
            clean.append(s[i]);
        else if (i < pos)
            --newPos;
    }
    if (clean.size() != s.size()) {
        s = clean;
        pos = newPos;
    }
}

} // namespace

TextLengthLimit::TextLengthLimit(int limit, QObject *parent)
    : QValidator(parent),
      m_limit(limit)
{
}

int TextLengthLimit::length(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString TextLengthLimit::left(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

QString TextLengthLimit::fit(const QString &before, const QString &after, int limit, int *cursor)
{
    // What the edit changed: after = prefix + inserted + suffix, prefix and suffix shared with before.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    if (splitsPair(after, prefix) || splitsPair(before, prefix))
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    if (splitsPair(after, after.size() - suffix) || splitsPair(before, before.size() - suffix))
        --suffix;
    const qsizetype insertEnd = after.size() - suffix;

    // Cuts at character boundaries within the insertion; keep the longest that fits.
    std::vector<qsizetype> cuts{prefix};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, after);
    finder.setPosition(prefix);
    for (qsizetype b = finder.toNextBoundary(); b != -1 && b <= insertEnd; b = finder.toNextBoundary())
        cuts.push_back(b);
    const QString tail = after.mid(insertEnd);
    auto fits = [&](qsizetype cut) { return length(after.left(cut) + tail) <= limit; };
    if (!fits(prefix)) {
        // What the edit keeps is beyond the limit already (a longer value set by code): the
        // edit may shorten it, never add to it.
        if (cursor)
            *cursor = int(prefix);
        return insertEnd == prefix ? after : before;
    }
    // Longer cuts never give fewer characters, so the cuts that fit come first.
    auto firstTooLong = std::partition_point(cuts.begin(), cuts.end(), fits);
    const qsizetype cut = *(firstTooLong - 1);
    if (cursor)
        *cursor = int(cut);
    return after.left(cut) + tail;
}

QValidator::State TextLengthLimit::validate(QString &input, int &pos) const
{
    dropLoneSurrogates(input, pos);
    // Only the user's own input is limited, as with any edit box: a record's longer value,
    // set by code, shows whole, and the user's edits may shorten it but never lengthen it.
    if (m_limit > 0 && m_userEditing && length(input) > m_limit) {
        int cursor = pos;
        const QString fitted = fit(m_accepted, input, m_limit, &cursor);
        // Nothing of the edit fits: refuse it, so the box undoes it without a change signal.
        if (fitted == m_accepted)
            return Invalid;
        input = fitted;
        pos = cursor;
    }
    m_accepted = input;
    return Acceptable;
}

} // namespace vantrel
