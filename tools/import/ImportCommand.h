#pragma once
#include "core/CommandLine.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace vantrel {

// vantrel-import FILE.mdb [--to PATH] [--encoding NAME] [--refused-as-null]
// vantrel-import SHEET.csv|SHEET.xlsx [--to PATH] [--append] [--encoding NAME]
// Parses the arguments, runs the import and prints the outcome in Chinese.
class ImportCommand {
public:
    enum ExitCode { Success = CommandLine::Success,
                    Failed = CommandLine::Failed,
                    UsageError = CommandLine::UsageError };

    ImportCommand(std::FILE *out = stdout, std::FILE *err = stderr) : m_out(out),
                                                                      m_err(err) { }

    // arguments without the program name
    int run(const QStringList &arguments);

private:
    int importSheet(const CommandLine &line, const QString &source, QString target);

    std::FILE *m_out;
    std::FILE *m_err;
};

} // namespace vantrel
