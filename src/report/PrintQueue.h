#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vantrel {

// The print system's queues and the one way Vantrel prints: a finished PDF handed to a queue
// through libcups, on A4, and the job followed until the print system has said what became of
// it. Every way a print does not happen throws the catalogue's error naming the queue.
class PrintQueue {
public:
    struct Queue {
        QString name;
        bool isDefault = false;
        bool accepting = true; // false: rejecting jobs (cupsreject)
        bool paused = false;   // stopped (cupsdisable): jobs wait
    };

    // What became of a job the print system took.
    struct Sent {
        QString queue;
        int job = 0;
        int pages = 0;
        int copies = 1;
        bool waiting = false; // the queue is paused: the job waits in it
        QString statusText() const;
    };

    // Every queue the print system offers; throws PrintServerDown (naming `printingTo`) when
    // it cannot be reached.
    static QList<Queue> queues(const QString &printingTo = {});
    // The default queue, else the first; throws NoPrinter when there is none.
    static QString defaultQueue();

    // Hands the PDF at `pdf` (pages long) to `queue`. Throws PrintRejected, PrinterGone,
    // PrintServerDown, PrintJobAborted or PrintFailed.
    static Sent submit(const QString &queue, const QString &pdf, const QString &title, int copies, int pages);

    // Writes the job's PDF through `write` (which returns its page count, 0 when cancelled)
    // into a private temporary folder, then submits it; none when cancelled. The file goes
    // with the folder either way.
    static std::optional<Sent> print(const QString &queue, const QString &title, int copies,
                                     const std::function<int(const QString &pdf)> &write);
};

} // namespace vantrel
