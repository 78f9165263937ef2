#pragma once
#include <QIODevice>
#include <QString>

namespace vantrel {

// A backup kept compressed with zstd: a book file's text shrinks to a fraction. Both throw
// Error (BackupFailed) naming what failed; `to` must be a new file the caller owns.
class CompressedFile {
public:
    static void compress(const QString &from, QIODevice &to);
    static void decompress(const QString &from, const QString &to);
    static bool isCompressed(const QString &path); // by its name: .zst
};

} // namespace vantrel
