#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

namespace vantrel {

// vantrel-import FILE.mdb [--to PATH] [--encoding NAME] [--refused-as-null]
// Parses the arguments, runs the import and prints the outcome in Chinese.
class ImportCommand {
public:
    enum ExitCode { Success = 0, Failed = 1, UsageError = 2 };

    ImportCommand(std::FILE *out = stdout, std::FILE *err = stderr) : m_out(out), m_err(err) {}

    // arguments without the program name
    int run(const QStringList &arguments);

    static QString usage();

private:
    void print(std::FILE *stream, const QString &text) const;

    std::FILE *m_out;
    std::FILE *m_err;
};

} // namespace vantrel
