#pragma once
#include "forms/ControlDesign.h"
#include "forms/FormObject.h"
#include "windows/NavigatorDesign.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

class QLabel;
class QPushButton;

namespace vantrel {

class RecordNavigator;

// The entry window: all nine columns, add, delete, re-read and save; its navigator's caption
// numbers the current record, and data errors show in its message box.
class Form2 : public FormObject {
    Q_OBJECT
public:
    explicit Form2(QObject *parent = nullptr);

    static std::span<const ControlDesign> design();
    static const NavigatorDesign &data1Design();

    // The control arrays, indexed from 0; txtFields(8) is the multi-line summary box.
    QLabel *lblLabels(int index) const;
    QWidget *txtFields(int index) const;
    QPushButton *cmdAdd() const;
    QPushButton *cmdDelete() const;
    QPushButton *cmdRefresh() const;
    QPushButton *cmdUpdate() const;
    RecordNavigator *Data1() const;

    // The handlers. The four commands throw on a failing step; their buttons report it.
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void cmdUpdate_Click();
    void Data1_Error(std::int16_t &dataErr, std::int16_t &response);
    void Data1_Reposition();
    void Data1_Validate(std::int16_t &action, std::int16_t &save);
    // Ctrl+Z: brings back the book just deleted, else takes back the last save. A box's own
    // undo of its typing comes first while it has one.
    void undo();
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    std::unique_ptr<FormWindow> createWindow() override;
    void windowLoaded() override;
    void windowShown() override;
    void windowUnloading() override;
    QSize clientSizeTwips() const override { return {5520, 3585}; }
    std::optional<QPoint> positionTwips() const override { return QPoint(1110, 345); }

private:
    std::array<QPointer<QLabel>, 9> m_lblLabels;
    std::array<QPointer<QWidget>, 9> m_txtFields;
    QPointer<QPushButton> m_cmdAdd, m_cmdDelete, m_cmdRefresh, m_cmdUpdate;
    QPointer<RecordNavigator> m_data1;
    // The book the delete command removed, until Ctrl+Z brings it back or a save follows.
    struct Deleted {
        std::int64_t key = 0;
        QString title;
    };
    std::optional<Deleted> m_deleted;
    void setStatus(const QString &text);
};

} // namespace vantrel
