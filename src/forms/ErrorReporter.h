#pragma once
#include <QString>
#include <functional>

namespace vantrel {

// The notification boundary: runs a handler and reports whatever it throws in a box titled
// Vantrel. The program goes on after any error.
class ErrorReporter {
public:
    // Returns false when the handler failed (and the failure has been reported).
    static bool guard(const std::function<void()> &handler);
    static void reportUnhandled(int number, const QString &text);
};

} // namespace vantrel
