#pragma once
#include "core/Error.h"

#include <functional>

// The error number a call throws, 0 when it throws nothing.
inline int thrownNumber(const std::function<void()> &call)
{
    try {
        call();
    } catch (const vantrel::Error &e) {
        return e.number();
    }
    return 0;
}
