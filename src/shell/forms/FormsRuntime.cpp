/*
 * Names the application first, then sets up fonts and Qt's texts only if the application object,
 * which must already exist for that, is a GUI one.
 */
#include "FormsRuntime.h"
#include "FontDesign.h"
#include "UiLanguage.h"

#include <QGuiApplication>

namespace vantrel {

void FormsRuntime::install()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        FontDesign::installSubstitutions();
        UiLanguage::install();
    }
}

} // namespace vantrel
