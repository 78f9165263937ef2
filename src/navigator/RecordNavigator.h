#pragma once
#include "data/BookMatches.h"
#include "data/BookSearch.h"
#include "navigator/Recordset.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

class BookHistory;
class FindBox;
class Recordset;
class RecordNavigatorPrivate;

// The record navigator Data1: a bar (|◀ ◀ caption ▶ ▶|) over the book table, feeding the
// window's bound boxes and raising three notices to the window.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    // The connection description both windows' navigators carry.
    struct Settings {
        QString connect;
        QString databaseName; // the design's Windows path; mapped to this system on open
        QString recordSource;
    };
    static Settings designSettings(); // "Access", "E:\VB\wssdk97.mdb", "图书记录表"

    // Action codes of the before-change notice: what is about to leave or change the current
    // record. The save flag comes in set when bound boxes hold edits; if it is still set on
    // return the navigator saves first (a failed save stops the operation), except for
    // ActionDelete, where the record's edits go with it.
    //   1-4  the bar's buttons or the record set's moves (first, previous, next, last)
    //   5    add record (a pending new record replaces the current one)
    //   6    save boxes called by the window's code (a cleared flag discards the edits)
    //   7    delete record
    //   8    the find box's move to a found book
    //   9    go to bookmark
    //   10   close at unload, and re-open
    // The notice is raised only when a record (or a pending new record) is current.
    enum Action : std::int16_t {
        ActionMoveFirst = 1,
        ActionMovePrevious = 2,
        ActionMoveNext = 3,
        ActionMoveLast = 4,
        ActionAddNew = 5,
        ActionUpdate = 6, // save boxes asked for by the window's code
        ActionDelete = 7,
        ActionFind = 8,     // the find box moves to the book it found
        ActionBookmark = 9, // go to bookmark
        ActionClose = 10,   // close at unload, and re-open
    };

    explicit RecordNavigator(QWidget *parent = nullptr, const Settings &settings = designSettings());
    ~RecordNavigator() override;

    const Settings &settings() const { return m_settings; }

    // A text box (QLineEdit or QPlainTextEdit) of the window bound to a column by name.
    void bind(QWidget *box, const QString &column);

    // Opens when its window loads and closes when the window unloads (saving pending edits
    // first): the window calls these. Failures arrive as error notices, never as exceptions,
    // except that close() throws SaveStopped when the user chose to stay with edits that
    // could not be saved (返回修改, 取消): the window then stays open.
    // Destroying an open navigator without close() saves nothing.
    void open();
    void close();
    bool isOpen() const;

    // Called by the window's code: failures throw Error.
    Recordset &recordset(); // the open record set
    void refresh();         // re-open from the table as the file holds it now
    void updateRecord();    // save the bound boxes into the current record (or store the new one)

    // Finds the next (or previous) book whose field holds the text and moves there as the bar's
    // buttons do: edits saved first, both notices raised. The navigator's own work: a failure
    // arrives as an error notice, and the result then holds no key.
    BookSearch::Result findRecord(const QString &field, const QString &text, BookSearch::Direction direction,
                                  const BookSearch::Progress &progress = {});
    // The find box (Ctrl+F in the window, or the bar's context menu), opened on 图书名称.
    void showFind();
    // Every book whose field holds the text (BookMatches), for the find box's list. Throws Error.
    BookMatches::Outcome listMatches(const QString &field, const QString &text, std::int64_t cap,
                                     const BookMatches::Batch &batch, const BookSearch::Progress &progress = {});
    // Makes the book with this key current as the find box does: edits saved first, both
    // notices raised, action 8. False when the record set does not hold it (stored by another
    // clerk since it was read, or deleted); a failure arrives as an error notice.
    bool goToBook(std::int64_t key);

    // The safety net. The current book's history (Ctrl+H, or the bar's context menu) and the
    // deleted books, each in a window over this one; both throw Error (no history kept).
    void showHistory();
    void showDeletedBooks();
    BookHistory &history();                        // of the open record set; throws when closed
    QString location() const;                      // where the open record set's books live
    std::int64_t currentKey() const;               // the stored record that is current, else 0
    bool showsColumn(const QString &column) const; // a box of this window is bound to it
    // Puts a text into the column's box as the user's edit, saved as any edit is; false when
    // no box here shows that column.
    bool putInBox(const QString &column, const QString &text);
    // A deleted book stored again as a new record, which becomes current (edits on the record
    // left are saved first, as on a move). The navigator's own work: a failure arrives as an
    // error notice, and the result is false.
    bool restoreDeleted(std::int64_t deletedKey);
    // The last save of a stored record taken back as a new guarded save; throws Error
    // (NothingToUndo, ChangedByOtherUser when someone changed those fields since, RecordDeleted).
    bool canUndoSave() const;
    void undoLastSave();

    QString caption() const;
    void setCaption(const QString &caption);
    // What the caption says in place of the number while the book on screen is one another
    // clerk deleted.
    static QString deletedCaption() { return QStringLiteral("此书已被其他用户删除"); }

    // The text for an error number: the full text of the navigator's last error when the
    // number is that error's, else the catalogue's text.
    QString errorText(int number) const;

    // The three notices: the window sets a handler for each (as QProcess takes its child
    // process modifier), with the in/out arguments as plain references. The navigator calls
    // each inside the error boundary; an empty handler is not called.
    using ErrorHandler = std::function<void(std::int16_t &dataErr, std::int16_t &response)>;
    using RepositionHandler = std::function<void()>;
    using ValidateHandler = std::function<void(std::int16_t &action, std::int16_t &save)>;
    void setErrorHandler(ErrorHandler handler);
    void setRepositionHandler(RepositionHandler handler);
    void setValidateHandler(ValidateHandler handler);

    // Preset response of the error notice: show the navigator's own message.
    static constexpr std::int16_t ResponseShowMessage = 1;
    // The save flag as the before-change notice presets it when boxes hold edits.
    static constexpr std::int16_t SaveEdits = 1;
    // How long a navigator waits for a lock held by another connection.
    static constexpr int busyTimeoutMs = 5000;

signals:
    // After every save of the boxes that stored something.
    void saved();
    // Each time the navigator has looked for other clerks' commits (on its timer, when its
    // window becomes active, on the server's notice), also when it passed over a hidden
    // window; waiting: their changes are known but not shown yet, as the boxes hold edits.
    void othersChecked(bool waiting);

protected:
    // When its window becomes active it checks that the path still names its file.
    bool event(QEvent *event) override;

private:
    std::unique_ptr<RecordNavigatorPrivate> d;
    Settings m_settings;
    QPointer<FindBox> m_find;
};

} // namespace vantrel
