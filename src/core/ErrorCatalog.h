#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace vantrel {

// Error numbers and their message texts. Numbers are stable: windows show them and
// handlers compare them. Texts take %1, %2 … for what is wrong (a path, a column, a value).
class ErrorCatalog {
public:
    // clang-format off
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
        CharacterRefused = 3422,      // %1 column, %2 the character; %3 the book, where a tool names it
        FileReplaced = 3600,          // %1 path: moved, deleted or replaced under the open connection
        IsAFolder = 3601,             // %1 path
        LinkLoop = 3602,              // %1 path
        DiskFullAtOpen = 3603,        // %1 path
        CompanionFiles = 3604,        // %1 path, %2 the companion files found beside it
        OutputIsDatabase = 3605,      // %1 the output path, %2 the database
        UnsavedAtClose = 3606,        // %1 why the save failed
        ConflictBox = 3607,           // %1 the fields in conflict, each with its three values
        ConflictInOtherFile = 3608,   // %1 the location now reached, %2 the fields as the box lists them
        DeletedBox = 3609,            // the book was deleted by another clerk: what each button does
        RefusedBox = 3610,            // %1 the refusal: what each button does
        LogOfAnotherFile = 3611,      // %1 path: the log beside it was written for another file
        ChangedWhileRead = 3612,      // %1 what was made (导出报表, 导出图书记录表 …): others saved between its pages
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
        ServerRefusedValue = 3691,    // %1 where the books go, %2 column, %3 value, %4 which book
        ServerRefusedBook = 3692,     // %1 where the books go, %2 which book
        InternalError = 3750,         // %1 what went wrong, as the program's own code words it
        PositionOutOfRange = 3751,    // %1 the record's number
        MalformedConnectionString = 3752, // %1 the connection string
        NoDataSource = 3753,          // %1 the connection string
        PaperTooSmall = 3754,         // %1 width, %2 height in twips
        NewPageFailed = 3755,
        FileExists = 3757,            // %1 path
        LibraryMissing = 3758,        // %1 what needs it, %2 the library's file, %3 why, %4 its Debian package
        OldDesktopDatabase = 3800,    // %1 path

        PrintRejected = 3900,         // %1 queue
        PrinterGone = 3901,           // %1 queue
        PrintServerDown = 3902,       // %1 which printer (打印机“Q” or 默认打印机), %2 the print system's words
        PrintJobAborted = 3903,       // %1 queue, %2 job number, %3 the state the job ended in
        PrintFailed = 3904,           // %1 queue, %2 the print system's words
        NoPrinter = 3905,
        LabelSizeInvalid = 3906,      // %1 the setting's value

        // vantrel-import reading an old desktop-database file: 4000-4049
        SourceNotFound = 4000,        // %1 path
        SourceNotAFile = 4001,        // %1 path
        SourceUnreadable = 4002,      // %1 path, %2 systemReason
        SourceNotJet = 4003,          // %1 path
        SourceNotReadableJet = 4004,  // %1 path
        UnknownEncoding = 4005,       // %1 the encoding's name
        SourceDamaged = 4006,         // %1 path, %2 what could not be read (a Damage)
        SourceTableMissing = 4007,    // %1 path, %2 table, %3 the tables there, %4 how names were read (Notes, or empty)
        SourceTooLarge = 4008,        // %1 path
        ReaderNotStarted = 4009,      // %1 systemReason
        // vantrel-import writing the new book database: 4050-4099
        ImportTargetExists = 4050,    // %1 path
        ImportFolderMissing = 4051,   // %1 folder
        ImportFolderNotMade = 4052,   // %1 folder
        SourceColumnMissing = 4053,   // %1 column, %2 table, %3 the source table's columns
        ImportValuesRefused = 4054,   // %1 how many, %2 one per line
        ImportWriteFailed = 4055,     // %1 the database's own message
        ImportRowNotStored = 4056,    // %1 which row, %2 the database's own message
        ImportTargetAppeared = 4057,  // %1 path
        // Spreadsheets in and out (3930-3959)
        SheetTooManyRows = 3930,      // %1 books, %2 the most a sheet holds
        SheetCellTooLong = 3931,      // %1 book number, %2 column, %3 characters, %4 the most a cell holds
        SheetWriteFailed = 3932,      // %1 path, %2 why
        SheetBadRows = 3933,          // %1 file, %2 bad rows, %3 the listing
        SheetUnknownColumns = 3934,   // %1 file, %2 the unknown names, %3 the book table's columns
        SheetDuplicateColumn = 3935,  // %1 file, %2 column
        SheetNotDecodable = 3936,     // %1 file, %2 encoding, %3 line
        SheetNoHeader = 3937,         // %1 file
        SheetUnreadable = 3938,       // %1 file, %2 why
        SheetCancelled = 3939,
        SheetUnknownEncoding = 3940,  // %1 the name given

        // history, undo and backups: 4200-4229
        NothingToUndo = 4200,
        NoHistory = 4201,             // %1 database
        NotABackup = 4202,            // %1 path, %2 what is wrong
        BackupNewerBooks = 4203,      // %1 books changed since the backup, %2 the backup's time
        BackupFailed = 4204,          // %1 why
        DeletedBookGone = 4205,
    };
    // clang-format on

    // The message template for a number; unknown numbers get a generic text naming the number.
    static QString text(int number);
    // Every number the catalogue has a text for, in the catalogue's order.
    static QList<int> numbers();

    // What a column takes, as ValueRefused's %3 says it; empty for text.
    enum class Takes { Text,
                       Number,
                       WholeNumber };
    static QString takes(Takes what, const QString &column);

    // A template with %1 … %9 filled in one pass: a value that itself holds "%2" (the user may
    // type anything) is put in as it is, never filled in again by a later argument.
    static QString filled(const QString &text, const QStringList &args);

    // What of an old desktop-database file could not be read, as SourceDamaged's %2 says it.
    enum class Damage {
        Cell, // %1 row, %2 column
        Catalog,
        TableDefinition, // %1 table
        PageMap,         // %1 table
        Row,             // %1 row
        RowsMissing,     // %1 table, %2 rows it should have, %3 rows read
        ReadTooLong,     // %1 seconds
        ReaderKilled,    // %1 signal
        ReaderFailed,
        AnswerIncomplete,
    };
    static QString damage(Damage what, const QStringList &args = {});
    // SourceTableMissing's %3 and %4.
    enum class Note {
        TablesThere, // %1 the tables, joined
        NamesReadAs  // %1 the encoding
    };
    static QString note(Note what, const QString &arg);

    // A system error number (errno) in words the user reads: "没有权限", "磁盘空间不足", …
    static QString systemReason(int errorNumber);

    // A value as a message quotes it: whole when short, else its start, "…" and its length,
    // so a megabyte pasted into a box does not make a megabyte message.
    static QString shortened(const QString &value);
};

} // namespace vantrel
