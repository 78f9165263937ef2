/*
 * Defines libpq's functions under their own names, so that callers include libpq-fe.h and use them
 * as usual while the real library is opened at run time. A call such as PQntuples(res) in
 * PgStatement::step() lands in the function defined here, which asks PqLibrary::get() for the
 * library and passes the argument on to the real PQntuples. The forwarders share that one
 * SharedLibrary object. PQclear and PQfreemem take the same way, so results and memory go back to
 * the library that allocated them.
 */
#include "data/PqLibrary.h"
#include "core/SharedLibrary.h"

#include <libpq-fe.h>

namespace vantrel {

SharedLibrary &PqLibrary::get()
{
    // A function-local static is built on the first call; the language lets one thread build it
    // while others wait, and if the constructor throws, the next call tries again. The library
    // name carries the ABI number 5, because the plain libpq.so link usually comes with
    // development packages and a user's machine may lack it. The other two arguments are the
    // Debian package name and, in Chinese, the purpose: connecting to a PostgreSQL database
    // server.
    static SharedLibrary library("libpq.so.5", "libpq5", QStringLiteral("连接 PostgreSQL 数据库服务器"));
    return library;
}

} // namespace vantrel

// Each forwards to libpq's own function, found on its first call.
#define VANTREL_PQ(ret, name, params, args) VANTREL_FORWARD(vantrel::PqLibrary::get(), ret, name, params, args)

// Return type, name and parameter types must match the declaration in libpq-fe.h, because callers
// are compiled against that header. The last argument repeats the parameter names in the same
// order without their types; a function without parameters has (void) and (). The parentheses
// around both lists keep their commas inside one macro argument. libpq's ownership rules still
// hold for the caller: a PGresult goes to PQclear, the options from PQconninfoParse to
// PQconninfoFree, a PGnotify to PQfreemem.
VANTREL_PQ(PGconn *, PQconnectdb, (const char *conninfo), (conninfo))
VANTREL_PQ(PGconn *, PQconnectdbParams, (const char *const *keywords, const char *const *values, int expand_dbname),
           (keywords, values, expand_dbname))
VANTREL_PQ(PGPing, PQpingParams, (const char *const *keywords, const char *const *values, int expand_dbname),
           (keywords, values, expand_dbname))
VANTREL_PQ(void, PQfinish, (PGconn * conn), (conn))
VANTREL_PQ(PQconninfoOption *, PQconninfoParse, (const char *conninfo, char **errmsg), (conninfo, errmsg))
VANTREL_PQ(void, PQconninfoFree, (PQconninfoOption * connOptions), (connOptions))
VANTREL_PQ(ConnStatusType, PQstatus, (const PGconn *conn), (conn))
VANTREL_PQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn *conn), (conn))
VANTREL_PQ(char *, PQerrorMessage, (const PGconn *conn), (conn))
VANTREL_PQ(int, PQsocket, (const PGconn *conn), (conn))
VANTREL_PQ(int, PQconnectionNeedsPassword, (const PGconn *conn), (conn))
VANTREL_PQ(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void *arg),
           (conn, proc, arg))
VANTREL_PQ(PGresult *, PQexec, (PGconn * conn, const char *query), (conn, query))
VANTREL_PQ(PGresult *, PQprepare,
           (PGconn * conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes),
           (conn, stmtName, query, nParams, paramTypes))
VANTREL_PQ(PGresult *, PQexecPrepared,
           (PGconn * conn, const char *stmtName, int nParams, const char *const *paramValues, const int *paramLengths,
            const int *paramFormats, int resultFormat),
           (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
VANTREL_PQ(PGresult *, PQdescribePrepared, (PGconn * conn, const char *stmt), (conn, stmt))
VANTREL_PQ(int, PQconsumeInput, (PGconn * conn), (conn))
VANTREL_PQ(PGnotify *, PQnotifies, (PGconn * conn), (conn))
VANTREL_PQ(ExecStatusType, PQresultStatus, (const PGresult *res), (res))
VANTREL_PQ(char *, PQresultErrorMessage, (const PGresult *res), (res))
VANTREL_PQ(char *, PQresultErrorField, (const PGresult *res, int fieldcode), (res, fieldcode))
VANTREL_PQ(int, PQntuples, (const PGresult *res), (res))
VANTREL_PQ(int, PQnfields, (const PGresult *res), (res))
VANTREL_PQ(int, PQnparams, (const PGresult *res), (res))
VANTREL_PQ(char *, PQfname, (const PGresult *res, int field_num), (res, field_num))
VANTREL_PQ(Oid, PQftype, (const PGresult *res, int field_num), (res, field_num))
VANTREL_PQ(char *, PQgetvalue, (const PGresult *res, int tup_num, int field_num), (res, tup_num, field_num))
VANTREL_PQ(int, PQgetlength, (const PGresult *res, int tup_num, int field_num), (res, tup_num, field_num))
VANTREL_PQ(int, PQgetisnull, (const PGresult *res, int tup_num, int field_num), (res, tup_num, field_num))
VANTREL_PQ(char *, PQcmdStatus, (PGresult * res), (res))
VANTREL_PQ(char *, PQcmdTuples, (PGresult * res), (res))
VANTREL_PQ(void, PQclear, (PGresult * res), (res))
VANTREL_PQ(void, PQfreemem, (void *ptr), (ptr))
VANTREL_PQ(unsigned char *, PQunescapeBytea, (const unsigned char *strtext, size_t *retbuflength),
           (strtext, retbuflength))
VANTREL_PQ(int, PQsendQuery, (PGconn * conn, const char *query), (conn, query))
VANTREL_PQ(int, PQsendPrepare,
           (PGconn * conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes),
           (conn, stmtName, query, nParams, paramTypes))
VANTREL_PQ(int, PQsendQueryPrepared,
           (PGconn * conn, const char *stmtName, int nParams, const char *const *paramValues, const int *paramLengths,
            const int *paramFormats, int resultFormat),
           (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
VANTREL_PQ(int, PQsendDescribePrepared, (PGconn * conn, const char *stmt), (conn, stmt))
VANTREL_PQ(int, PQisBusy, (PGconn * conn), (conn))
VANTREL_PQ(PGresult *, PQgetResult, (PGconn * conn), (conn))
VANTREL_PQ(int, PQsendQueryParams,
           (PGconn * conn, const char *command, int nParams, const Oid *paramTypes, const char *const *paramValues,
            const int *paramLengths, const int *paramFormats, int resultFormat),
           (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
VANTREL_PQ(int, PQenterPipelineMode, (PGconn * conn), (conn))
VANTREL_PQ(int, PQexitPipelineMode, (PGconn * conn), (conn))
VANTREL_PQ(int, PQpipelineSync, (PGconn * conn), (conn))
VANTREL_PQ(int, PQbackendPID, (const PGconn *conn), (conn))
VANTREL_PQ(const char *, PQparameterStatus, (const PGconn *conn, const char *paramName), (conn, paramName))
VANTREL_PQ(PQconninfoOption *, PQconndefaults, (void), ())
VANTREL_PQ(int, PQconnectionUsedPassword, (const PGconn *conn), (conn))
