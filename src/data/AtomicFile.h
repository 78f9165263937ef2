#pragma once
#include <QFile>
#include <QString>

namespace vantrel {

// The one way Vantrel makes a file (a book file, a PDF, a spreadsheet, a backup): written
// under a temporary name beside the target, synced, and renamed into place, so the target
// holds either what it held before or the whole new file, whatever kills the run. A run that
// dies leaves only its temporary file, which the next AtomicFile for the same target sweeps.
//
// A symbolic link at the target is refused, never written through (a link planted in a
// shared folder must not make a run overwrite the file it points to); so is anything that is
// not a regular file. Failures throw Error.
class AtomicFile {
public:
    enum class Existing {
        Refuse,  // the target must not exist, now or at the rename (book files, backups)
        Replace, // an existing regular file is replaced whole, keeping its permissions
    };

    AtomicFile(const QString &target, Existing existing);
    ~AtomicFile(); // unless committed: the temporary file and SQLite's companions of it go
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    const QString &target() const { return m_target; }
    // Exists and is empty, for writers that open a file by name (SQLite, a library). A
    // database opened there must be closed, its log folded into it, before commit().
    const QString &temporaryPath() const { return m_temporary; }
    // The temporary file opened for writing, for stream writers.
    QFileDevice &device() { return m_file; }

    // Flushes and syncs the file, renames it onto the target and syncs the folder, so the
    // new name survives a power cut. Throws Error, leaving the target as it was.
    void commit();

    // The refusals the constructor makes, for a caller that wants to check before it works.
    static void checkTarget(const QString &target, Existing existing);

private:
    void sweepLeftovers() const;
    void removeTemporary();

    QString m_target;
    QString m_temporary;
    Existing m_existing;
    QFile m_file;
    int m_lock = -1; // flock held on the temporary file while this run is alive
    bool m_committed = false;
};

} // namespace vantrel
