#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// A throwaway print server run by scripts/cups-test-server for one test process: its own
// folder, configuration and socket, capture queues "A4" and "Letter" (the default; each keeps
// every job's PDF as a printer would receive it) and "Broken" (every job aborted). Starting it
// points this process (and the tools it runs) at it through CUPS_SERVER.
class CupsTestServer {
public:
    CupsTestServer(); // throws when it cannot start
    ~CupsTestServer();
    CupsTestServer(const CupsTestServer &) = delete;
    CupsTestServer &operator=(const CupsTestServer &) = delete;

    QString folder() const { return m_folder; }
    QString socket() const { return m_folder + QStringLiteral("/cups.sock"); }

    // The PDFs queue has received so far, oldest job first.
    QStringList jobs(const QString &queue) const;
    // Waits until queue has received `count` jobs in all; their PDFs, or fewer when it gave up.
    QStringList waitForJobs(const QString &queue, int count) const;

    // The print system's own commands, as an administrator would run them.
    void reject(const QString &queue); // cupsreject
    void accept(const QString &queue); // cupsaccept
    void pause(const QString &queue);  // cupsdisable
    void resume(const QString &queue); // cupsenable
    // lpadmin -p: another capture queue on A4; a jamming one fails every job and, as real
    // printers do by default, stops itself with the job kept.
    void add(const QString &queue, bool jamming = false);
    void remove(const QString &queue); // lpadmin -x
    void halt();                       // cupsd stopped, queues kept
    void start();                      // a halted server started again

private:
    static QString run(const QString &program, const QStringList &arguments);
    QString m_folder;
    QByteArray m_previous; // CUPS_SERVER before, put back when this one goes
};
