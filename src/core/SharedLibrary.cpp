/*
 * Opens a library on the first symbol() call and looks names up in the kept handle; a failed load
 * and a failed lookup end in the same throw, told apart by the reason text.
 */
#include "core/SharedLibrary.h"
#include "core/Error.h"

#include <dlfcn.h>

namespace vantrel {

SharedLibrary::SharedLibrary(const char *file, const char *package, const QString &purpose)
    : m_file(file),
      m_package(package),
      m_purpose(purpose)
{
}

void *SharedLibrary::symbol(const char *name)
{
    // Held across load and lookup, so threads arriving together share one handle.
    const QMutexLocker locked(&m_lock);
    QString why;
    if (!m_handle) {
        // Local, so its names never stand in for those of a library Qt or another one loaded.
        m_handle = dlopen(m_file, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char *error = dlerror();
            why = error ? QString::fromLocal8Bit(error) : QStringLiteral("找不到这个文件");
        }
    }
    if (m_handle) {
        // Clears any earlier error, so the dlerror() after dlsym() describes this lookup.
        dlerror();
        if (void *fn = dlsym(m_handle, name))
            return fn;
        const char *error = dlerror();
        why = QStringLiteral("其中没有函数 %1").arg(QString::fromLatin1(name));
        if (error)
            why += QStringLiteral("：") + QString::fromLocal8Bit(error);
    }
    throw Error(ErrorCatalog::LibraryMissing,
                {m_purpose, QString::fromLatin1(m_file), why, QString::fromLatin1(m_package)});
}

} // namespace vantrel
