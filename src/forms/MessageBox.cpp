/*
 * Shows application-modal boxes over the active window and blocks in exec() until the user
 * answers; show() offers one button, choose() maps the clicked button back to its index.
 */
#include "forms/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vantrel {

QString MessageBox::applicationTitle()
{
    return QStringLiteral("Vantrel");
}

void MessageBox::show(const QString &text, int /*buttons: only 0, OK, is used*/, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? applicationTitle() : title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("VantrelMessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

int MessageBox::choose(const QString &text, const QStringList &buttons, int defaultButton, int escapeButton)
{
    QMessageBox box(QMessageBox::Warning, applicationTitle(), text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("VantrelMessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPushButton *> added;
    // One role for all: the box then keeps them in the order given on every desktop.
    for (const QString &caption : buttons)
        added << box.addButton(caption, QMessageBox::ActionRole);
    // value() gives null for an index outside the list, so such an index reads nothing past the
    // end.
    box.setDefaultButton(added.value(defaultButton));
    box.setEscapeButton(added.value(escapeButton));
    box.exec();
    // indexOf gives -1 when none of the added buttons was clicked, and the caller then gets
    // escapeButton; a click on the second button gives 1.
    const int chosen = int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    return chosen < 0 ? escapeButton : chosen;
}

} // namespace vantrel
