#include "forms/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vantrel {

void UiLanguage::install()
{
    static QTranslator *qtbase = nullptr;
    if (qtbase)
        return;
    qtbase = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    QLocale::setDefault(chinese);
    // Without the translation files Qt's own buttons stay English; our own texts do not depend on them.
    if (qtbase->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtbase);
}

} // namespace vantrel
