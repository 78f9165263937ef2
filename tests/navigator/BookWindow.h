#pragma once
#include "navigator/RecordNavigator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <vector>

// A small record window for the tests: a box per column bound to its own navigator, and a
// log of the notices the navigator raises ("validate 3 1", "reposition", "error 3024").
class BookWindow : public QWidget {
public:
    explicit BookWindow(bool summaryBox = true);

    vantrel::RecordNavigator *data;
    std::vector<QLineEdit *> lines; // one per column except the summary
    QPlainTextEdit *summary = nullptr;
    QStringList log;
    std::int16_t saveOnReturn = -2;     // -2: leave the save flag as it came
    std::int16_t responseOnReturn = -2; // -2: leave the response as it came

    QLineEdit *box(const QString &column) const;
    void type(const QString &column, const QString &text); // as the user would
    QStringList texts() const;
};
