#include "BookWindow.h"
#include "data/BookSchema.h"

#include <QVBoxLayout>

using namespace vantrel;

BookWindow::BookWindow(bool summaryBox)
{
    auto *layout = new QVBoxLayout(this);
    data = new RecordNavigator(this);
    for (const QString &column : BookSchema::columns()) {
        if (column == QStringLiteral("内容简介") && summaryBox) {
            summary = new QPlainTextEdit(this);
            layout->addWidget(summary);
            data->bind(summary, column);
            continue;
        }
        auto *edit = new QLineEdit(this);
        edit->setObjectName(column);
        layout->addWidget(edit);
        lines.push_back(edit);
        data->bind(edit, column);
    }
    layout->addWidget(data);
    data->setErrorHandler([this](std::int16_t &number, std::int16_t &response) {
        log << QStringLiteral("error %1").arg(number);
        if (responseOnReturn != -2)
            response = responseOnReturn;
    });
    data->setRepositionHandler([this] { log << QStringLiteral("reposition"); });
    data->setValidateHandler([this](std::int16_t &action, std::int16_t &save) {
        log << QStringLiteral("validate %1 %2").arg(action).arg(save);
        if (saveOnReturn != -2)
            save = saveOnReturn;
    });
}

QLineEdit *BookWindow::box(const QString &column) const
{
    return findChild<QLineEdit *>(column);
}

void BookWindow::type(const QString &column, const QString &text)
{
    if (column == QStringLiteral("内容简介") && summary) {
        summary->setPlainText(text);
        return;
    }
    QLineEdit *edit = box(column);
    edit->selectAll();
    edit->insert(text);
}

QStringList BookWindow::texts() const
{
    QStringList out;
    for (QLineEdit *e : lines)
        out << e->text();
    if (summary)
        out << summary->toPlainText();
    return out;
}
