#pragma once
#include <memory>

struct pg_result;

namespace vantrel {

// A libpq result that frees itself (PQclear), whichever way its scope ends.
struct PgResultClear {
    void operator()(pg_result *result) const noexcept;
};
using PgResult = std::unique_ptr<pg_result, PgResultClear>;

} // namespace vantrel
