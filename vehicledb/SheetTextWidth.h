#pragma once

#include "vehicledb/XlsxExport.h"

namespace kvx {

// Widths of texts in the workbook's default font (Calibri 11, or the face that stands in for
// it). The font is measured once per character here, on the UI thread; the function returned
// only adds up those widths, so the export's worker may call it.
TextWidthFn SheetTextWidth();

}  // namespace kvx
