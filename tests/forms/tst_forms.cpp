/*
 * Exercises the forms layer inside a running QApplication: unit and colour conversion, font
 * choice, the wait cursor, message boxes, and what happens when code throws inside a form or a Qt
 * event. Fault is the switch behind the last part: FaultyForm, FaultyPainting and the signal
 * connections all refer to one instance, which the test turns on or off and whose calls it counts.
 * ModalWatcher records the boxes shown, so a test creates it before the code that brings one up.
 */
#include "TestMain.h"
#include "ModalWatcher.h"

#include "forms/ErrorReporter.h"
#include "forms/FontDesign.h"
#include "forms/FormObject.h"
#include "forms/FormWindow.h"
#include "forms/MessageBox.h"
#include "forms/MousePointer.h"
#include "forms/Twips.h"
#include "forms/BgrColor.h"
#include "core/Error.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vantrel;

namespace {

// Something other than our Error, as a fault in our code or in a library would throw.
struct Fault {
    // Raised before the throw, so it counts the calls that fail as well as those that pass.
    int calls = 0;
    // Read at each call: turning it off lets the same form or widget succeed later without being
    // rebuilt.
    bool on = true;
    void operator()()
    {
        ++calls;
        if (on)
            throw std::logic_error("not our error");
    }
};

// A window object whose unloading fails while its fault is on; where else it fails is chosen.
class FaultyForm : public FormObject {
public:
    // The one step at which the form calls its fault; the other overrides then leave it alone, so
    // a call count belongs to a single place.
    enum class Step { Unloading,
                      Building,
                      Loaded };
    explicit FaultyForm(Fault &fault, Step step = Step::Unloading)
        : FormObject(QStringLiteral("FaultyForm")),
          m_fault(fault),
          m_step(step)
    {
    }

protected:
    std::unique_ptr<FormWindow> createWindow() override
    {
        auto window = std::make_unique<FormWindow>();
        // The client area owns the button. When the fault throws below, the unique_ptr destroys
        // the window and the button with it, as nothing has been handed to the caller yet.
        new QPushButton(window->clientArea());
        if (m_step == Step::Building)
            m_fault(); // as a binding that fails half-way through the controls
        return window;
    }
    QSize clientSizeTwips() const override { return {3000, 2000}; }
    // Throws when createWindow has already returned its window, so load has a complete window to
    // take down and not just a half-built one.
    void windowLoaded() override
    {
        if (m_step == Step::Loaded)
            m_fault();
    }
    void windowUnloading() override
    {
        if (m_step == Step::Unloading)
            m_fault();
    }

private:
    // Held by reference, so the Fault must outlive the form; the tests declare it first, which
    // makes it the last to be destroyed.
    Fault &m_fault;
    Step m_step;
};

// A widget whose painting fails, guarded as a paint event must be.
class FaultyPainting : public QWidget {
public:
    explicit FaultyPainting(Fault &fault) : m_fault(fault) { }

protected:
    // Qt does not support exceptions that leave an event handler, so the fault has to be caught
    // within this function.
    void paintEvent(QPaintEvent *) override
    {
        ErrorReporter::guardDeferred([this] { m_fault(); });
    }

private:
    Fault &m_fault;
};

} // namespace

