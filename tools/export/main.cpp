// vantrel-export [--database D] (--csv FILE | --xlsx FILE) [--encoding NAME]: every book of the
// book list into a spreadsheet file that appears only when complete.
#include "core/CommandLine.h"
#include "core/CoreRuntime.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "core/ProgressLine.h"
#include "data/DatabaseLocation.h"
#include "sheets/BookExport.h"

#include <QCoreApplication>
#include <QFileInfo>

using vantrel::BookExport;
using vantrel::CommandLine;

// The command line is settled first, and its mistakes return UsageError. Only then is the database
// located and read, where an Error returns Failed. The result line is printed after the export has
// returned, so it never announces a file that was not written.
int main(int argc, char *argv[])
{
    // Created first, because the command line is later read through QCoreApplication::arguments().
    QCoreApplication app(argc, argv);
    vantrel::CoreRuntime::install();
    CommandLine line(QStringLiteral("vantrel-export"),
                     QStringLiteral("[--database 数据库文件或 postgresql://…] (--csv 文件 | --xlsx 文件) [--encoding 编码]"),
                     QStringLiteral("把图书记录表的所有图书按记录顺序写入 CSV 或 Excel（XLSX）文件：第一行是九个列名，"
                                    "每个值都按存储的样子完整写出。"));
    line.addOption({QStringLiteral("database"),
                    QStringLiteral("要读取的图书数据库：一个文件，或 PostgreSQL 服务器的连接字符串（postgresql://… 或 "
                                   "host=… dbname=…，不含密码）；只读，不会改动。不给出时使用程序的图书数据库"
                                   "（环境变量 VANTREL_DATABASE、设置文件，否则固定位置：\n%1）")
                        .arg(vantrel::DatabasePath::mappedDesignPath()),
                    QStringLiteral("数据库")});
    line.addOption({QStringLiteral("csv"),
                    QStringLiteral("写出 CSV 文件（RFC 4180：逗号分隔，含逗号、引号或换行的值加引号）。"), QStringLiteral("文件")});
    line.addOption({QStringLiteral("xlsx"),
                    QStringLiteral("写出 Excel 工作簿：定价和数量是数字，其余是文字，标题行冻结。"), QStringLiteral("文件")});
    line.addOption({QStringLiteral("encoding"),
                    QStringLiteral("CSV 文件的编码：默认 UTF-8 并带字节顺序标记（Excel 和 WPS 都能正确打开）；\n"
                                   "--encoding utf-8 不带标记，--encoding gb18030 给只认 GBK 的程序。"),
                    QStringLiteral("编码")});
    line.setNotes(QStringLiteral("文件写完整之后才出现；已有的同名文件那时才被整个替换。失败或中断时不留下文件，原来的文件不变。"));
    line.setExitCodes({{CommandLine::Success, QStringLiteral("已导出")},
                       {CommandLine::Failed, QStringLiteral("没有导出（原因会打印出来），也没有留下文件")},
                       {CommandLine::UsageError, QStringLiteral("命令行有误")}});
    // A code that is present ends the program, even when its value is 0.
    if (const auto code = line.parse(QCoreApplication::arguments()))
        return *code;
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("无法识别的参数“%1”。").arg(line.positionalArguments().constFirst()));
    const bool csv = line.isSet(QStringLiteral("csv")), xlsx = line.isSet(QStringLiteral("xlsx"));
    // Equal means either both or neither: true == true when two files are asked for, false ==
    // false when none is. One test covers both mistakes.
    if (csv == xlsx)
        return line.usageError(QStringLiteral("请用 --csv 或 --xlsx 给出要写入的文件（只给一个）。"));
    const QString output = line.value(csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    // The option can be set and still carry an empty name, as with --csv "", so isSet alone is not
    // enough.
    if (output.isEmpty())
        return line.usageError(QStringLiteral("--csv 或 --xlsx 后面要给出文件名。"));
    // The encoding keeps its default unless --encoding is given.
    BookExport::Options options;
    options.format = csv ? BookExport::Format::Csv : BookExport::Format::Xlsx;
    // This has a try block of its own because an unknown encoding name is a mistake in the command
    // line: its Error becomes UsageError, not Failed as in the block further down.
    try {
        if (line.isSet(QStringLiteral("encoding"))) {
            // Tested before the name is looked up, so --xlsx with a misspelt encoding is told that
            // the option does not apply, not that the name is unknown.
            if (!csv)
                return line.usageError(QStringLiteral("--encoding 只用于 CSV 文件；Excel 工作簿总是 Unicode。"));
            options.encoding = vantrel::SheetEncoding::fromName(line.value(QStringLiteral("encoding")));
        }
    } catch (const vantrel::Error &e) {
        return line.usageError(e.text());
    }

    // Declared outside the try block because both this and the flag below are read after it, once
    // the export has succeeded.
    qint64 written = 0;
    bool changed = false; // others saved between the pages read
    QString database = line.value(QStringLiteral("database"));
    try {
        // Inside the try block, so a database that cannot be resolved is reported in the same way
        // as a failed export.
        database = database.isEmpty() ? vantrel::DatabaseLocation::resolve(QString::fromLatin1(vantrel::DatabasePath::designPath))
                                      : vantrel::DatabaseLocation::fromArgument(database, QStringLiteral("--database"));
        // Lives only inside the try block: it is destroyed before the handler or the result line
        // prints anything. It is created after the database is resolved, so a failure there shows
        // no progress.
        vantrel::ProgressLine progress(QStringLiteral("正在导出"));
        written = BookExport::write(
            database, output, options,
            [&](qint64 done, qint64 total) {
                // The callback only feeds the progress line and returns true every time; nothing
                // here asks for an early stop.
                progress.update(done, total);
                return true;
            },
            &changed);
    } catch (const vantrel::Error &e) {
        CommandLine::print(stderr, QStringLiteral("vantrel-export：%1\n").arg(e.text()));
        return CommandLine::Failed;
    }
    // The count is filled in before the path, so a % sequence in the file name is not mistaken for
    // a placeholder. The path is made absolute, which shows where a relative name such as
    // books.csv ended up.
    CommandLine::print(stdout, QStringLiteral("已导出 %1 本图书到“%2”。\n").arg(written).arg(QFileInfo(output).absoluteFilePath()));
    // Said, not failed: the file is whole, and the exit code says so.
    if (changed)
        CommandLine::print(stderr, QStringLiteral("vantrel-export：%1\n")
                                       .arg(vantrel::Error(vantrel::ErrorCatalog::ChangedWhileRead, {QStringLiteral("导出")}).text()));
    return CommandLine::Success;
}
