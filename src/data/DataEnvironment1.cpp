#include "data/DataEnvironment1.h"

namespace vantrel {

DataEnvironment1::DataEnvironment1()
    : m_command(m_connection)
{
}

void DataEnvironment1::open(const QStringList &boundFields)
{
    m_connection.open();
    try {
        m_command.execute(boundFields);
    } catch (...) {
        close();
        throw;
    }
}

void DataEnvironment1::close()
{
    m_command.close();
    m_connection.close();
}

} // namespace vantrel
