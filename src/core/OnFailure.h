#pragma once
#include <exception>
#include <utility>

namespace vantrel {

// Undoes a half-done step when its scope is left by an exception, and only then; the failure
// goes on up unchanged. The undo runs while the exception unwinds, so it must not throw.
template<class Undo>
class OnFailure {
public:
    explicit OnFailure(Undo undo) : m_undo(std::move(undo)),
                                    m_unwinding(std::uncaught_exceptions()) { }
    ~OnFailure()
    {
        if (std::uncaught_exceptions() > m_unwinding)
            m_undo();
    }
    OnFailure(const OnFailure &) = delete;
    OnFailure &operator=(const OnFailure &) = delete;

private:
    Undo m_undo;
    int m_unwinding;
};

} // namespace vantrel
