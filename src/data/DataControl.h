#pragma once
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace vantrel {

class Recordset;
class RecordsetEngine;

// The record navigator Data1: a bar (|◀ ◀ caption ▶ ▶|) over the book table, feeding the
// window's bound boxes and raising three notices to the window.
class DataControl : public QWidget {
    Q_OBJECT
public:
    // The connection description both windows' navigators carry.
    struct Settings {
        QString connect;
        QString databaseName; // the design's Windows path; mapped to this system on open
        QString recordSource;
    };
    static Settings designSettings(); // "Access", "E:\VB\wssdk97.mdb", "图书记录表"

    // Action codes of the before-change notice.
    enum Action : std::int16_t {
        ActionMoveFirst = 1,
        ActionMovePrevious = 2,
        ActionMoveNext = 3,
        ActionMoveLast = 4,
        ActionAddNew = 5,
        ActionUpdate = 6,   // save boxes asked for by the window's code
        ActionDelete = 7,
        ActionFind = 8,     // not raised: the program has no find
        ActionBookmark = 9, // go to bookmark
        ActionClose = 10,   // close at unload, and re-open
    };

    explicit DataControl(QWidget *parent = nullptr, const Settings &settings = designSettings());
    ~DataControl() override;

    const Settings &settings() const { return m_settings; }

    // A text box (QLineEdit or QPlainTextEdit) of the window bound to a column by name.
    void bind(QWidget *box, const QString &column);

    // Opens when its window loads and closes when the window unloads (saving pending edits
    // first). Failures arrive as error notices, never as exceptions.
    void open();
    void close();
    bool isOpen() const;

    // Called by the window's code: failures throw VbError.
    Recordset &recordset();   // the open record set
    void refresh();           // re-open from the table as the file holds it now
    void updateRecord();      // save the bound boxes into the current record (or store the new one)

    QString caption() const;
    void setCaption(const QString &caption);

    // The text for an error number: the full text of the navigator's last error when the
    // number is that error's, else the catalogue's text.
    QString errorText(int number) const;

    // The notices; a window plugs its handlers in. Arguments in/out are plain references.
    std::function<void(std::int16_t &dataErr, std::int16_t &response)> onError;
    std::function<void()> onReposition;
    std::function<void(std::int16_t &action, std::int16_t &save)> onValidate;

    // Preset response of the error notice: show the navigator's own message.
    static constexpr std::int16_t ResponseShowMessage = 1;

private:
    friend class Recordset;
    struct Private;
    std::unique_ptr<Private> d;
    Settings m_settings;
};

// The navigator's record set: every row of the book table in its natural order, with
// zero-based positions and opaque bookmarks. Each operation that leaves or changes the
// current record raises the before-change notice first; each that makes a record current
// raises the current-record notice. Failures throw VbError.
class Recordset {
public:
    void addNew();
    void deleteRecord();
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

    std::int32_t absolutePosition() const; // -1 when no record is current
    QByteArray bookmark() const;           // of the current record
    void setBookmark(const QByteArray &bookmark); // go to bookmark
    QByteArray lastModified() const;       // the record last added or changed through this set
    bool isEditingNew() const;             // a pending new record is current
    bool hasCurrent() const;

    // The current record's value for a column, as its bound box shows it.
    QString fieldText(const QString &column) const;

private:
    friend class DataControl;
    explicit Recordset(DataControl &control) : m_control(control) {}
    DataControl &m_control;
};

} // namespace vantrel
