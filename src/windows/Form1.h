#pragma once
#include "ControlDesign.h"
#include "FormObject.h"
#include "NavigatorDesign.h"

#include <QPointer>
#include <span>

namespace vantrel {

class DataControl;

// The browse window: one book at a time in seven bound boxes. It handles none of its
// navigator's notices: data errors show the navigator's own message.
class Form1 : public FormObject {
    Q_OBJECT
public:
    explicit Form1(QObject *parent = nullptr);

    static std::span<const ControlDesign> design();
    static const NavigatorDesign &data1Design();

    DataControl *Data1() const;

protected:
    FormWindow *createWindow() override;
    void windowLoaded() override;
    void windowShown() override;
    void windowUnloading() override;
    QSize clientSizeTwips() const override { return {4680, 5145}; }

private:
    QPointer<DataControl> m_data1;
    QPointer<QWidget> m_text1;
};

} // namespace vantrel
