#include "report/CupsLibrary.h"
#include "core/Error.h"

#include <QMutex>
#include <QString>

#include <dlfcn.h>

namespace vantrel {

namespace {

void *lookUp(void *library, const char *name)
{
    void *fn = library ? dlsym(library, name) : nullptr;
    if (!fn) {
        const char *why = dlerror();
        throw Error(ErrorCatalog::InternalError,
                    {QStringLiteral("无法载入打印系统的客户端库 libcups.so.2 的 %1：%2")
                         .arg(QString::fromLatin1(name), why ? QString::fromLocal8Bit(why) : QString())});
    }
    return fn;
}

template<typename Fn>
void bind(void *library, Fn &fn, const char *name)
{
    fn = reinterpret_cast<Fn>(lookUp(library, name));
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
    void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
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
    cups = found;
    loaded = true;
    return cups;
}

} // namespace vantrel
