#pragma once
#include "data/Command1.h"
#include "data/DataEnvironment1.h"
#include "data/PagedRead.h"
#include "report/ReportLayout.h"
#include "report/ReportPainter.h"

#include <QCache>
#include <QStringList>
#include <functional>
#include <optional>

class QPainter;
class QPagedPaintDevice;

namespace vantrel {

// A report bound to its data: the design, the title, the rows of the report environment's
// command. Reading counts the rows; a page's rows are fetched when that page is painted and a
// few recent pages are kept, so the preview never holds the table.
class ReportDocument {
public:
    // Called after each page with (pages done, page count); false cancels.
    using Progress = std::function<bool(int done, int total)>;

    ReportDocument(const ReportDesign &design, const QString &title);

    DataEnvironment1 &environment() { return m_environment; }
    const ReportDesign &design() const { return m_design; }
    const QString &title() const { return m_title; }

    // (Re)reads the rows: opens the connection if needed and runs the command. Throws.
    void read();
    void close();
    qint64 rowCount() const { return m_environment.Command1().recordCount(); }

    ReportLayout layout(QSize paperTwips = ReportLayout::a4Twips()) const;
    QList<QStringList> pageRows(const ReportLayout &layout, int page);
    void paintPage(QPainter &painter, const ReportLayout &layout, int page);

    // Paints pages [from, to] (zero-based; to -1: the last) onto a paged device whose
    // painter is active and set to twips from the paper's corner. False when cancelled.
    bool paintPages(QPainter &painter, QPagedPaintDevice &device, const ReportLayout &layout, int from, int to,
                    const Progress &progress = {});

    // Runs work (painting pages in order) over rows read afresh, a few pages at a time in
    // short reads, so no snapshot holds the log back for the whole run (PagedRead). Every book
    // that stays in the list meanwhile is painted once, in its place. Returns false when the
    // pages painted no longer match the count they were laid out by (books were added or
    // removed meanwhile): the output then has to be made again, with Mode::OneSnapshot, where
    // the count and every page come from one read.
    bool readConsistently(const std::function<void()> &work, PagedRead::Mode mode = PagedRead::Mode::Pages);
    // True when the last readConsistently saw other connections' commits between its pages:
    // the pages are right in number and hold each book once, but were read at different times.
    bool changedDuringRead() const { return m_changedDuringRead; }

private:
    QList<QStringList> fetch(qint64 first, int count); // rows [first, first + count) as text

    const ReportDesign &m_design;
    QString m_title;
    DataEnvironment1 m_environment;
    ReportPainter m_painter;
    bool m_read = false;
    // While readConsistently runs: its reads and the rows its pages should have taken.
    PagedRead *m_run = nullptr;
    std::optional<Command1::Pass> m_pass;
    qint64 m_passRows = 0;
    bool m_passToEnd = false;
    bool m_changedDuringRead = false;
    QCache<qint64, QList<QStringList>> m_pages; // first row -> rows of a recently painted page
};

} // namespace vantrel
