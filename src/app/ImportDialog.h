#pragma once
#include "sheets/SheetImport.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vantrel {

// 工具 → 导入…: a spreadsheet's books shown before they go in: how the file is read (the
// encoding, which the user may change for a CSV file), how many books it holds, the first 20
// as they will be stored, or the rows that stop it. 导入 adds them all to the book list in
// one transaction; 取消 (or Escape) leaves everything as it was.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // Reads and checks the file under a progress box; throws Error when it cannot be read at
    // all or the reading is cancelled.
    ImportDialog(const QString &file, const QString &database, QWidget *parent = nullptr);

    // Chooses a file and runs the dialog.
    static void run(QWidget *parent);

    const SheetImport::Outcome &outcome() const { return m_outcome; }
    // The books the last 导入 added; -1 until one succeeded.
    qint64 imported() const { return m_imported; }

    void importBooks(); // 导入

private:
    void inspect();
    void show(const SheetImport::Outcome &outcome);

    QString m_file;
    QString m_database;
    SheetImport::Options m_options;
    SheetImport::Outcome m_outcome;
    qint64 m_imported = -1;
    QLabel *m_readAs = nullptr;
    QComboBox *m_encoding = nullptr;
    QLabel *m_count = nullptr;
    QTableWidget *m_preview = nullptr;
    QPlainTextEdit *m_problems = nullptr;
    QPushButton *m_import = nullptr;
};

} // namespace vantrel
