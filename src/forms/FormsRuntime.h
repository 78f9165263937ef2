#pragma once

namespace vantrel {

// What every Vantrel process with a GUI sets up first: the core set-up (name, version), the
// face substitutions and the Chinese texts of Qt's own buttons and dialogs.
class FormsRuntime {
public:
    static void install();
};

} // namespace vantrel
