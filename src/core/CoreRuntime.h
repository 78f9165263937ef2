#pragma once

namespace vantrel {

// What every Vantrel process sets up first, with or without a GUI: the application's name and
// version (the book database's place follows the name).
class CoreRuntime {
public:
    static void install();
};

} // namespace vantrel
