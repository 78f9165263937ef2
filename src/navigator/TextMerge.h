#pragma once
#include <QString>
#include <optional>

namespace vantrel {

// A multi-line box shows a stored text its own way: CRLF, a lone CR, U+2028 and U+2029 as
// line breaks, NBSP as a space. Writing the box back whole would change what the user never
// touched; this applies only the user's changes to the stored text.
class TextMerge {
public:
    // `shown` is the box's text right after it was filled with `stored`, `edited` its text now.
    // Nothing when `shown` cannot be lined up with `stored` character for character.
    static std::optional<QString> apply(const QString &stored, const QString &shown, const QString &edited);
};

} // namespace vantrel
