#include "TextBox.h"
#include "TextLengthLimit.h"

#include <QEvent>
#include <QScopedValueRollback>

namespace vantrel {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

TextBox::TextBox(QWidget *parent)
    : QLineEdit(parent)
{
}

void TextBox::setLengthLimit(int characters)
{
    delete m_limit;
    m_limit = nullptr;
    if (characters > 0) {
        m_limit = new TextLengthLimit(characters, this);
        setValidator(m_limit);
        // Bring what is there already within the limit; this also tells the limit where it starts.
        QString fitted = text();
        int pos = cursorPosition();
        m_limit->validate(fitted, pos);
        if (fitted != text())
            setText(fitted);
    } else {
        setValidator(nullptr);
    }
}

int TextBox::lengthLimit() const
{
    return m_limit ? m_limit->limit() : 0;
}

bool TextBox::event(QEvent *event)
{
    if (!m_limit || !isUserInput(event->type()))
        return QLineEdit::event(event);
    const bool before = m_limit->userEditing();
    m_limit->setUserEditing(true);
    const bool result = QLineEdit::event(event);
    if (m_limit) {
        m_limit->setUserEditing(before);
        // A refused edit is undone by the box; should some input path keep it, cut it here.
        if (TextLengthLimit::length(text()) > m_limit->limit())
            setText(TextLengthLimit::left(text(), m_limit->limit()));
    }
    return result;
}

} // namespace vantrel
