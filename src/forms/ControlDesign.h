#pragma once
#include "forms/FontDesign.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vantrel {

// One control of a window's design, in the design's own units: twips within the client area,
// colours 0x00BBGGRR, fonts as face/size/weight. Unset colours and fonts keep the runtime's
// defaults. A window's design is a table of these; FormBuilder makes the widgets from it.
struct ControlDesign {
    enum class Kind { Label,
                      TextBox,
                      Button,
                      Shape };
    enum class ScrollBars { None,
                            Vertical };

    Kind kind = Kind::Label;
    QString name{};
    int index = -1; // element of the control array `name`; -1 for a plain control
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QString caption{}; // labels and buttons ("&" marks the access key); a text box's design-time text
    std::optional<std::uint32_t> backColor{};
    std::optional<std::uint32_t> foreColor{};
    std::optional<FontDesign> font{};
    int tabIndex = -1;   // -1: none (shapes)
    QString dataField{}; // bound column of a text box
    int maxLength = 0;   // single-line text boxes: most characters the user can enter; 0 = no limit
    bool multiLine = false;
    ScrollBars scrollBars = ScrollBars::None;
    // Shapes: the outline. The interior is transparent, so a shape's backColor never shows.
    std::optional<std::uint32_t> borderColor{};
    int borderWidth = 1; // pixels
};

} // namespace vantrel
