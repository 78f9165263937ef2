/*
 * Parses the command line of the import tool and sends the source down one of three routes. Sheets
 * go to importSheet, which creates a list or appends to one; an existing book database is copied
 * as a whole by BookCopy; anything else is read by IsolatedReader and written by BookImporter. An
 * empty target stands for the program's own place until it is resolved, so an explicitly empty
 * --to is refused first. Work done by the other classes reports failure by throwing Error, which
 * is caught here and turned into a message on m_err and an exit code.
 */
#include "ImportCommand.h"
#include "BookImporter.h"
#include "data/BookSchema.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/BookCopy.h"
#include "data/DatabaseLocation.h"
#include "data/Database.h"
#include "IsolatedReader.h"
#include "core/CommandLine.h"
#include "core/ProgressLine.h"
#include "sheets/SheetImport.h"

#include <QFileInfo>

namespace vantrel {

namespace {

// A book database of this program (a server, or a SQLite file holding the book table) is
// moved as it is; anything else is read as an old desktop database.
bool isBookList(const QString &source)
{
    // A server is recognised from the text alone, without connecting, so a server that can't be
    // reached or holds no book table shows up only in the later steps.
    if (Database::isServer(source))
        return true;
    try {
        return Database::open(source, Database::OpenMode::ReadOnly)->hasTable(BookSchema::table());
    } catch (const Error &) {
        // A source that can't be opened as a book database is no failure yet: it goes on to the
        // Jet reader, which gives its own reason if it can't read it either.
        return false;
    }
}

} // namespace

int ImportCommand::run(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("vantrel-import"), QStringLiteral("[选项] 文件.mdb|表格.csv|表格.xlsx|图书数据库"),
                     QStringLiteral("把旧的桌面数据库（Jet 3 / Jet 4 的 .mdb 文件）中的表“图书记录表”导入为新的图书数据库；"
                                    "或者把 CSV 文件、Excel 工作簿（XLSX，第一个工作表）中的图书导入为新的图书数据库，"
                                    "加上 --append 时加到已有的图书数据库中；"
                                    "或者把现有的图书数据库（文件或服务器）整个移到新的位置，例如 PostgreSQL 服务器。"));
    line.addPositional(QStringLiteral("文件.mdb|表格.csv|表格.xlsx|图书数据库"),
                       QStringLiteral("要导入的旧数据库文件或表格（.csv、.tsv、.txt、.xlsx；第一行是列名，顺序不限），"
                                      "或要移动的图书数据库（文件，或 postgresql://… 连接字符串）。"));
    line.addOption({QStringLiteral("to"),
                    QStringLiteral("新数据库的位置：一个新文件，或 PostgreSQL 服务器的连接字符串（postgresql://… 或 "
                                   "host=… dbname=…，不含密码），在那里建立图书记录表；不给出时写到程序使用的固定位置：\n%1")
                        .arg(DatabasePath::mappedDesignPath()),
                    QStringLiteral("路径")});
    line.addOption({QStringLiteral("encoding"),
                    QStringLiteral("Jet 3 文件中文字的编码，默认 GBK（不论文件头声明什么）；\n"
                                   "例如 --encoding CP1252、--encoding BIG5。Jet 4 文件是 Unicode，无需指定。\n"
                                   "CSV 文件的编码：utf-8 或 gb18030（也读 GBK）；不指定时按字节顺序标记、"
                                   "严格的 UTF-8、GB18030 的次序识别。"),
                    QStringLiteral("编码")});
    line.addOption({QStringLiteral("append"),
                    QStringLiteral("把表格中的图书加到已有的图书数据库（--to 给出，不给出时是程序的图书数据库）中，"
                                   "在一个事务中完成：全部加入，或者一本也不加。")});
    line.addOption({QStringLiteral("refused-as-null"),
                    QStringLiteral("新图书表不接受的值（例如不是数字的定价）存为空值（NULL）并逐一列出，\n"
                                   "而不是中止导入。")});
    line.setNotes(QStringLiteral("目标文件已经存在、服务器上已有图书记录表时不会覆盖。导入或移动失败时不会留下目标文件，"
                                 "服务器上什么也不留下；移动时只有写入的行数与原表的行数相符才提交。"));
    line.setExitCodes({{Success, QStringLiteral("已导入")},
                       {Failed, QStringLiteral("没有导入（原因会打印出来），也没有留下目标文件")},
                       {UsageError, QStringLiteral("命令行有误")}});
    // The arguments arrive without the program name, so it is put in front for the parser. A code
    // that comes back ends the run here, before any file is touched.
    if (const auto code = line.parse(QStringList{QStringLiteral("vantrel-import")} + arguments, m_out, m_err))
        return *code;
    const QStringList files = line.positionalArguments();
    if (files.isEmpty())
        return line.usageError(QStringLiteral("请给出要导入的 .mdb 文件或表格。"), m_err);
    if (files.size() > 1)
        return line.usageError(QStringLiteral("只能给出一个 .mdb 文件或表格。"), m_err);
    const QString source = files.constFirst();
    QString target = line.value(QStringLiteral("to"));
    // Further down an empty target means the program's own database. Without this check, --to ""
    // (an unset variable in a script, say) would silently write there.
    if (line.isSet(QStringLiteral("to")) && target.isEmpty())
        return line.usageError(QStringLiteral("--to 后面要给出新数据库的路径。"), m_err);
    const bool encodingGiven = line.isSet(QStringLiteral("encoding"));
    const QString encoding = line.value(QStringLiteral("encoding"));
    // Checked before the routes part, so a blank name is refused for sheets as well as for Jet
    // files.
    if (encodingGiven && encoding.trimmed().isEmpty())
        return line.usageError(QStringLiteral("--encoding 后面要给出编码名称，例如 GBK。"), m_err);
    BookImporter::Options options;
    options.refusedAsNull = line.isSet(QStringLiteral("refused-as-null"));
    // Sheets are picked out before isBookList tries to open the source as a database. The options
    // filled in above belong to the Jet route and are not passed on.
    if (SheetImport::isSheet(source))
        return importSheet(line, source, target);
    if (line.isSet(QStringLiteral("append")))
        return line.usageError(QStringLiteral("--append 只用于 CSV 或 XLSX 表格。"), m_err);

