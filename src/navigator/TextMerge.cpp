#include "navigator/TextMerge.h"

#include <QStringView>
#include <algorithm>
#include <vector>

namespace vantrel {

namespace {

// Where each shown character starts in the stored text (one entry more, for the end). Each
// shown character stands for one stored character, or for the CRLF pair it was made from.
std::optional<std::vector<qsizetype>> lineUp(const QString &stored, const QString &shown)
{
    std::vector<qsizetype> start;
    start.reserve(std::size_t(shown.size()) + 1);
    qsizetype i = 0;
    for (qsizetype j = 0; j < shown.size(); ++j) {
        if (i >= stored.size())
            return std::nullopt;
        start.push_back(i);
        const bool pair = stored[i] == QLatin1Char('\r') && i + 1 < stored.size()
                          && stored[i + 1] == QLatin1Char('\n') && shown[j] == QLatin1Char('\n');
        i += pair ? 2 : 1;
    }
    if (i != stored.size())
        return std::nullopt;
    start.push_back(i);
    return start;
}

// Which characters of `a` and of `b` the shortest edit script keeps (Myers), or nothing when
// the two differ by more than `limit` insertions and deletions.
bool common(QStringView a, QStringView b, int limit, std::vector<bool> &keptA, std::vector<bool> &keptB)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const int offset = limit + 1;
    std::vector<qsizetype> v(std::size_t(2 * limit + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    for (int d = 0; d <= limit; ++d) {
        // Only the diagonals step d can have reached are kept for the way back.
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
        for (int k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset])) ? v[k + 1 + offset]
                                                                                         : v[k - 1 + offset] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[k + offset] = x;
            if (x < n || y < m)
                continue;
            keptA.assign(std::size_t(n), false);
            keptB.assign(std::size_t(m), false);
            for (int e = d; e >= 0; --e) {
                const std::vector<qsizetype> &before = trace[std::size_t(e)];
                const qsizetype kk = x - y;
                const qsizetype prevK = (kk == -e || (kk != e && before[kk - 1 + e] < before[kk + 1 + e]))
                                            ? kk + 1
                                            : kk - 1;
                const qsizetype prevX = e == 0 ? 0 : before[prevK + e];
                const qsizetype prevY = e == 0 ? 0 : prevX - prevK;
                while (x > prevX && y > prevY) {
                    --x;
                    --y;
                    keptA[std::size_t(x)] = true;
                    keptB[std::size_t(y)] = true;
                }
                x = prevX;
                y = prevY;
            }
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QString> TextMerge::apply(const QString &stored, const QString &shown, const QString &edited)
{
    if (stored == shown)
        return edited;
    const auto start = lineUp(stored, shown);
    if (!start)
        return std::nullopt;
    const qsizetype n = shown.size();
    const qsizetype m = edited.size();
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && shown[prefix] == edited[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && shown[n - 1 - suffix] == edited[m - 1 - suffix])
        ++suffix;
    const QStringView a = QStringView(shown).mid(prefix, n - prefix - suffix);
    const QStringView b = QStringView(edited).mid(prefix, m - prefix - suffix);

    QString out = stored.left((*start)[std::size_t(prefix)]);
    // A kept lone CR that comes to stand before an LF would make one line break of two.
    std::vector<qsizetype> loneCr;
    const auto keptUnit = [&](std::size_t at) {
        const qsizetype from = (*start)[at];
        const qsizetype length = (*start)[at + 1] - from;
        if (length == 1 && stored[from] == QLatin1Char('\r'))
            loneCr.push_back(out.size());
        out += QStringView(stored).mid(from, length);
    };
    if (prefix > 0 && out.endsWith(QLatin1Char('\r')) && (*start)[std::size_t(prefix)] - (*start)[std::size_t(prefix - 1)] == 1)
        loneCr.push_back(out.size() - 1);
    std::vector<bool> keptA, keptB;
    // Edits far apart in a long text: what lies between them is kept by the script; past the
    // limit the whole stretch between the first and the last change is written as shown.
    constexpr int limit = 1000;
    if (!common(a, b, limit, keptA, keptB)) {
        keptA.assign(std::size_t(a.size()), false);
        keptB.assign(std::size_t(b.size()), false);
    }
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && !keptA[std::size_t(i)]) {
            ++i;
        } else if (j < b.size() && !keptB[std::size_t(j)]) {
            out += b[j++];
        } else {
            keptUnit(std::size_t(prefix + i));
            ++i;
            ++j;
        }
    }
    out += QStringView(stored).mid((*start)[std::size_t(n - suffix)]);
    for (const qsizetype at : loneCr) {
        if (at + 1 >= out.size() || out[at + 1] != QLatin1Char('\n'))
            continue;
        // As the box showed them; lone CRs just before it now stand before an LF too.
        for (qsizetype p = at; p >= 0 && out[p] == QLatin1Char('\r'); --p)
            out[p] = QLatin1Char('\n');
    }
    return out;
}

} // namespace vantrel
