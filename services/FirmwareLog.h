// Logging category of the firmware files and the firmware update ("kvx.firmware").
#pragma once

#include <QLoggingCategory>

namespace kvx {
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
}
