/*
 * Lets the user pick a table file, previews how its books would be stored and adds them to the
 * database if every row fits. run() chooses the file and opens the dialog, whose constructor reads
 * the file at once through inspect(); show() puts the outcome on screen and decides whether
 * importing is allowed. A change of encoding repeats that reading. importBooks() then reads the
 * file again with the options last previewed and closes the dialog on success.
 */
#include "app/ImportDialog.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/DatabaseLocation.h"
#include "forms/ErrorReporter.h"
#include "forms/MessageBox.h"
#include "forms/ProgressBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// The dialog's texts, each with the name a screen reader says and tests find it by.
struct Part {
    const char *name;
    const char *caption;
};
constexpr Part title{"ImportDialog", "导入图书"};
constexpr Part fileLabel{"file", "文件："};
constexpr Part readAsLabel{"readAs", "读取方式："};
constexpr Part encodingLabel{"encoding", "编码："};
constexpr Part countLabel{"count", "图书："};
constexpr Part previewPart{"preview", "存入后的前 20 本图书"};
constexpr Part problemsPart{"problems", "不能存入的行"};
constexpr Part importButton{"importButton", "导入(&I)"};
constexpr Part cancelButton{"cancelButton", "取消"};
// The encoding box's choices: found, or one named.
const QStringList encodings = {QStringLiteral("自动识别"), QStringLiteral("UTF-8"), QStringLiteral("GB18030（GBK）")};

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Gives the text of one preview cell; a null value becomes an empty cell.
QString shown(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // The pair \r\n has to be replaced before the single characters, or it would leave two marks:
    // “a\r\nb” becomes “a⏎b”.
    QString t = BookSchema::text(v);
    // One line per cell: the line breaks a summary keeps are shown as marks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("⏎")).replace(QLatin1Char('\n'), QStringLiteral("⏎")).replace(QLatin1Char('\r'), QStringLiteral("⏎"));
    return t;
}

} // namespace

ImportDialog::ImportDialog(const QString &file, const QString &database, QWidget *parent)
    : QDialog(parent),
      m_file(file),
      m_database(database)
{
    setObjectName(text(title.name));
    setWindowTitle(text(title.caption));
    setAccessibleName(text(title.caption));
    resize(820, 520);

    auto *form = new QFormLayout;
    auto *fileName = new QLabel(QDir::toNativeSeparators(file), this);
    fileName->setObjectName(text(fileLabel.name));
    fileName->setAccessibleName(text(fileLabel.caption));
    fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(text(fileLabel.caption), fileName);
    m_readAs = new QLabel(this);
    m_readAs->setObjectName(text(readAsLabel.name));
    m_readAs->setAccessibleName(text(readAsLabel.caption));
    form->addRow(text(readAsLabel.caption), m_readAs);
    m_encoding = new QComboBox(this);
    m_encoding->setObjectName(text(encodingLabel.name));
    m_encoding->setAccessibleName(text(encodingLabel.caption));
    // The order matters: the handler at the end of the constructor goes by index, 0 for detection,
    // 1 for UTF-8 and 2 for GB18030.
    m_encoding->addItems(encodings);
    // A workbook carries its own encoding, so the choice applies only to text files.
    m_encoding->setEnabled(!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive));
    auto *encodingCaption = new QLabel(QStringLiteral("编码(&E)："), this);
    encodingCaption->setBuddy(m_encoding);
    form->addRow(encodingCaption, m_encoding);
    m_count = new QLabel(this);
    m_count->setObjectName(text(countLabel.name));
    m_count->setAccessibleName(text(countLabel.caption));
    form->addRow(text(countLabel.caption), m_count);

    m_preview = new QTableWidget(0, int(BookSchema::columns().size()), this);
    m_preview->setObjectName(text(previewPart.name));
    m_preview->setAccessibleName(text(previewPart.caption));
    m_preview->setHorizontalHeaderLabels(BookSchema::columns());
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setTabKeyNavigation(false); // Tab goes on to the buttons
    m_problems = new QPlainTextEdit(this);
    m_problems->setObjectName(text(problemsPart.name));
    m_problems->setAccessibleName(text(problemsPart.caption));
    m_problems->setReadOnly(true);
    m_problems->setTabChangesFocus(true);

    auto *buttons = new QDialogButtonBox(this);
    m_import = buttons->addButton(text(importButton.caption), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(text(importButton.name));
    m_import->setAccessibleName(QStringLiteral("导入"));
    QPushButton *cancel = buttons->addButton(text(cancelButton.caption), QDialogButtonBox::RejectRole);
    cancel->setObjectName(text(cancelButton.name));
    cancel->setAccessibleName(text(cancelButton.caption));
    // 导入 runs the import itself and closes only when it is done; 取消 closes at once.
    disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
    // Going through ErrorReporter, a failed import is reported while the dialog stays open. The
    // dialog is accepted only from importBooks().
    ErrorReporter::connect(m_import, &QPushButton::clicked, this, &ImportDialog::importBooks);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview, 3);
    layout->addWidget(m_problems, 1);
    layout->addWidget(buttons);

    // Needs all the widgets above, because show() fills them. It may throw out of the constructor,
    // in which case the dialog does not open and run() deals with the error.
    inspect();
    // Connected after the first reading, so setting up the box cannot trigger a second one. Index
    // 0 clears the option and leaves the encoding to be detected.
    connect(m_encoding, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_options.encoding = index == 1   ? std::optional(SheetEncoding::Utf8)
                             : index == 2 ? std::optional(SheetEncoding::Gb18030)
                                          : std::nullopt;
        ErrorReporter::guard([this] { inspect(); });
    });
}

