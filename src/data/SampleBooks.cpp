#include "data/SampleBooks.h"
#include "data/NewBookFile.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "core/Error.h"

#include <QStringList>

namespace vantrel {

namespace {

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
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Draw {
public:
    explicit Draw(qint64 n) : m_state(quint64(n) * 0x2545F4914F6CDD1Dull) {}
    quint64 next() { return m_state = mix(m_state); }
    int below(int n) { return int(next() % quint64(n)); }
    const char *pick(const std::vector<const char *> &from) { return from[std::size_t(below(int(from.size())))]; }

private:
    quint64 m_state;
};

const std::vector<const char *> titleHeads = {"计算机", "数据库", "网络", "操作系统", "程序设计", "数据结构", "软件工程",
                                              "电子商务", "多媒体", "人工智能", "编译原理", "信息安全", "图形学",
                                              "离散数学", "线性代数", "会计学", "市场营销", "管理学", "大学英语", "经济学"};
const std::vector<const char *> titleTails = {"基础", "原理", "教程", "实用教程", "导论", "概论", "案例分析", "应用技术",
                                              "上机指导", "习题解答", "入门与提高", "设计与实现", "（第二版）", "实验指导"};
const std::vector<const char *> surnames = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙",
                                            "胡", "朱", "高", "林", "何", "郭", "马", "罗", "欧阳", "司马"};
const std::vector<const char *> givenNames = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                                              "杰", "娟", "涛", "明", "超", "秀英", "建华", "志强", "晓东", "海燕"};
// Invented publishers, like the sample books'.
const std::vector<const char *> publishers = {"青梧教育出版社", "北岭书局", "临川科技出版社", "南渡工业出版社",
                                              "东篱外语出版社", "白鹭洲出版社", "雁回书社", "松间学术出版社",
                                              "远帆电子出版社", "石桥大学出版社"};
const std::vector<const char *> categories = {"大专教材", "本科教材", "计算机", "经济管理", "外语", "考试辅导",
                                              "科普读物", "文学"};
const std::vector<const char *> phrases = {
    "本书系统地介绍了该领域的基本概念和基本方法", "全书共分十二章", "每章后附有习题和上机实验",
    "内容由浅入深、循序渐进", "注重理论与实践相结合", "书中给出了大量的实例", "可作为高等院校相关专业的教材",
    "也可供工程技术人员自学参考", "第一部分讲述基础知识", "第二部分讨论常用的设计方法",
    "最后一章介绍了最新的发展动态", "配有电子教案和例题源代码", "作者根据多年的教学经验编写而成",
    "重点突出，难点分散", "语言通俗易懂", "适合初学者阅读", "对重要的算法给出了详细的分析",
    "并对常见的错误作了说明"};

