#pragma once
#include "core/SharedLibrary.h"

namespace vantrel {

// libzint, loaded when a barcode is first drawn (price labels). ZintLibrary.cpp defines the
// functions Code128 calls.
class ZintLibrary {
public:
    static SharedLibrary &get();
};

} // namespace vantrel
