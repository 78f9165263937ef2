#pragma once

namespace vantrel {

// The hourglass over the whole application for as long as this object lives: around work
// that may wait on a database (a lock, a server, the network). Nested ones show one hourglass.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    static bool shown(); // safe from any thread
};

} // namespace vantrel
