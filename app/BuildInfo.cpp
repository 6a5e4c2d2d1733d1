/*
 * Hands out the build's version and date texts from the stamp header's macros.
 */
#include "app/BuildInfo.h"

#include "BuildStamp.h"

namespace kvx {

QString VersionText() {
    return QStringLiteral(KVX_VERSION_TEXT);
}

QString BuildDateText() {
    return QStringLiteral(KVX_BUILD_DATE_TEXT);
}

}  // namespace kvx
