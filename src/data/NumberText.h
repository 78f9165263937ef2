#pragma once
#include <QString>

namespace vantrel {

// A number as a Chinese input method types it, in the ASCII form the book table's number
// columns take: full-width digits (０-９), point (．), signs (＋ －) and exponent letter (Ｅ ｅ) become
// their ASCII twins, and spaces around it (ASCII, full-width U+3000, tabs) go. "４５．５" and
// " 45.5　" are stored as 45.5 just as "45.5" is. Anything else is left for the column to
// accept or refuse.
class NumberText {
public:
    static QString normalized(const QString &typed);
};

} // namespace vantrel
