/*
 * The command only runs on an opened connection, and closing goes in reverse: the command first,
 * then the connection it uses.
 */
#include "data/DataEnvironment1.h"
#include "core/OnFailure.h"

namespace vantrel {

DataEnvironment1::DataEnvironment1()
    : m_command(m_connection)
{
}

void DataEnvironment1::open(const QStringList &boundFields)
{
    m_connection.open();
    const OnFailure closed([this] { close(); });
    m_command.execute(boundFields);
}

void DataEnvironment1::close()
{
    m_command.close();
    m_connection.close();
}

} // namespace vantrel
