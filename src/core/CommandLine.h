#pragma once
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace vantrel {

// The command line of a Vantrel tool: QCommandLineParser underneath, with -h/--help and
// --version, help and errors in Chinese, and the tool's exit codes listed in its help.
class CommandLine {
public:
    enum ExitCode { Success = 0,
                    Failed = 1,
                    UsageError = 2 };

    // synopsis: what follows the program's name in the usage line.
    CommandLine(const QString &program, const QString &synopsis, const QString &description);

    void addOption(const QCommandLineOption &option);
    void addPositional(const QString &name, const QString &description);
    // Said after the options, before the exit codes.
    void setNotes(const QString &notes) { m_notes = notes; }
    // What each exit code means for this tool, in the help.
    void setExitCodes(const QList<QPair<int, QString>> &codes) { m_exitCodes = codes; }

    // Parses arguments (with the program name first). Returns the exit code when the tool ends
    // here: after printing the help or the version to out, or a usage error to err.
    std::optional<int> parse(const QStringList &arguments, std::FILE *out = stdout, std::FILE *err = stderr);

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    QString helpText() const;
    // Prints "program：what" and the usage to err; returns UsageError.
    int usageError(const QString &what, std::FILE *err = stderr) const;

    static void print(std::FILE *stream, const QString &text);

private:
    QString m_program;
    QString m_synopsis;
    QString m_description;
    QString m_notes;
    QList<QPair<int, QString>> m_exitCodes;
    QList<QCommandLineOption> m_options;
    QList<QPair<QString, QString>> m_positionals;
    QCommandLineParser m_parser;
};

} // namespace vantrel
