/*
 * Drives a text box with a length limit through key presses, pastes and input method commits, and
 * compares the text left in it. The limit counts characters as the user sees them, while Qt's
 * sizes and cursor positions count UTF-16 units, so many cases use emoji or combining accents,
 * where the two differ. User input is cut or refused at the limit, but setText keeps a longer
 * value whole. A table of cases runs through one shared test body, and separate tests cover
 * sequences of edits, a limit of zero and the counting itself.
 */
#include "TestMain.h"

#include "forms/TextBox.h"
#include "forms/TextLengthLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace vantrel;

namespace {

// QTest::keyClicks aborts on non-ASCII text in Qt 6.4; a key event carrying the text works.
void typeText(QWidget *w, const QString &text)
{
    // The text may hold several characters, which then reach the box as one key event.
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, text, Qt::NoModifier);
}

// Composes first, then commits, as an input method does. Preedit text is not part of text(); the
// second event has no preedit of its own, so it ends the composition as it inserts the commit
// string.
void commitText(QWidget *w, const QString &text)
{
    QInputMethodEvent preedit(text, {});
    QApplication::sendEvent(w, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// Goes through the application's clipboard and replaces what was there.
void paste(QWidget *w, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// False if either half of a surrogate pair stands alone, which is what a cut through an emoji
// leaves behind.
bool wellFormed(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            // Step over the low half, or the next turn would take it for a stray one.
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Each is one character to the user but two UTF-16 units. Both share the same high surrogate, so
// only the low half tells them apart.
const QString grin = QStringLiteral("\U0001F600");
const QString wink = QStringLiteral("\U0001F609");

} // namespace

class TextLimitTest : public QObject {
    Q_OBJECT
private slots:
    // Cursor is in UTF-16 units and limit in visible characters: seven Chinese characters and an
    // emoji fill a limit of 8, yet the end of that text is cursor 9.
    void limitHolds_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");

        const QString seven = QStringLiteral("一二三四五六七");
        QTest::newRow("chinese key fills the last place") << 8 << seven << 7 << "key"
                                                          << "八" << seven + "八";
        QTest::newRow("chinese key beyond the limit") << 8 << seven + "八" << 8 << "key"
                                                      << "九" << seven + "八";
        QTest::newRow("emoji key at the last place") << 8 << seven << 7 << "key" << grin << seven + grin;
        QTest::newRow("emoji key beyond the limit") << 8 << seven + grin << 9 << "key" << grin << seven + grin;
        // Code can put the cursor between the halves of a pair; a key there must not leave half an emoji.
        QTest::newRow("key between the halves of a pair") << 8 << seven + grin << 8 << "key" << wink << seven + wink;
        QTest::newRow("key in front of a full box") << 3 << "abc" << 0 << "key"
                                                    << "X"
                                                    << "abc";
        QTest::newRow("paste into a full box") << 3 << "abc" << 1 << "paste"
                                               << "XY"
                                               << "abc";
        QTest::newRow("commit into a full box") << 2 << grin + grin << 2 << "commit" << QStringLiteral("中") << grin + grin;
        // Four of five places are taken, so only X goes in, at the cursor, and the tail "cd"
        // stays.
        QTest::newRow("paste cut to the free places") << 5 << "abcd" << 2 << "paste"
                                                      << "XYZW"
                                                      << "abXcd";
        // Two places are free: c takes one, the emoji the other despite its two units, and d is
        // dropped.
        QTest::newRow("paste keeps a whole emoji") << 4 << "ab" << 2 << "paste"
                                                   << "c" + grin + "d"
                                                   << "abc" + grin;
        QTest::newRow("paste drops an emoji that does not fit") << 3 << "ab" << 2 << "paste" << grin + grin << "ab" + grin;
        QTest::newRow("input method commit") << 5 << QStringLiteral("一二三") << 3 << "commit"
                                             << QStringLiteral("中文输入") << QStringLiteral("一二三中文");
        QTest::newRow("input method emoji at the boundary") << 4 << "abc" << 3 << "commit" << grin + grin << "abc" + grin;
        // Four UTF-16 units but two visible letters; the limit of 1 keeps the first e together
        // with its accent.
        QTest::newRow("accent stays with its letter") << 1 << "" << 0 << "paste"
                                                      << "e\u0301e\u0301"
                                                      << "e\u0301";
        // A record's value longer than the limit shows whole; the user cannot lengthen it.
        QTest::newRow("setText keeps a longer value whole") << 4 << "x" << 0 << "set" << grin.repeated(5)
                                                            << grin.repeated(5);
        QTest::newRow("key into a value beyond the limit") << 3 << "abcde" << 5 << "key"
                                                           << "X"
                                                           << "abcde";
        QTest::newRow("paste over part of a value beyond the limit")
            << 3 << "abcde" << 1 << "paste"
            << "XY"
            << "abcde";
        QTest::newRow("setText within the limit") << 30 << "" << 0 << "set" << QString(30, QChar(0x4E66))
                                                  << QString(30, QChar(0x4E66));
    }
    // Runs once for each row above, with a new box each time.
    void limitHolds()
    {
        QFETCH(int, limit);
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, after);

        TextBox box;
        box.setText(before);
        box.setLengthLimit(limit);
        box.setCursorPosition(cursor);
        box.show();
        box.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Created after the setup, so it records only what the input under test causes.
        QSignalSpy edited(&box, &QLineEdit::textEdited);
        if (how == "key")
            typeText(&box, input);
        else if (how == "paste")
            paste(&box, input);
        else if (how == "commit")
            commitText(&box, input);
        else
            box.setText(input);
        QCOMPARE(box.text(), after);
        QVERIFY(wellFormed(box.text()));
        // A value that starts too long may stay so but not grow: "abcde" under a limit of 3 may
        // keep its 5. Rows that use setText are exempt, since it may exceed both.
        if (how != "set")
            QVERIFY(TextLengthLimit::length(box.text()) <= std::max(limit, TextLengthLimit::length(before)));
        // A refused edit is no edit: a bound box must not look changed.
        if (after == before)
            QCOMPARE(edited.size(), 0);
    }

    void typingOnStopsAtTheLimitAndEditsStillWork()
    {
        TextBox box;
        box.setLengthLimit(3);
        box.show();
        box.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The first three fill the limit and b is refused.
        for (const QString &c : {QStringLiteral("书"), grin, QStringLiteral("a"), QStringLiteral("b")})
            typeText(&box, c);
        QCOMPARE(box.text(), QStringLiteral("书") + grin + "a");
        // Backspace removes the whole emoji, and the freed place takes a new character.
        box.setCursorPosition(box.text().size() - 1);
        // The text has 4 units, so the cursor is at 3, just behind the emoji; one Backspace must
        // take both units.
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QStringLiteral("书a"));
        // The cursor now stands between the two characters left, so the new one lands in the
        // middle.
        typeText(&box, QStringLiteral("本"));
        QCOMPARE(box.text(), QStringLiteral("书本a"));
    }

    void valueBeyondTheLimitOnlyShrinks()
    {
        TextBox box;
        box.setLengthLimit(3);
        box.setText(QStringLiteral("一二三四五"));
        box.show();
        box.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Clicking into the box must not trim the value.
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.text(), QStringLiteral("一二三四五"));
        // The click may have moved the cursor; put it back at the end.
        box.setCursorPosition(5);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QStringLiteral("一二三四"));
        // Still refused: four characters remain, one above the limit, even though one was just
        // deleted.
        typeText(&box, QStringLiteral("六"));
        QCOMPARE(box.text(), QStringLiteral("一二三四"));
        // What replaces part or all of it is held to the limit together with what stays.
        box.setSelection(1, 2);
        // Two characters stay outside the selection, which leaves one place, so only the first of
        // the two typed goes in.
        typeText(&box, QStringLiteral("六七"));
        QCOMPARE(box.text(), QStringLiteral("一六四"));
        box.selectAll();
        // With everything selected nothing stays, so three of the four pasted characters fit.
        paste(&box, QStringLiteral("七八九十"));
        QCOMPARE(box.text(), QStringLiteral("七八九"));
    }

    void noLimitTakesAnyLength()
    {
        TextBox box;
        // Zero means no limit, not an empty box.
        box.setLengthLimit(0);
        const QString longText(500, QChar(0x4E66));
        box.setText(longText);
        QCOMPARE(box.text(), longText);
    }

    void lengthCountsWhatTheUserSees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("chinese") << QStringLiteral("图书名称") << 4;
        QTest::newRow("emoji") << grin + grin << 2;
        // Three code points, but the accent counts with its letter.
        QTest::newRow("accent") << "e\u0301a" << 2;
    }
    void lengthCountsWhatTheUserSees()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(TextLengthLimit::length(text), length);
    }
};

VANTREL_TEST(TextLimitTest);
#include "tst_textlimit.moc"
