#pragma once
#include "data/ConnectionString.h"

#include <QString>
#include <memory>

namespace vantrel {

class Database;

// The report environment's connection. Its settings are design data; opening maps the
// Data Source to this system and opens the file for reading.
class Connection1 {
public:
    static constexpr const char *designConnectionString =
        "Provider=Microsoft.Jet.OLEDB.3.51;Persist Security Info=False;Data Source=E:\\VB\\wssdk97.mdb;";
    static constexpr int connectionTimeoutSeconds = 15;
    static constexpr int commandTimeoutSeconds = 30;

    explicit Connection1(const QString &connectionString = QString::fromLatin1(designConnectionString));
    ~Connection1();
    Connection1(const Connection1 &) = delete;
    Connection1 &operator=(const Connection1 &) = delete;

    const QString &connectionString() const { return m_text; }
    QString provider() const { return m_settings.value(QStringLiteral("Provider")); }
    bool persistSecurityInfo() const;
    QString dataSource() const { return m_settings.value(QStringLiteral("Data Source")); }

    // The file that open() reads: the Data Source mapped to this system, unless a caller
    // (the command-line tool) named another file.
    QString filePath() const;
    void setFilePath(const QString &path) { m_fileOverride = path; }

    // Throws the catalogue error when the file is missing or is no book database.
    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    Database &database() const; // throws "object not set" when closed

private:
    QString m_text;
    ConnectionString m_settings;
    QString m_fileOverride;
    std::unique_ptr<Database> m_db;
};

} // namespace vantrel
