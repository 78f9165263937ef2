#include "report/PrintQueue.h"
#include "core/Error.h"
#include "forms/WaitCursor.h"
#include "report/CupsLibrary.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

namespace vantrel {

namespace {

// How long a job is followed before it counts as on its way: a capture or a local printer
// settles well within it; a job still processing after it has been taken.
constexpr int followMs = 3000;

QString lastError(const CupsLibrary &cups)
{
    const char *text = cups.lastErrorString();
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("错误 0x%1").arg(int(cups.lastError()), 4, 16, QLatin1Char('0'));
}

QString printerNamed(const QString &queue)
{
    return queue.isEmpty() ? QStringLiteral("默认打印机") : QStringLiteral("打印机“%1”").arg(queue);
}

[[noreturn]] void throwLastError(const CupsLibrary &cups, const QString &queue)
{
    switch (cups.lastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        throw Error(ErrorCatalog::PrintRejected, {queue});
    case IPP_STATUS_ERROR_NOT_FOUND:
        throw Error(ErrorCatalog::PrinterGone, {queue});
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        throw Error(ErrorCatalog::PrintServerDown, {printerNamed(queue), lastError(cups)});
    default:
        throw Error(ErrorCatalog::PrintFailed, {queue, lastError(cups)});
    }
}

bool isTrue(const char *value)
{
    return value && (qstrcmp(value, "true") == 0 || qstrcmp(value, "1") == 0);
}

// The job's state as the print system has it now; none when it is not listed.
std::optional<ipp_jstate_t> jobState(const CupsLibrary &cups, const QString &queue, int id)
{
    cups_job_t *jobs = nullptr;
    const QByteArray name = queue.toUtf8();
    const int count = cups.getJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    std::optional<ipp_jstate_t> state;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == id)
            state = jobs[i].state;
    cups.freeJobs(count, jobs);
    return state;
}

} // namespace

QString PrintQueue::Sent::statusText() const
{
    QString text = QStringLiteral("已发送到打印机“%1”：%2 页。").arg(queue).arg(pages);
    if (copies > 1)
        text += QStringLiteral("共 %1 份。").arg(copies);
    if (waiting)
        text += QStringLiteral("打印机已暂停，任务在队列中等待，打印机恢复后才会打印。");
    return text;
}

QList<PrintQueue::Queue> PrintQueue::queues(const QString &printingTo)
{
    const CupsLibrary &cups = CupsLibrary::get();
    cups_dest_t *dests = nullptr;
    const int count = cups.getDests2(CUPS_HTTP_DEFAULT, &dests);
    // A server without queues answers "not found": no printers, not an unreachable server.
    if (count == 0 && cups.lastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cups.lastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw Error(ErrorCatalog::PrintServerDown, {printerNamed(printingTo), lastError(cups)});
    QList<Queue> found;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // a saved set of options, not a queue
        Queue queue;
        queue.name = QString::fromUtf8(dest.name);
        queue.isDefault = dest.is_default;
        const char *accepting = cups.getOption("printer-is-accepting-jobs", dest.num_options, dest.options);
        queue.accepting = !accepting || isTrue(accepting);
        const char *state = cups.getOption("printer-state", dest.num_options, dest.options);
        queue.paused = state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED;
        found.append(queue);
    }
    cups.freeDests(count, dests);
    return found;
}

QString PrintQueue::defaultQueue()
{
    const QList<Queue> all = queues();
    for (const Queue &queue : all)
        if (queue.isDefault)
            return queue.name;
    if (all.isEmpty())
        throw Error(ErrorCatalog::NoPrinter);
    return all.constFirst().name;
}

PrintQueue::Sent PrintQueue::submit(const QString &queue, const QString &pdf, const QString &title, int copies,
                                    int pages)
{
    const WaitCursor waiting; // the print system may take its time to answer
    const CupsLibrary &cups = CupsLibrary::get();
    std::optional<Queue> target;
    for (const Queue &each : queues(queue))
        if (each.name == queue)
            target = each;
    if (!target)
        throw Error(ErrorCatalog::PrinterGone, {queue});
    if (!target->accepting)
        throw Error(ErrorCatalog::PrintRejected, {queue});

    cups_option_t *options = nullptr;
    int optionCount = 0;
    // The report is laid out for A4 whatever the queue's own paper: the job says so, so the
    // print system neither shrinks it onto other paper nor pages it anew.
    optionCount = cups.addOption("media", "iso_a4_210x297mm", optionCount, &options);
    optionCount = cups.addOption("copies", QByteArray::number(std::max(1, copies)).constData(), optionCount, &options);
    const QByteArray name = queue.toUtf8(), file = pdf.toLocal8Bit(), jobTitle = title.toUtf8();
    const int id = cups.printFile2(CUPS_HTTP_DEFAULT, name.constData(), file.constData(), jobTitle.constData(),
                                   optionCount, options);
    cups.freeOptions(optionCount, options);
    if (id <= 0)
        throwLastError(cups, queue);

    Sent sent{queue, id, pages, std::max(1, copies), target->paused};
    if (sent.waiting)
        return sent;
    const QDeadlineTimer deadline(followMs);
    for (;;) {
        const std::optional<ipp_jstate_t> state = jobState(cups, queue, id);
        if (state == IPP_JSTATE_ABORTED)
            throw Error(ErrorCatalog::PrintJobAborted, {queue, QString::number(id), QStringLiteral("被打印系统中止")});
        if (state == IPP_JSTATE_CANCELED)
            throw Error(ErrorCatalog::PrintJobAborted, {queue, QString::number(id), QStringLiteral("已被取消")});
        if (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_HELD) {
            sent.waiting = true;
            return sent;
        }
        // Gone from the list: done, and the server keeps no history of it.
        if (!state || state == IPP_JSTATE_COMPLETED)
            return sent;
        if (deadline.hasExpired()) {
            // Still queued: a printer that stopped itself on a fault keeps the job waiting.
            for (const Queue &each : queues(queue))
                if (each.name == queue)
                    sent.waiting = each.paused;
            return sent;
        }
        QThread::msleep(50);
    }
}

std::optional<PrintQueue::Sent> PrintQueue::print(const QString &queue, const QString &title, int copies,
                                                  const std::function<int(const QString &pdf)> &write)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(ErrorCatalog::PathAccess, {folder.path(), folder.errorString()});
    const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
    const int pages = write(pdf);
    if (pages <= 0)
        return std::nullopt;
    return submit(queue, pdf, title, copies, pages);
}

} // namespace vantrel
