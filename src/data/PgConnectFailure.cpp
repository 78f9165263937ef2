#include "data/PgConnectFailure.h"
#include "data/PgConnection.h"

#include <libpq-fe.h>
#include <vector>

namespace vantrel {

PgConnectFailure::Reason PgConnectFailure::of(const char *const *keywords, const char *const *values,
                                              pg_conn *failed)
{
    // A refusal after a password went out is a refused login: asking again, even only whether
    // the server answers, would send the same password once more.
    if (failed && (PQconnectionNeedsPassword(failed) || PQconnectionUsedPassword(failed)))
        return Reason::AuthenticationRefused;
    // The questions get a shorter limit than the attempt (a later keyword wins): a server
    // that did answer answers them at once.
    std::vector<const char *> k, v;
    for (int i = 0; keywords[i]; ++i) {
        k.push_back(keywords[i]);
        v.push_back(values[i]);
    }
    k.push_back("connect_timeout");
    v.push_back("5");
    k.push_back(nullptr);
    v.push_back(nullptr);
    switch (PQpingParams(k.data(), v.data(), 1)) {
    case PQPING_OK:
        break;
    case PQPING_NO_ATTEMPT:
        return Reason::BadSetting;
    case PQPING_REJECT:
    case PQPING_NO_RESPONSE:
        return Reason::Unreachable;
    }
    // A later dbname wins over the one inside the connection string.
    k.pop_back();
    v.pop_back();
    k.push_back("dbname");
    v.push_back("template1");
    k.push_back(nullptr);
    v.push_back(nullptr);
    const PgConnection probe{PQconnectdbParams(k.data(), v.data(), 1)};
    return PQstatus(probe.get()) == CONNECTION_OK ? Reason::DatabaseMissing : Reason::AuthenticationRefused;
}

} // namespace vantrel
