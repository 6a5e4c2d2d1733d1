/*
 * Defines the logging category that the file writer traces under.
 */
#include "storage/FileLog.h"

Q_LOGGING_CATEGORY(lcFiles, "kvx.files")
