#include "IsolatedReader.h"
#include "core/Error.h"
#include "MdbReader.h"

#include <QByteArray>
#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {

namespace {

std::int64_t monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The child's answer: a status byte, then the table or the error (its number and what fills it).
enum : quint8 { AnswerTable = 1,
                AnswerError = 2 };

QByteArray errorAnswer(const Error &error)
{
    QByteArray answer(1, char(AnswerError));
    QDataStream out(&answer, QIODevice::Append);
    out << qint32(error.number()) << error.args();
    return answer;
}

Error errorOf(const QByteArray &answer, const QString &path)
{
    QDataStream in(answer);
    qint32 number = 0;
    QStringList args;
    in >> number >> args;
    if (in.status() != QDataStream::Ok)
        return Error(ErrorCatalog::SourceDamaged, {path, ErrorCatalog::damage(ErrorCatalog::Damage::AnswerIncomplete)});
    return Error(number, args);
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Bytes of private writable memory this process has mapped, which is what RLIMIT_DATA counts
// (VmData in /proc/self/status); 0 when it cannot be read. It runs in the child after fork,
// so it uses nothing that allocates or takes a lock.
rlim_t dataBytesMapped()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[8192];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + size, sizeof text - 1 - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += std::size_t(n);
    }
    ::close(fd);
    text[size] = '\0';
    const char *at = std::strstr(text, "\nVmData:");
    if (!at)
        return 0;
    at += 8;
    while (*at == ' ' || *at == '\t')
        ++at;
    rlim_t kilobytes = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        kilobytes = kilobytes * 10 + rlim_t(*at - '0');
    return kilobytes * 1024;
}

[[noreturn]] void runChild(int fd, const QString &path, const QString &table, const IsolatedReader::ReadFunction &read,
                           IsolatedReader::Limits limits)
{
    // libmdb writes English warnings to stderr; the user gets our messages instead.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        ::dup2(devNull, STDERR_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    // A crash must end the child at once: no inherited crash handler (a debugger, a report).
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU})
        std::signal(sig, SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // The reader may map limits.memoryBytes more than the process already has. Counted from what is
    // mapped now, and as writable memory (RLIMIT_DATA) rather than address space, so the limit
    // means the same in a build whose AddressSanitizer has reserved terabytes before main.
    const rlim_t data = dataBytesMapped() + rlim_t(limits.memoryBytes);
    rlimit memory{data, data};
    ::setrlimit(RLIMIT_DATA, &memory);

    QByteArray answer;
    try {
        const SourceTable t = read(path, table);
        answer.append(char(AnswerTable));
        answer.append(t.serialize());
    } catch (const Error &e) {
        answer = errorAnswer(e);
    } catch (const std::bad_alloc &) {
        answer = errorAnswer(Error(ErrorCatalog::SourceTooLarge, {path}));
    }
    const bool written = writeAll(fd, answer.constData(), std::size_t(answer.size()));
    ::close(fd);
    ::_exit(written ? 0 : 3);
}

} // namespace

IsolatedReader::IsolatedReader(const QString &encoding)
    : m_read([encoding](const QString &path, const QString &table) { return MdbReader(encoding).read(path, table); })
{
}

IsolatedReader::Limits IsolatedReader::limitsFor(long long fileBytes)
{
    constexpr long long megabyte = 1024 * 1024;
    const long long bytes = std::max(0LL, fileBytes);
    return {int(std::min(1 + bytes / (4 * megabyte), 100000LL)),
            std::min(256 * megabyte + 16 * bytes, 1024 * megabyte)};
}

SourceTable IsolatedReader::read(const QString &path, const QString &table) const
{
    Limits limits = limitsFor(QFileInfo(path).size());
    if (m_cpuSeconds > 0)
        limits.cpuSeconds = m_cpuSeconds;
    const int cpuSeconds = limits.cpuSeconds;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(ErrorCatalog::ReaderNotStarted, {ErrorCatalog::systemReason(errno)});
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error(ErrorCatalog::ReaderNotStarted, {ErrorCatalog::systemReason(err)});
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], path, table, m_read, limits);
    }
    ::close(fds[1]);

    QByteArray answer;
    char buffer[65536];
    // A child stuck without using the processor (waiting on a damaged file) meets the clock.
    const std::int64_t deadline = monotonicMs() + std::int64_t(cpuSeconds) * 2000;
    bool outOfTime = false;
    for (;;) {
        pollfd ready{fds[0], POLLIN, 0};
        const std::int64_t left = deadline - monotonicMs();
        const int polled = left > 0 ? ::poll(&ready, 1, int(std::min<std::int64_t>(left, 1000))) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            if (monotonicMs() < deadline)
                continue;
            outOfTime = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const bool timedOut = outOfTime || usage.ru_utime.tv_sec + usage.ru_stime.tv_sec >= cpuSeconds;

    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exitedCleanly || answer.isEmpty()) {
        using Damage = ErrorCatalog::Damage;
        QString how;
        if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && timedOut)))
            how = ErrorCatalog::damage(Damage::ReadTooLong, {QString::number(cpuSeconds)});
        else if (WIFSIGNALED(status))
            how = ErrorCatalog::damage(Damage::ReaderKilled, {QString::number(WTERMSIG(status))});
        else
            how = ErrorCatalog::damage(Damage::ReaderFailed);
        throw Error(ErrorCatalog::SourceDamaged, {path, how});
    }
    if (quint8(answer.at(0)) == AnswerError)
        throw errorOf(answer.mid(1), path);
    bool ok = false;
    SourceTable t = SourceTable::deserialize(answer.mid(1), &ok);
    if (quint8(answer.at(0)) != AnswerTable || !ok)
        throw Error(ErrorCatalog::SourceDamaged, {path, ErrorCatalog::damage(ErrorCatalog::Damage::AnswerIncomplete)});
    return t;
}

} // namespace vantrel
