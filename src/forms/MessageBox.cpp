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

bool MessageBox::askRetry(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, applicationTitle(), text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("VantrelMessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton *retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("放弃更改"), QMessageBox::DestructiveRole);
    box.setDefaultButton(retry);
    box.exec();
    return box.clickedButton() == retry;
}

} // namespace vantrel
