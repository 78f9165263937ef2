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
    // Whether a number in ASCII (as normalized() leaves it) has at most 15 significant digits,
    // the most a stored double gives back as typed: 9223372036854775808 would come back as
    // 9.223372036854776e18. Leading and trailing zeros do not count (45.50 is 45.5). Text that
    // is no number passes here, for the column to judge.
    static bool keepsItsDigits(const QString &number);
};

} // namespace vantrel
