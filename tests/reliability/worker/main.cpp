// A process for the reliability tests, shaped like the program or like another user of the
// book file. Each mode prints one line per acknowledged step, flushed before the next step:
//   writer PATH SEED        two navigators and the report's connection, saving for ever
//                           ("ack 图书号 column value", "add 图书号")
//   clerk PATH SEED STEPS   one program's record set: increments of 图书数量, moves, closes
//                           ("inc 图书号", "conflict N", "busy" for a save refused after the
//                           wait; "bad N text" ends it with status 2)
//   outside PATH SEED STEPS a plain SQLite connection: increments, books added and deleted
//   open-close PATH         another user that opens the file, reads, and closes it
//   lock-holders PATH       "held" when another process holds SQLite's shared lock on the file
//   lock PATH MS            holds the write lock for MS milliseconds ("locked" once it has it)
//   change LOCATION WHAT …  one commit on a file or a server, then "done": "price NUMBER
//                           VALUE" sets a book's 图书定价, "add NUMBER" adds 新书NUMBER at the
//                           end of the list, "delete NUMBER" deletes a book
//   changing LOCATION WHAT STOP  one commit after another, 0.2 ms apart (on a file not waiting
//                           for the disk), until the file STOP exists (30 s at most),
//                           "changing" after the first: WHAT "prices" sets book 01's
//                           图书定价 to 1000 + K at the K-th; "books" adds book "cK" (新书cK) at
//                           the end of the list at the (2K-1)-th and deletes the K-th book
//                           from the front (图书号 "01", "02", …) at the 2K-th
#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/DataEnvironment1.h"
#include "data/SqliteDatabase.h"
#include "forms/FormsRuntime.h"
#include "navigator/RecordNavigator.h"
#include "navigator/Recordset.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QThread>
#include <QWidget>
#include <QDeadlineTimer>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

using namespace vantrel;

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A record window without design: a box per column bound to its own navigator over PATH.
class Window : public QWidget {
public:
    // The navigators open the program's own file: the one the design path maps to under
    // XDG_DATA_HOME, which the test hands down.
    Window()
    {
        data = new RecordNavigator(this);
        for (const QString &column : BookSchema::columns()) {
            QWidget *box = column == QStringLiteral("内容简介") ? static_cast<QWidget *>(new QPlainTextEdit(this))
                                                                : new QLineEdit(this);
            box->setObjectName(column);
            data->bind(box, column);
        }
        // Refused edits are dropped when the window moves on, as a user who reads the message would.
        data->setValidateHandler([this](std::int16_t &, std::int16_t &save) {
            if (dropEdits)
                save = 0;
        });
        data->setErrorHandler([](std::int16_t &number, std::int16_t &response) {
            say(QStringLiteral("notice %1").arg(number));
            response = 0;
        });
        // A clerk who meets a conflict's box stays with the record (Escape): the save then
        // ends refused, as it did before the box.
        QObject::connect(&m_escape, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->escapeButton())
                box->escapeButton()->click();
        });
        m_escape.start(5);
    }
    QLineEdit *box(const QString &column) const { return findChild<QLineEdit *>(column); }
    void type(const QString &column, const QString &text)
    {
        box(column)->selectAll();
        box(column)->insert(text);
    }
    // Moves to the record at a random place; false when the set is empty.
    bool moveSomewhere(QRandomGenerator &random)
    {
        Recordset &rs = data->recordset();
        dropEdits = true;
        const int step = random.bounded(4);
        if (step == 0)
            rs.moveLast();
        else
            rs.moveFirst();
        for (int n = random.bounded(6); n > 0 && step != 0; --n)
            rs.moveNext();
        dropEdits = false;
        return rs.hasCurrent();
    }

    RecordNavigator *data;
    bool dropEdits = false;

private:
    QTimer m_escape;
};

