#pragma once
#include <QMainWindow>

namespace vantrel {

// The top-level window of a window object. Closing it from its frame asks its object to
// unload; nothing can refuse that.
class FormWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FormWindow(QWidget *parent = nullptr);

    QWidget *clientArea() const { return centralWidget(); }

signals:
    void closeRequested();
    void clientResized(QSize size);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vantrel
