#pragma once
#include "core/Error.h"

namespace vantrel {

// A save that failed and was settled in its box, where the user chose to stay with the record
// (取消, 返回修改, 采用对方的值, or 放弃更改 on 更新): the operation it was part of goes no
// further, and since the user has seen why, no boundary reports it again. It keeps the number
// and text of the failure for callers that ask what stopped them.
class SaveStopped : public Error {
public:
    explicit SaveStopped(const Error &cause) : Error(cause) { }
};

} // namespace vantrel
