/*
 * Turns a navigator's layout in twips into a live RecordNavigator in the window's client area,
 * then binds to it the controls the builder hands back for the design.
 */
#include "windows/NavigatorDesign.h"
#include "forms/FormBuilder.h"
#include "navigator/RecordNavigator.h"
#include "forms/FormWindow.h"
#include "forms/Twips.h"

#include <QPointer>

namespace vantrel {

RecordNavigator *NavigatorDesign::create(FormWindow &window, const FormBuilder &builder,
                                         std::span<const ControlDesign> design) const
{
    auto *created = new RecordNavigator(window.clientArea());
    RecordNavigator &data = *created;
    data.setObjectName(QStringLiteral("Data1"));
    data.setGeometry(Twips::toPixels(left, top, width, height));
    data.setCaption(caption);
    data.raise();
    if (dockBottom) {
        const int pixels = Twips::toPixels(height);
        QPointer<RecordNavigator> docked(&data);
        // A docked navigator keeps its designed place until the first clientResized moves it to
        // the bottom edge. It is also the connection's context object, so the connection ends with
        // it.
        QObject::connect(&window, &FormWindow::clientResized, &data, [docked, pixels](QSize client) {
            if (docked)
                docked->setGeometry(0, client.height() - pixels, client.width(), pixels);
        });
    }
    for (const ControlDesign &d : design)
        if (!d.dataField.isEmpty())
            data.bind(builder.control(d.name, d.index), d.dataField);
    return created;
}

} // namespace vantrel
