#pragma once

namespace vantrel {

// Every text the user sees is Simplified Chinese, Qt's own dialogs and buttons included.
class UiLanguage {
public:
    static void install();
};

} // namespace vantrel