int writer(const QString &path, quint32 seed)
{
    QRandomGenerator random(seed);
    Window prices;
    Window copies;
    prices.data->open();
    copies.data->open();
    if (!prices.data->isOpen() || !copies.data->isOpen())
        return 3; // its notice said why
    DataEnvironment1 report;
    report.Connection1().setFilePath(path);
    report.open();
    say(QStringLiteral("ready"));
    // Values only grow, so a stored value below the last acknowledged one is a lost save.
    qint64 value = qint64(seed) * 100000;
    for (;;) {
        ++value;
        const int what = random.bounded(20);
        try {
            if (what == 0) {
                Command1::Rows rows = report.Command1().rsCommand1({QStringLiteral("图书号")});
                while (rows.next()) {
                }
                continue;
            }
            if (what == 1) {
                prices.data->recordset().addNew();
                const QString number = QStringLiteral("w%1").arg(value);
                prices.type(QStringLiteral("图书号"), number);
                prices.type(QStringLiteral("图书定价"), QString::number(value));
                prices.data->updateRecord();
                say(QStringLiteral("add %1").arg(number));
                continue;
            }
            Window &w = what % 2 ? prices : copies;
            const QString column = what % 2 ? QStringLiteral("图书定价") : QStringLiteral("图书数量");
            if (!w.moveSomewhere(random))
                continue;
            const QString number = w.box(QStringLiteral("图书号"))->text();
            w.type(column, QString::number(value));
            w.data->updateRecord();
            say(QStringLiteral("ack %1 %2 %3").arg(number, column).arg(value));
        } catch (const Error &e) {
            say(QStringLiteral("bad %1 %2").arg(e.number()).arg(e.text()));
            return 2;
        }
    }
}

int clerk(quint32 seed, int steps)
{
    QRandomGenerator random(seed);
    Window w;
    w.data->open();
    const QString count = QStringLiteral("图书数量");
    for (int i = 0; i < steps; ++i) {
        const int what = random.bounded(10);
        try {
            if (what == 0) {
                w.data->close();
                w.data->open();
                continue;
            }
            if (!w.moveSomewhere(random) || what == 1)
                continue;
            const QString number = w.box(QStringLiteral("图书号"))->text();
            const qint64 before = w.box(count)->text().toLongLong();
            w.type(count, QString::number(before + 1));
            if (random.bounded(3) == 0)
                QThread::usleep(random.bounded(2000)); // a clerk who pauses before saving
            w.data->updateRecord();
            say(QStringLiteral("inc %1").arg(number));
        } catch (const Error &e) {
            // Busy after the wait is a save refused with its message, as a clerk would see it;
            // on a loaded machine a waiter can miss every free moment of a file this busy.
            if (e.number() == ErrorCatalog::Busy) {
                say(QStringLiteral("busy"));
            } else if (e.number() != ErrorCatalog::ChangedByOtherUser && e.number() != ErrorCatalog::RecordDeleted) {
                say(QStringLiteral("bad %1 %2").arg(e.number()).arg(e.text()));
                return 2;
            } else {
                say(QStringLiteral("conflict %1").arg(e.number()));
            }
            w.dropEdits = true;
            w.data->refresh();
            w.dropEdits = false;
        }
    }
    return 0;
}

int outside(const QString &path, quint32 seed, int steps)
{
    QRandomGenerator random(seed);
    SqliteDatabase db(path, Database::OpenMode::ReadWrite);
    Statement numbers = db.prepare(QStringLiteral(R"sql(SELECT "图书号" FROM "图书记录表" ORDER BY random() LIMIT 1)sql"));
    Statement increment = db.prepare(
        QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书数量" = "图书数量" + 1 WHERE "图书号" = ?1)sql"));
    Statement add = db.prepare(QStringLiteral(
        R"sql(INSERT INTO "图书记录表" ("图书号", "图书定价", "图书数量") VALUES (?1, 1, 0))sql"));
    Statement remove = db.prepare(QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" LIKE 'x%')sql"));
    for (int i = 0; i < steps; ++i) {
        try {
            const int what = random.bounded(20);
            Database::Transaction tx(db);
            if (what == 0) {
                add.reset();
                add.bind(1, QStringLiteral("x%1-%2").arg(seed).arg(i));
                add.step();
                tx.commit();
                continue;
            }
            if (what == 1) {
                remove.reset();
                remove.step();
                tx.commit();
                say(QStringLiteral("removed"));
                continue;
            }
            numbers.reset();
            if (!numbers.step())
                continue;
            const QString number = numbers.text(0);
            numbers.reset();
            increment.reset();
            increment.bind(1, number);
            increment.step();
            tx.commit();
            say(QStringLiteral("inc %1").arg(number));
        } catch (const Error &e) {
            if (e.number() != ErrorCatalog::Busy) {
                say(QStringLiteral("bad %1 %2").arg(e.number()).arg(e.text()));
                return 2;
            }
            say(QStringLiteral("busy"));
        }
        QThread::usleep(random.bounded(500));
    }
    return 0;
}

