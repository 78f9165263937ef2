#pragma once
#include <QString>

namespace vantrel {

// Where the book list lives: the environment variable VANTREL_DATABASE, else the key
// `database` of the settings file (~/.config/Vantrel/Vantrel.conf), else the design's file.
// Either may name a file or a PostgreSQL server (a libpq connection string or a
// postgresql:// URI); one that carries a password is refused, naming where it came from.
class DatabaseLocation {
public:
    static constexpr const char *environmentVariable = "VANTREL_DATABASE";
    static constexpr const char *settingsKey = "database";
    // The report (its window, printing and export) may read a replica instead: these name it.
    static constexpr const char *reportEnvironmentVariable = "VANTREL_REPORT_DATABASE";
    static constexpr const char *reportSettingsKey = "report_database";

    // The location the program opens instead of `designPath` (which it maps when nothing is set).
    static QString resolve(const QString &designPath);
    // Where the report reads: its own setting, else what resolve() gives.
    static QString resolveForReport(const QString &designPath);
    static QString settingsFile();

    // A tool's argument: a server as given, a file made absolute. `option` names it in messages.
    static QString fromArgument(const QString &text, const QString &option);

    // One line for the user: which file or which server.
    static QString describe(const QString &location);

private:
    static QString checked(const QString &location, const QString &source);
    // The environment variable, else the settings key; null when neither is set.
    static QString configured(const char *variable, const char *key);
};

} // namespace vantrel
