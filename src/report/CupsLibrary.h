#pragma once
#include <cups/cups.h>

namespace vantrel {

// libcups, loaded the first time something is printed rather than at start-up: the program
// never maps it and the libraries it pulls in until a clerk prints. Held as pointers of our
// own, so Qt's print plugin, which links libcups itself, keeps calling the real functions.
struct CupsLibrary {
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsPrintFile2) printFile2;
    decltype(&::cupsGetJobs2) getJobs2;
    decltype(&::cupsFreeJobs) freeJobs;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsServer) server;

    // Loads it on first use; throws LibraryMissing when it cannot be loaded.
    static const CupsLibrary &get();
};

} // namespace vantrel