    const bool fixedPlace = target.isEmpty();
    // What the message says did not happen: the target's check speaks of the import even
    // before a move, as the tool has always said.
    const QString notImported = QStringLiteral("导入失败。"), notMoved = QStringLiteral("没有移动。");
    // A pointer, declared outside the try, so the single catch below can print the text that
    // belongs to the stage that threw.
    const QString *failed = &notMoved;
    try {
        target = fixedPlace ? DatabasePath::mappedDesignPath() : DatabaseLocation::fromArgument(target, QStringLiteral("--to"));
        if (isBookList(source)) {
            const QString from = DatabaseLocation::fromArgument(source, QStringLiteral("文件"));
            failed = &notImported;
            BookImporter::checkTarget(target, fixedPlace);
            failed = &notMoved;
            // The message after this states that the row counts agree, so copy has to throw on a
            // mismatch rather than return a number.
            const qint64 rows = BookCopy::copy(from, target);
            CommandLine::print(m_out, QStringLiteral("已移动 %1 本图书：从“%2”到“%3”，行数相符。\n").arg(rows).arg(from, target));
            return Success;
        }
        failed = &notImported;
        // The target is checked before the source is read, so an unusable target is reported
        // without starting the reader.
        BookImporter::checkTarget(target, fixedPlace);
        // An encoding that wasn't given is passed as an empty string, not as GBK: MdbReader uses
        // the difference to decide whether to add a note about the code page the file declares.
        const SourceTable table = IsolatedReader(encodingGiven ? encoding : QString())
                                      .read(QFileInfo(source).absoluteFilePath(), BookSchema::table());
        const BookImporter::Result result = BookImporter(options).write(table, target);

        QString report = QStringLiteral("已导入 %1 行：从“%2”到“%3”。\n").arg(result.rows).arg(source, target);
        // MdbReader fills in the encoding for Jet 3 files only; an empty one therefore means the
        // text was Unicode.
        if (!table.encoding.isEmpty())
            report += QStringLiteral("源文件是 %1 格式，文字按 %2 编码读取。\n").arg(table.format, table.encoding);
        else
            report += QStringLiteral("源文件是 %1 格式，文字是 Unicode。\n").arg(table.format);
        const QStringList notes = table.notes + result.notes;
        if (notes.isEmpty()) {
            report += QStringLiteral("所有的值都原样导入。\n");
        } else {
            report += QStringLiteral("说明（%1 条）：\n").arg(notes.size());
            for (const QString &n : notes)
                report += QStringLiteral("  - %1\n").arg(n);
        }
        CommandLine::print(m_out, report);
        return Success;
    } catch (const Error &e) {
        CommandLine::print(m_err, QStringLiteral("vantrel-import：%1%2\n").arg(*failed, e.text()));
        return Failed;
    }
}

