/*
 * Finds a section by its kind and, through the detail section, the columns a report's rows must
 * supply.
 */
#include "report/ReportDesign.h"

#include <stdexcept>

namespace vantrel {

const ReportDesign::Section &ReportDesign::section(SectionKind kind) const
{
    for (const Section &s : sections)
        if (s.kind == kind)
            return s;
    throw std::logic_error("report design lacks a section");
}

QStringList ReportDesign::boundFields() const
{
    QStringList fields;
    // Text boxes sharing a column add it once, so an index here can differ from the control's
    // position.
    for (const Control &c : section(SectionKind::Detail).controls)
        if (c.kind == ControlKind::TextBox && !fields.contains(c.dataField))
            fields << c.dataField;
    return fields;
}

} // namespace vantrel
