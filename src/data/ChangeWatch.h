#pragma once
#include <cstdint>

namespace vantrel {

// Tells a connection that other connections have committed changes to the book table, so
// that what is on screen can be read again without the user asking. Checking must stay cheap
// when nothing has changed: it runs on a short timer for as long as a window is open.
class ChangeWatch {
public:
    virtual ~ChangeWatch() = default;

    // True when another connection may have changed or deleted the row with this key since
    // the last call (the first call only sets the starting point). Throws Error.
    virtual bool changed(std::int64_t key) = 0;

    // A descriptor that turns readable when a change arrives, for a socket notifier; -1 when
    // changes are found only by calling changed() (on a timer).
    virtual int socket() const { return -1; }

    // True when others' saves are found only by asking the server on the timer (no notices):
    // the window then says how often it asks.
    virtual bool polls() const { return false; }
};

} // namespace vantrel
