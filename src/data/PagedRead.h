#pragma once
#include "data/Database.h"

#include <functional>
#include <optional>
#include <utility>

namespace vantrel {

// A long read (a report, a sheet, a copy) as a run of short reads. On a file each page is a
// read transaction of its own: between pages no snapshot holds the log back, so the saving
// program's fold can start it afresh, and the run tells whether another connection committed
// after its first page (the file's data_version, and, since a fold of the log moves that too,
// the history's last line and the row count). On a server a long snapshot holds back no log,
// so the pages share the first page's REPEATABLE READ snapshot and nothing can change.
class PagedRead {
public:
    enum class Mode {
        Pages,      // short reads where the engine gains by them
        OneSnapshot // every page in the first page's snapshot, on any engine
    };
    explicit PagedRead(Database &db, Mode mode = Mode::Pages);
    PagedRead(const PagedRead &) = delete;
    PagedRead &operator=(const PagedRead &) = delete;

    // Runs `read` as one page: in a read transaction of its own, or in the run's snapshot.
    // What is read there should be taken out and worked on after it returns.
    void page(const std::function<void()> &read);
    // True once a page found that another connection committed after the first page.
    bool changed() const { return m_changed; }
    // True when every page reads in one snapshot.
    bool oneSnapshot() const { return m_snapshot.has_value(); }
    // Ends the run's snapshot, if it holds one.
    void finish();

    // Rows a reader takes in one page: enough that the short reads cost little beside the
    // work on the rows, few enough that a page is read in a millisecond or two.
    static int rowsPerPage() { return s_rowsPerPage; }
    // Fewer rows a page, so that a test can change the list between pages.
    static void setRowsPerPage(int rows) { s_rowsPerPage = std::max(1, rows); }

private:
    Database &m_db;
    std::optional<Database::Transaction> m_snapshot;
    using Signature = std::pair<QVariant, QVariant>;
    Signature signature();

    std::optional<Statement> m_version;
    std::optional<Statement> m_signature;
    std::optional<qint64> m_last;
    Signature m_first;
    bool m_changed = false;
    static inline int s_rowsPerPage = 500;
};

} // namespace vantrel
