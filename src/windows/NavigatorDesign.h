#pragma once
#include "forms/ControlDesign.h"

#include <QString>
#include <span>

namespace vantrel {

class RecordNavigator;
class FormBuilder;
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

    // Makes the navigator Data1 in the window's client area, above the other controls, and
    // binds to it every box of the design that names a column.
    RecordNavigator *create(FormWindow &window, const FormBuilder &builder, std::span<const ControlDesign> design) const;
};

} // namespace vantrel