void ImportDialog::inspect()
{
    ProgressBox progress(this, QStringLiteral("readProgress"), QStringLiteral("正在读取表格…"));
    try {
        // The progress box's answer is handed back to the reader after each step, which is how a
        // cancel reaches it.
        show(SheetImport::inspect(m_file, m_options, [&](qint64 done, qint64 total) { return progress.update(done, total); }));
    } catch (const Error &e) {
        // During construction the dialog is not visible yet, and only a decoding error is worth
        // opening it for, since another encoding can be chosen there. Once it is visible, any
        // error is shown inside it instead.
        if (!isVisible() && e.number() != ErrorCatalog::SheetNotDecodable)
            throw;
        // Another encoding may read it: the dialog stays, saying why, with nothing to import.
        show(SheetImport::Outcome{});
        // Must follow show(), which for an empty outcome writes that all rows can be stored.
        m_problems->setPlainText(e.text());
    }
}

void ImportDialog::show(const SheetImport::Outcome &outcome)
{
    m_outcome = outcome;
    m_readAs->setText(outcome.described);
    // A single bad row blocks the whole file, so the text says so instead of offering a partial
    // import.
    if (outcome.badCount > 0)
        m_count->setText(QStringLiteral("共 %1 本，其中 %2 行不能存入，整个文件不能导入").arg(outcome.rows).arg(outcome.badCount));
    else
        m_count->setText(QStringLiteral("共 %1 本，将全部加到图书记录表中").arg(outcome.rows));
    m_preview->setRowCount(int(outcome.firstRows.size()));
    // Only the first rows are shown, while the count above covers the whole file. The table takes
    // ownership of the new items.
    for (int r = 0; r < int(outcome.firstRows.size()); ++r)
        for (int c = 0; c < m_preview->columnCount(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(shown(outcome.firstRows[std::size_t(r)].value(c))));
    m_preview->resizeColumnsToContents();
    QStringList problems;
    for (const SheetImport::BadRow &bad : outcome.badRows)
        problems << SheetImport::describe(bad);
    // The list of bad rows can be shorter than their count: with 120 bad rows and 100 listed, the
    // last line says that 20 more are not shown.
    if (outcome.badCount > qint64(outcome.badRows.size()))
        problems << QStringLiteral("……另有 %1 行没有列出。").arg(outcome.badCount - qint64(outcome.badRows.size()));
    m_problems->setPlainText(problems.isEmpty() ? QStringLiteral("所有的行都能存入。") : problems.join(QLatin1Char('\n')));
    // An empty description marks the blank outcome used after a failed reading. A readable file
    // without books cannot be imported either.
    m_import->setEnabled(outcome.badCount == 0 && outcome.rows > 0 && !outcome.described.isEmpty());
}

void ImportDialog::importBooks()
{
    ProgressBox progress(this, QStringLiteral("importProgress"), QStringLiteral("正在导入图书…"));
    try {
        // Works from the file, not from the preview, which holds only the first rows. The options
        // are the ones last used by inspect(), so the text is decoded as the user saw it.
        m_outcome = SheetImport::append(m_file, m_database, m_options,
                                        [&](qint64 done, qint64 total) { return progress.update(done, total); });
    } catch (const Error &e) {
        // A cancel is the user's own choice, so it gets a plain message, and the dialog stays open
        // for another try.
        if (e.number() != ErrorCatalog::SheetCancelled)
            throw; // the box says why; the dialog stays, nothing was added
        MessageBox::show(QStringLiteral("导入已取消，图书记录表没有改动。"));
        return;
    }
    // Taken over only after append() has returned, so a cancelled or failed import leaves the
    // number as it was.
    m_imported = m_outcome.rows;
    // Closes the dialog before the message appears, so the box does not stand over a finished
    // import.
    accept();
    MessageBox::show(QStringLiteral("已导入 %1 本图书。").arg(m_imported));
}

void ImportDialog::run(QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unset or not exist; the home directory is the fallback.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog files(parent, QStringLiteral("导入图书"), folder,
                      QStringLiteral("表格 (*.csv *.xlsx *.tsv *.txt);;CSV 文件 (*.csv);;Excel 工作簿 (*.xlsx)"));
    files.setObjectName(QStringLiteral("importFile"));
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return;
    const QString file = files.selectedFiles().constFirst();
    // Covers both the constructor, which already reads the file, and the dialog's run, so an error
    // from either is reported here and does not reach the caller.
    ErrorReporter::guard([&] {
        try {
            ImportDialog dialog(file, DatabaseLocation::resolve(QString::fromLatin1(DatabasePath::designPath)), parent);
            dialog.exec();
        } catch (const Error &e) {
            // Cancelling the first reading means the dialog did not open; the user knows why, so
            // it ends without a message.
            if (e.number() != ErrorCatalog::SheetCancelled)
                throw;
        }
    });
}

} // namespace vantrel
