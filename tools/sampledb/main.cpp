// vantrel-sampledb [--rows N] [--path FILE|URI]: writes a new book database with a dozen sample
// books and N generated ones, where the program finds its books unless --path names another
// file or a PostgreSQL server (there it makes the table, in one transaction).
#include "core/CommandLine.h"
#include "core/CoreRuntime.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/BookHistory.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "data/SampleBooks.h"

#include <QCoreApplication>
#include <QFileInfo>

using vantrel::CommandLine;

// Checks the command line first, then takes one of two separate paths: --upgrade works on an
// existing database and returns, and otherwise a new one is written. Usage errors in either path
// are returned before any database is opened or written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    vantrel::CoreRuntime::install();
    CommandLine line(QStringLiteral("vantrel-sampledb"), QStringLiteral("[--rows N] [--path 文件或 postgresql://…] | --upgrade 数据库"),
                     QStringLiteral("写出一个新的图书数据库：一组样例图书，给出 --rows 时再加 N 本生成的图书。"));
    line.addOption({QStringLiteral("rows"), QStringLiteral("在样例之后再加 N 本生成的图书（非负整数）。"), QStringLiteral("N")});
    line.addOption({QStringLiteral("path"),
                    QStringLiteral("新数据库的位置：一个文件，或 PostgreSQL 服务器的连接字符串（postgresql://… 或 "
                                   "host=… dbname=…，不含密码），在那里建立图书记录表。不给出时写到程序的图书数据所在之处"
                                   "（环境变量 VANTREL_DATABASE、设置文件，否则固定位置：\n%1）")
                        .arg(vantrel::DatabasePath::mappedDesignPath()),
                    QStringLiteral("文件")});
    line.addOption({QStringLiteral("upgrade"),
                    QStringLiteral("不写新数据库，而是为已有的图书数据库（文件或服务器）加上图书修改记录表和记录修改的触发器；"
                                   "已经有的不会改动。"),
                    QStringLiteral("数据库")});
    line.setNotes(QStringLiteral("已经存在的文件、服务器上已有的图书记录表不会被改动；失败时不会留下文件，服务器上什么也不留下。"));
    line.setExitCodes({{CommandLine::Success, QStringLiteral("数据库已写好")},
                       {CommandLine::Failed, QStringLiteral("无法写出数据库（原因会打印出来）")},
                       {CommandLine::UsageError, QStringLiteral("命令行有误")}});
    if (const auto code = line.parse(QCoreApplication::arguments()))
        return *code;
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("无法识别的参数“%1”。").arg(line.positionalArguments().constFirst()));

    if (line.isSet(QStringLiteral("upgrade"))) {
        // The upgrade path reads neither option, so combining them is refused instead of silently
        // dropping one.
        if (line.isSet(QStringLiteral("rows")) || line.isSet(QStringLiteral("path")))
            return line.usageError(QStringLiteral("--upgrade 不能与 --rows 或 --path 一起使用。"));
        QString target = line.value(QStringLiteral("upgrade"));
        try {
            // Overwrites the argument with the location made from it, so the messages that follow
            // name what is really opened.
            target = vantrel::DatabaseLocation::fromArgument(target, QStringLiteral("--upgrade"));
            auto db = vantrel::Database::open(target, vantrel::Database::OpenMode::ReadWrite);
            // Tested before the upgrade, so a database without the book table is reported and gets
            // no history table or triggers.
            if (!db->hasTable(vantrel::BookSchema::table()))
                throw vantrel::Error(vantrel::ErrorCatalog::TableMissing, {vantrel::BookSchema::table(), target});
            // False means the history was already there. That also exits with Success, so a script
            // can repeat the command.
            const bool added = vantrel::BookHistory::upgrade(*db);
            CommandLine::print(stdout, added ? QStringLiteral("已为“%1”加上图书修改记录。\n").arg(target)
                                             : QStringLiteral("“%1”已经有图书修改记录，没有改动。\n").arg(target));
        } catch (const vantrel::Error &e) {
            CommandLine::print(stderr, QStringLiteral("vantrel-sampledb：%1\n").arg(e.text()));
            return CommandLine::Failed;
        }
        return CommandLine::Success;
    }

    // Stays 0 without --rows, which leaves just the samples.
    qint64 rows = 0;
    if (line.isSet(QStringLiteral("rows"))) {
        bool ok = false;
        const QString value = line.value(QStringLiteral("rows"));
        rows = value.toLongLong(&ok);
        // ok is false for text that is not a whole number or does not fit in 64 bits. Zero is
        // accepted and means the same as leaving the option out.
        if (!ok || rows < 0)
            return line.usageError(QStringLiteral("--rows 需要一个非负整数，而不是“%1”。").arg(value));
    }
    QString path = line.value(QStringLiteral("path"));
    try {
        // An empty --path takes the same route as a missing one: the location is resolved from the
        // program's design path. A given value is interpreted as an argument instead, with the
        // option's name passed along.
        path = path.isEmpty() ? vantrel::DatabaseLocation::resolve(QString::fromLatin1(vantrel::DatabasePath::designPath))
                              : vantrel::DatabaseLocation::fromArgument(path, QStringLiteral("--path"));
        vantrel::SampleBooks::write(path, rows);
    } catch (const vantrel::Error &e) {
        CommandLine::print(stderr, QStringLiteral("vantrel-sampledb：%1\n").arg(e.text()));
        return CommandLine::Failed;
    }
    // The total is worked out, not read back from the database: 12 samples and --rows 100 would
    // print 112. The cast keeps the sum in signed 64 bits.
    CommandLine::print(stdout, QStringLiteral("已建立图书数据库“%1”：%2 本图书。\n")
                                   .arg(path)
                                   .arg(qint64(vantrel::SampleBooks::samples().size()) + rows));
    return CommandLine::Success;
}
