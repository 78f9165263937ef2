/*
 * Starts the built program as a child process and judges it only by its exit and standard error.
 * The data rows pair a value for DISPLAY with the text that must then appear.
 */
#include "TestMain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

// Vantrel started where there is no display to open says in Chinese what to do and ends with
// exit code 1, instead of Qt's English abort.
class StartWithoutDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void saysWhatToDoAndExitsWithOne_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("said");
        QTest::newRow("no DISPLAY") << QString() << QStringLiteral("DISPLAY 未设置");
        QTest::newRow("a display that is gone") << QStringLiteral(":9437") << QStringLiteral("无法连接显示“:9437”");
    }
    void saysWhatToDoAndExitsWithOne()
    {
        QFETCH(QString, display);
        QFETCH(QString, said);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TestMain sets this to offscreen when unset; a child that inherited it would start
        // without needing a display.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        // The null string of the first row leaves DISPLAY unset altogether, not set to an empty
        // value.
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../Vantrel"));
        QVERIFY(program.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash such as an abort.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("xvfb-run -a Vantrel")), qPrintable(err));
    }
};

VANTREL_TEST(StartWithoutDisplayTest);
#include "tst_startwithoutdisplay.moc"
