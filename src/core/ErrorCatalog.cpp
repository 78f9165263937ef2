/*
 * Holds the Chinese wording of the numbered errors and the smaller phrases that go with them.
 * entries() is the one table: numbers() lists its keys, and text() looks a number up in a hash
 * built from it on first use. text() returns a template with its %1, %2 markers still in place,
 * and filled() puts the values in; Error's constructor calls the two in that order. takes(),
 * damage(), note(), systemReason() and shortened() make their wording from their arguments alone
 * and do not read the table.
 */
#include "core/ErrorCatalog.h"

#include <QHash>
#include <utility>
#include <vector>
#include <cerrno>

namespace vantrel {

namespace {

using Entry = std::pair<int, QString>;

// A marker's digit is the position of its value in the argument list, not its place in the
// sentence: ServerEngineError names %2 before %1. A sentence can be reordered freely, but
// renumbering its markers means changing the code that passes the values. A marker may be
// repeated, as %1 is in LogOfAnotherFile. Use only %1 to %9, because filled() reads a single
// digit. Give each number one entry: with two, text() would return the later one while numbers()
// listed the number twice.
const std::vector<Entry> &entries()
{
    using enum ErrorCatalog::Number;
    // Shared by ColumnMissing and SourceColumnMissing. The second appends a sentence that uses %3,
    // so this part must keep to %1 and %2. It has to stand above the table, whose initializer
    // reads it.
    static const QString columnMissing =
        QStringLiteral("表“%2”中没有列“%1”，它不是本程序的图书表。请把这个数据库移走，再用 vantrel-sampledb "
                       "或 vantrel-import 建立图书数据库。");
    // clang-format off
    static const std::vector<Entry> all = {
        {InvalidCall, QStringLiteral("程序收到了无效的调用或参数，这一步没有完成。请再试一次；如果总是出现，请把这条消息告诉维护人员。")},
        {OutOfMemory, QStringLiteral("内存不足，这一步没有完成。请关闭一些别的程序后再试。")},
        {PathAccess, QStringLiteral("无法写入文件“%1”：%2")},
        {ObjectNotSet,
         QStringLiteral("图书数据库没有打开，所以无法移动记录或保存。请先解决打开时报告的问题（例如建立或导入"
                        "数据库文件），然后关闭这个窗口再重新打开；在数据窗体中也可以按“刷新”。")},
        {EngineError, QStringLiteral("数据库没有完成这一步（数据库引擎的错误代码 %1）。请再试一次；如果总是出现，请检查数据库文件是否完好。")},
        {NoCurrentRecord, QStringLiteral("现在没有选中任何记录，这一步无法进行。请先用导航条移到一条记录，或按“添加”新建一条。")},
        {FileNotFound,
         QStringLiteral("找不到数据库文件“%1”。要先试用程序，请运行 vantrel-sampledb 建立示例图书数据库；"
                        "要使用原来的 .mdb 文件，请运行 vantrel-import 把它导入到这个位置。然后再试一次。")},
        {DiskFull, QStringLiteral("磁盘空间不足，无法写入数据库文件“%1”。没有保存任何更改。请腾出磁盘空间后再保存。")},
        {DiskError, QStringLiteral("读写数据库文件“%1”时磁盘出错，这一步没有完成。请检查磁盘或存储设备后再试。")},
        {ReadOnly,
         QStringLiteral("无法写入数据库文件“%1”：文件是只读的，或其所在文件夹不可写。更改没有保存。"
                        "请给这个文件和它的文件夹写入权限后再保存。")},
        {TableMissing,
         QStringLiteral("数据库“%2”中没有表“%1”，它不是本程序的图书数据库。请把它移走，再用 vantrel-sampledb "
                        "或 vantrel-import 在这个位置建立图书数据库。")},
        {InvalidBookmark, QStringLiteral("要转到的记录标记无效：它不属于这个窗口的记录。请刷新后再试。")},
        {RecordDeleted, QStringLiteral("这条记录已被其他窗口或其他用户删除。请移到别的记录；要看最新的数据，请刷新。")},
        {ChangedByOtherUser,
         QStringLiteral("“%1”的数据已被其他用户更改，本次更改没有保存。请刷新以查看最新数据，再重新输入您的更改。")},
        {Busy, QStringLiteral("数据库“%1”正被其他连接占用，等待超时。请稍后再试。")},
        {ColumnMissing, columnMissing},
        {NotADatabase,
         QStringLiteral("文件“%1”不是可识别的数据库文件，或已损坏。请从备份恢复它；或把它移走，再用 "
                        "vantrel-sampledb 或 vantrel-import 建立图书数据库。")},
        {ValueRefused, QStringLiteral("列“%1”不接受值“%2”。%3请改正后再保存。")},
        {CharacterRefused,
         QStringLiteral("列“%1”中有字符 %2，它不能保存：数据库服务器上的文本存不下这个字符，文件和服务器上的书就会不一样。"
                        "请删去这个字符后再保存。%3")},
        {FileReplaced,
         QStringLiteral("数据库文件“%1”已被移走、删除或换成了另一个文件，本次更改没有保存，仍留在框中。"
                        "下一步操作会重新连接此位置上现在的文件。")},
        {IsAFolder, QStringLiteral("“%1”是一个文件夹，不是数据库文件。请把它移走，再在这个位置建立或导入图书数据库。")},
        {LinkLoop, QStringLiteral("“%1”是一个绕成圈的符号链接，指不到任何文件。请修正或删除这个链接。")},
        {DiskFullAtOpen, QStringLiteral("磁盘已满，无法打开数据库文件“%1”。请先腾出磁盘空间；没有留下任何文件。")},
        {CompanionFiles,
         QStringLiteral("“%1”旁边还有以前的数据库留下的文件：%2。它们会被当作新文件的一部分，"
                        "请先把它们和原来的数据库文件一起移走。没有写入任何文件。")},
        {LogOfAnotherFile,
         QStringLiteral("数据库文件“%1”旁边的日志“%1-wal”是另一个文件写下的：那个文件曾在这个位置，已被移走或换掉。"
                        "打开它会把那个文件的数据写进这个文件，所以没有打开，也没有改动任何文件。"
                        "若还有 Vantrel 开着原来的文件，请稍后再试；否则请把“%1-wal”和“%1-shm”移走后再打开。")},
        {ChangedWhileRead,
         QStringLiteral("%1期间，别的程序保存了对图书的更改。一直在册的每本图书都恰好列出一次，但各部分是在不同时刻读出的："
                        "这期间改过的图书，有的是改前的值，有的是改后的；这期间新增或删除的图书可能列出，也可能没有。"
                        "需要同一时刻的清单时，请在没有人保存时再做一次。")},
        {OutputIsDatabase, QStringLiteral("不能写入“%1”：它是图书数据库“%2”本身或其附属文件，写入会毁掉数据库。请换一个文件名。")},
        {UnsavedAtClose,
         QStringLiteral("关闭窗口前没能保存对当前记录的更改：\n\n%1\n\n要重试保存、放弃这些更改，还是返回修改（窗口不关闭，更改都还在）？")},
        {ConflictBox,
         QStringLiteral("这本书在您读出之后已被其他用户更改，本次更改还没有保存。有冲突的栏目：\n\n%1\n\n"
                        "“保留我的更改”保存您输入的值；“采用对方的值”让这些栏目显示现在保存的值，您的其他更改仍留在框中；"
                        "“取消”回到框中，更改都还在。")},
        {ConflictInOtherFile,
         QStringLiteral("框中的这本书是从原来的数据库读出的，而现在连接的是另一个数据库“%1”，本次更改还没有保存。"
                        "同一个记录在现在的数据库中：\n\n%2\n\n"
                        "“保留我的更改”把您输入的值存入现在的数据库；“采用对方的值”让这些栏目显示现在保存的值，"
                        "您的其他更改仍留在框中；“取消”回到框中，更改都还在。")},
        {DeletedBox,
         QStringLiteral("这本书已被其他用户删除，您的更改没有保存。\n\n“另存为新书”把框中显示的全部值存为一本新书；"
                        "“放弃更改”丢掉这些更改；“取消”回到框中，更改都还在。")},
        {RefusedBox,
         QStringLiteral("%1\n\n“返回修改”回到这一栏改正它，其他更改都还在；“放弃此项更改”让这一栏恢复为保存的值，"
                        "其他更改仍留在框中。")},
        {PasswordInSetting,
         QStringLiteral("%1 中的数据库连接写有密码。Vantrel 不保存密码：请把密码写入 ~/.pgpass"
                        "（或 PGPASSFILE 指定的文件）、服务文件 pg_service.conf，或在服务器上使用对等认证（peer），"
                        "然后从连接字符串中去掉密码。")},
        {ServerUnreachable, QStringLiteral("无法连接数据库服务器“%1”。请检查服务器是否已经启动、网络是否畅通，然后再试一次。")},
        {ServerConnectionLost,
         QStringLiteral("与数据库服务器“%1”的连接已中断，这一步没有完成，更改没有保存。"
                        "窗口中输入的内容仍在；请检查网络和服务器，恢复后再试一次。")},
        {BadConnectionString, QStringLiteral("%1 中的数据库连接字符串格式不正确。请改正它，例如写成 postgresql://服务器/数据库。")},
        {BooksAlreadyThere, QStringLiteral("“%1”中已经有图书记录表，没有改动它。要重新建立，请换一个数据库，或先删除原来的表。")},
        {SourceCountMismatch,
         QStringLiteral("读出了 %1 行，原来的图书记录表却记有 %2 行。为免数据不全，什么也没有移过去。")},
        {RowCountMismatch,
         QStringLiteral("写入了 %1 行，图书记录表的行数却变了 %2 行。为免数据不全，什么也没有保存。")},
        {AuthenticationRefused,
         QStringLiteral("数据库服务器“%1”拒绝了登录：身份验证没有通过。Vantrel 不保存密码；"
                        "请把密码写在 ~/.pgpass 或服务文件中，或请管理员允许本机用户登录。")},
        {ServerDatabaseMissing,
         QStringLiteral("数据库服务器“%1”上没有设置中所写的数据库，或不允许本用户连接它。")},
        {TransactionAborted,
         QStringLiteral("数据库服务器因与其他用户同时修改而多次中止了本次操作。本次更改没有保存，请再试一次。")},
        {ServerNoAnswer,
         QStringLiteral("数据库服务器“%1”在 %2 秒内没有应答，本次操作没有完成。请检查网络后再试。")},
        {SaveOutcomeUnknown,
         QStringLiteral("与数据库服务器“%1”的连接在提交更改时中断，无法确定本次更改是否已保存。"
                        "请在连接恢复后刷新并查看这本书。")},
        {StandbyReadOnly,
         QStringLiteral("数据库服务器“%1”是只读的备用服务器，不能保存更改。请连接主服务器后再保存。")},
        {ServerReadOnly,
         QStringLiteral("数据库服务器“%1”只允许读取，不能保存更改。请让数据库管理员允许本用户写入，"
                        "或连接可写的服务器后再保存。")},
        {ServerPermission,
         QStringLiteral("数据库服务器“%1”不允许本用户修改图书记录表，更改没有保存。"
                        "请让数据库管理员给本用户授予这张表的修改权限。")},
        {ServerEngineError,
         QStringLiteral("数据库服务器“%2”没有完成这一步（服务器的错误代码 %1）。请再试一次；"
                        "如果总是出现，请把这个代码告诉数据库管理员。")},
        {ServerTableMissing,
         QStringLiteral("数据库服务器“%2”上的这个数据库中没有表“%1”。请用 vantrel-sampledb --path 或 "
                        "vantrel-import --to 在那里建立图书表，或在设置中改连存有图书表的数据库。")},
        {ServerColumnMissing,
         QStringLiteral("数据库服务器“%3”上的表“%2”中没有列“%1”，它不是本程序的图书表。"
                        "请在设置中改连存有图书表的数据库，或请数据库管理员检查这张表。")},
        {ServerRefusedValue,
         QStringLiteral("“%1”中的图书表不接受列“%2”的值“%3”，这一批书都没有写入，那里保持原样。%4"
                        "请在原来的数据库中改正这个值后再试。")},
        {ServerRefusedBook,
         QStringLiteral("“%1”中的图书表不接受一本书的值，这一批书都没有写入，那里保持原样。%2"
                        "请在原来的数据库中检查这本书后再试。")},
        {InternalError, QStringLiteral("程序内部出错，操作没有完成（%1）。程序可以继续使用。")},
        {PositionOutOfRange, QStringLiteral("第 %1 条记录的位置超出了 32 位整数的范围。")},
        {MalformedConnectionString, QStringLiteral("连接字符串“%1”的格式不正确。请按“名称=值;”的形式改正它。")},
        {NoDataSource, QStringLiteral("连接字符串“%1”没有指定数据源（Data Source）。请在其中写明数据库文件的位置。")},
        {PaperTooSmall, QStringLiteral("纸张太小（%1 × %2 缇），放不下报表的一页。请在打印设置中选择更大的纸张，例如 A4。")},
        {NewPageFailed, QStringLiteral("无法开始新的一页，打印或导出没有完成。请检查打印机或磁盘后再试。")},
        {FileExists, QStringLiteral("文件“%1”已经存在，没有改动它。请换一个文件名，或先把原来的文件移走。")},
        {LibraryMissing,
         QStringLiteral("%1需要的程序库 %2 无法载入（%3），这一步没有完成。"
                        "请安装软件包 %4（重新安装 Vantrel 会一并装上）。其他功能不受影响。")},
        {OldDesktopDatabase,
         QStringLiteral("文件“%1”是旧版桌面数据库（.mdb）文件，不能直接打开。"
                        "请用命令 vantrel-import 把它导入为新的图书数据库。")},
        {SourceNotFound, QStringLiteral("找不到文件“%1”。")},
        {SourceNotAFile, QStringLiteral("“%1”不是文件。")},
        {SourceUnreadable, QStringLiteral("无法读取文件“%1”：%2。")},
        {SourceNotJet, QStringLiteral("文件“%1”不是 Jet（.mdb）数据库文件。")},
        {SourceNotReadableJet, QStringLiteral("文件“%1”不是可读的 Jet（.mdb）数据库文件，或已损坏。")},
        {UnknownEncoding, QStringLiteral("不认识的文本编码“%1”。")},
        {SourceDamaged, QStringLiteral("文件“%1”已损坏，无法读取：%2。")},
        {SourceTableMissing, QStringLiteral("文件“%1”中没有表“%2”。%3%4")},
        {SourceTooLarge, QStringLiteral("文件“%1”已损坏，或其中的数据大得无法读取。")},
        {ReaderNotStarted, QStringLiteral("无法启动读取进程：%1。")},
        {ImportTargetExists,
         QStringLiteral("目标“%1”已经存在。vantrel-import 只会新建数据库，不会覆盖已有的文件；"
                        "如要重新导入，请先把它移走，或用 --to 指定另一个位置。")},
        {ImportFolderMissing, QStringLiteral("目标文件夹“%1”不存在。")},
        {ImportFolderNotMade, QStringLiteral("无法建立目标文件夹“%1”。")},
        {SourceColumnMissing, columnMissing + QStringLiteral("原表的列：%3。")},
        {ImportValuesRefused,
         QStringLiteral("有 %1 个值不能存入新的图书表，没有导入任何数据：\n  %2\n"
                        "请先在原文件中改正这些值；或者加上 --refused-as-null，"
                        "把它们存为空值（NULL）并照样列出。")},
        {ImportWriteFailed, QStringLiteral("无法写入新的图书数据库：%1")},
        {ImportRowNotStored, QStringLiteral("%1无法存入新的图书表：%2")},
        {ImportTargetAppeared, QStringLiteral("目标文件“%1”在导入期间出现了，没有覆盖它；导入的结果已丢弃。")},
        {PrintRejected,
         QStringLiteral("打印机“%1”现在不接受打印任务，没有打印。请让管理员在打印系统中重新让它接受任务"
                        "（cupsaccept %1），或选择另一台打印机。")},
        {PrinterGone, QStringLiteral("打印系统中已没有打印机“%1”（可能刚被删除），没有打印。请选择另一台打印机后再打印。")},
        {PrintServerDown,
         QStringLiteral("无法连接打印系统，%1没有收到任务（%2）。请检查打印服务（CUPS）是否在运行，然后再打印。")},
        {PrintJobAborted,
         QStringLiteral("打印机“%1”的任务 %2 %3，没有打印出来。请检查打印机和打印系统中的任务列表，然后再打印。")},
        {PrintFailed, QStringLiteral("打印机“%1”没有接受任务（%2），没有打印。请检查打印机后再打印。")},
        {NoPrinter, QStringLiteral("打印系统中没有打印机，没有打印。请先在系统的打印设置中添加一台打印机。")},
        {LabelSizeInvalid,
         QStringLiteral("价签设置“%1”无效，没有生成价签。请写成“宽×高”毫米，例如 70x37，且一张 A4 纸至少放得下一张。")},
        {SheetTooManyRows,
         QStringLiteral("图书记录表有 %1 本书，一个 Excel 工作表最多只能放 %2 行，没有写出文件。请改为导出 CSV 文件。")},
        {SheetCellTooLong,
         QStringLiteral("图书号为“%1”的书的“%2”有 %3 个字符，Excel 的一个单元格最多只能放 %4 个字符，"
                        "没有写出文件。请改为导出 CSV 文件，或先缩短这个值。")},
        {SheetWriteFailed, QStringLiteral("无法写出表格文件“%1”：%2没有留下文件。")},
        {SheetBadRows,
         QStringLiteral("“%1”中有 %2 行的值不能存入图书记录表，没有导入任何一行：\n%3\n请在表格中改正这些值后再导入。")},
        {SheetUnknownColumns,
         QStringLiteral("“%1”的标题行中有图书记录表没有的列：%2。没有导入任何一行。"
                        "标题行只能使用这些列名（顺序不限）：%3。")},
        {SheetDuplicateColumn, QStringLiteral("“%1”的标题行中列“%2”出现了不止一次，无法确定用哪一列。没有导入任何一行。")},
        {SheetNotDecodable,
         QStringLiteral("“%1”不能按 %2 编码读取（第 %3 行有无法解码的字节）。没有导入任何一行；"
                        "请用 --encoding 指定文件的编码，例如 gb18030 或 utf-8。")},
        {SheetNoHeader,
         QStringLiteral("“%1”中没有标题行。第一行应写出列名，例如 图书号,图书名称,作者。没有导入任何一行。")},
        {SheetUnreadable, QStringLiteral("无法读取表格文件“%1”：%2没有导入任何一行。")},
        {SheetCancelled, QStringLiteral("已取消，什么也没有改动。")},
        {SheetUnknownEncoding,
         QStringLiteral("不认识的编码“%1”。可以使用 utf-8、gb18030（也读 GBK 和 GB2312 文件）。")},
        {NothingToUndo, QStringLiteral("没有可以撤销的操作。")},
        {NoHistory,
         QStringLiteral("“%1”还没有图书修改记录。请用命令 vantrel-sampledb --upgrade 为它加上修改记录，"
                        "然后再查看。")},
        {NotABackup, QStringLiteral("“%1”不是可用的图书备份：%2。没有改动任何图书。")},
        {BackupNewerBooks,
         QStringLiteral("目标中有 %1 本图书在备份（%2）之后新增或修改过，恢复会丢失这些更改，所以没有恢复。"
                        "确实要恢复，请加上 --force。")},
        {BackupFailed, QStringLiteral("备份没有完成：%1。图书数据没有改动。")},
        {DeletedBookGone, QStringLiteral("修改记录中找不到这本已删除的图书，无法恢复。")},
    };
    // clang-format on
    return all;
}

} // namespace

// Returns the numbers in table order, which is not sorted.
QList<int> ErrorCatalog::numbers()
{
    QList<int> out;
    for (const Entry &e : entries())
        out << e.first;
    return out;
}

// Returns the unfilled template, so a caller that shows it directly would show the markers too.
// The result is never empty for an unlisted number.
QString ErrorCatalog::text(int number)
{
    // Built on the first call and kept for the life of the process; initialization of a local
    // static is thread-safe. Later calls cost one hash lookup instead of a walk through the table.
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> byNumber;
        // insert() replaces the value of a key already present, which is why a repeated number
        // would end with its later text.
        for (const Entry &e : entries())
            byNumber.insert(e.first, e.second);
        return byNumber;
    }();
    // The number is written into the fallback at once, leaving no marker behind, so filled()
    // passes this text through unchanged whatever arguments come with it.
    return texts.value(number, QStringLiteral("程序出错（错误 %1），这一步没有完成。请再试一次；如果总是出现，请把这条消息告诉维护人员。").arg(number));
}

