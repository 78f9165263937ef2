#include "report/ReportDocument.h"
#include "core/OnFailure.h"
#include "data/Database.h"
#include "core/Error.h"
#include "forms/WaitCursor.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <optional>

namespace vantrel {

ReportDocument::ReportDocument(const ReportDesign &design, const QString &title)
    : m_design(design),
      m_title(title),
      m_painter(design, title),
      m_pages(16)
{
}

void ReportDocument::read()
{
    const WaitCursor waiting; // connecting may wait on a lock or a server
    m_read = false;
    m_pages.clear();
    // A fresh connection each time: the file at the fixed path now, even if it was replaced.
    m_environment.close();
    m_environment.open(m_design.boundFields());
    m_read = true;
}

void ReportDocument::close()
{
    m_read = false;
    m_pages.clear();
    m_environment.close();
}

ReportLayout ReportDocument::layout(QSize paperTwips) const
{
    return ReportLayout(m_design, m_read ? rowCount() : 0, paperTwips);
}

QList<QStringList> ReportDocument::pageRows(const ReportLayout &layout, int page)
{
    const int count = layout.rowsOn(page);
    if (!m_read || count == 0)
        return {};
    const qint64 first = layout.firstRow(page);
    if (auto *cached = m_pages.object(first); cached && cached->size() >= count)
        return cached->mid(0, count);
    auto rows = fetch(first, count);
    m_pages.insert(first, new QList<QStringList>(rows));
    return rows;
}

void ReportDocument::paintPage(QPainter &painter, const ReportLayout &layout, int page)
{
    m_painter.paintPage(painter, layout, page, pageRows(layout, page));
}

bool ReportDocument::paintPages(QPainter &painter, QPagedPaintDevice &device, const ReportLayout &layout, int from,
                                int to, const Progress &progress)
{
    if (to < 0 || to >= layout.pageCount())
        to = layout.pageCount() - 1;
    from = std::clamp(from, 0, to);
    if (m_run) {
        m_pass.reset();
        m_passRows = 0;
        for (int page = from; page <= to; ++page)
            m_passRows += layout.rowsOn(page);
        m_passToEnd = to == layout.pageCount() - 1;
    }
    const int total = to - from + 1;
    for (int page = from; page <= to; ++page) {
        if (page > from && !device.newPage())
            throw Error(ErrorCatalog::NewPageFailed);
        // Each page reads its own rows; nothing of the table accumulates.
        m_painter.paintPage(painter, layout, page, fetch(layout.firstRow(page), layout.rowsOn(page)));
        if (progress && !progress(page - from + 1, total))
            return false;
    }
    return true;
}

QList<QStringList> ReportDocument::fetch(qint64 first, int count)
{
    const WaitCursor waiting; // a page's rows may wait on a server
    if (!m_run)
        return m_environment.Command1().fetch(first, count, m_design.boundFields());
    // Painting in order: each page's rows follow the last page's.
    if (!m_pass)
        m_pass.emplace(m_environment.Command1().pass(*m_run, first, m_design.boundFields()));
    return m_pass->take(count);
}

bool ReportDocument::readConsistently(const std::function<void()> &work, PagedRead::Mode mode)
{
    m_read = false;
    m_pages.clear();
    m_changedDuringRead = false;
    Connection1 &connection = m_environment.Connection1();
    std::optional<WaitCursor> waiting(std::in_place);
    connection.open();
    PagedRead run(connection.database(), mode);
    run.page([&] { m_environment.Command1().execute(m_design.boundFields()); });
    waiting.reset();
    m_read = true;
    m_run = &run;
    m_passRows = 0;
    m_passToEnd = false;
    const OnFailure ended([&] {
        m_pass.reset();
        m_run = nullptr;
    });
    work();
    // The pages were laid out by the count: they hold every book once only if the rows they
    // took are as many, with none left after the last page (in one snapshot they are).
    waiting.emplace(); // the last look may wait
    const bool held =
        run.oneSnapshot() || !m_pass || (m_pass->taken() == m_passRows && (!m_passToEnd || m_pass->atEnd()));
    m_pass.reset();
    m_run = nullptr;
    run.finish();
    waiting.reset();
    m_changedDuringRead = held && run.changed();
    return held;
}

} // namespace vantrel
