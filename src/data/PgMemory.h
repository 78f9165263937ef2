#pragma once
#include <memory>

namespace vantrel {

// Memory libpq handed out (a notice, an error text, unescaped bytes), freed with PQfreemem.
struct PgMemoryFree {
    void operator()(void *memory) const noexcept;
};
template<class T>
using PgMemory = std::unique_ptr<T, PgMemoryFree>;

} // namespace vantrel