QString generatedSummary(Draw &draw)
{
    // Two to five lines, about 150 to 450 characters in all.
    QStringList lines;
    const int lineCount = 2 + draw.below(4);
    const int target = 150 + draw.below(300);
    for (int l = 0; l < lineCount; ++l) {
        QString line;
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

const std::vector<SampleBooks::Book> &SampleBooks::samples()
{
    // Invented books: no title, author or publisher here is a real one.
    static const std::vector<Book> books = {
        book("01", "砚台脚本6.0程序设计", "舒望川", "青梧教育出版社", 45, 120, "大专教材",
             "本书以砚台脚本6.0为背景，介绍面向对象的可视化程序设计方法。\n"
             "全书共十二章，每章配有例题和习题。\n适合作为高职高专院校的教材。"),
        book("02", "书目数据库原理与实践", "闻溪桥", "青梧教育出版社", 32, 85, "本科教材",
             "系统讲述关系数据库的基本原理、查询语言和数据库设计方法。\n书中以一家小书店的书目为例贯穿始终。"),
        book("03", "网络通信十二讲（第四版）", "柏云舟", "临川科技出版社", 39, 64, "本科教材",
             "从分层的体系结构出发，讲述网络通信的基本原理。\n"
             "内容包括线路、帧、路由、传输和应用五个层次。\n"
             "每章后附有习题。"),
        book("04", "从零开始学编程", "汤若琳", "北岭书局", 26, 300, "大专教材",
             "一本面向初学者的编程入门教材。\n讲解通俗易懂，例题丰富，适合自学。"),
        book("05", "数据结构漫谈", "宁半夏", "北岭书局", 29, 150, "本科教材",
             "介绍线性表、栈和队列、串、树、图以及查找和排序。\n所有算法均用伪代码描述。"),
        book("06", "网上书店经营概论", "易晴岚", "青梧教育出版社", 28, 40, "大专教材",
             "介绍网上售书的基本概念、技术基础、在线支付与安全。\n结合几家虚构书店的案例进行分析。"),
        book("07", "操作系统浅说", "庞知秋", "青梧教育出版社", 33, 55, "本科教材",
             "讲述进程管理、存储管理、设备管理和文件系统。\n书末附有实验指导。"),
        book("08", "网页排版与制作", "季鸣鹤", "南渡工业出版社", 35, 70, "大专教材",
             "以实例讲解网页的结构、样式和常用制作方法。\n每章配有上机练习。"),
        book("09", "英语精读新编", "殷书雁", "东篱外语出版社", 18, 500, "外语",
             "一套英语系列教材之一。\n选文题材广泛，练习形式多样。"),
        book("10", "书店信息管理", "卓远山", "北岭书局", 36, 48, "经济管理",
             "讨论信息管理的概念、结构、开发方法和实施管理。\n"
             "内容兼顾管理与技术两个方面。\n"
             "附有大量书店应用案例。"),
        book("11", "软件工程入门", "祁暮云", "北岭书局", 30, 90, "本科教材",
             "介绍软件生命周期、结构化方法和面向对象方法。\n对软件测试与维护也作了详细论述。"),
        book("12", "声音与图像的数字化", "符小满", "北岭书局", 42, 35, "计算机",
             "讲述音频、图像、视频的数字化与压缩编码。\n并介绍多媒体应用系统的设计。"),
    };
    return books;
}

SampleBooks::Book SampleBooks::generated(qint64 n)
{
    Draw draw(n);
    const qint64 number = qint64(samples().size()) + n;
    Book b;
    b.number = QString::number(number).rightJustified(2, QLatin1Char('0'));
    b.title = QString::fromUtf8(draw.pick(titleHeads)) + QString::fromUtf8(draw.pick(titleTails));
    b.cover = QStringLiteral("c%1.jpg").arg(b.number);
    b.author = QString::fromUtf8(draw.pick(surnames)) + QString::fromUtf8(draw.pick(givenNames));
    b.publisher = QString::fromUtf8(draw.pick(publishers));
    b.price = qint64(15 + draw.below(86));
    b.copies = qint64(draw.below(500));
    b.category = QString::fromUtf8(draw.pick(categories));
    b.summary = generatedSummary(draw);
    return b;
}

std::unique_ptr<Database> SampleBooks::createDatabase(const QString &path)
{
    if (Database::isServer(path)) {
        // The server's database is there already; what is made is the table.
        auto db = Database::open(path, Database::OpenMode::Create);
        if (db->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {path});
        BookWriter::createSchema(*db);
        return db;
    }
    // Made whole under a temporary name, then opened where it now stands.
    NewBookFile(path).commit();
    return Database::open(path, Database::OpenMode::ReadWrite);
}

namespace {

void insertBooks(BookWriter &writer, qint64 count, const std::function<SampleBooks::Book(qint64)> &book)
{
    for (qint64 i = 1; i <= count; ++i) {
        const SampleBooks::Book b = book(i);
        writer.insert({b.number, b.title, b.cover, b.author, b.publisher, b.price, b.copies, b.category, b.summary});
    }
}

void insertSamples(BookWriter &writer, qint64 generatedRows)
{
    const auto &books = SampleBooks::samples();
    insertBooks(writer, qint64(books.size()), [&](qint64 i) { return books[std::size_t(i - 1)]; });
    insertBooks(writer, generatedRows, &SampleBooks::generated);
}

} // namespace

void SampleBooks::insert(Database &db, qint64 count, const std::function<Book(qint64)> &book)
{
    BookWriter writer(db);
    insertBooks(writer, count, book);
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
        BookWriter writer(file.database());
        insertSamples(writer, generatedRows);
        writer.commit();
    }
    file.commit();
}

} // namespace vantrel
