/*
 * Fills the text twice because the std::runtime_error base, which keeps UTF-8 for what(), is built
 * before m_text.
 */
#include "core/Error.h"

namespace vantrel {

Error::Error(int number, const QStringList &args)
    : std::runtime_error(ErrorCatalog::filled(ErrorCatalog::text(number), args).toStdString()),
      m_number(number),
      m_args(args),
      m_text(ErrorCatalog::filled(ErrorCatalog::text(number), args))
{
}

} // namespace vantrel
