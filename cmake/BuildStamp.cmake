# Writes the build date and time into a header, so the program shows when it was built
# ("08 Dec 2025  19:39:07"). The build runs it only when a file of the tool changed. Honours
# SOURCE_DATE_EPOCH.
string(TIMESTAMP stamp "%d %b %Y  %H:%M:%S")
file(WRITE "${OUT}" "#pragma once\n#define KVX_BUILD_DATE_TEXT \"${stamp}\"\n")
