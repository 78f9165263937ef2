/*
 * Builds rows of invented books and writes them into a new book table, in a file or in a server's
 * database. A dozen rows are fixed text; the others are computed from an index, so a large table
 * needs no stored data. Both kinds reach the database through one loop that feeds a BookWriter,
 * and the code that made the writer must commit it once the loop is done. Where the path names a
 * server, an existing table is refused and the rows go straight in; otherwise a NewBookFile is
 * filled first and committed last.
 */
#include "data/SampleBooks.h"
#include "data/NewBookFile.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "core/Error.h"

#include <QStringList>

namespace vantrel {

namespace {

// The cover's file name comes from the number, so "01" gives "c01.jpg". Price and copies are
// widened to qint64, the type generated() stores too.
SampleBooks::Book book(const char *number, const char *title, const char *author, const char *publisher, int price,
                       int copies, const char *category, const char *summary)
{
    const QString n = QString::fromUtf8(number);
    return {n,
            QString::fromUtf8(title),
            QStringLiteral("c%1.jpg").arg(n),
            QString::fromUtf8(author),
            QString::fromUtf8(publisher),
            QVariant(qint64(price)),
            QVariant(qint64(copies)),
            QString::fromUtf8(category),
            QString::fromUtf8(summary)};
}

// splitmix64: the same stream for the same book number, whatever else was generated.
quint64 mix(quint64 x)
{
    // The addition keeps zero from being a dead end: without it 0 would come out of the shifts and
    // multiplications as 0 again. Overflow simply wraps, as the type is unsigned.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Each draw replaces the state and returns it, so a value depends on how many draws came before
// it. The multiplier is odd, so different n give different starting states even after wrapping.
class Draw {
public:
    explicit Draw(qint64 n) : m_state(quint64(n) * 0x2545F4914F6CDD1Dull) { }
    quint64 next() { return m_state = mix(m_state); }
    // Gives 0 to n - 1, so n must be at least 1. pick() passes a list's size, so its list may not
    // be empty.
    int below(int n) { return int(next() % quint64(n)); }
    const char *pick(const std::vector<const char *> &from) { return from[std::size_t(below(int(from.size())))]; }

private:
    quint64 m_state;
};

// Titles of our own, a word of place or time and a thing: "雪夜的茶馆", "河畔的小院".
const std::vector<const char *> titleHeads = {"雾中的", "远方的", "春天的", "海边的", "老街的", "雪夜的", "山谷的",
                                              "月下的", "河畔的", "旧城的", "夏日的", "秋天的", "小镇的", "高原的",
                                              "雨后的", "北方的", "南方的", "清晨的", "黄昏的", "岛上的"};
// With the 20 heads these 14 tails make 280 titles, so a longer run repeats some. Adding or
// removing an entry changes the divisor in below(), and with it the books generated for the same
// n.
const std::vector<const char *> titleTails = {"来信", "灯塔", "小院", "故事", "旅人", "厨房", "集市", "星星", "茶馆",
                                              "列车", "花园", "渡口", "餐桌", "地图"};
const std::vector<const char *> surnames = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙",
                                            "胡", "朱", "高", "林", "何", "郭", "马", "罗", "欧阳", "司马"};
const std::vector<const char *> givenNames = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                                              "杰", "娟", "涛", "明", "超", "秀英", "建华", "志强", "晓东", "海燕"};
// Invented publishers, like the sample books'.
const std::vector<const char *> publishers = {"青梧文艺出版社", "北岭书局", "临川旅游出版社", "南渡少儿出版社",
                                              "东篱美食书社", "白鹭洲出版社", "雁回书社", "松间出版社",
                                              "远帆书局", "石桥古籍书局"};
const std::vector<const char *> categories = {"小说", "烹饪", "历史", "少儿", "旅行", "散文", "生活", "艺术"};
// No phrase ends in punctuation, as generatedSummary() puts in the commas and full stops.
const std::vector<const char *> phrases = {
    "这是一部温暖人心的作品", "全书共分十二章", "每章后附有作者的手绘插图",
    "故事从一座江南小城讲起", "作者以细腻的笔触描写普通人的日子", "书中收录了一百余道家常菜",
    "每道菜都附有详细的步骤", "带领读者走过山川与古镇", "讲述了一段鲜为人知的往事",
    "书末附有实用的行程建议", "情节曲折动人", "人物形象鲜明", "适合全家一起阅读",
    "语言朴实而富有诗意", "图文并茂", "适合青少年阅读", "第一部分写童年和故乡",
    "第二部分写远行和归来"};

QString generatedSummary(Draw &draw)
{
    // Two to five lines, about 150 to 450 characters in all.
    QStringList lines;
    const int lineCount = 2 + draw.below(4);
    const int target = 150 + draw.below(300);
    for (int l = 0; l < lineCount; ++l) {
        QString line;
        // The target is shared out by whole-number division: 200 over 4 lines asks 50 characters
        // of each. A line at 49 still takes a comma and one more phrase, so lines can end a little
        // over their share. The smallest share is 150 / 5 = 30, so every line gets at least one
        // phrase.
        while (line.size() < target / lineCount) {
            if (!line.isEmpty())
                line += QStringLiteral("，");
            line += QString::fromUtf8(draw.pick(phrases));
        }
        lines << line + QStringLiteral("。");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Built on the first call and kept until the program ends, so the reference can be held.
// generated() numbers its books from this list's size, so a book added here moves every generated
// number up by one.
const std::vector<SampleBooks::Book> &SampleBooks::samples()
{
    // Invented books a general bookshop sells: no title, author or publisher here is a real one.
    static const std::vector<Book> books = {
        book("01", "雾港的最后一班渡轮", "舒望川", "青梧文艺出版社", 45, 120, "小说",
             "海港小城里，一位老船工在停航前夜讲起他年轻时的约定。\n"
             "全书共十二章，在两代人的往事之间来回穿行。\n适合在一个安静的夜晚读完。"),
        book("02", "闻家小炒一百例", "闻溪桥", "东篱美食书社", 32, 85, "烹饪",
             "从选料、刀工到火候，一步一步讲清一百道家常小炒。\n每道菜配有步骤照片和用料清单。"),
        book("03", "运河边的千年集镇", "柏云舟", "石桥古籍书局", 39, 64, "历史",
             "以一座运河集镇的兴衰为线索，讲述沿岸人家的生计与风俗。\n"
             "内容包括漕运、集市、会馆和节庆。\n"
             "书末附有大事年表。"),
        book("04", "小狐狸借月光", "汤若琳", "南渡少儿出版社", 26, 300, "少儿",
             "一只小狐狸夜里出门寻找掉进池塘的月亮。\n全彩绘本，文字浅显，适合亲子共读。"),
        book("05", "骑行环湖七日记", "宁半夏", "临川旅游出版社", 29, 150, "旅行",
             "七天绕湖一周的骑行笔记，写湖边的村落、渔市和小吃。\n附有路线图和住宿建议。"),
        book("06", "外婆的四季点心盒", "易晴岚", "东篱美食书社", 28, 40, "烹饪",
             "记录一位外婆四季做的点心、腌菜和汤羹。\n每一道都写明时令、用料和她的小窍门。"),
        book("07", "星河下的牧场", "庞知秋", "青梧文艺出版社", 33, 55, "小说",
             "草原上的少年与一匹老马度过的最后一个夏天。\n书末附有作者的创作手记。"),
        book("08", "绕着城墙走一圈", "季鸣鹤", "临川旅游出版社", 35, 70, "旅行",
             "沿着一座虚构古城的城墙走一圈，看城门、角楼和老街。\n每章配有手绘地图。"),
        book("09", "会说话的纸飞机", "殷书雁", "南渡少儿出版社", 18, 500, "少儿",
             "十二个关于想象和友谊的短篇童话。\n字大行疏，适合刚开始自己读书的孩子。"),
        book("10", "驼铃驿的账簿", "卓远山", "石桥古籍书局", 36, 48, "历史",
             "从驿站的账簿和行旅的书信里，还原往来商队的日常。\n"
             "内容兼顾史料与故事两个方面。\n"
             "附有大量插图和地图。"),
        book("11", "松坡小院一年记", "祁暮云", "白鹭洲出版社", 30, 90, "散文",
             "在山中小院住满一年，写下春耕、夏雨、秋收和冬雪。\n文字清淡，配有作者的写生。"),
        book("12", "四季汤谱十二讲", "符小满", "北岭书局", 42, 35, "烹饪",
             "讲述炖、煲、滚、煨四种做汤的方法。\n并介绍不同季节适合的汤品。"),
    };
    return books;
}

SampleBooks::Book SampleBooks::generated(qint64 n)
{
    Draw draw(n);
    // With the 12 samples, n = 1 becomes 13 and n = 88 becomes 100; n = 0 would repeat the last
    // sample's number. The padding below never cuts a longer number.
    const qint64 number = qint64(samples().size()) + n;
    Book b;
    b.number = QString::number(number).rightJustified(2, QLatin1Char('0'));
    b.title = QString::fromUtf8(draw.pick(titleHeads)) + QString::fromUtf8(draw.pick(titleTails));
    b.cover = QStringLiteral("c%1.jpg").arg(b.number);
    b.author = QString::fromUtf8(draw.pick(surnames)) + QString::fromUtf8(draw.pick(givenNames));
    b.publisher = QString::fromUtf8(draw.pick(publishers));
    // 15 to 100; the copies below run from 0 to 499, so a book can have none.
    b.price = qint64(15 + draw.below(86));
    b.copies = qint64(draw.below(500));
    b.category = QString::fromUtf8(draw.pick(categories));
    // Last because it takes a varying number of draws: put earlier, it would shift the values of
    // every field after it.
    b.summary = generatedSummary(draw);
    return b;
}

std::unique_ptr<Database> SampleBooks::createDatabase(const QString &path)
{
    if (Database::isServer(path)) {
        // The server's database is there already; what is made is the table.
        auto db = Database::open(path, Database::OpenMode::Create);
        // Checked before anything is created; the throw also lets go of the connection, which db
        // owns.
        if (db->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {path});
        BookWriter::createSchema(*db);
        return db;
    }
    // Made whole under a temporary name, then opened where it now stands.
    NewBookFile(path).commit();
    // The unnamed NewBookFile is destroyed at the end of its statement, so it is gone before this
    // connection opens.
    return Database::open(path, Database::OpenMode::ReadWrite);
}

namespace {

// Counts from 1, and a count of zero or less adds nothing. The commit is left to the caller, so
// insertSamples() can run this twice on one writer.
void insertBooks(BookWriter &writer, qint64 count, const std::function<SampleBooks::Book(qint64)> &book)
{
    for (qint64 i = 1; i <= count; ++i) {
        const SampleBooks::Book b = book(i);
        // The order is that of the table's columns, from 图书号 to 内容简介; the key, 记录号, is not among
        // them.
        writer.insert({b.number, b.title, b.cover, b.author, b.publisher, b.price, b.copies, b.category, b.summary});
    }
}

void insertSamples(BookWriter &writer, qint64 generatedRows)
{
    const auto &books = SampleBooks::samples();
    // The loop's first book is 1 and the vector's is 0, hence i - 1.
    insertBooks(writer, qint64(books.size()), [&](qint64 i) { return books[std::size_t(i - 1)]; });
    insertBooks(writer, generatedRows, &SampleBooks::generated);
}

} // namespace

void SampleBooks::insert(Database &db, qint64 count, const std::function<Book(qint64)> &book)
{
    BookWriter writer(db);
    insertBooks(writer, count, book);
    // Reached only when every row went in: an exception from book(i) or the writer leaves before
    // it.
    writer.commit();
}

void SampleBooks::write(const QString &path, qint64 generatedRows)
{
    if (Database::isServer(path)) {
        // The table and its rows in one transaction: a failure leaves the server as it was.
        auto db = Database::open(path, Database::OpenMode::Create);
        if (db->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {path});
        BookWriter writer(*db, BookWriter::Table::Create);
        insertSamples(writer, generatedRows);
        writer.commit();
        return;
    }
    NewBookFile file(path);
    {
        // The inner block ends the writer before file.commit(), so it no longer uses the file's
        // database by then.
        BookWriter writer(file.database());
        insertSamples(writer, generatedRows);
        writer.commit();
    }
    // The writer's commit settles the rows; this one puts the finished file at path. An exception
    // earlier skips it, so a half-filled file is not put there.
    file.commit();
}

} // namespace vantrel
