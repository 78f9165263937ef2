#pragma once
#include "forms/FontDesign.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace vantrel {

// A report's design as the report runtime holds it: settings, sections and their controls,
// all measured in twips. Nothing here is computed; the values are the design's.
struct ReportDesign {
    enum class SectionKind { ReportHeader,
                             PageHeader,
                             Detail,
                             PageFooter,
                             ReportFooter };
    enum class ControlKind { Label,
                             TextBox };

    struct Control {
        QString name;
        ControlKind kind;
        int left;
        int top;
        int width;
        int height;
        QString caption;                        // labels: printed text, "%i" "%p" "%P" replaced
        QString dataField;                      // text boxes: the column of the row in hand
        std::optional<FontDesign> font;         // none: the report's default font
        std::optional<std::uint32_t> foreColor; // 0x00BBGGRR; none: black
    };

    struct Section {
        QString name;
        SectionKind kind;
        int height;
        QList<Control> controls;
    };

    QString dataSource;
    QString dataMember;
    int reportWidth;
    int leftMargin;
    int topMargin;
    int rightMargin;
    int bottomMargin;
    FontDesign defaultFont;
    QList<Section> sections;

    const Section &section(SectionKind kind) const; // each kind appears once in this runtime
    // The columns the detail's text boxes print, left to right as designed.
    QStringList boundFields() const;
};

} // namespace vantrel
