#pragma once
#include "forms/FormObject.h"
#include "report/ReportDesign.h"

#include <functional>
#include <memory>

namespace vantrel {

class ReportDocument;
class ReportViewer;

// The book report object and its window.
class DataReport1 : public FormObject {
    Q_OBJECT
public:
    using InstanceReference = std::function<DataReport1 &()>;

    explicit DataReport1(QObject *parent = nullptr);
    ~DataReport1() override;

    // The report's design: settings, sections, controls, fonts, colours and binding.
    static const ReportDesign &design();

    // Runs once, inside the creation of the report; reaches the report through its reference.
    void DataReport_Initialize(const InstanceReference &self);

    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The report as shown: its rows are read at each show. Null before the first show.
    ReportDocument *document() const { return m_document.get(); }
    ReportViewer *viewer() const;

protected:
    void beforeLoad() override;
    std::unique_ptr<FormWindow> createWindow() override;
    void windowShown() override;
    void windowUnloading() override;
    QSize clientSizeTwips() const override { return {11880, 8595}; }

private:
    QString m_title;
    std::shared_ptr<ReportDocument> m_document; // shared with the viewer of its window
    bool m_justRead = false;
};

} // namespace vantrel
