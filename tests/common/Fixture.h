#pragma once
#include <QByteArray>
#include <QString>

// Files under tests/fixtures, named relative to it ("jet/books_jet4.mdb"). SHA256SUMS there
// records each one, so a missing, cut or altered copy fails the class that needs it at once,
// naming the file, instead of surfacing later as a puzzling import result or a crash.
class Fixture {
public:
    static QString path(const QString &name);
    // Empty when every file SHA256SUMS lists is there with its recorded sum; otherwise one
    // line per file that is not.
    static QString problems();
    // The file's bytes; empty when it cannot be read (problems() says why).
    static QByteArray bytes(const QString &name);
};
