#pragma once
#include "core/SharedLibrary.h"

namespace vantrel {

// libpq, loaded the first time a server is reached rather than at start-up: a program working
// on a book file never maps it and the twenty libraries it pulls in. PqLibrary.cpp defines the
// libpq functions the data layer calls; each looks its real one up once. A libpq function used
// anywhere else must be added there (the link fails until it is).
class PqLibrary {
public:
    static SharedLibrary &get();
};

} // namespace vantrel
