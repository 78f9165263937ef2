#pragma once

namespace vantrel {

// What every Vantrel process sets up first: the application's name and version (the book
// database's place follows the name), and, where there is a GUI, the face substitutions and
// the Chinese texts of Qt's own buttons and dialogs.
class FormsRuntime {
public:
    static void install();
};

} // namespace vantrel
