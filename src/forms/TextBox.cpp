#include "forms/TextBox.h"
#include "forms/TextLengthLimit.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <algorithm>
#include <limits>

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
    // QLineEdit cuts silently at 32767 characters; a box without a design limit takes any length.
    setMaxLength(std::numeric_limits<int>::max());
}

void TextBox::setLengthLimit(int characters)
{
    delete m_limit;
    m_limit = nullptr;
    if (characters > 0) {
        m_limit = new TextLengthLimit(characters, this);
        setValidator(m_limit);
        // Tells the limit where it starts; what is there already stays whole.
        QString current = text();
        int pos = cursorPosition();
        m_limit->validate(current, pos);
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
    const int allowed = std::max(m_limit->limit(), TextLengthLimit::length(text()));
    m_limit->setUserEditing(true);
    const bool result = QLineEdit::event(event);
    if (m_limit) {
        m_limit->setUserEditing(before);
        // A refused edit is undone by the box; should some input path keep it, cut it here.
        if (TextLengthLimit::length(text()) > allowed)
            setText(TextLengthLimit::left(text(), allowed));
    }
    return result;
}

} // namespace vantrel
