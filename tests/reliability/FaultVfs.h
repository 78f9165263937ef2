#pragma once
#include <QString>

// An SQLite VFS over the system's own, registered as the default in the test process, that
// makes writes fail on demand: a full disk from the Nth write on, or one write error at the
// Nth write. Writes to the database, its log and its journal count; so does growing the log's
// index (-shm), which a full disk refuses too.
class FaultVfs {
public:
    enum class Fault { DiskFull,
                       WriteError };

    static void install(); // once per process; later calls do nothing
    // Counting from now: the nth write (1 = the next) fails, and for DiskFull every one after it.
    static void arm(Fault fault, int nth);
    static void disarm();
    static int writesSinceArmed();
    static bool fired();
};
