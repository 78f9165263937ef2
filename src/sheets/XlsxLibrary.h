#pragma once

namespace vantrel {

// libxlsxwriter, loaded when a workbook is first written rather than at start-up: it pulls in
// libcrypto, whose loading costs a CSV export or import several milliseconds of its run.
// XlsxLibrary.cpp defines the libxlsxwriter functions XlsxWriter calls; each looks its real one
// up once. A function used anywhere else must be added there (the link fails until it is).
class XlsxLibrary {
public:
    // The function in libxlsxwriter; throws InternalError naming the library when it cannot be
    // loaded.
    static void *symbol(const char *name);
};

} // namespace vantrel
