#pragma once
#include "FormObject.h"

namespace vantrel {

// The entry window: all nine columns, add, delete, re-read and save.
class Form2 : public FormObject {
    Q_OBJECT
public:
    explicit Form2(QObject *parent = nullptr);

protected:
    FormWindow *createWindow() override;
    QSize clientSizeTwips() const override { return {5520, 3585}; }
    std::optional<QPoint> positionTwips() const override { return QPoint(1110, 345); }
};

} // namespace vantrel
