/*
 * Drives a book window through its record navigator and checks three things against each other:
 * the handler calls logged in w.log, the texts in the window's boxes, and the rows stored in the
 * database. A test first makes a temporary database, then builds the window and opens its data
 * control. From there it moves, types, saves or deletes, either from code through recordset() or
 * by clicking the bar's buttons. Stored values are read back apart from the window. Modal boxes
 * are answered by a ModalWatcher whose replies are queued before the call that brings the box up.
 */
#include "TestMain.h"
#include "BookWindow.h"
#include "ModalWatcher.h"
#include "TempData.h"
#include "ThrownError.h"

#include "data/BookSchema.h"
#include "TestEngines.h"
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "core/Error.h"

#include <QDir>
#include <stdexcept>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vantrel;

namespace {

// Counts over a connection of its own, so a record that is still being typed in the window does
// not count until it has been stored.
qint64 rowCount(const QString &path)
{
    auto db = Database::open(path, Database::OpenMode::ReadOnly);
    auto st = db->prepare(QStringLiteral("SELECT count(*) FROM \"图书记录表\""));
    st.step();
    return st.int64(0);
}

// What a save with nothing to write must leave as it was: the file's bytes, or on a server
// the rows' versions (every write gives a row a new one).
QByteArray untouched(const QString &path)
{
    if (!TestEngines::onServer()) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    auto db = Database::open(path, Database::OpenMode::ReadOnly);
    // xmin is PostgreSQL's system column with the transaction that wrote the row version, so even
    // an update to equal values changes it. The ORDER BY inside the aggregate is needed because
    // the server promises no row order, and two snapshots of the same rows could otherwise differ.
    auto st = db->prepare(QStringLiteral("SELECT string_agg(xmin::text, ',' ORDER BY \"记录号\") FROM \"图书记录表\""));
    st.step();
    return st.text(0).toUtf8();
}

// Finds the button by its object name and uses the result unchecked, so the name must match a
// button on the bar. QToolButton::click() runs directly connected slots before it returns, which
// lets callers check the log and position on the next line.
void click(RecordNavigator *data, const char *button)
{
    data->findChild<QToolButton *>(QLatin1String(button))->click();
}

} // namespace

class RecordNavigatorTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test takes rows added here as global data: the test functions run once per global row,
    // and those with their own _data function run once per combination.
    void initTestCase_data() { TestEngines::addRows(); }
    // Qt Test calls init() before and cleanup() after every run of a test function, data rows
    // included, so the engine is chosen before the test body creates its database.
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void opensOnFirstRecord()
    {
        TempData temp;
        temp.makeBookDatabase(3);
        // The window is given no path, so the database has to be in place before open(). Building
        // the window does not open the control; the check of isOpen() below holds it to that.
        BookWindow w;
        QCOMPARE(w.data->caption(), QStringLiteral("数据控件 Data1"));
        QVERIFY(!w.data->isOpen());
        w.data->open();
        // Opening leaves no earlier record behind, so there is a reposition but no validate before
        // it.
        QCOMPARE(w.log, QStringList{"reposition"});
        // Positions count from 0; -1 stands for no current stored record, as on an empty table, on
        // a new record or just after a delete.
        QCOMPARE(w.data->recordset().absolutePosition(), 0);
        QCOMPARE(w.texts(), (QStringList{"01", "测试图书1", "c01.jpg", "作者1", "出版社1", "11", "1", "大专教材",
                                         "第一行\n第二行1"}));
        // The bar never takes the focus.
        QCOMPARE(w.data->focusPolicy(), Qt::NoFocus);
        for (auto *b : w.data->findChildren<QToolButton *>())
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w.data->findChildren<QToolButton *>().size(), 4);
    }

    void movesPositionsAndBookmarks()
    {
        TempData temp;
        temp.makeBookDatabase(5);
        BookWindow w;
        w.data->open();
        Recordset &rs = w.data->recordset();
        auto at = [&] { return rs.absolutePosition(); };
        rs.moveNext();
        QCOMPARE(at(), 1);
        // Taken on record 02 at position 1, and used further down after moves to both ends, to
        // show that a bookmark outlasts the moves in between.
        const QByteArray second = rs.bookmark();
        rs.moveLast();
        QCOMPARE(at(), 4);
        rs.moveNext(); // past the end: the last stays
        QCOMPARE(at(), 4);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("05"));
        rs.moveFirst();
        rs.movePrevious(); // before the start: the first stays
        QCOMPARE(at(), 0);
        rs.goToBookmark(second);
        QCOMPARE(at(), 1);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("02"));
        // Bytes that did not come from bookmark() are refused with an error number, where a move
        // past either end is quietly held at the last or first record.
        QCOMPARE(thrownNumber([&] { rs.goToBookmark(QByteArray("xy")); }), int(ErrorCatalog::InvalidBookmark));
        // The bar moves too, announcing each move before and after.
        w.log.clear();
        // Logged as "validate action save": the first number tells the action (1 first, 2
        // previous, 3 next, 4 last), the second is 1 when edits are waiting to be saved and 0
        // otherwise. The bar starts from position 1 here, so this move ends on 2.
        click(w.data, "moveNext");
        QCOMPARE(w.log, (QStringList{"validate 3 0", "reposition"}));
        QCOMPARE(at(), 2);
        click(w.data, "moveLast");
        click(w.data, "movePrevious");
        click(w.data, "moveFirst");
        // mid(2) skips the two entries already checked above. The three clicks go from position 2
        // to 4, then 3, then 0, and each gives one validate and one reposition.
        QCOMPARE(w.log.mid(2), (QStringList{"validate 4 0", "reposition", "validate 2 0", "reposition",
                                            "validate 1 0", "reposition"}));
        QCOMPARE(at(), 0);
        // Before anything was changed there is no last-changed record.
        QCOMPARE(thrownNumber([&] { rs.lastModified(); }), int(ErrorCatalog::NoCurrentRecord));
    }

    void emptyTable()
    {
        TempData temp;
        temp.makeBookDatabase(0);
        BookWindow w;
        w.data->open();
        QVERIFY(w.data->isOpen());
        // With no record to become current, opening succeeds but calls no handler.
        QVERIFY(w.log.isEmpty());
        Recordset &rs = w.data->recordset();
        QCOMPARE(rs.absolutePosition(), -1);
        QVERIFY(!rs.hasCurrent());
        // Moves on an empty table do nothing and do not throw. Deleting, taking a bookmark and
        // saving need a current record, so those three fail with NoCurrentRecord below.
        rs.moveNext();
        rs.moveLast();
        QCOMPARE(rs.absolutePosition(), -1);
        QVERIFY(w.log.isEmpty());
        for (const QString &t : w.texts())
            QVERIFY(t.isEmpty());
        QCOMPARE(thrownNumber([&] { rs.deleteRecord(); }), int(ErrorCatalog::NoCurrentRecord));
        QCOMPARE(thrownNumber([&] { rs.bookmark(); }), int(ErrorCatalog::NoCurrentRecord));
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::NoCurrentRecord));
        // The first book goes in through add and save.
        rs.addNew();
        w.type("图书名称", "第一本");
        w.data->updateRecord();
        // The position goes from -1 to 0 once the row is stored: the saved record is the first and
        // sole one.
        QCOMPARE(rs.absolutePosition(), 0);
        QCOMPARE(rowCount(temp.databasePath()), 1);
    }

    // A window's handler that throws something not ours while the bar moves: the box titled
    // Vantrel, the move still made, and the bar works on.
    void handlerFaultsDuringABarMoveAreReported_data()
    {
        // The two rows throw on opposite sides of the move: validate runs before the record
        // changes, reposition after it. Both must end on the same position with the same box.
        QTest::addColumn<bool>("inValidate");
        QTest::newRow("before-change handler") << true;
        QTest::newRow("current-record handler") << false;
    }
    void handlerFaultsDuringABarMoveAreReported()
    {
        QFETCH(bool, inValidate);
        TempData temp;
        temp.makeBookDatabase(3);
        BookWindow w;
        w.data->open();
        // Has to exist before the click, since a modal box would otherwise hold up click() until
        // someone closed it.
        ModalWatcher watcher;
        auto fault = [] { throw std::out_of_range("handler fault"); };
        if (inValidate)
            w.data->setValidateHandler([&](std::int16_t &, std::int16_t &) { fault(); });
        else
            w.data->setRepositionHandler(fault);
        click(w.data, "moveNext");
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.boxes()[0].title, QStringLiteral("Vantrel"));
        QVERIFY2(watcher.boxes()[0].text.contains(QStringLiteral("handler fault")), qPrintable(watcher.boxes()[0].text));
        QCOMPARE(w.data->recordset().absolutePosition(), 1);
        // The throwing handler is still installed, so a second move brings a second box and again
        // arrives: position 1 becomes 2, which is record 03.
        click(w.data, "moveNext");
        QCOMPARE(watcher.boxes().size(), 2);
        QCOMPARE(w.data->recordset().absolutePosition(), 2);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("03"));
    }

    void editsAreSavedBeforeAMove()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        BookWindow w;
        w.data->open();
        w.type("图书定价", "45");
        w.log.clear();
        click(w.data, "moveNext");
        // The 1 says that an edit is waiting. The handler leaves it set, so the price is stored on
        // record 01 before record 02 is shown.
        QCOMPARE(w.log, (QStringList{"validate 3 1", "reposition"}));
        QCOMPARE(TempData::stored(path, "图书定价", "01"), QStringLiteral("45"));
        // The lambda steps back to the record just saved and takes its bookmark, which must equal
        // lastModified(). Nothing is edited at that point, so the step back writes nothing and
        // cannot change the last-modified record. It also leaves the window on record 01, where
        // the next part types.
        QCOMPARE(w.data->recordset().lastModified(), [&] {
            w.data->recordset().movePrevious();
            return w.data->recordset().bookmark();
        }());

        // A handler that clears the flag drops the edits.
        w.saveOnReturn = 0;
        w.type("作者", "不存");
        // Clearing the flag does not stop the move, it just skips the save: the stored author
        // stays as it was, and coming back fills the box from the database.
        w.data->recordset().moveNext();
        QCOMPARE(TempData::stored(path, "作者", "01"), QStringLiteral("作者1"));
        w.data->recordset().movePrevious();
        QCOMPARE(w.box("作者")->text(), QStringLiteral("作者1"));
    }

    void refusedValueStopsTheMove()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        ModalWatcher watcher;
        BookWindow w;
        w.data->open();
        // Two edits wait together, one that the column refuses and one that it takes, so that the
        // test can follow what becomes of the good one when the other is refused.
        w.type("图书数量", "abc");
        w.type("作者", "另一处更改");
        // From the bar: the refusal's own box titled Vantrel, no error notice.
        watcher.answer({"返回修改"});
        click(w.data, "moveNext");
        // QTRY_COMPARE keeps the event loop running while it waits, so a box that opens after
        // click() has returned is counted too.
        QTRY_COMPARE(watcher.boxes().size(), 1);
        QVERIFY(!w.log.contains("error 3421"));
        QCOMPARE(watcher.boxes().first().title, QStringLiteral("Vantrel"));
        QCOMPARE(watcher.boxes().first().buttons, (QStringList{"返回修改", "放弃此项更改"}));
        QVERIFY(watcher.boxes().first().text.contains("图书数量"));
        QVERIFY(watcher.boxes().first().text.contains("abc"));
        QCOMPARE(w.data->recordset().absolutePosition(), 0);
        QCOMPARE(w.box("图书数量")->text(), QStringLiteral("abc"));
        // From the window's code: thrown to the caller once the box is answered.
        w.log.clear();
        // Two answers, because both calls below try to save the same refused value and each brings
        // up its own box.
        watcher.answer({"返回修改", "返回修改"});
        QCOMPARE(thrownNumber([&] { w.data->recordset().moveNext(); }), int(ErrorCatalog::ValueRefused));
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ValueRefused));
        QVERIFY(!w.log.contains("error 3421"));
        QCOMPARE(TempData::stored(path, "图书数量", "01"), QStringLiteral("1"));
        // 放弃此项更改: that box shows the stored value again, the other edit stays, and the
        // move then saves it.
        watcher.answer({"放弃此项更改"});
        // Dropping the refused value does not let this move go through: it still throws and stays
        // on record 01. The caller has to move again, as is done below.
        QCOMPARE(thrownNumber([&] { w.data->recordset().moveNext(); }), int(ErrorCatalog::ValueRefused));
        QCOMPARE(w.box("图书数量")->text(), QStringLiteral("1"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("另一处更改"));
        // The author is now the one edit left, so this move saves it and goes on to record 02.
        w.data->recordset().moveNext();
        QCOMPARE(TempData::stored(path, "作者", "01"), QStringLiteral("另一处更改"));
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("02"));
    }

    // Numbers as a Chinese input method types them are the same numbers as their ASCII forms.
    void numbersAsTyped_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("storedText");
        QTest::newRow("full-width price") << "图书定价"
                                          << "４５"
                                          << "integer"
                                          << "45";
        // U+FF0E, the full-width full stop, has to be read as the decimal point: ３２．５ is stored as
        // the real 32.5, while a price without a fraction is stored as an integer.
        QTest::newRow("full-width point") << "图书定价"
                                          << "３２．５"
                                          << "real"
                                          << "32.5";
        QTest::newRow("spaces around") << "图书定价"
                                       << " 45 "
                                       << "integer"
                                       << "45";
        QTest::newRow("full-width spaces") << "图书定价"
                                           << "\u3000４５\u3000"
                                           << "integer"
                                           << "45";
        QTest::newRow("full-width count") << "图书数量"
                                          << "１２０"
                                          << "integer"
                                          << "120";
        // A box with nothing but spaces counts as empty: NULL is stored, not 0, and the value is
        // not refused.
        QTest::newRow("only spaces") << "图书数量"
                                     << "\u3000 "
                                     << "null"
                                     << "";
    }
    void numbersAsTyped()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, storedType);
        QFETCH(QString, storedText);
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        w.type(column, typed);
        w.data->updateRecord();
        if (!TestEngines::onServer()) { // a server's column has one type; SQLite's holds each value's own
            SqliteDatabase db(path, Database::OpenMode::ReadOnly);
            // A column name cannot be bound as a parameter, so it is put into the quoted
            // identifier as text.
            auto st = db.prepare(QStringLiteral("SELECT typeof(\"%1\") FROM \"图书记录表\" WHERE \"图书号\" = '01'")
                                     .arg(column));
            QVERIFY(st.step());
            QCOMPARE(st.value(0).toString(), storedType);
        }
        // For the row with only spaces the expected text is empty. Qt compares a null QString
        // equal to an empty one, so either form of the NULL read back would match.
        QCOMPARE(TempData::stored(path, column, "01"), storedText);
        QCOMPARE(w.box(column)->text(), storedText); // the box shows the stored number
    }

    // A refusal names the column and the value as typed, and says what the column takes.
    void refusalSaysWhatIsWanted_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("price") << "图书定价"
                               << "abc"
                               << "例如 45 或 32.5";
        // The full-width digits alone would be taken as 45; the 元 after them makes the whole value
        // refused, and the message must quote it in the full-width form typed.
        QTest::newRow("price with a unit") << "图书定价"
                                           << "４５元"
                                           << "例如 45 或 32.5";
        // A fraction is fine for the price but not for the count, so this message asks for a whole
        // number instead of giving the price examples.
        QTest::newRow("count with a fraction") << "图书数量"
                                               << "12.5"
                                               << "整数";
        // If the message were built with chained arg() calls, a later one could fill its text into
        // the %2 or %3 inside the typed value. The value must come out exactly as typed.
        QTest::newRow("a value holding a placeholder") << "图书定价"
                                                       << "%3%2"
                                                       << "例如 45 或 32.5";
    }
    void refusalSaysWhatIsWanted()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, wanted);
        TempData temp;
        temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        w.type(column, typed);
        ModalWatcher watcher;
        // Queued first, because the box has to be answered before the error reaches this code.
        watcher.answer({"返回修改"});
        // Caught here and not through thrownNumber(), since the message text is checked as well as
        // the number. QFAIL leaves the test if nothing is thrown.
        try {
            w.data->updateRecord();
            QFAIL("the value was taken");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::ValueRefused));
            QVERIFY2(e.text().contains(QStringLiteral("列“%1”不接受值“%2”").arg(column, typed)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(wanted), qPrintable(e.text()));
        }
    }

    void addNewRecord()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        BookWindow w;
        w.data->open();
        Recordset &rs = w.data->recordset();
        rs.moveNext();
        // Left untouched, the new record goes without a trace.
        w.log.clear();
        rs.addNew();
        // Starting a new record is announced like a move, as action 5, and the blank record then
        // counts as a reposition.
        QCOMPARE(w.log, (QStringList{"validate 5 0", "reposition"}));
        QVERIFY(rs.isNew());
        // A new record has no place among the stored ones until it is saved, hence -1 while
        // isNew() is true.
        QCOMPARE(rs.absolutePosition(), -1);
        QVERIFY(w.box("图书号")->text().isEmpty());
        // The move counts from the record that was current before addNew(): 1 goes to 2, and the
        // untouched new record is dropped without a row being stored.
        rs.moveNext();
        QCOMPARE(rs.absolutePosition(), 2);
        QCOMPARE(rowCount(path), 3);
        // Typed into and saved by the window's code: stored, and the last changed record.
        rs.addNew();
        w.type("图书号", "04");
        w.type("图书定价", "");
        w.type("内容简介", "甲\n乙");
        w.data->updateRecord();
        QCOMPARE(rowCount(path), 4);
        // Goes elsewhere first, so that the bookmark has to find the new row by itself. Record 04
        // follows the three old ones and so has position 3.
        rs.moveFirst();
        rs.goToBookmark(rs.lastModified());
        QCOMPARE(rs.absolutePosition(), 3);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("04"));
        QCOMPARE(w.summary->toPlainText(), QStringLiteral("甲\n乙"));
        QCOMPARE(TempData::stored(path, "图书定价", "04"), QString()); // empty box: NULL
        // Typed into and left by a move: the navigator stores it first.
        rs.addNew();
        w.type("图书号", "05");
        rs.moveFirst();
        QCOMPARE(rowCount(path), 5);
        rs.moveLast();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("05"));
    }

    void deleteRecords()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(4);
        BookWindow w;
        w.data->open();
        Recordset &rs = w.data->recordset();
        rs.moveNext();
        w.log.clear();
        rs.deleteRecord();
        // A delete asks the validate handler with action 7 but gives no reposition, because no
        // other record becomes current until the next move.
        QCOMPARE(w.log, QStringList{"validate 7 0"});
        QCOMPARE(rs.absolutePosition(), -1);
        QCOMPARE(thrownNumber([&] { rs.bookmark(); }), int(ErrorCatalog::NoCurrentRecord));
        // Records 01, 03 and 04 are left. The place of the deleted 02 is remembered, so the next
        // record is 03 at position 1, not 04.
        rs.moveNext(); // the following record takes the deleted one's place
        QCOMPARE(rs.absolutePosition(), 1);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("03"));
        rs.moveLast();
        rs.deleteRecord();
        // Record 04 was deleted at position 2, leaving 01 and 03. Nothing follows that place, so
        // the move falls back to the new last, position 1.
        rs.moveNext(); // after the last: the new last
        QCOMPARE(rs.absolutePosition(), 1);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("03"));
        QCOMPARE(rowCount(path), 2);
        rs.deleteRecord();
        // With 03 gone, the previous record is 01. Once that is deleted too, the next move finds
        // nothing and leaves no current record.
        rs.movePrevious();
        rs.deleteRecord();
        rs.moveNext();
        QVERIFY(!rs.hasCurrent());
        QCOMPARE(rowCount(path), 0);
        // Re-open sees the file as it is.
        w.data->refresh();
        QCOMPARE(rs.absolutePosition(), -1);
    }

    void saveWithNothingEdited()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        BookWindow w;
        w.data->open();
        Recordset &rs = w.data->recordset();
        rs.moveLast();
        const QByteArray before = untouched(path);
        w.log.clear();
        w.data->updateRecord();
        // Saving without edits still asks the handler, as action 6 with the save flag at 0.
        QCOMPARE(w.log, QStringList{"validate 6 0"});
        rs.moveFirst();
        // The unedited record still becomes the last modified one: its bookmark leads back from
        // the first record to position 2, though nothing in the table was written.
        rs.goToBookmark(rs.lastModified());
        QCOMPARE(rs.absolutePosition(), 2);
        QCOMPARE(untouched(path), before);
    }

    void closeSavesPendingEdits()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        w.type("出版社", "新出版社");
        w.log.clear();
        w.data->close();
        // Closing asks with action 10, and the flag of 1 makes it store the typed publisher first.
        // refresh() uses the same action number.
        QCOMPARE(w.log, QStringList{"validate 10 1"});
        QVERIFY(!w.data->isOpen());
        QCOMPARE(TempData::stored(path, "出版社", "01"), QStringLiteral("新出版社"));
        // A closed control has no recordset to hand out, so asking for it throws; the Recordset
        // has to be fetched while the control is open.
        QCOMPARE(thrownNumber([&] { w.data->recordset(); }), int(ErrorCatalog::ObjectNotSet));
    }

    void refreshSeesOtherConnections()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        {
            auto other = Database::open(path, Database::OpenMode::ReadWrite);
            other->exec(QStringLiteral("INSERT INTO \"图书记录表\" (\"图书号\") VALUES ('03')"));
            other->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"作者\" = '改' WHERE \"图书号\" = '02'"));
        }
        Recordset &rs = w.data->recordset();
        rs.moveNext(); // a row is read when it becomes current
        QCOMPARE(w.box("作者")->text(), QStringLiteral("改"));
        w.log.clear();
        // Refreshing goes back to the first record, here from position 1 to 0, and picks up the
        // row added by the other connection, so the last position becomes 2. The reference taken
        // before stays usable afterwards.
        w.data->refresh();
        QCOMPARE(w.log, (QStringList{"validate 10 0", "reposition"}));
        QCOMPARE(rs.absolutePosition(), 0);
        rs.moveLast();
        QCOMPARE(rs.absolutePosition(), 2);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("03"));
    }
};

VANTREL_TEST(RecordNavigatorTest);
#include "tst_recordnavigator.moc"
