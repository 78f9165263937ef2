#pragma once
#include "core/SharedLibrary.h"

namespace vantrel {

// libxlsxwriter (and the libminizip and libcrypto it pulls in), loaded when an XLSX sheet is
// first written. XlsxLibrary.cpp defines the functions XlsxWriter calls.
class XlsxLibrary {
public:
    static SharedLibrary &get();
};

} // namespace vantrel
