#include "navigator/ChangeFollower.h"
#include "navigator/RecordNavigatorPrivate.h"
#include "navigator/RecordNavigator.h"
#include "data/BookCursor.h"
#include "forms/ErrorReporter.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

namespace vantrel {

ChangeFollower::ChangeFollower(RecordNavigatorPrivate &navigator)
    : d(navigator),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(intervalMs());
    ErrorReporter::connect(m_timer, &QTimer::timeout, this, &ChangeFollower::check);
}

int ChangeFollower::intervalMs()
{
    bool given = false;
    const int ms = qEnvironmentVariableIntValue("VANTREL_TEST_FOLLOW_MS", &given);
    return given && ms > 0 ? ms : 1000;
}

ChangeFollower::~ChangeFollower()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void ChangeFollower::start()
{
    stop();
    if (!d.cursor)
        return;
    m_window = d.q.window();
    m_window->installEventFilter(this);
    m_timer->start();
    const int fd = d.cursor->changeSocket();
    if (fd >= 0) {
        m_socket = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        ErrorReporter::connect(m_socket, &QSocketNotifier::activated, this, &ChangeFollower::check);
    }
}

void ChangeFollower::stop()
{
    m_timer->stop();
    delete m_socket;
    m_socket = nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool ChangeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate)
        ErrorReporter::guard([this] { check(); });
    return false;
}

void ChangeFollower::check()
{
    // A hidden window is checked when it shows again and becomes active; a socket's news is
    // taken at once, or it would stay readable and wake us again and again.
    if (m_socket || (m_window && m_window->isVisible())) {
        if (!d.followOthers() && m_socket) {
            // The watch has failed (a lost connection): the next thing the user does meets the
            // failure and says so, so nothing polls a dead socket meanwhile.
            delete m_socket;
            m_socket = nullptr;
        }
    }
    emit d.q.othersChecked(d.othersPending);
}

} // namespace vantrel
