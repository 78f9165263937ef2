/*
 * Sets up the core, then fonts and language where a GUI application object already exists;
 * otherwise those two are skipped.
 */
#include "forms/FormsRuntime.h"
#include "core/CoreRuntime.h"
#include "forms/FontDesign.h"
#include "forms/UiLanguage.h"

#include <QGuiApplication>

namespace vantrel {

void FormsRuntime::install()
{
    CoreRuntime::install();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        FontDesign::installSubstitutions();
        UiLanguage::install();
    }
}

} // namespace vantrel
