#pragma once

struct pg_conn;

namespace vantrel {

// Why a connection to a server did not come up, in the user's terms. The server's words
// carry no code at that stage (and may be in any language), so the server is asked again:
// whether it answers at all, and whether the same login reaches its template1 database. A
// login that sent a password is never repeated: its refusal is a refused login.
class PgConnectFailure {
public:
    enum class Reason {
        Unreachable,           // nothing answers, or the server is starting or stopping
        AuthenticationRefused, // it answers but does not let this user in
        DatabaseMissing,       // the user gets in, but not to the database named
        BadSetting,            // libpq could not read the connection setting
    };

    // `keywords` and `values` as given to PQconnectdbParams with expand_dbname set, and the
    // connection that failed. Blocks for at most twice five seconds.
    static Reason of(const char *const *keywords, const char *const *values, pg_conn *failed);
};

} // namespace vantrel
