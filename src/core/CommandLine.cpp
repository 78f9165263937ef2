/*
 * Parses a tool's arguments and answers help, version and usage mistakes itself. addOption() and
 * addPositional() record each item twice: in the parser, and in a list that helpText() prints in
 * the order of adding. A tool therefore adds everything before calling parse(), which either
 * returns an exit code to end with or nullopt to carry on. All output goes through print() to the
 * stream given, and the process is never ended here.
 */
#include "core/CommandLine.h"
#include "core/Version.h"

namespace vantrel {

namespace {

const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助，然后退出。"));
const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("显示版本号，然后退出。"));

// Gives "-h, --help" for helpOption; a value name follows the last spelling.
QString optionSpelling(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString spelled = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        spelled += QLatin1Char(' ') + option.valueName();
    return spelled;
}

// Columns as a terminal shows them: Chinese characters take two.
int displayWidth(const QString &text)
{
    // "CSV 文件" counts 4 + 4 = 8 columns.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

// A value's name inside a Chinese sentence: a Latin name is set off by a space.
QString inSentence(const QString &name)
{
    return !name.isEmpty() && name.at(0).unicode() < 0x80 ? QLatin1Char(' ') + name : name;
}

} // namespace

CommandLine::CommandLine(const QString &program, const QString &synopsis, const QString &description)
    : m_program(program),
      m_synopsis(synopsis),
      m_description(description)
{
    // "-help" is read as "--help", not as the letters h, e, l and p.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOption(helpOption);
    addOption(versionOption);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_options << option;
    m_parser.addOption(option);
}

void CommandLine::addPositional(const QString &name, const QString &description)
{
    m_positionals << qMakePair(name, description);
    m_parser.addPositionalArgument(name, description);
}

void CommandLine::print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString CommandLine::helpText() const
{
    // One arg() call fills all three markers in a single pass, so a "%1" inside the description
    // stays as it is.
    QString text = QStringLiteral("用法：%1 %2\n\n%3\n").arg(m_program, m_synopsis, m_description);
    auto column = [&text](const QString &left, const QString &right) {
        constexpr int width = 22;
        text += QStringLiteral("  ") + left;
        // The right-hand text starts at column 22. "-h, --help" is 10 wide, so 22 - 10 - 2 = 10
        // spaces follow it. A left part of 20 columns or more leaves no gap, and the text moves to
        // the next line.
        if (displayWidth(left) + 2 < width)
            text += QString(width - displayWidth(left) - 2, QLatin1Char(' '));
        else
            text += QLatin1Char('\n') + QString(width, QLatin1Char(' '));
        text += QString(right).replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(width, QLatin1Char(' ')));
        text += QLatin1Char('\n');
    };
    if (!m_positionals.isEmpty()) {
        text += QStringLiteral("\n参数：\n");
        for (const auto &[name, description] : m_positionals)
            column(name, description);
    }
    text += QStringLiteral("\n选项：\n");
    for (const QCommandLineOption &option : m_options)
        column(optionSpelling(option), option.description());
    if (!m_notes.isEmpty())
        text += QLatin1Char('\n') + m_notes + QLatin1Char('\n');
    if (!m_exitCodes.isEmpty()) {
        text += QStringLiteral("\n退出码：\n");
        for (const auto &[code, meaning] : m_exitCodes)
            column(QString::number(code), meaning);
    }
    return text;
}

int CommandLine::usageError(const QString &what, std::FILE *err) const
{
    print(err, QStringLiteral("%1：%2\n\n").arg(m_program, what) + helpText());
    return UsageError;
}

std::optional<int> CommandLine::parse(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    if (!m_parser.parse(arguments)) {
        // Checked before help and version, so "--help --bad" is a usage error. The name comes
        // without its dashes, which are put back by its length.
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.constFirst();
            return usageError(
                QStringLiteral("不认识的选项“%1%2”。").arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name),
                err);
        }
        // QCommandLineParser's other complaint: an option that takes a value came without one.
        for (const QCommandLineOption &option : m_options) {
            if (option.valueName().isEmpty())
                continue;
            for (const QString &name : option.names()) {
                const QString spelled = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
                // Only the last argument can lack its value, since the parser takes whatever
                // follows as the value. The size test keeps the program name from being compared.
                if (arguments.size() > 1 && arguments.constLast() == spelled)
                    return usageError(QStringLiteral("“%1”后面要给出%2。").arg(spelled, inSentence(option.valueName())), err);
            }
        }
        // Reached when neither search finds the cause, for instance a value attached to an option
        // that takes none, as in "--help=x".
        return usageError(QStringLiteral("命令行有误。"), err);
    }
    // Help wins when both help and version are given.
    if (m_parser.isSet(helpOption)) {
        print(out, helpText());
        return Success;
    }
    if (m_parser.isSet(versionOption)) {
        print(out, QStringLiteral("%1 %2\n").arg(m_program, QString::fromLatin1(applicationVersion)));
        return Success;
    }
    // Positional arguments are not counted here; the tool checks them and can report through
    // usageError().
    return std::nullopt;
}

} // namespace vantrel
