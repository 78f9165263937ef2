#pragma once
#include <QString>
#include <QValidator>

namespace vantrel {

// The most characters a single-line box takes, counted as the user sees them (grapheme
// clusters: an emoji or a letter with its accent is one). Qt's own maxLength counts UTF-16
// units and can cut a surrogate pair in half, so the limit is a validator instead: it sees
// every change (keys, paste, drop, input-method commits, setText), cuts what the user enters
// to fit, never inside a character, and keeps the text valid UTF-16.
class TextLengthLimit : public QValidator {
    Q_OBJECT
public:
    TextLengthLimit(int limit, QObject *parent = nullptr);

    int limit() const { return m_limit; }
    State validate(QString &input, int &pos) const override;

    // While the user edits, the text before the edit stays and only what the edit inserted
    // is cut; text set by code is kept whole, even beyond the limit.
    void setUserEditing(bool editing) { m_userEditing = editing; }
    bool userEditing() const { return m_userEditing; }

    static int length(const QString &text);
    static QString left(const QString &text, int count);
    // `after` is `before` changed by one edit; fits it within limit by cutting the end of
    // what the edit inserted. cursor receives the position just after the kept insertion.
    static QString fit(const QString &before, const QString &after, int limit, int *cursor);

private:
    int m_limit;
    bool m_userEditing = false;
    mutable QString m_accepted; // the text as it stood after the last change
};

} // namespace vantrel
