#pragma once
#include <QList>
#include <QString>

namespace vantrel {

// A connection string as OLE DB writes them: key=value pairs separated by ";". Keys are
// case-insensitive; a value may be quoted with " or ' (a doubled quote stands for itself),
// which lets it hold ";" or "=". A key given twice keeps its last value.
class ConnectionString {
public:
    struct Pair {
        QString key;
        QString value;
    };

    // Throws Error (MalformedConnectionString) for a string that is not key=value pairs.
    static ConnectionString parse(const QString &text);

    bool contains(const QString &key) const;
    QString value(const QString &key) const; // null when absent

private:
    QList<Pair> m_pairs;
};

} // namespace vantrel
