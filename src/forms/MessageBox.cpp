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

} // namespace vantrel
