# Writes the build date and time into a header, rewriting it only when the text changed, so the
# program shows when it was built ("08 Dec 2025  19:39:07"). Honours SOURCE_DATE_EPOCH.
string(TIMESTAMP stamp "%d %b %Y  %H:%M:%S")
set(text "#pragma once\n#define KVX_BUILD_DATE_TEXT \"${stamp}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
