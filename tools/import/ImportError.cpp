#include "ImportError.h"

namespace vantrel {

ImportError::ImportError(const QString &text)
    : std::runtime_error(text.toStdString()), m_text(text)
{
}

} // namespace vantrel
