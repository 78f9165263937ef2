/*
 * Turns two window events into signals: a close becomes closeRequested, and a resize of the
 * central widget becomes clientResized.
 */
#include "forms/FormWindow.h"
#include "forms/ErrorReporter.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace vantrel {

FormWindow::FormWindow(QWidget *parent)
    : QMainWindow(parent)
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->installEventFilter(this);
    setCentralWidget(client);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    // A close that failed keeps the window, and with it whatever it holds.
    if (ErrorReporter::guard([this] { emit closeRequested(); }))
        event->accept();
    else
        event->ignore();
}

bool FormWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The central widget's own size is reported, which leaves out the menu bar; the event still
    // goes on to the base class.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        emit clientResized(static_cast<QResizeEvent *>(event)->size());
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vantrel
