#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers the modal message boxes a test provokes: records each box's title and text and
// presses its OK button, so a test can assert on what the user would have seen.
class ModalWatcher : public QObject {
    Q_OBJECT
public:
    ModalWatcher();

    struct Box {
        QString title;
        QString text;
        QStringList buttons;
    };
    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    void clear() { m_boxes.clear(); }
    // The next boxes are answered with the button of each caption in turn (then the first button).
    void answer(const QStringList &captions) { m_answers += captions; }

private:
    void poll();
    QTimer m_timer;
    QList<Box> m_boxes;
    QStringList m_answers;
};
