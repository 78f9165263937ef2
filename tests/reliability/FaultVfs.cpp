/*
 * Wraps the files of the system's SQLite VFS so that a chosen write fails. install() registers a
 * copy of that VFS with its own xOpen, which gives each file a method table forwarding to the real
 * file beneath it. Only xWrite and an xShmMap that grows the index ask nextWrite() first, and it
 * counts against one state shared by the files opened through the shim.
 */
#include "FaultVfs.h"

#include <cstring>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace {

sqlite3_vfs *systemVfs = nullptr;
sqlite3_vfs shim;
sqlite3_io_methods methods;

struct State {
    bool armed = false;
    FaultVfs::Fault fault = FaultVfs::Fault::DiskFull;
    int nth = 0;
    int writes = 0;
    bool fired = false;
    bool full = false; // a full disk stays full
} state;

// SQLite allocates szOsFile raw bytes for this and runs no constructor or destructor, so the
// string is held by pointer and freed in xClose. base must stay first: SQLite's sqlite3_file
// pointer is cast to File.
struct File {
    sqlite3_file base;
    sqlite3_file *real;
    std::string *shmName;
};

sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

// The result for one more write, counted.
int nextWrite()
{
    if (!state.armed)
        return SQLITE_OK;
    // Refused writes are not counted once the disk is full: after arm(DiskFull, 3) the count stays
    // at 3 however many more are tried.
    if (state.full)
        return SQLITE_FULL;
    if (++state.writes < state.nth)
        return SQLITE_OK;
    state.fired = true;
    if (state.fault == FaultVfs::Fault::DiskFull) {
        state.full = true;
        return SQLITE_FULL;
    }
    // A write error happens once; disarming lets the next write through and stops the count at
    // nth.
    state.armed = false;
    return SQLITE_IOERR_WRITE;
}

int xClose(sqlite3_file *f)
{
    auto *file = reinterpret_cast<File *>(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    delete file->shmName;
    file->shmName = nullptr;
    return rc;
}
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    const int rc = nextWrite();
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xWrite(real(f), b, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    auto *file = reinterpret_cast<File *>(f);
    // Without extend a missing region is not created, so nothing is written and nothing counts.
    if (extend && state.armed && file->shmName) {
        struct stat st { };
        // Regions are numbered from 0: region 1 of 32768 bytes needs a file of 65536, so a shorter
        // or missing one has to grow.
        const bool grows = ::stat(file->shmName->c_str(), &st) != 0 || st.st_size < sqlite3_int64(page + 1) * size;
        if (grows && nextWrite() != SQLITE_OK)
            return SQLITE_IOERR_SHMSIZE; // what the system's VFS says when the disk is full
    }
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file *f, int o, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), o, n, flags); }
void xShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file *f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **pp) { return real(f)->pMethods->xFetch(real(f), o, n, pp); }
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<File *>(f);
    // The real file lives in the same allocation, directly behind File; install() makes szOsFile
    // large enough for both.
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + sizeof(File));
    file->shmName = nullptr;
    const int rc = systemVfs->xOpen(systemVfs, name, file->real, flags, outFlags);
    // SQLite calls xClose even after a failed open if pMethods is set, so this follows what the
    // real open left there.
    file->base.pMethods = file->real->pMethods ? &methods : nullptr;
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB))
        file->shmName = new std::string(std::string(name) + "-shm");
    return rc;
}

} // namespace

void FaultVfs::install()
{
    // systemVfs doubles as the installed flag. A second run would find the shim as the default and
    // make it forward to itself.
    if (systemVfs)
        return;
    systemVfs = sqlite3_vfs_find(nullptr);
    // Copying keeps the system's functions for whatever is not replaced below, such as deleting
    // files.
    shim = *systemVfs;
    shim.zName = "vantrel-fault";
    shim.szOsFile = int(sizeof(File)) + systemVfs->szOsFile;
    shim.xOpen = xOpen;
    shim.pNext = nullptr;
    std::memset(&methods, 0, sizeof methods);
    methods.iVersion = 3;
    methods.xClose = xClose;
    methods.xRead = xRead;
    methods.xWrite = xWrite;
    methods.xTruncate = xTruncate;
    methods.xSync = xSync;
    methods.xFileSize = xFileSize;
    methods.xLock = xLock;
    methods.xUnlock = xUnlock;
    methods.xCheckReservedLock = xCheckReservedLock;
    methods.xFileControl = xFileControl;
    methods.xSectorSize = xSectorSize;
    methods.xDeviceCharacteristics = xDeviceCharacteristics;
    methods.xShmMap = xShmMap;
    methods.xShmLock = xShmLock;
    methods.xShmBarrier = xShmBarrier;
    methods.xShmUnmap = xShmUnmap;
    methods.xFetch = xFetch;
    methods.xUnfetch = xUnfetch;
    // The 1 makes the shim the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&shim, 1);
}

void FaultVfs::arm(Fault fault, int nth)
{
    // Replaces the whole state, so the count, the fired flag and a full disk from an earlier fault
    // are gone.
    state = State{true, fault, nth, 0, false, false};
}

void FaultVfs::disarm()
{
    // The count and the fired flag stay, to be read after the fault is lifted.
    state.armed = false;
    state.full = false;
}

int FaultVfs::writesSinceArmed()
{
    return state.writes;
}

bool FaultVfs::fired()
{
    return state.fired;
}
