/*
 * Defines the configuration log category declared in ConfigLog.h, named kvx.config.
 */
#include "config/ConfigLog.h"

Q_LOGGING_CATEGORY(lcConfig, "kvx.config")
