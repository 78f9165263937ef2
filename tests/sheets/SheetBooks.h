#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

class TempData;

// Book lists with the values that trip spreadsheet code (line breaks of every kind, quotes,
// commas, tabs, special spaces, NULL beside empty text, prices a double cannot hold exactly),
// made on the current engine, and what a list holds as stored, to compare byte for byte.
class SheetBooks {
public:
    // Nine values per book (text, or a null QVariant for NULL), stored as a clerk's save stores them.
    static const QList<QVariantList> &tricky();
    // A new book list on the current engine (TestEngines) holding `books`; returns its location.
    static QString make(TempData &data, const QList<QVariantList> &books);
    // Every book as stored, in key order: one line per book, each value tagged with its type
    // (a server's decimal with its scale), so "45.50" and 45.5, NULL and "" all differ.
    static QStringList stored(const QString &location);
    // Runs a tool; returns its exit code, with standard output and error when asked.
    static int run(const QString &tool, const QStringList &arguments, QString *out = nullptr, QString *err = nullptr);
};
