#pragma once
#include <QLineEdit>

namespace vantrel {

class TextLengthLimit;

// A single-line text box. Its length limit counts characters as the user sees them
// (TextLengthLimit); the box tells the limit which changes come from the user's own input.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

    // 0: no limit.
    void setLengthLimit(int characters);
    int lengthLimit() const;

protected:
    bool event(QEvent *event) override;

private:
    TextLengthLimit *m_limit = nullptr;
};

} // namespace vantrel
