#pragma once
#include "FormObject.h"

namespace vantrel {

// The browse window: one book at a time in seven bound boxes.
class Form1 : public FormObject {
    Q_OBJECT
public:
    explicit Form1(QObject *parent = nullptr);

protected:
    FormWindow *createWindow() override;
    QSize clientSizeTwips() const override { return {4680, 5145}; }
};

} // namespace vantrel
