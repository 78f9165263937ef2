/*
 * Closes the SQLite handle when its owning pointer is reset or destroyed.
 */
#include "data/SqliteConnection.h"

#include <sqlite3.h>

namespace vantrel {

void SqliteConnectionClose::operator()(sqlite3 *connection) const noexcept
{
    sqlite3_close_v2(connection);
}

} // namespace vantrel
