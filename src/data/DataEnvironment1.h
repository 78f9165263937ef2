#pragma once
#include "data/Command1.h"
#include "data/Connection1.h"

namespace vantrel {

// The report environment: one connection and one table command on it. The book report
// names it as its data source and "Command1" as its data member.
class DataEnvironment1 {
public:
    DataEnvironment1();

    vantrel::Connection1 &Connection1() { return m_connection; }
    vantrel::Command1 &Command1() { return m_command; }
    const vantrel::Connection1 &Connection1() const { return m_connection; }
    const vantrel::Command1 &Command1() const { return m_command; }

    // Opens Connection1 (if needed) and runs Command1, so its rows can be read from the start.
    void open(const QStringList &boundFields = {});
    void close();

private:
    vantrel::Connection1 m_connection;
    vantrel::Command1 m_command;
};

} // namespace vantrel