// Returns a whole sentence with its own full stop, or an empty string for Text, which has no
// special form to explain. Either result suits a marker standing between two sentences, like %3 in
// ValueRefused. For a number column named 价格, that message reads 列“价格”不接受值“abc”。“价格”要填一个数，例如 45 或
// 32.5。请改正后再保存。
QString ErrorCatalog::takes(Takes what, const QString &column)
{
    switch (what) {
    case Takes::Number:
        return QStringLiteral("“%1”要填一个数，例如 45 或 32.5。").arg(column);
    case Takes::WholeNumber:
        return QStringLiteral("“%1”要填一个整数，例如 120。").arg(column);
    case Takes::Text:
        break;
    }
    return QString();
}

// Copies the template once from left to right and never looks again at what it has inserted.
// Values may therefore contain markers of their own: “%1”：%2 with the values "a%2b" and "x" gives
// “a%2b”：x. Chained QString::arg() calls would also replace the %2 inside the first value. This
// matters because paths and column values come from outside and may hold a percent sign.
QString ErrorCatalog::filled(const QString &text, const QStringList &args)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length test comes before at(i + 1), so a percent sign at the very end is copied as
        // text and nothing is read past the end.
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            // One digit only: "%10" means the first value followed by "0".
            const int n = text.at(i + 1).digitValue();
            // %0 and markers beyond the list stay visible in the result. With two values, a "%3"
            // would be shown to the user as it stands, so a caller with nothing to say there must
            // pass an empty string instead of leaving the argument out.
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                // Steps onto the digit; the loop's own increment then moves past it.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Gives a phrase without a closing full stop, because a template such as SourceDamaged puts one
// after its %2. The phrase is filled here and then becomes a value itself: Row with "7" gives 第 7
// 行读不出, and SourceDamaged with "a.mdb" and that phrase gives 文件“a.mdb”已损坏，无法读取：第 7 行读不出。 A percent
// sign in a table name survives the second filling too, since inserted values are not scanned
// again.
QString ErrorCatalog::damage(Damage what, const QStringList &args)
{
    QString text;
    switch (what) {
    // Names a place and not what is wrong with it, so the surrounding words have to say that. The
    // row comes first, then the column.
    case Damage::Cell: text = QStringLiteral("第 %1 行的“%2”"); break;
    case Damage::Catalog: text = QStringLiteral("读不出数据库的对象目录"); break;
    case Damage::TableDefinition: text = QStringLiteral("读不出表“%1”的定义"); break;
    case Damage::PageMap: text = QStringLiteral("表“%1”的数据页清单读不出"); break;
    case Damage::Row: text = QStringLiteral("第 %1 行读不出"); break;
    // Takes the table, the expected count and the count read, in that order; swapping the last two
    // would turn the statement round.
    case Damage::RowsMissing: text = QStringLiteral("表“%1”应有 %2 行，只读出 %3 行"); break;
    case Damage::ReadTooLong: text = QStringLiteral("读取用时超过 %1 秒"); break;
    case Damage::ReaderKilled: text = QStringLiteral("读取程序异常终止（信号 %1）"); break;
    case Damage::ReaderFailed: text = QStringLiteral("读取程序异常退出"); break;
    case Damage::AnswerIncomplete: text = QStringLiteral("读取结果不完整"); break;
    }
    // Phrases without markers, such as Catalog or ReaderFailed, come out unchanged and ignore any
    // arguments.
    return filled(text, args);
}

