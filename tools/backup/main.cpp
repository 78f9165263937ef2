// vantrel-backup [--database D] [--to FILE] | --list | --restore BACKUP [--database D] [--force]:
// a backup of the book list now (into the backups folder, or a book file of its own), the
// backups kept, or the books of one put back.
#include "core/CommandLine.h"
#include "core/CoreRuntime.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/BackupFolder.h"
#include "data/BookBackup.h"
#include "data/DatabaseLocation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

using vantrel::CommandLine;

namespace {

// One decimal, in steps of 1024 with the traditional unit names: 1536 bytes come out as 1.5 of the
// kilobyte unit. The locale is fixed, so the output does not change with the user's language
// settings.
QString size(qint64 bytes)
{
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

// Every combination of options is checked before the backup folder or a database is touched, so a
// usage error leaves both as they were. After that, one of four branches runs to its own result:
// list, restore, backup to a named file, or backup into the folder. All four share one handler for
// Error.
int main(int argc, char *argv[])
{
    // Must exist before QCoreApplication::arguments() is read further down.
    QCoreApplication app(argc, argv);
    vantrel::CoreRuntime::install();
    CommandLine line(QStringLiteral("vantrel-backup"),
                     QStringLiteral("[--database 数据库] [--to 文件] | --list | --restore 备份 [--database 数据库] [--force]"),
                     QStringLiteral("备份图书数据：立即做一份备份，列出已有的备份，或把一份备份中的图书恢复回去。"));
    // The help text names the fixed place as this machine maps it, worked out at run time, so it
    // is the path a run without --database can end up using.
    line.addOption({QStringLiteral("database"),
                    QStringLiteral("图书数据库：一个文件，或 PostgreSQL 服务器的连接字符串（不含密码）。不给出时使用程序的图书数据"
                                   "（环境变量 VANTREL_DATABASE、设置文件，否则固定位置：\n%1）")
                        .arg(vantrel::DatabasePath::mappedDesignPath()),
                    QStringLiteral("数据库")});
    line.addOption({QStringLiteral("to"),
                    QStringLiteral("把备份写成这个新的图书文件（SQLite，含修改记录）；不给出时压缩保存到备份文件夹 %1。")
                        .arg(vantrel::BackupFolder::defaultDir()),
                    QStringLiteral("文件")});
    line.addOption({QStringLiteral("list"), QStringLiteral("列出备份文件夹中的备份：时间、图书数和大小。")});
    line.addOption({QStringLiteral("restore"),
                    QStringLiteral("先检查这份备份，再把它所替换的内容另做一份备份，然后在一个事务中用备份中的图书替换数据库中的"
                                   "全部图书，并打印恢复前后的图书数。"),
                    QStringLiteral("备份")});
    line.addOption({QStringLiteral("force"),
                    QStringLiteral("数据库中有在备份之后新增或修改的图书时也恢复（这些更改会丢失，恢复前的内容仍有备份）。")});
    line.setNotes(QStringLiteral("备份取自一致的快照，别的程序可以同时写入；备份检查无误后才以其名称出现。"
                                 "服务器上的数据库也可以这样备份成一个图书文件；服务器的完整备份请管理员用 pg_dump 做。"));
    line.setExitCodes({{CommandLine::Success, QStringLiteral("完成")},
                       {CommandLine::Failed, QStringLiteral("没有完成（原因会打印出来），图书数据没有改动")},
                       {CommandLine::UsageError, QStringLiteral("命令行有误")}});
    // Tests whether there is a code, not what it is: a code of 0 ends the program here too.
    if (const auto code = line.parse(QCoreApplication::arguments()))
        return *code;
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("无法识别的参数“%1”。").arg(line.positionalArguments().constFirst()));
    const bool list = line.isSet(QStringLiteral("list")), restore = line.isSet(QStringLiteral("restore"));
    // --list reads only the backup folder, so a database or a target file would have no meaning.
    // --list with --force gets past this test but is stopped by the --force test below, because
    // restore is false then.
    if (list && (restore || line.isSet(QStringLiteral("to")) || line.isSet(QStringLiteral("database"))))
        return line.usageError(QStringLiteral("--list 不能与别的选项一起使用。"));
    // --to names the file for a new backup, while a restore puts its own precautionary copy into
    // the backup folder.
    if (restore && line.isSet(QStringLiteral("to")))
        return line.usageError(QStringLiteral("--restore 不能与 --to 一起使用。"));
    if (line.isSet(QStringLiteral("force")) && !restore)
        return line.usageError(QStringLiteral("--force 只用于 --restore。"));

    vantrel::BackupFolder folder;
    try {
        if (list) {
            const auto entries = folder.list();
            // An empty folder is an answer, not a failure: the message is printed, the loop below
            // has nothing to do, and the exit code is still Success.
            if (entries.empty())
                CommandLine::print(stdout, QStringLiteral("备份文件夹“%1”中没有备份。\n").arg(folder.dir()));
            // The size and the path go in together through the two-argument arg(), as the last
            // step. A path that itself contains something like %1 is therefore printed unchanged.
            for (const auto &e : entries)
                CommandLine::print(stdout, QStringLiteral("%1  %2 本图书  %3  %4\n")
                                               .arg(e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                               .arg(e.books)
                                               .arg(size(e.bytes), e.path));
            return CommandLine::Success;
        }
        // Reached only after --list has returned, so listing works even when no database can be
        // found. An empty value counts as not given and leads to the program's own database; any
        // other value is interpreted as the argument of --database, a name passed along with it.
        QString database = line.value(QStringLiteral("database"));
        database = database.isEmpty()
                       ? vantrel::DatabaseLocation::resolve(QString::fromLatin1(vantrel::DatabasePath::designPath))
                       : vantrel::DatabaseLocation::fromArgument(database, QStringLiteral("--database"));
        // Started after the database is resolved, so the seconds printed for a backup cover the
        // copying and not the lookup.
        QElapsedTimer clock;
        clock.start();
        if (restore) {
            // The folder's path is handed over because the content about to be replaced is saved
            // there first; its name comes back in safetyBackup. The --force flag is passed on,
            // since the comparison with newer books is made inside restore.
            const auto r = vantrel::BookBackup::restore(line.value(QStringLiteral("restore")), database, folder.dir(),
                                                        line.isSet(QStringLiteral("force")));
            CommandLine::print(stdout, QStringLiteral("恢复前的内容已备份到“%1”。\n恢复前：%2 本图书\n恢复后：%3 本图书\n")
                                           .arg(r.safetyBackup)
                                           .arg(r.before)
                                           .arg(r.after));
            return CommandLine::Success;
        }
        // A backup to a named file bypasses the folder, so no older backups are pruned in this
        // branch.
        if (line.isSet(QStringLiteral("to"))) {
            const auto made = vantrel::BookBackup::make(database, line.value(QStringLiteral("to")));
            // Milliseconds become seconds with one decimal: 2345 ms is printed as 2.3.
            CommandLine::print(stdout, QStringLiteral("已备份 %1 本图书到“%2”（%3，用时 %4 秒）。\n")
                                           .arg(made.books)
                                           .arg(made.path, size(made.bytes))
                                           .arg(double(clock.elapsed()) / 1000, 0, 'f', 1));
            return CommandLine::Success;
        }
        // Add comes before prune. If the new backup fails, the Error skips the pruning and no
        // older backup is given up for one that was never made.
        const auto made = folder.add(database);
        folder.prune(folder.budget());
        CommandLine::print(stdout, QStringLiteral("已备份 %1 本图书到“%2”（%3，用时 %4 秒）。\n")
                                       .arg(made.books)
                                       .arg(made.path, size(made.bytes))
                                       .arg(double(clock.elapsed()) / 1000, 0, 'f', 1));
    } catch (const vantrel::Error &e) {
        // Messages about failure go to stderr, which keeps stdout free for results when the output
        // is piped into another program.
        CommandLine::print(stderr, QStringLiteral("vantrel-backup：%1\n").arg(e.text()));
        return CommandLine::Failed;
    }
    return CommandLine::Success;
}
