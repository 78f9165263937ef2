#pragma once
#include <QMutex>
#include <QString>

namespace vantrel {

// A library loaded the first time one of its functions is needed rather than at start-up, so a
// run that never exports, prints labels or reaches a server never maps it nor what it pulls in.
// When it cannot be loaded, the step that needed it fails with LibraryMissing, which names the
// library and its Debian package, and the program keeps running; the next try loads it afresh.
class SharedLibrary {
public:
    // `file` the library's soname; `purpose` what needs it, as LibraryMissing's %1 says it.
    SharedLibrary(const char *file, const char *package, const QString &purpose);
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // The function `name`, from any thread; throws LibraryMissing when it cannot be found.
    void *symbol(const char *name);

private:
    const char *m_file;
    const char *m_package;
    QString m_purpose;
    QMutex m_lock;
    void *m_handle = nullptr; // kept for the run once loaded: its functions stay in use
};

} // namespace vantrel

// Defines the C function `name` of a library's header as one that forwards to the library's own,
// looked up in `library` (an expression giving a SharedLibrary &) on its first call. The code
// that calls it stays as it is; a function of the library used anywhere else must be defined so
// too (the link fails until it is).
#define VANTREL_FORWARD(library, ret, name, params, args)                                      \
    extern "C" ret name params                                                                 \
    {                                                                                          \
        static const auto real = reinterpret_cast<decltype(&::name)>((library).symbol(#name)); \
        return real args;                                                                      \
    }
