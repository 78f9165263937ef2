/*
 * Builds an exception that keeps its message both as a std::string for what() and as a QString for
 * text(), and puts errno values into short Chinese phrases.
 */
#include "ImportError.h"

#include <cerrno>

namespace vantrel {

ImportError::ImportError(const QString &text)
    : std::runtime_error(text.toStdString()), m_text(text)
{
}

QString ImportError::reason(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case ENOENT: return QStringLiteral("路径不存在");
    case ENOTDIR: return QStringLiteral("路径中有一段不是文件夹");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case EXDEV: return QStringLiteral("不在同一个文件系统上");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOMEM:
    case EAGAIN: return QStringLiteral("系统资源不足");
    case EIO: return QStringLiteral("读写出错");
    // Other numbers are shown as they are: 200 gives “系统错误 200”.
    default: return QStringLiteral("系统错误 %1").arg(errorNumber);
    }
}

} // namespace vantrel
