#pragma once
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

namespace vantrel {

// The one boundary between Qt's event dispatch and our code: whatever a handler throws (our
// Error, std::bad_alloc, any other exception) is caught here and reported in a box titled
// Vantrel, and the program goes on. Exceptions must never unwind through Qt.
class ErrorReporter {
public:
    // Runs a handler; returns false when it failed (and the failure has been reported), or
    // when the user stopped it in a save's box (SaveStopped: seen already, so not reported).
    static bool guard(const std::function<void()> &handler);
    // For code that must not open a box while it runs (a paint event): the failure is
    // reported once the current event is over.
    static bool guardDeferred(const std::function<void()> &handler);

    // Connects a signal (a button's clicked, an action's triggered, a timer's timeout …) to a
    // handler that runs inside guard(): a member of receiver taking no arguments, or a callable
    // taking the signal's arguments or none.
    template<typename Sender, typename Signal, typename Receiver, typename Handler>
    static QMetaObject::Connection connect(const Sender *sender, Signal signal, Receiver *receiver, Handler handler)
    {
        return QObject::connect(sender, signal, receiver, [receiver, handler](const auto &...args) mutable {
            guard([&] {
                if constexpr (std::is_member_function_pointer_v<Handler>)
                    (receiver->*handler)();
                else if constexpr (std::is_invocable_v<Handler &, decltype(args)...>)
                    handler(args...);
                else
                    handler();
            });
        });
    }

private:
    static void reportUnhandled(int number, const QString &text);
    static void report(const std::exception_ptr &failure);
};

} // namespace vantrel
