#include "data/AtomicFile.h"
#include "core/Error.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace vantrel {

namespace {

const QString marker = QStringLiteral(".vantrel-");

QString reason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("没有在这个文件夹中写入的权限");
    case ENOENT: return QStringLiteral("路径不存在");
    case ENOTDIR: return QStringLiteral("路径中有一段不是文件夹");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case EEXIST: return QStringLiteral("文件在写入期间出现了，没有覆盖它");
    case EIO: return QStringLiteral("读写出错");
    default: return QStringLiteral("系统错误 %1").arg(err);
    }
}

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw Error(ErrorCatalog::PathAccess, {path, why + QStringLiteral("。没有改动原来的文件。")});
}

// The prefix of this target's temporary files: hidden, beside it, named after it.
QString temporaryPrefix(const QFileInfo &target)
{
    return QLatin1Char('.') + target.fileName() + marker;
}

// The process's umask without changing it, which other threads would see.
mode_t currentUmask()
{
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        std::fclose(status);
        if (found)
            return mode_t(mask);
    }
    return 022;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return s;
}

// A new file named `stem` + a random suffix, already locked when its name appears (made
// unnamed, locked, then linked in), so a sweep in another process never takes it for a dead
// run's. Where the file system cannot make unnamed files, a named one locked at once.
int createLocked(const QString &folder, const QString &stem, QString *path)
{
    const int unnamed = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::flock(unnamed, LOCK_EX | LOCK_NB);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = stem + randomSuffix();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(candidate).constData(), AT_SYMLINK_FOLLOW) == 0) {
                *path = candidate;
                return unnamed;
            }
            if (errno != EEXIST)
                break;
        }
        const int err = errno;
        ::close(unnamed);
        errno = err;
        if (err != ENOENT && err != EOPNOTSUPP && err != EXDEV)
            return -1;
    }
    // Named by mkostemp, so marked: a sweep gives such a file a moment to be locked.
    QByteArray name = QFile::encodeName(stem) + "~XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::flock(fd, LOCK_EX | LOCK_NB);
    *path = QFile::decodeName(name);
    return fd;
}

} // namespace

void AtomicFile::checkTarget(const QString &target, Existing existing)
{
    const QFileInfo info(target);
    const QString path = info.absoluteFilePath();
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            refuse(path, QStringLiteral("这是一个符号链接；为了不改写它所指的文件，不会通过链接写入。请换一个文件名，或先删除这个链接"));
        if (S_ISDIR(st.st_mode))
            refuse(path, QStringLiteral("这是一个文件夹"));
        if (!S_ISREG(st.st_mode))
            refuse(path, QStringLiteral("这不是普通文件"));
        if (existing == Existing::Refuse)
            throw Error(ErrorCatalog::FileExists, {path});
    } else if (errno != ENOENT) {
        refuse(path, reason(errno));
    }
    if (!QFileInfo(info.absolutePath()).isDir())
        refuse(path, QStringLiteral("文件夹“%1”不存在").arg(info.absolutePath()));
}

AtomicFile::AtomicFile(const QString &target, Existing existing)
    : m_target(QFileInfo(target).absoluteFilePath()),
      m_existing(existing)
{
    checkTarget(m_target, existing);
    sweepLeftovers();

    const QFileInfo info(m_target);
    const QString stem = info.absolutePath() + QLatin1Char('/') + temporaryPrefix(info);
    const int fd = createLocked(info.absolutePath(), stem, &m_temporary);
    if (fd < 0)
        refuse(m_target, reason(errno));
    m_lock = fd;

    // Permissions as a file the user made there, or as the file it replaces.
    mode_t mode = 0666 & ~currentUmask();
    struct stat st { };
    if (existing == Existing::Replace && ::stat(QFile::encodeName(m_target).constData(), &st) == 0)
        mode = st.st_mode & 07777;
    ::fchmod(fd, mode);

    const int own = ::dup(fd);
    if (own < 0 || !m_file.open(own, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (own >= 0)
            ::close(own);
        removeTemporary();
        refuse(m_target, reason(errno));
    }
}

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        removeTemporary();
}

void AtomicFile::removeTemporary()
{
    m_file.close();
    if (!m_temporary.isEmpty())
        SqliteDatabase::removeWithCompanions(m_temporary);
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

void AtomicFile::sweepLeftovers() const
{
    const QFileInfo info(m_target);
    const QString prefix = temporaryPrefix(info);
    QDir folder(info.absolutePath());
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = folder.absoluteFilePath(name);
        bool companion = false;
        for (const char *suffix : SqliteDatabase::companionSuffixes)
            companion = companion || name.endsWith(QLatin1String(suffix));
        if (companion) {
            // A companion outlives its file only when a sweep took the file: it goes too.
            QString base = path;
            base.truncate(path.lastIndexOf(QLatin1Char('-')));
            if (!QFileInfo::exists(base))
                ::unlink(QFile::encodeName(path).constData());
            continue;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Locked: a live run is writing it. Free: its run died, unless it was made named and is
        // empty and so new that its run may not hold the lock yet.
        struct stat st { };
        const bool named = name.at(prefix.size()) == QLatin1Char('~');
        const bool settled = !named || (::fstat(fd, &st) == 0 && (st.st_size > 0 || ::time(nullptr) - st.st_ctime >= 2));
        if (settled && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            SqliteDatabase::removeWithCompanions(path);
        ::close(fd);
    }
}

void AtomicFile::commit()
{
    if (m_committed)
        return;
    if (m_file.isOpen() && !m_file.flush())
        refuse(m_target, reason(ENOSPC));
    // A log not folded in would be left behind under the temporary name: the file moved
    // without it would lack what it holds.
    if (QFileInfo(m_temporary + QStringLiteral("-wal")).size() > 0)
        throw Error(ErrorCatalog::InternalError, {QStringLiteral("“%1”的日志没有并入文件").arg(m_temporary)});
    if (::fsync(m_lock) != 0)
        refuse(m_target, reason(errno));

    const QByteArray from = QFile::encodeName(m_temporary);
    const QByteArray to = QFile::encodeName(m_target);
    if (m_existing == Existing::Refuse) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
            int err = errno;
            if (err == EINVAL || err == ENOSYS) {
                // No RENAME_NOREPLACE on this file system: a hard link fails on an existing name too.
                if (::link(from.constData(), to.constData()) == 0) {
                    ::unlink(from.constData());
                    err = 0;
                } else {
                    err = errno;
                }
            }
            if (err == EEXIST)
                throw Error(ErrorCatalog::FileExists, {m_target});
            if (err != 0)
                refuse(m_target, reason(err));
        }
    } else {
        // Checked again at the last moment; rename itself replaces a link, never its file.
        checkTarget(m_target, Existing::Replace);
        if (::rename(from.constData(), to.constData()) != 0)
            refuse(m_target, reason(errno));
    }
    m_committed = true;
    syncFolder(QFileInfo(m_target).absolutePath());
    m_file.close();
    for (const char *suffix : SqliteDatabase::companionSuffixes)
        ::unlink(QFile::encodeName(m_temporary + QLatin1String(suffix)).constData());
    ::close(m_lock);
    m_lock = -1;
}

} // namespace vantrel
