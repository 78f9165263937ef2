#pragma once
#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QTimer;

namespace vantrel {

class RecordNavigatorPrivate;

// Brings other clerks' saves and deletes of the book on screen into a navigator's boxes
// without a refresh click: on a short timer while the window shows, at once when the window
// becomes active, and when the cursor's change socket turns readable.
class ChangeFollower : public QObject {
public:
    // How often an open, visible navigator asks whether others have committed: a second, or
    // what VANTREL_TEST_FOLLOW_MS says (tests, so that they wait for checks, not seconds).
    static int intervalMs();

    explicit ChangeFollower(RecordNavigatorPrivate &navigator);
    ~ChangeFollower() override;

    // Follows the navigator's newly opened record set; stop() before that set goes.
    void start();
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    RecordNavigatorPrivate &d;
    QTimer *m_timer;
    QSocketNotifier *m_socket = nullptr;
    QPointer<QWidget> m_window;
};

} // namespace vantrel
