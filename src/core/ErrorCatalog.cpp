#include "core/ErrorCatalog.h"

#include <QHash>

namespace vantrel {

QString ErrorCatalog::text(int number)
{
    static const QHash<int, QString> texts = {
        {InvalidCall, QStringLiteral("无效的过程调用或参数。")},
        {OutOfMemory, QStringLiteral("内存不足。")},
        {ObjectNotSet, QStringLiteral("对象未设置：记录集没有打开。")},
        {EngineError, QStringLiteral("数据库引擎出错（错误代码 %1）。")},
        {NoCurrentRecord, QStringLiteral("没有当前记录。")},
        {FileNotFound, QStringLiteral("找不到数据库文件“%1”。")},
        {DiskFull, QStringLiteral("磁盘空间不足，无法写入数据库文件“%1”。没有保存任何更改。")},
        {DiskError, QStringLiteral("读写数据库文件“%1”时发生磁盘错误。")},
        {ReadOnly, QStringLiteral("无法写入数据库文件“%1”：文件是只读的，或其所在文件夹不可写。")},
        {TableMissing, QStringLiteral("数据库“%2”中没有表“%1”。")},
        {InvalidBookmark, QStringLiteral("书签无效：它不属于这个记录集。")},
        {RecordDeleted, QStringLiteral("该记录已被其他用户删除。")},
        {ChangedByOtherUser,
         QStringLiteral("“%1”的数据已被其他用户更改，本次更改没有保存。请刷新以查看最新数据。")},
        {Busy, QStringLiteral("数据库“%1”正被其他连接占用，等待超时。请稍后再试。")},
        {ColumnMissing, QStringLiteral("表“%2”中没有列“%1”。")},
        {NotADatabase, QStringLiteral("文件“%1”不是可识别的数据库文件，或已损坏。")},
        {ValueRefused, QStringLiteral("列“%1”不接受值“%2”。")},
        {FileReplaced,
         QStringLiteral("数据库文件“%1”已被移走、删除或换成了另一个文件，本次更改没有保存，仍留在框中。"
                        "下一步操作会重新连接此位置上现在的文件。")},
        {IsAFolder, QStringLiteral("“%1”是一个文件夹，不是数据库文件。")},
        {LinkLoop, QStringLiteral("“%1”是一个绕成圈的符号链接，指不到任何文件。")},
        {DiskFullAtOpen, QStringLiteral("磁盘已满，无法打开数据库文件“%1”。请先腾出磁盘空间；没有留下任何文件。")},
        {CompanionFiles,
         QStringLiteral("“%1”旁边还有以前的数据库留下的文件：%2。它们会被当作新文件的一部分，"
                        "请先把它们和原来的数据库文件一起移走。没有写入任何文件。")},
        {OutputIsDatabase, QStringLiteral("不能写入“%1”：它是图书数据库“%2”本身或其附属文件，写入会毁掉数据库。")},
        {UnsavedAtClose, QStringLiteral("关闭窗口前没能保存对当前记录的更改：\n\n%1\n\n要重试保存，还是放弃这些更改？")},
        {InternalError, QStringLiteral("程序内部出错，操作没有完成（%1）。程序可以继续使用。")},
        {PositionOutOfRange, QStringLiteral("第 %1 条记录的位置超出了 32 位整数的范围。")},
        {OldDesktopDatabase,
         QStringLiteral("文件“%1”是旧版桌面数据库（.mdb）文件，不能直接打开。"
                        "请用命令 vantrel-import 把它导入为新的图书数据库。")},
    };
    return texts.value(number, QStringLiteral("应用程序定义的错误或对象定义的错误（%1）。").arg(number));
}

QString ErrorCatalog::shortened(const QString &value)
{
    constexpr qsizetype whole = 80;
    constexpr qsizetype start = 40;
    if (value.size() <= whole)
        return value;
    qsizetype cut = start;
    if (value.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    qsizetype characters = 0;
    for (qsizetype i = 0; i < value.size(); ++i)
        characters += value.at(i).isLowSurrogate() ? 0 : 1;
    return value.left(cut) + QStringLiteral("…（共 %1 个字符）").arg(characters);
}

} // namespace vantrel
