#pragma once
#include <QString>

namespace vantrel {

// Maps the design's fixed Windows path to this system. On Windows the path stands as written;
// elsewhere drive X: becomes folder X under the program's data folder and "\" becomes "/".
class DatabasePath {
public:
    static constexpr const char *designPath = "E:\\VB\\wssdk97.mdb";
    static QString map(const QString &windowsPath);
    static QString mappedDesignPath() { return map(QString::fromLatin1(designPath)); }
};

} // namespace vantrel