int openClose(const QString &path)
{
    try {
        SqliteDatabase db(path, Database::OpenMode::ReadOnly);
        BookSchema::rowCount(db);
    } catch (const Error &e) {
        say(QStringLiteral("bad %1 %2").arg(e.number()).arg(e.text()));
        return 2;
    }
    return 0;
}

// Whether another process holds SQLite's shared lock on the file: a read lock on the bytes
// SQLite locks for readers (from 0x40000002, 510 of them). This process opens no connection.
int lockHolders(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd < 0)
        return 2;
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000002;
    probe.l_len = 510;
    const int rc = ::fcntl(fd, F_GETLK, &probe);
    ::close(fd);
    if (rc != 0)
        return 2;
    say(probe.l_type == F_UNLCK ? QStringLiteral("free") : QStringLiteral("held"));
    return 0;
}

int lock(const QString &path, int milliseconds)
{
    SqliteDatabase db(path, Database::OpenMode::ReadWrite);
    db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    say(QStringLiteral("locked"));
    QThread::msleep(milliseconds);
    db.exec(QStringLiteral("COMMIT"));
    return 0;
}

int change(const QString &location, const QStringList &what)
{
    auto db = Database::open(location, Database::OpenMode::ReadWrite);
    Database::Transaction tx(*db);
    const QString &verb = what.value(0);
    Statement st = db->prepare(
        verb == QLatin1String("price")
            ? QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书定价" = ?2 WHERE "图书号" = ?1)sql")
        : verb == QLatin1String("add")
            ? QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号", "图书名称", "图书定价", "图书数量") VALUES (?1, '新书' || ?1, 1, 0))sql")
            : QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = ?1)sql"));
    st.bind(1, what.value(1));
    if (verb == QLatin1String("price"))
        st.bind(2, what.value(2).toDouble());
    st.step();
    tx.commit();
    say(QStringLiteral("done"));
    return 0;
}

int changing(const QString &location, const QString &what, const QString &stop)
{
    auto db = Database::open(location, Database::OpenMode::ReadWrite);
    const bool prices = what == QLatin1String("prices");
    if (!prices && what != QLatin1String("books"))
        return 64;
    Statement price = db->prepare(QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书定价" = ?1 WHERE "图书号" = '01')sql"));
    Statement add = db->prepare(
        QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号", "图书名称", "图书定价", "图书数量") VALUES (?1, '新书' || ?1, 1, 0))sql"));
    Statement remove = db->prepare(QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = ?1)sql"));
    // Many clerks saving: what is tested is a reader meeting their commits, not their durability,
    // and a save that waits on a busy disk would leave gaps in them.
    if (!Database::isServer(location))
        db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    QDeadlineTimer limit(30000);
    for (qint64 k = 1; !QFile::exists(stop) && !limit.hasExpired();) {
        try {
            Database::Transaction tx(*db);
            Statement &st = prices ? price : (k % 2 ? add : remove);
            st.reset();
            if (prices)
                st.bind(1, 1000 + k);
            else if (k % 2)
                st.bind(1, QStringLiteral("c%1").arg((k + 1) / 2));
            else
                st.bind(1, QStringLiteral("%1").arg(k / 2, 2, 10, QLatin1Char('0')));
            st.step();
            tx.commit();
        } catch (const Error &e) {
            if (e.number() != ErrorCatalog::Busy) {
                say(QStringLiteral("bad %1 %2").arg(e.number()).arg(e.text()));
                return 2;
            }
            continue; // the same change again
        }
        if (k++ == 1)
            say(QStringLiteral("changing"));
        QThread::usleep(200);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormsRuntime::install();
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 64;
    const QString &mode = args[0];
    const QString &path = args[1];
    const auto number = [&](int i) { return args.value(i).toInt(); };
    if (mode == QLatin1String("writer"))
        return writer(path, quint32(number(2)));
    if (mode == QLatin1String("clerk"))
        return clerk(quint32(number(2)), number(3));
    if (mode == QLatin1String("outside"))
        return outside(path, quint32(number(2)), number(3));
    if (mode == QLatin1String("open-close"))
        return openClose(path);
    if (mode == QLatin1String("lock-holders"))
        return lockHolders(path);
    if (mode == QLatin1String("lock"))
        return lock(path, number(2));
    if (mode == QLatin1String("change"))
        return change(path, args.mid(2));
    if (mode == QLatin1String("changing"))
        return changing(path, args.value(2), args.value(3));
    return 64;
}
