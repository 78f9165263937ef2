#pragma once
#include <QString>

namespace vantrel {

class DataControl;
class FormWindow;

// Where a window's record navigator sits, in twips within the client area. A docked
// navigator spans the client area's full width at its bottom edge and follows both when
// the window is resized; an undocked one keeps its place.
struct NavigatorDesign {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool dockBottom = false;
    QString caption{};

    // Places the navigator above the other controls.
    void place(DataControl &data, FormWindow &window) const;
};

} // namespace vantrel
