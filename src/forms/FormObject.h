#pragma once
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace vantrel {

class FormWindow;
}
#include "forms/FormWindow.h"
namespace vantrel {

// A window object: the instance lives for the whole run; its window is built from the
// design on load and destroyed on unload. A later show builds the window anew.
class FormObject : public QObject {
    Q_OBJECT
public:
    explicit FormObject(const QString &name, QObject *parent = nullptr);
    ~FormObject() override;

    const QString &name() const { return m_name; }

    void load();
    void show();   // modeless, no owner; loads first if needed
    void hide();   // a window that was never loaded stays unloaded
    void unload(); // safe from inside the window's own notifications

    bool isLoaded() const { return m_window != nullptr; }
    bool isVisible() const;
    FormWindow *window() const { return m_window; }

signals:
    void loaded(vantrel::FormObject *form); // the window exists; the menu bar is added here
    void unloaded(vantrel::FormObject *form);

protected:
    // Runs before the window is built; a failure here leaves no window behind.
    virtual void beforeLoad() { }
    // Builds the window and its controls from the design; a failure part-way leaves nothing.
    virtual std::unique_ptr<FormWindow> createWindow() = 0;
    // Called once the window is complete (for example: open the record navigator).
    virtual void windowLoaded() { }
    // Called each time show() has made the window visible (for example: put the focus).
    virtual void windowShown() { }
    // Called before the window goes (for example: the navigator saves pending edits and closes).
    virtual void windowUnloading() { }

    virtual QSize clientSizeTwips() const = 0;
    // Where the window opens; none lets the window system place it.
    virtual std::optional<QPoint> positionTwips() const { return std::nullopt; }

private:
    // Sizes and places the window (the design's size and place, or where the user left it last
    // time), then windowLoaded().
    void finishLoad(FormWindow *window);
    // Stores the window's size and place for its next load, in this run or a later one.
    void keepGeometry() const;

    QString m_name;
    QPointer<FormWindow> m_window;
    bool m_shown = false; // the loaded window has been shown
    bool m_unloading = false;
};

} // namespace vantrel