// Returns complete remarks that bring their own punctuation, unlike the phrases of damage().
// SourceTableMissing ends in "%3%4" with nothing between or after the markers, so remarks can
// follow each other there, and an empty string in either place leaves no stray mark.
QString ErrorCatalog::note(Note what, const QString &arg)
{
    switch (what) {
    case Note::TablesThere:
        return QStringLiteral("文件中的表：%1。").arg(arg);
    case Note::NamesReadAs:
        return QStringLiteral("（按 %1 编码读取表名；如果表名是乱码，请用 --encoding 指定文件的编码。）").arg(arg);
    }
    return QString();
}

// Expects an errno value. The caller has to take it right after the failing call, since later
// library calls may overwrite errno. The phrase has no full stop: SourceUnreadable, for one, adds
// its own after %2.
QString ErrorCatalog::systemReason(int errorNumber)
{
    switch (errorNumber) {
    // Both codes mean that the system refused the operation, and the user is told the same for
    // either.
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case ENOENT: return QStringLiteral("路径不存在");
    case ENOTDIR: return QStringLiteral("路径中有一段不是文件夹");
    // A used-up quota (EDQUOT) reads like a full disk, even if the disk itself still has room for
    // other users.
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case EXDEV: return QStringLiteral("不在同一个文件系统上");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    // EAGAIN stands here because starting a process fails with it when a process limit is reached.
    // On Linux EWOULDBLOCK has the same value, so adding it as another case would not compile.
    case ENOMEM:
    case EAGAIN: return QStringLiteral("系统资源不足");
    case EIO: return QStringLiteral("读写出错");
    // Keeps the raw number, so that a code without wording here can still be looked up.
    default: return QStringLiteral("系统错误 %1").arg(errorNumber);
    }
}

// Keeps long values from swamping a message. The limits count UTF-16 units, but the total shown
// counts characters. 80 letters come back whole; 81 become the first 40 followed by …（共 81 个字符）.
QString ErrorCatalog::shortened(const QString &value)
{
    constexpr qsizetype whole = 80;
    constexpr qsizetype start = 40;
    // The wide gap between the limit of 80 and the 40 kept ensures that the result, including the
    // added note, is shorter than the value it replaces. It also guarantees that the index used
    // below exists.
    if (value.size() <= whole)
        return value;
    qsizetype cut = start;
    // Index 39 is the last unit kept. If it is the first half of a surrogate pair, its other half
    // at index 40 would be cut off, so the whole pair is dropped. One letter followed by 60 emoji
    // is such a case: 39 units remain, the letter and 19 emoji.
    if (value.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    qsizetype characters = 0;
    // Skipping low surrogates counts each pair once: 60 emoji take 120 units and are reported as
    // 60. The loop covers the full value, not just the part kept.
    for (qsizetype i = 0; i < value.size(); ++i)
        characters += value.at(i).isLowSurrogate() ? 0 : 1;
    return value.left(cut) + QStringLiteral("…（共 %1 个字符）").arg(characters);
}

} // namespace vantrel
