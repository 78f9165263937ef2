#include "forms/FormObject.h"
#include "core/OnFailure.h"
#include "forms/FormWindow.h"
#include "forms/Twips.h"

#include <QLayout>
#include <QMenuBar>
#include <QSettings>

namespace vantrel {

FormObject::FormObject(const QString &name, QObject *parent)
    : QObject(parent),
      m_name(name)
{
}

namespace {

// Where a window is kept between runs: Qt's saved geometry under "windows/NAME/geometry" in the
// program's settings file (Vantrel.conf, beside the `database` setting).
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"), QStringLiteral("Vantrel"));
}

QString geometryKey(const QString &name)
{
    return QStringLiteral("windows/%1/geometry").arg(name);
}

} // namespace

FormObject::~FormObject()
{
    keepGeometry(); // a window still loaded at the end of the run
    delete m_window.data();
}

void FormObject::keepGeometry() const
{
    if (!m_window || !m_shown || m_window->isMinimized())
        return; // never shown, or minimized: nothing the user would want back
    settings().setValue(geometryKey(m_name), m_window->saveGeometry());
}

void FormObject::load()
{
    if (m_window)
        return;
    beforeLoad();
    std::unique_ptr<FormWindow> window = createWindow();
    window->setObjectName(m_name);
    m_shown = false;
    m_window = window.get();
    {
        const OnFailure forgotten([this] { m_window = nullptr; }); // no half-built window stays behind
        finishLoad(window.get());
    }
    window.release(); // from here on unload() deletes it
}

void FormObject::finishLoad(FormWindow *window)
{
    connect(window, &FormWindow::closeRequested, this, &FormObject::unload);
    emit loaded(this);

    const QSize client = Twips::toPixels(clientSizeTwips().width(), clientSizeTwips().height());
    const int menuHeight = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    window->resize(client.width(), client.height() + menuHeight);
    // The stored size is the client area's; styles differ in what the frame around it takes.
    if (window->layout())
        window->layout()->activate();
    const QSize shortBy = client - window->clientArea()->size();
    if (!shortBy.isNull())
        window->resize(window->size() + shortBy);
    if (auto pos = positionTwips())
        window->move(Twips::toPixels(pos->x()), Twips::toPixels(pos->y()));
    // Where and how the user left it last time, once there is a last time.
    const QByteArray kept = settings().value(geometryKey(m_name)).toByteArray();
    if (!kept.isEmpty())
        window->restoreGeometry(kept);
    windowLoaded();
}

void FormObject::show()
{
    load();
    if (!m_window)
        return;
    m_window->show();
    m_shown = true;
    m_window->raise();
    m_window->activateWindow();
    windowShown();
}

void FormObject::hide()
{
    if (!m_window)
        return;
    keepGeometry();
    m_window->hide();
}

bool FormObject::isVisible() const
{
    return m_window && m_window->isVisible();
}

void FormObject::unload()
{
    if (!m_window || m_unloading)
        return;
    m_unloading = true;
    {
        const OnFailure kept([this] { m_unloading = false; }); // the window stays; a later close tries again
        windowUnloading();
    }
    keepGeometry();
    FormWindow *window = m_window;
    m_window = nullptr;
    window->hide();
    // Deferred: we may be inside one of the window's own notifications.
    window->deleteLater();
    m_unloading = false;
    emit unloaded(this);
}

} // namespace vantrel
