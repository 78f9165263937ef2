#pragma once
#include <QString>
#include <stdexcept>

namespace vantrel {

// A failed import: the Chinese text the user is shown. Nothing has been written when it is thrown.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &text);
    const QString &text() const { return m_text; }

    // A system error number in words the user reads: "没有权限", "磁盘空间不足", …
    static QString reason(int errorNumber);

private:
    QString m_text;
};

} // namespace vantrel
