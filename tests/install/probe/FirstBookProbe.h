#pragma once
#include <QObject>
#include <QString>

class QWidget;

// Loaded into an installed Vantrel as a Qt plugin, so the program itself carries nothing for
// the tests. It waits for the browse window's first box to be painted, then writes what that
// window shows (and what the process found: desktop file name, face, Qt's Chinese texts) to
// the file named by VANTREL_PROBE_REPORT and ends the program.
class FirstBookProbe : public QObject {
    Q_OBJECT
public:
    explicit FirstBookProbe(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report(QWidget *browseWindow);
    void giveUp();

    QString m_reportPath;
    bool m_seen = false;
};
