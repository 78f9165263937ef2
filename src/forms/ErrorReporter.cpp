#include "forms/ErrorReporter.h"
#include "core/Error.h"
#include "core/SaveStopped.h"
#include "forms/MessageBox.h"

#include <QCoreApplication>
#include <QTimer>
#include <new>

namespace vantrel {

void ErrorReporter::reportUnhandled(int number, const QString &text)
{
    MessageBox::show(QStringLiteral("操作没有完成（错误 %1）：\n\n%2").arg(QString::number(number), text));
}

void ErrorReporter::report(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SaveStopped &) {
        // The user has settled it in its box and chose to stay.
    } catch (const Error &e) {
        reportUnhandled(e.number(), e.text());
    } catch (const std::bad_alloc &) {
        reportUnhandled(ErrorCatalog::OutOfMemory, ErrorCatalog::text(ErrorCatalog::OutOfMemory));
    } catch (const std::exception &e) {
        const Error internal(ErrorCatalog::InternalError, {QString::fromLocal8Bit(e.what())});
        reportUnhandled(internal.number(), internal.text());
    } catch (...) {
        const Error internal(ErrorCatalog::InternalError, {QStringLiteral("未知的异常")});
        reportUnhandled(internal.number(), internal.text());
    }
}

bool ErrorReporter::guard(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        // Reporting may itself fail (no memory for the box): nothing of it may reach Qt.
        try {
            report(std::current_exception());
        } catch (...) {
        }
    }
    return false;
}

bool ErrorReporter::guardDeferred(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        // Held by the application, not the widget: a widget that goes meanwhile loses no report.
        std::exception_ptr failure = std::current_exception();
        QTimer::singleShot(0, QCoreApplication::instance(), [failure] { guard([&] { std::rethrow_exception(failure); }); });
    }
    return false;
}

} // namespace vantrel