class FormsLayerTest : public QObject {
    Q_OBJECT
private slots:
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, hence 4680 / 15 = 312 and 2865 / 15 = 191.
    void twips_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("one pixel") << 15 << 1;
        QTest::newRow("browse client width") << 4680 << 312;
        QTest::newRow("entry label top") << 2865 << 191;
        QTest::newRow("report width") << 8040 << 536;
    }
    void twips()
    {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        // The expected pixels hold at 96 dpi only; with another value the test stops here, where
        // the cause is plain.
        QCOMPARE(Twips::logicalDpi(), 96.0);
        QCOMPARE(Twips::toPixels(twips), pixels);
    }

    void adjacentBoxesStayAdjacent()
    {
        // Edges convert, not sizes: two boxes that touch in twips touch in pixels.
        const QRect a = Twips::toPixels(0, 0, 567, 240);
        // 567 twips are 37.8 pixels, so the shared edge does not fall on a whole pixel and must
        // round the same way in both boxes.
        const QRect b = Twips::toPixels(567, 0, 1134, 240);
        // QRect::right() is left + width - 1, the last column inside the box, hence the + 1.
        QCOMPARE(a.right() + 1, b.left());
    }

    // Red sits in the lowest byte and blue in the third: 0x00123456 becomes red 0x56, green 0x34,
    // blue 0x12. That row has three different bytes, so any swap of channels shows.
    void colours_data()
    {
        QTest::addColumn<uint>("bgr");
        QTest::addColumn<QColor>("color");
        QTest::newRow("green") << 0x0000C000u << QColor(0, 0xC0, 0);
        QTest::newRow("red") << 0x000000FFu << QColor(0xFF, 0, 0);
        QTest::newRow("yellow") << 0x0000FFFFu << QColor(0xFF, 0xFF, 0);
        QTest::newRow("blue") << 0x00FF0000u << QColor(0, 0, 0xFF);
        QTest::newRow("dark blue") << 0x00C00000u << QColor(0, 0, 0xC0);
        QTest::newRow("mixed") << 0x00123456u << QColor(0x56, 0x34, 0x12);
    }
    void colours()
    {
        QFETCH(uint, bgr);
        QFETCH(QColor, color);
        QCOMPARE(BgrColor::toQColor(bgr), color);
    }

    // Read back through pointSizeF, because an integer point size would turn 14.25 into 14.
    void fractionalSizesSurvive()
    {
        for (double size : {14.25, 21.75, 9.0}) {
            const QFont font = FontDesign{QStringLiteral("宋体"), size, 400}.toQFont();
            QCOMPARE(font.pointSizeF(), size);
        }
        // The extra parentheses are needed: the preprocessor would otherwise split the macro
        // argument at the commas inside the braces. Weight 700 must come out bold and 400 must
        // not.
        QVERIFY((FontDesign{QStringLiteral("楷体_GB2312"), 21.75, 700}.toQFont().bold()));
        QVERIFY(!(FontDesign{QStringLiteral("楷体_GB2312"), 14.25, 400}.toQFont().bold()));
    }

    // The design's faces keep their styles: Song and Kai on screen and on paper; the screen's
    // Song is Noto's, paper keeps AR PL's (they embed into a PDF with a clean text layer).
    void faceSubstitution_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("paper");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Song on screen") << QStringLiteral("宋体") << false << QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("Song on paper") << QStringLiteral("宋体") << true << QStringLiteral("AR PL SungtiL GB");
        QTest::newRow("Kai on screen") << QStringLiteral("楷体_GB2312") << false << QStringLiteral("AR PL KaitiM GB");
        QTest::newRow("Kai on paper") << QStringLiteral("楷体_GB2312") << true << QStringLiteral("AR PL KaitiM GB");
    }
    void faceSubstitution()
    {
        QFETCH(QString, face);
        QFETCH(bool, paper);
        QFETCH(QString, expected);
        const auto medium = paper ? FontDesign::Medium::Paper : FontDesign::Medium::Screen;
        // QFontInfo gives the family the system really matched, not the one asked for, so this
        // passes only where the expected fonts are installed.
        const QFontInfo info(FontDesign{face, 12, 400}.toQFont(medium));
        QCOMPARE(info.family(), expected);
    }

    // Text without a design font (menus, message boxes, the entry window) is in a CJK face
    // whose Chinese glyphs are its own, not a fallback's.
    void interfaceTextIsInACjkFace()
    {
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK SC"));
        QMenu menu;
        // Qt can keep a separate font for menus, so a correct application font does not prove this
        // one.
        QCOMPARE(QFontInfo(menu.font()).family(), QStringLiteral("Noto Sans CJK SC"));
        QVERIFY(QFontMetrics(QApplication::font()).inFont(QChar(0x56FE))); // 图
    }

    // Qt keeps override cursors on a stack. If the second set(11) pushed another one, the single
    // set(0) would take off just one and the wait cursor would stay.
    void pointerStacksOnce()
    {
        QCOMPARE(MousePointer::value(), 0);
        QVERIFY(!QApplication::overrideCursor());
        MousePointer::set(11);
        MousePointer::set(11);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        MousePointer::set(0);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(MousePointer::value(), 0);
        // Setting 0 again with nothing on the stack must change nothing.
        MousePointer::set(0);
        QVERIFY(!QApplication::overrideCursor());
        // 3 is not among the accepted values and is refused with an Error.
        QVERIFY_THROWS_EXCEPTION(Error, MousePointer::set(3));
    }

    void messageBoxTitle()
    {
        ModalWatcher watcher;
        MessageBox::show(QStringLiteral("数据错误"));
        MessageBox::show(QStringLiteral("另一个"), 0, QStringLiteral("自己的标题"));
        QCOMPARE(watcher.boxes().size(), 2);
        QCOMPARE(watcher.boxes()[0].title, QStringLiteral("Vantrel"));
        QCOMPARE(watcher.boxes()[0].text, QStringLiteral("数据错误"));
        QCOMPARE(watcher.boxes()[0].buttons, QStringList{QStringLiteral("确定")});
        QCOMPARE(watcher.boxes()[1].title, QStringLiteral("自己的标题"));
    }

    // guard returns false when its callable threw and true when it ran to the end. The count of
    // boxes stays at 1 after the run that succeeds, and rises to 2 for an exception that is not an
    // Error.
    void unhandledErrorReportedAndProgramGoesOn()
    {
        ModalWatcher watcher;
        bool after = false;
        const bool ok = ErrorReporter::guard([&] {
            throw Error(ErrorCatalog::FileNotFound, {QStringLiteral("/tmp/无此文件.db")});
            after = true;
        });
        QVERIFY(!ok);
        QVERIFY(!after);
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.boxes()[0].title, QStringLiteral("Vantrel"));
        QVERIFY(watcher.boxes()[0].text.contains(QStringLiteral("3024")));
        QVERIFY(watcher.boxes()[0].text.contains(QStringLiteral("找不到数据库文件“/tmp/无此文件.db”")));
        QVERIFY(ErrorReporter::guard([] {}));
        QCOMPARE(watcher.boxes().size(), 1);
        ErrorReporter::guard([] { throw std::runtime_error("plain"); });
        QCOMPARE(watcher.boxes().size(), 2);
    }

    // An Error shows its own number and catalogue text, bad_alloc shows number 7, and the rest
    // show 3750. For 3750 the brackets hold what(), or fixed words when the thrown thing, here an
    // int, has no what().
    void whateverIsThrownIsReported_data()
    {
        QTest::addColumn<std::function<void()>>("thrower");
        QTest::addColumn<QString>("expected");
        QTest::newRow("our error") << std::function<void()>([] { throw Error(ErrorCatalog::NoCurrentRecord); })
                                   << QStringLiteral("操作没有完成（错误 3021）：\n\n") + ErrorCatalog::text(ErrorCatalog::NoCurrentRecord);
        QTest::newRow("no memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << QStringLiteral("操作没有完成（错误 7）：\n\n内存不足，这一步没有完成。请关闭一些别的程序后再试。");
        QTest::newRow("standard exception")
            << std::function<void()>([] { throw std::out_of_range("index 9"); })
            << QStringLiteral("操作没有完成（错误 3750）：\n\n程序内部出错，操作没有完成（index 9）。程序可以继续使用。");
        QTest::newRow("not an exception class")
            << std::function<void()>([] { throw 42; })
            << QStringLiteral("操作没有完成（错误 3750）：\n\n程序内部出错，操作没有完成（未知的异常）。程序可以继续使用。");
    }
    void whateverIsThrownIsReported()
    {
        QFETCH(std::function<void()>, thrower);
        QFETCH(QString, expected);
        ModalWatcher watcher;
        QVERIFY(!ErrorReporter::guard(thrower));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.boxes()[0].title, QStringLiteral("Vantrel"));
        QCOMPARE(watcher.boxes()[0].text, expected);
    }

    // A load that fails part-way leaves neither a window nor a loaded object; the next load works.
    void failedLoadLeavesNoWindow_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("building the controls") << int(FaultyForm::Step::Building);
        QTest::newRow("after the window is built") << int(FaultyForm::Step::Loaded);
    }
    void failedLoadLeavesNoWindow()
    {
        QFETCH(int, step);
        auto windows = [] {
            // A window given to deleteLater stays in topLevelWidgets until its DeferredDelete
            // event is delivered; without this it would still be counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<FormWindow *>(w) != nullptr;
            return n;
        };
        // Later counts are compared with this one, so windows left by earlier tests do no harm.
        const int before = windows();
        Fault fault;
        FaultyForm form(fault, FaultyForm::Step(step));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, form.load());
        QVERIFY(!form.isLoaded());
        QCOMPARE(windows(), before);
        // The same object is loaded again, which shows that the failed attempt left nothing in it
        // that blocks the next.
        fault.on = false;
        form.load();
        QVERIFY(form.isLoaded());
        QCOMPARE(windows(), before + 1);
    }

    // Each kind of place where Qt calls our code: a fault there shows the box and the next
    // event is handled as usual.
    void everyEntryPointCatchesAnyException_data()
    {
        QTest::addColumn<QString>("place");
        for (const char *place : {"menu command", "button", "timer", "window closed from its frame", "paint event"})
            QTest::newRow(place) << QString::fromLatin1(place);
    }
    // Each branch prepares one place and stores in fire how to trigger it; the loop below then
    // treats all places alike. It fires twice, because the second round shows that the first fault
    // did not disable the source of the event.
    void everyEntryPointCatchesAnyException()
    {
        QFETCH(QString, place);
        ModalWatcher watcher;
        // Declared before the objects that refer to it, so that it is destroyed after them.
        Fault fault;
        QAction action;
        QPushButton button;
        QTimer timer;
        FaultyForm form(fault);
        FaultyPainting painting(fault);
        std::function<void()> fire;
        if (place == QLatin1String("menu command")) {
            // std::ref ties the connection to this very Fault. A copy would count its own calls,
            // and fault.calls would stay at 0.
            ErrorReporter::connect(&action, &QAction::triggered, &action, std::ref(fault));
            fire = [&] { action.trigger(); };
        } else if (place == QLatin1String("button")) {
            ErrorReporter::connect(&button, &QPushButton::clicked, &button, std::ref(fault));
            fire = [&] { button.click(); };
        } else if (place == QLatin1String("timer")) {
            timer.setSingleShot(true);
            ErrorReporter::connect(&timer, &QTimer::timeout, &timer, std::ref(fault));
            // A single-shot timer goes inactive once it fires, so waiting for that runs the event
            // loop until the timeout has come.
            fire = [&] { timer.start(0); QTRY_VERIFY(!timer.isActive()); };
        } else if (place == QLatin1String("window closed from its frame")) {
            form.show();
            // Unloading throws, so close() must report false and the window must remain, or the
            // second round would have nothing to close.
            fire = [&] { QVERIFY(!form.window()->close()); };
        } else {
            // Showing the widget causes paints whose number the test does not control. The fault
            // stays off until they have settled and the counter then restarts at 0; after that
            // each repaint(), which paints at once, should add exactly one call.
            fault.on = false;
            painting.show();
            QVERIFY(QTest::qWaitForWindowExposed(&painting));
            QTest::qWait(20);
            fault.on = true;
            fault.calls = 0;
            fire = [&] { painting.repaint(); };
        }
        for (int round = 1; round <= 2; ++round) {
            fire();
            QCOMPARE(fault.calls, round);
            // Polled, because a box need not be up yet when fire returns, as with the deferred
            // guard around painting.
            QTRY_COMPARE(watcher.boxes().size(), round);
            QCOMPARE(watcher.boxes().last().title, QStringLiteral("Vantrel"));
            QVERIFY2(watcher.boxes().last().text.contains(QStringLiteral("not our error")),
                     qPrintable(watcher.boxes().last().text));
        }
        if (place == QLatin1String("window closed from its frame")) {
            // The failed close kept the window; once unloading works the frame closes it.
            QVERIFY(form.isVisible());
            fault.on = false;
            QVERIFY(form.window()->close());
            QVERIFY(!form.isLoaded());
        }
    }
};

VANTREL_TEST(FormsLayerTest);
#include "tst_forms.moc"
