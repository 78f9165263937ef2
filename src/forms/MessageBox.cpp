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

bool MessageBox::ask(const QString &text, const QString &yes, const QString &no)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("VantrelMessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton *accept = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *decline = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(decline);
    box.setEscapeButton(decline);
    box.exec();
    return box.clickedButton() == accept;
}

} // namespace vantrel
