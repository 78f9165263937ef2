#pragma once
#include <functional>

namespace vantrel {

// A server may end a transaction that collided with another clerk's (a serialization failure
// or a deadlock: TransactionAborted); nothing of it was stored, so it is run again, a few
// times and with a growing pause, before the user hears of it.
class TransactionRetry {
public:
    static constexpr int attempts = 4;

    // `work` is one whole transaction, begun and committed inside it.
    static void run(const std::function<void()> &work);
};

} // namespace vantrel
