/*
 * Defines lcFirmware, the category that firmware load warnings use.
 */
#include "services/FirmwareLog.h"

namespace kvx {
Q_LOGGING_CATEGORY(lcFirmware, "kvx.firmware")
}
