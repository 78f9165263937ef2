#pragma once
#include "forms/ControlDesign.h"

#include <QHash>
#include <QString>
#include <span>

class QWidget;

namespace vantrel {

// Makes a window's controls from its design table: each at exactly its stored place and
// size (no layouts), with its colours, font and caption. Shapes go behind every other
// control; the controls that take the focus are chained in ascending tab index; each box is
// labelled (buddy and accessible name) by the caption beside it.
class FormBuilder {
public:
    explicit FormBuilder(QWidget *client) : m_client(client) { }

    void build(std::span<const ControlDesign> design);

    // A control by its design name, and index for an element of a control array.
    QWidget *control(const QString &name, int index = -1) const;
    template<class T>
    T *control(const QString &name, int index = -1) const
    {
        return qobject_cast<T *>(control(name, index));
    }

    // The object name a control gets: "Text1", or "txtFields(3)" for an array element.
    static QString objectName(const QString &name, int index);

private:
    QWidget *make(const ControlDesign &design);
    void labelBoxes(std::span<const ControlDesign> design);

    QWidget *m_client;
    QHash<QString, QWidget *> m_controls;
};

} // namespace vantrel
