#pragma once
#include "core/SharedLibrary.h"

namespace vantrel {

// libminizip, loaded when an XLSX sheet is first read. MinizipLibrary.cpp defines the
// functions XlsxReader calls.
class MinizipLibrary {
public:
    static SharedLibrary &get();
};

} // namespace vantrel
