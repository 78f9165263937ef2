#pragma once
#include "report/DocumentOutput.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;

namespace vantrel {

class ReportDocument;
class ReportPreview;

// The report window's client area: a tool bar (pages, zoom, print, PDF) over the preview.
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    // Shares the document with its report: a window that is going may outlive the report.
    explicit ReportViewer(std::shared_ptr<ReportDocument> document, QWidget *parent = nullptr);

    ReportPreview *preview() const { return m_preview; }

    // After the document has read its rows again: new page count, same page where possible.
    void reload();

    // The tool bar's commands. The dialog-free parts take the file or printer and throw.
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void print();
    void exportPdf();
    // Prints pages [from, to] (zero-based) on a queue; the status line says what became of
    // it. False when cancelled.
    bool printTo(const QString &queue, int copies = 1, int from = 0, int to = -1);
    bool exportPdfTo(const QString &path);
    // Price labels for every book, and the low-stock list: each asks, then prints or exports.
    void labels();
    void lowStock();

    // The line under the preview: what the last print or export did.
    QLabel *statusLine() const { return m_status; }

private:
    QAction *addCommand(const QString &name, const QString &text, const QList<QKeySequence> &keys,
                        void (ReportViewer::*handler)());
    void jumpToTypedPage();
    void output(bool print, const QString &title, const QString &fileName, const DocumentOutput::Write &write);
    void showPosition();

    std::shared_ptr<ReportDocument> m_document;
    ReportPreview *m_preview;
    QLabel *m_position;
    QLineEdit *m_pageBox;
    QLabel *m_status;
};

} // namespace vantrel
