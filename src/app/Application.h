#pragma once
#include <QObject>
#include <memory>

class QMenuBar;

namespace vantrel {

class FormObject;
class Form1;
class Form2;
class DataReport1;
class BackgroundBackup;
class RecordNavigator;

// The application: the instance references, the shared menu bar and its four commands,
// and when the application ends.
class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // Instance references: created on first use, never cleared or replaced.
    Form1 &form1();
    Form2 &form2();
    DataReport1 &dataReport1();
    bool hasForm1() const { return m_form1 != nullptr; }
    bool hasForm2() const { return m_form2 != nullptr; }
    bool hasDataReport1() const { return m_report != nullptr; }

    // Start: create, load and show the browse window; nothing else.
    void start();

    // The menu commands (each a fixed sequence of steps; a failing step throws).
    void DataCtrl();
    void DataWin();
    void Exit(FormObject &chosenIn);
    void BookRep();
    // The menu 工具 after the design's two: a backup now, and bringing one back.
    void Backup(FormObject *chosenIn);
    void Restore(FormObject *chosenIn);

    bool hasEnded() const { return m_ended; }
    BackgroundBackup &backups() { return *m_backups; }
    // 恢复… once a backup is chosen: asks before replacing, and again when the books there are
    // newer; both windows then read the list afresh.
    void restoreFrom(const QString &backup, FormObject *chosenIn);

signals:
    void ended();

private:
    void adopt(FormObject &form);
    void addMenuBar(FormObject &form);
    // The entry window's Ctrl+L: price labels for its current book, as many as asked for.
    void addLabelCommand(Form2 &form);
    void currentBookLabels();
    void formUnloaded();
    static RecordNavigator *navigatorOf(FormObject *form);

    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<DataReport1> m_report;
    std::unique_ptr<BackgroundBackup> m_backups;
    void showStatus(const QString &text);
    bool m_ending = false;
    bool m_ended = false;
};

} // namespace vantrel
