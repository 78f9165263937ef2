#pragma once
#include <QDialog>

class QLabel;
class QSpinBox;

namespace vantrel {

// A small choice before labels or a list are made: what will come out, an optional number
// (copies of a label, the quantity below which stock is low), and print or export.
class OutputDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { None,
                        Print,
                        Export };

    // numberLabel empty: no number asked.
    OutputDialog(const QString &title, const QString &description, const QString &numberLabel, int number,
                 int minimum, int maximum, QWidget *parent);

    Choice choice() const { return m_choice; }
    int number() const;
    QSpinBox *numberBox() const { return m_number; }

private:
    Choice m_choice = Choice::None;
    QSpinBox *m_number = nullptr;
};

} // namespace vantrel
