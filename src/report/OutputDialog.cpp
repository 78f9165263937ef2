/*
 * Asks whether to print or export, with a spin box for a number when the caller supplies a caption
 * for one. The constructor builds the widgets and wires the buttons. Printing and exporting both
 * close the dialog as accepted, so choice() is what tells them apart; cancelling leaves it at
 * None.
 */
#include "report/OutputDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantrel {

OutputDialog::OutputDialog(const QString &title, const QString &description, const QString &numberLabel, int number,
                           int minimum, int maximum, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("outputDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(description, this);
    text->setObjectName(QStringLiteral("description"));
    text->setWordWrap(true);
    layout->addWidget(text);
    if (!numberLabel.isEmpty()) {
        m_number = new QSpinBox(this);
        m_number->setObjectName(QStringLiteral("numberBox"));
        // The range comes before the value: a new spin box spans 0 to 99 and setValue() clamps, so
        // 150 would end up as 99.
        m_number->setRange(minimum, maximum);
        m_number->setValue(number);
        // The caption without its access key and colon, as the windows name their boxes.
        static const QRegularExpression key(QStringLiteral(R"(\(&.\)|&|：$)"));
        // "份数(&C)：" becomes "份数": the first alternative removes "(&C)", the last the closing
        // colon.
        m_number->setAccessibleName(QString(numberLabel).remove(key));
        auto *form = new QFormLayout;
        auto *label = new QLabel(numberLabel, this);
        label->setBuddy(m_number);
        form->addRow(label, m_number);
        layout->addLayout(form);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(QStringLiteral("打印(&P)…"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("printButton"));
    QPushButton *exportPdf = buttons->addButton(QStringLiteral("导出 PDF(&E)…"), QDialogButtonBox::AcceptRole);
    exportPdf->setObjectName(QStringLiteral("exportButton"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Each button has its own handler because the box's accepted() would not say which was
    // pressed. The choice is stored before accept(), so it is set when the dialog finishes.
    connect(print, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Print;
        accept();
    });
    connect(exportPdf, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Export;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    print->setDefault(true);
    if (m_number) {
        m_number->setFocus();
        m_number->selectAll();
    }
}

int OutputDialog::number() const
{
    // Without a box the answer is 0, which a caller can also get from a box whose minimum allows
    // it.
    return m_number ? m_number->value() : 0;
}

} // namespace vantrel
