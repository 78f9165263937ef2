#include "NavigatorDesign.h"
#include "DataControl.h"
#include "FormWindow.h"
#include "Twips.h"

#include <QPointer>

namespace vantrel {

void NavigatorDesign::place(DataControl &data, FormWindow &window) const
{
    data.setObjectName(QStringLiteral("Data1"));
    data.setGeometry(Twips::toPixels(left, top, width, height));
    data.setCaption(caption);
    data.raise();
    if (dockBottom) {
        const int pixels = Twips::toPixels(height);
        QPointer<DataControl> docked(&data);
        QObject::connect(&window, &FormWindow::clientResized, &data, [docked, pixels](QSize client) {
            if (docked)
                docked->setGeometry(0, client.height() - pixels, client.width(), pixels);
        });
    }
}

} // namespace vantrel
