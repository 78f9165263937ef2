/*
 * Answers modal dialogs from a timer, which keeps firing in a dialog's own event loop while the
 * code that opened it is blocked. An Answer both recognises its dialog and acts on it: false means
 * ask again at the next poll, true moves on to the next answer. The other functions only build
 * such answers for answering() to run.
 */
#include "DialogAnswers.h"

#include "report/OutputDialog.h"
#include "report/PrintDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace vantrel;

int DialogAnswers::answering(const QList<Answer> &answers, const std::function<void()> &trigger)
{
    int next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && next < answers.size() && modal->isVisible() && answers.at(next)(modal))
            ++next;
    });
    poll.start(20);
    trigger();
    // Fewer than answers.size() means that some expected dialog never came, so the caller should
    // compare the two.
    return next;
}

// The path must be absolute: selectedFiles() gives absolute paths, and a relative one would never
// compare equal.
DialogAnswers::Answer DialogAnswers::saveAs(const QString &path)
{
    return [path](QWidget *modal) {
        auto *files = qobject_cast<QFileDialog *>(modal);
        if (!files)
            return false;
        // Accepted only once the dialog has taken the typed name (a queued accept races its
        // own late updates of the box); until then the next poll types it again.
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        if (files->selectedFiles() != QStringList{path})
            return false;
        static_cast<QDialog *>(files)->accept(); // QFileDialog::accept is protected
        return true;
    };
}

DialogAnswers::Answer DialogAnswers::printOn(const QString &queue)
{
    return [queue](QWidget *modal) {
        auto *dialog = qobject_cast<PrintDialog *>(modal);
        if (!dialog)
            return false;
        // An unknown queue gives index -1, which clears the selection.
        dialog->queueBox()->setCurrentIndex(dialog->queueBox()->findData(queue));
        dialog->findChild<QPushButton *>(QStringLiteral("printButton"))->click();
        return true;
    };
}

DialogAnswers::Answer DialogAnswers::choose(const char *button, int number)
{
    return [button, number](QWidget *modal) {
        auto *dialog = qobject_cast<OutputDialog *>(modal);
        if (!dialog)
            return false;
        // Zero keeps the number the dialog already shows. Another value has to be in place before
        // the click.
        if (number)
            dialog->numberBox()->setValue(number);
        dialog->findChild<QPushButton *>(QLatin1String(button))->click();
        return true;
    };
}
