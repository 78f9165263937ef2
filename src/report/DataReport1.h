#pragma once
#include "FormObject.h"

#include <functional>

namespace vantrel {

// The book report object and its window.
class DataReport1 : public FormObject {
    Q_OBJECT
public:
    using InstanceReference = std::function<DataReport1 &()>;

    explicit DataReport1(QObject *parent = nullptr);

    // Runs once, inside the creation of the report; reaches the report through its reference.
    void DataReport_Initialize(const InstanceReference &self);

    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // How many times DataReport_Initialize has run in this process.
    static int initializations();

protected:
    FormWindow *createWindow() override;
    QSize clientSizeTwips() const override { return {11880, 8595}; }

private:
    QString m_title;
};

} // namespace vantrel
