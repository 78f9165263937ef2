#pragma once
#include <QString>
#include <stdexcept>

namespace vantrel {

// A failed import: the Chinese text the user is shown. Nothing has been written when it is thrown.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &text);
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace vantrel
