#pragma once
#include "DataControl.h"
#include "ErrorReporter.h"
#include "MessageBox.h"
#include "RecordsetEngine.h"
#include "VbError.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <utility>
#include <vector>

class QLabel;

namespace vantrel {

// The navigator's inner state, shared by DataControl and its Recordset: the open record set,
// the bound boxes and the three notices.
struct DataControl::Private {
    struct Binding {
        QPointer<QWidget> box;
        int column;
        bool dirty = false;
    };

    explicit Private(DataControl &control) : q(control), recordset(control) {}

    DataControl &q;
    Recordset recordset;
    QLabel *caption = nullptr;
    std::unique_ptr<RecordsetEngine> engine;
    std::vector<Binding> bindings;
    bool filling = false;
    int lastErrorNumber = 0;
    QString lastErrorText;

    RecordsetEngine &open() const
    {
        if (!engine)
            throw VbError(ErrorCatalog::ObjectNotSet);
        return *engine;
    }

    static QString boxText(QWidget *box)
    {
        if (auto *line = qobject_cast<QLineEdit *>(box))
            return line->text();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            return plain->toPlainText();
        return QString();
    }

    static void setBoxText(QWidget *box, const QString &text)
    {
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            line->setText(text);
            line->setCursorPosition(0); // a value wider than its box shows from its start
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            plain->setPlainText(text);
    }

    // The columns whose boxes were edited since they were filled and now differ.
    std::vector<std::pair<int, QString>> edits() const
    {
        std::vector<std::pair<int, QString>> out;
        if (!engine || (!engine->hasCurrent() && !engine->isNew()))
            return out;
        for (const Binding &b : bindings) {
            if (!b.box || !b.dirty)
                continue;
            const QString text = boxText(b.box);
            if (text != engine->fieldText(b.column))
                out.emplace_back(b.column, text);
        }
        return out;
    }

    void fillBoxes()
    {
        const bool has = engine && (engine->hasCurrent() || engine->isNew());
        filling = true;
        for (Binding &b : bindings) {
            if (b.box)
                setBoxText(b.box, has ? engine->fieldText(b.column) : QString());
            b.dirty = false;
        }
        filling = false;
    }

    void errorNotice(const VbError &error)
    {
        lastErrorNumber = error.number();
        lastErrorText = error.text();
        std::int16_t number = std::int16_t(error.number());
        std::int16_t response = ResponseShowMessage;
        if (q.onError)
            ErrorReporter::guard([&] { q.onError(number, response); });
        if (response != 0)
            MessageBox::show(error.text());
    }

    void currentNotice()
    {
        if (q.onReposition)
            ErrorReporter::guard([&] { q.onReposition(); });
    }

    void save(RecordsetEngine &e, const std::vector<std::pair<int, QString>> &changes)
    {
        const bool wasNew = e.isNew();
        e.save(changes);
        fillBoxes();
        if (wasNew)
            currentNotice(); // the stored record is current now, with a position
    }

    // The before-change notice; saves first when the flag is still set on return.
    void leave(RecordsetEngine &e, Action action)
    {
        if (!e.hasCurrent() && !e.isNew())
            return;
        const auto changes = edits();
        std::int16_t code = action;
        std::int16_t saveFlag = changes.empty() ? 0 : SaveEdits;
        if (q.onValidate)
            ErrorReporter::guard([&] { q.onValidate(code, saveFlag); });
        if (saveFlag != 0 && action != ActionDelete)
            save(e, changes);
    }

    template <typename Move>
    void move(Action action, Move &&step)
    {
        RecordsetEngine &e = open();
        leave(e, action);
        bool became = false;
        try {
            became = step(e);
        } catch (const VbError &) {
            if (!e.hasCurrent() && !e.isNew())
                fillBoxes(); // the record shown has gone: its values do not stay on view
            throw;
        }
        fillBoxes();
        if (became)
            currentNotice();
    }

    // Work the navigator starts itself reports failures as error notices.
    template <typename Work>
    void own(Work &&work)
    {
        try {
            work();
        } catch (const VbError &error) {
            errorNotice(error);
        }
    }
};

} // namespace vantrel
