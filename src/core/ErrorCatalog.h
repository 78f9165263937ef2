#pragma once
#include <QString>

namespace vantrel {

// Error numbers and their message texts. Numbers are stable: windows show them and
// handlers compare them. Texts take %1, %2 … for what is wrong (a path, a column, a value).
class ErrorCatalog {
public:
    enum Number : int {
        InvalidCall = 5,              // 无效的过程调用或参数
        OutOfMemory = 7,
        PathAccess = 75,              // %1 path, %2 why
        ObjectNotSet = 91,            // 对象未设置（例如记录集未打开）
        EngineError = 3000,           // %1 the engine's result code
        NoCurrentRecord = 3021,       // 没有当前记录
        FileNotFound = 3024,          // %1 path
        DiskFull = 3026,              // %1 path
        DiskError = 3043,             // %1 path
        ReadOnly = 3051,              // %1 path
        TableMissing = 3078,          // %1 table, %2 path
        InvalidBookmark = 3159,
        RecordDeleted = 3167,
        ChangedByOtherUser = 3197,    // %1 column
        Busy = 3260,                  // %1 path
        ColumnMissing = 3265,         // %1 column, %2 table
        NotADatabase = 3343,          // %1 path
        ValueRefused = 3421,          // %1 column, %2 value, %3 what the column takes
        FileReplaced = 3600,          // %1 path: moved, deleted or replaced under the open connection
        IsAFolder = 3601,             // %1 path
        LinkLoop = 3602,              // %1 path
        DiskFullAtOpen = 3603,        // %1 path
        CompanionFiles = 3604,        // %1 path, %2 the companion files found beside it
        OutputIsDatabase = 3605,      // %1 the output path, %2 the database
        UnsavedAtClose = 3606,        // %1 why the save failed
        PasswordInSetting = 3650,     // %1 where the connection string came from
        ServerUnreachable = 3651,     // %1 connection string
        ServerConnectionLost = 3652,  // %1 connection string
        BadConnectionString = 3653,   // %1 where it came from
        BooksAlreadyThere = 3654,     // %1 database
        RowCountMismatch = 3655,      // %1 rows written, %2 rows the table counts
        SourceCountMismatch = 3656,   // %1 rows read, %2 rows the source counts
        AuthenticationRefused = 3680, // %1 the server as the setting names it
        ServerDatabaseMissing = 3681, // %1 the server as the setting names it
        TransactionAborted = 3682,    // the server ended the transaction (serialization, deadlock)
        ServerNoAnswer = 3683,        // %1 the server, %2 seconds waited
        SaveOutcomeUnknown = 3684,    // %1 the server
        StandbyReadOnly = 3685,       // %1 the server
        ServerReadOnly = 3686,        // %1 the server
        ServerPermission = 3687,      // %1 the server
        ServerEngineError = 3688,     // %1 the server's SQLSTATE, %2 the server
        ServerTableMissing = 3689,    // %1 table, %2 the server
        ServerColumnMissing = 3690,   // %1 column, %2 table, %3 the server
        InternalError = 3750,         // %1 what went wrong, as the program's own code words it
        PositionOutOfRange = 3751,    // %1 the record's number
        MalformedConnectionString = 3752, // %1 the connection string
        NoDataSource = 3753,          // %1 the connection string
        PaperTooSmall = 3754,         // %1 width, %2 height in twips
        NewPageFailed = 3755,
        PrinterNotReady = 3756,
        FileExists = 3757,            // %1 path
        OldDesktopDatabase = 3800,    // %1 path
    };

    // The message template for a number; unknown numbers get a generic text naming the number.
    static QString text(int number);

    // A value as a message quotes it: whole when short, else its start, "…" and its length,
    // so a megabyte pasted into a box does not make a megabyte message.
    static QString shortened(const QString &value);
};

} // namespace vantrel
