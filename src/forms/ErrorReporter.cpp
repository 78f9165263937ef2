#include "forms/ErrorReporter.h"
#include "forms/MessageBox.h"
#include "core/Error.h"

#include <QString>
#include <exception>

namespace vantrel {

void ErrorReporter::reportUnhandled(int number, const QString &text)
{
    MessageBox::show(QStringLiteral("运行时错误 %1：\n\n%2").arg(number).arg(text));
}

bool ErrorReporter::guard(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Error &e) {
        reportUnhandled(e.number(), e.text());
    } catch (const std::bad_alloc &) {
        reportUnhandled(7, QStringLiteral("内存不足。"));
    } catch (const std::exception &e) {
        reportUnhandled(ErrorCatalog::InvalidCall, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace vantrel
