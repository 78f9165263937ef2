#pragma once
#include "forms/ControlDesign.h"
#include "forms/FormObject.h"
#include "windows/NavigatorDesign.h"

#include <QPointer>
#include <span>

namespace vantrel {

class RecordNavigator;

// The browse window: one book at a time in seven bound boxes. It handles none of its
// navigator's notices: data errors show the navigator's own message.
class Form1 : public FormObject {
    Q_OBJECT
public:
    explicit Form1(QObject *parent = nullptr);

    static std::span<const ControlDesign> design();
    static const NavigatorDesign &data1Design();

    RecordNavigator *Data1() const;

protected:
    std::unique_ptr<FormWindow> createWindow() override;
    void windowLoaded() override;
    void windowShown() override;
    void windowUnloading() override;
    QSize clientSizeTwips() const override { return {4680, 5145}; }

private:
    QPointer<RecordNavigator> m_data1;
    QPointer<QWidget> m_text1;
};

} // namespace vantrel
