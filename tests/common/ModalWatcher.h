#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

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
        QString defaultButton; // what Enter presses
        QString escapeButton;  // what Escape presses
    };
    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    void clear() { m_boxes.clear(); }
    // The next boxes are answered with the button of each caption in turn (then the first button);
    // "<Escape>" and "<Enter>" press those keys instead, as a user at the keyboard would.
    void answer(const QStringList &captions) { m_answers += captions; }
    // Runs while each box is up, before it is answered (another clerk saving meanwhile, say).
    std::function<void(const Box &)> whileShown;

private:
    void poll();
    QTimer m_timer;
    QList<Box> m_boxes;
    QStringList m_answers;
};
