/*
 * Fills one process-wide table with function pointers looked up in libcups, under a lock, on the
 * first call that succeeds; later calls return the same table without another lookup.
 */
#include "report/CupsLibrary.h"
#include "core/SharedLibrary.h"

#include <QMutex>

namespace vantrel {

namespace {

template<typename Fn>
void bind(SharedLibrary &library, Fn &fn, const char *name)
{
    fn = reinterpret_cast<Fn>(library.symbol(name));
}

} // namespace

const CupsLibrary &CupsLibrary::get()
{
    static QMutex lock;
    static CupsLibrary cups;
    static bool loaded = false;
    const QMutexLocker locked(&lock);
    if (loaded)
        return cups;
    // A local static is built only when control first gets here; if its constructor throws, the
    // next call tries again.
    static SharedLibrary library("libcups.so.2", "libcups2", QStringLiteral("打印"));
    CupsLibrary found{};
    bind(library, found.getDests2, "cupsGetDests2");
    bind(library, found.freeDests, "cupsFreeDests");
    bind(library, found.getOption, "cupsGetOption");
    bind(library, found.addOption, "cupsAddOption");
    bind(library, found.freeOptions, "cupsFreeOptions");
    bind(library, found.printFile2, "cupsPrintFile2");
    bind(library, found.getJobs2, "cupsGetJobs2");
    bind(library, found.freeJobs, "cupsFreeJobs");
    bind(library, found.lastError, "cupsLastError");
    bind(library, found.lastErrorString, "cupsLastErrorString");
    bind(library, found.server, "cupsServer");
    // Copied only once the lookups are through: one that throws leaves loaded false and the shared
    // table as it was.
    cups = found;
    loaded = true;
    return cups;
}

} // namespace vantrel
