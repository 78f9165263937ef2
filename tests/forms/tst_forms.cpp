#include "TestRegistry.h"
#include "ModalWatcher.h"

#include "forms/ErrorReporter.h"
#include "forms/FontDesign.h"
#include "forms/MessageBox.h"
#include "forms/MousePointer.h"
#include "forms/Twips.h"
#include "forms/BgrColor.h"
#include "core/Error.h"

#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QTest>

using namespace vantrel;

class FormsLayerTest : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(Twips::logicalDpi(), 96.0);
        QCOMPARE(Twips::toPixels(twips), pixels);
        QCOMPARE(Twips::fromPixels(pixels), twips);
    }

    void adjacentBoxesStayAdjacent()
    {
        // Edges convert, not sizes: two boxes that touch in twips touch in pixels.
        const QRect a = Twips::toPixels(0, 0, 567, 240);
        const QRect b = Twips::toPixels(567, 0, 1134, 240);
        QCOMPARE(a.right() + 1, b.left());
    }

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
        QCOMPARE(BgrColor::fromQColor(color), bgr);
    }

    void fractionalSizesSurvive()
    {
        for (double size : {14.25, 21.75, 9.0}) {
            const QFont font = FontDesign{QStringLiteral("宋体"), size, 400}.toQFont();
            QCOMPARE(font.pointSizeF(), size);
        }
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
        const QFontInfo info(FontDesign{face, 12, 400}.toQFont(medium));
        QCOMPARE(info.family(), expected);
    }

    // Text without a design font (menus, message boxes, the entry window) is in a CJK face
    // whose Chinese glyphs are its own, not a fallback's.
    void interfaceTextIsInACjkFace()
    {
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK SC"));
        QMenu menu;
        QCOMPARE(QFontInfo(menu.font()).family(), QStringLiteral("Noto Sans CJK SC"));
        QVERIFY(QFontMetrics(QApplication::font()).inFont(QChar(0x56FE))); // 图
    }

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
        MousePointer::set(0);
        QVERIFY(!QApplication::overrideCursor());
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
};

VANTREL_TEST(FormsLayerTest);
#include "tst_forms.moc"
