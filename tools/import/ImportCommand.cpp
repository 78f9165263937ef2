#include "ImportCommand.h"
#include "BookImporter.h"
#include "data/BookSchema.h"
#include "core/DatabasePath.h"
#include "ImportError.h"
#include "IsolatedReader.h"

#include <QFileInfo>

namespace vantrel {

QString ImportCommand::usage()
{
    return QStringLiteral(
        "用法：vantrel-import 文件.mdb [--to 路径] [--encoding 编码] [--refused-as-null]\n"
        "\n"
        "把旧的桌面数据库（Jet 3 / Jet 4 的 .mdb 文件）中的表“图书记录表”导入为新的图书数据库。\n"
        "\n"
        "  --to 路径           新数据库的位置；不给出时写到程序使用的固定位置：\n"
        "                      %1\n"
        "  --encoding 编码     Jet 3 文件中文字的编码，默认 GBK（不论文件头声明什么）；\n"
        "                      例如 --encoding CP1252、--encoding BIG5。Jet 4 文件是 Unicode，无需指定。\n"
        "  --refused-as-null   新图书表不接受的值（例如不是数字的定价）存为空值（NULL）并逐一列出，\n"
        "                      而不是中止导入。\n"
        "\n"
        "目标文件已经存在时不会覆盖。导入失败时不会留下目标文件。\n")
        .arg(DatabasePath::mappedDesignPath());
}

void ImportCommand::print(std::FILE *stream, const QString &text) const
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

int ImportCommand::run(const QStringList &arguments)
{
    QString source;
    QString target;
    QString encoding;
    bool encodingGiven = false;
    BookImporter::Options options;
    const auto usageError = [this](const QString &what) {
        print(m_err, QStringLiteral("vantrel-import：%1\n\n").arg(what) + usage());
        return UsageError;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        QString value;
        const auto takeValue = [&](const QString &option) {
            if (a.startsWith(option + QLatin1Char('='))) {
                value = a.mid(option.size() + 1);
                return true;
            }
            if (a == option && i + 1 < arguments.size()) {
                value = arguments[++i];
                return true;
            }
            return false;
        };
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            print(m_out, usage());
            return Success;
        } else if (a == QLatin1String("--refused-as-null")) {
            options.refusedAsNull = true;
        } else if (a == QLatin1String("--to") || a.startsWith(QLatin1String("--to="))) {
            if (!takeValue(QStringLiteral("--to")) || value.isEmpty())
                return usageError(QStringLiteral("--to 后面要给出新数据库的路径。"));
            target = value;
        } else if (a == QLatin1String("--encoding") || a.startsWith(QLatin1String("--encoding="))) {
            if (!takeValue(QStringLiteral("--encoding")) || value.trimmed().isEmpty())
                return usageError(QStringLiteral("--encoding 后面要给出编码名称，例如 GBK。"));
            encoding = value;
            encodingGiven = true;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return usageError(QStringLiteral("不认识的选项“%1”。").arg(a));
        } else if (source.isEmpty()) {
            source = a;
        } else {
            return usageError(QStringLiteral("只能给出一个 .mdb 文件。"));
        }
    }
    if (source.isEmpty())
        return usageError(QStringLiteral("请给出要导入的 .mdb 文件。"));

    const bool fixedPlace = target.isEmpty();
    if (fixedPlace)
        target = DatabasePath::mappedDesignPath();
    target = QFileInfo(target).absoluteFilePath();

    try {
        BookImporter::checkTarget(target, fixedPlace);
        const SourceTable table = IsolatedReader(encodingGiven ? encoding : QString())
                                      .read(QFileInfo(source).absoluteFilePath(), BookSchema::table());
        const BookImporter::Result result = BookImporter(options).write(table, target);

        QString report = QStringLiteral("已导入 %1 行：从“%2”到“%3”。\n").arg(result.rows).arg(source, target);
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
        print(m_out, report);
        return Success;
    } catch (const ImportError &e) {
        print(m_err, QStringLiteral("vantrel-import：导入失败。%1\n").arg(e.text()));
        return Failed;
    }
}

} // namespace vantrel
