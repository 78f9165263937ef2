/*
 * Reads test input files from a folder fixed at build time and checks them against a list of
 * SHA-256 sums. problems() collects what is wrong as text instead of stopping at the first bad
 * file.
 */
#include "Fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

QString Fixture::path(const QString &name)
{
    return QStringLiteral(VANTREL_FIXTURE_DIR "/") + name;
}

QString Fixture::problems()
{
    QFile sums(path(QStringLiteral("SHA256SUMS")));
    if (!sums.open(QIODevice::ReadOnly))
        return QStringLiteral("fixture list %1 cannot be read: %2").arg(sums.fileName(), sums.errorString());
    QStringList found;
    while (!sums.atEnd()) {
        const QByteArray line = sums.readLine().trimmed();
        // A line is the sum, two spaces, then the name: with 64 hex digits the gap is at 64 and
        // the name starts at 66. Lines without that gap are skipped.
        const qsizetype gap = line.indexOf("  ");
        if (line.isEmpty() || gap < 0)
            continue;
        const QString file = path(QString::fromUtf8(line.mid(gap + 2)));
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            found << QStringLiteral("fixture %1 cannot be read: %2").arg(file, f.errorString());
            continue;
        }
        const QByteArray content = f.readAll();
        // toHex() gives lower case and the comparison is exact, so the list must be in lower case
        // too.
        if (QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() != line.left(gap))
            found << QStringLiteral("fixture %1 is not the recorded file (%2 bytes, sum differs)")
                         .arg(file)
                         .arg(content.size());
    }
    return found.join(QLatin1Char('\n'));
}

QByteArray Fixture::bytes(const QString &name)
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
