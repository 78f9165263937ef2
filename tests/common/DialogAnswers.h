#pragma once
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The program's own dialogs answered as a user would, while the command that opens them runs.
class DialogAnswers {
public:
    // Given the active modal dialog; false when it is not the one this answer is for (yet).
    using Answer = std::function<bool(QWidget *modal)>;

    // Answers the dialogs that come while `trigger` runs, each with the next of `answers` in
    // turn (message boxes are left to a ModalWatcher); how many were answered.
    static int answering(const QList<Answer> &answers, const std::function<void()> &trigger);

    static Answer saveAs(const QString &path);                // a file dialog given `path`
    static Answer printOn(const QString &queue);              // the print dialog, to `queue`
    static Answer choose(const char *button, int number = 0); // the output dialog's button
};