// Takes target by value because it is replaced by the resolved location, which the messages then
// show.
int ImportCommand::importSheet(const CommandLine &line, const QString &source, QString target)
{
    if (line.isSet(QStringLiteral("refused-as-null")))
        return line.usageError(QStringLiteral("--refused-as-null 只用于 .mdb 文件：表格中有不能存入的值时，整个文件都不导入。"), m_err);
    SheetImport::Options options;
    // Run unattended: another import into the same list is waited for, not refused.
    options.waitForWritersMs = 10 * 60 * 1000;
    try {
        // This has a try of its own so that an unknown encoding name ends as a usage error; in the
        // try below it would count as a failed import.
        if (line.isSet(QStringLiteral("encoding")))
            options.encoding = SheetEncoding::fromName(line.value(QStringLiteral("encoding")));
    } catch (const Error &e) {
        return line.usageError(e.text(), m_err);
    }
    const bool append = line.isSet(QStringLiteral("append"));
    const bool fixedPlace = target.isEmpty();
    try {
        if (append)
            target = fixedPlace ? DatabaseLocation::resolve(QString::fromLatin1(DatabasePath::designPath))
                                : DatabaseLocation::fromArgument(target, QStringLiteral("--to"));
        else
            target = fixedPlace ? DatabasePath::mappedDesignPath() : DatabaseLocation::fromArgument(target, QStringLiteral("--to"));
        // Only a new list needs a target that is still free; appending expects to find a list
        // there.
        if (!append)
            BookImporter::checkTarget(target, fixedPlace);
        const QString file = QFileInfo(source).absoluteFilePath();
        // Declared outside the block, since it has to outlive the progress line that the block
        // ends.
        SheetImport::Outcome outcome;
        {
            ProgressLine progress(QStringLiteral("正在导入"), m_err, ProgressLine::Unit::Bytes);
            const auto shown = [&](qint64 done, qint64 total) {
                progress.update(done, total);
                return true;
            };
            outcome = append ? SheetImport::append(file, target, options, shown) : SheetImport::create(file, target, options, shown);
        } // the progress line ends before the outcome is printed
        CommandLine::print(m_out, QStringLiteral("已导入 %1 本图书：从“%2”%3“%4”。\n读取的是%5。\n")
                                      .arg(outcome.rows)
                                      .arg(source, append ? QStringLiteral("加到") : QStringLiteral("到"), target, outcome.described));
        return Success;
    } catch (const Error &e) {
        // Unwinding has already destroyed the progress line here, so this message too is printed
        // after it has ended.
        CommandLine::print(m_err, QStringLiteral("vantrel-import：导入失败。%1\n").arg(e.text()));
    }
    return Failed;
}

} // namespace vantrel
