#include "vehicledb/XlsxExport.h"

#include <xlsxwriter.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "storage/AtomicFile.h"
#include "storage/FileErrorText.h"
#include "text/LangText.h"

namespace kvx {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};

// A failure of the workbook that is no file's: the tool's sentence, the detail in brackets.
QString WorkbookFailure(const QString& detail) {
    return QStringLiteral("%1 (%2)").arg(
        GetLangText("XlsxWorkbookFailed", "Не удалось составить книгу Excel"), detail);
}

// The reason libxlsxwriter's error gives, or an empty string when there is none. Its errors on
// files are worded by the system's error (systemError, the errno value right after the call)
// when the library leaves one, else by its own text; the rest within the tool's sentence.
QString Check(lxw_error error, int systemError = 0) {
    if (error == LXW_NO_ERROR)
        return {};
    const QString detail = QString::fromUtf8(lxw_strerror(error));
    const auto onFile = [&](FileAccess access) {
        return systemError != 0 ? FileErrorText(systemError, access)
                                : FileErrorText(0, access, detail);
    };
    switch (error) {
        case LXW_ERROR_READING_TMPFILE:
            return onFile(FileAccess::Read);
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return onFile(FileAccess::Write);
        default:
            return WorkbookFailure(detail);
    }
}

// libxlsxwriter writes no cell at all for an empty text, and none of its functions or workbook
// options writes one. Such a cell is written holding this byte, which no UTF-8 text contains,
// and DropEmptyTextMarks takes it out again.
constexpr char kEmptyTextMark[] = "\xFF";

// DropEmptyTextMarks works on the sheet's row file through fields of the library's worksheet
// (optimize_tmpfile and file), which are not part of its interface and may change with any
// version. They are used as libxlsxwriter 1.1.4 (Debian 12's) lays them out: another version must
// be checked against this code before it is let in here.
static_assert(LXW_VERSION_ID == 114,
              "XlsxExport.cpp relies on libxlsxwriter 1.1.4's lxw_worksheet::optimize_tmpfile and "
              "lxw_worksheet::file; check DropEmptyTextMarks against this version");

// In constant-memory mode the rows of the sheet that are done wait as XML in a temporary file of
// the library (a row is done once a later row is begun) until the workbook is saved. Copies them
// without the marks, so that each marked cell holds an empty text, and hands the copy to the
// library in place of its file.
QString DropEmptyTextMarks(lxw_worksheet* sheet) {
    FILE* rows = sheet->optimize_tmpfile;
    if (rows == nullptr || sheet->file != rows)
        return WorkbookFailure(QStringLiteral("the sheet's rows are not where they were expected"));
    std::unique_ptr<FILE, int (*)(FILE*)> cleaned(std::tmpfile(), &std::fclose);
    if (!cleaned || std::fflush(rows) != 0)
        return FileErrorText(errno, FileAccess::Write);
    std::rewind(rows);
    std::array<char, 64 * 1024> buffer{};
    while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), rows)) {
        const auto end = std::remove(buffer.begin(), buffer.begin() + got, kEmptyTextMark[0]);
        const auto keep = size_t(end - buffer.begin());
        if (std::fwrite(buffer.data(), 1, keep, cleaned.get()) != keep)
            return FileErrorText(errno, FileAccess::Write);
    }
    if (std::ferror(rows) != 0)
        return FileErrorText(errno, FileAccess::Read);
    std::fclose(rows);
    sheet->optimize_tmpfile = cleaned.get();
    sheet->file = cleaned.release();
    return {};
}

// Builds and saves the workbook at path; an empty string on success.
QString WriteWorkbook(const QString& path, const XlsxTable& table, const TextWidthFn& width) {
    // Rows are written in order and flushed as they go, which keeps a large export small.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> book(
        workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!book)
        return WorkbookFailure(QStringLiteral("cannot create the workbook"));

    QByteArray sheetName = table.sheetName.toUtf8();
    if (workbook_validate_sheet_name(book.get(), sheetName.constData()) != LXW_NO_ERROR)
        sheetName = QStringLiteral("Лист1").toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), sheetName.constData());
    if (sheet == nullptr)
        return WorkbookFailure(QStringLiteral("cannot add the worksheet"));

    lxw_format* headerRow = workbook_add_format(book.get());
    format_set_pattern(headerRow, LXW_PATTERN_SOLID);
    format_set_bg_color(headerRow, 0xD9D9D9);
    format_set_bold(headerRow);
    lxw_format* headerCell = workbook_add_format(book.get());
    format_set_pattern(headerCell, LXW_PATTERN_SOLID);
    format_set_bg_color(headerCell, 0xCCCCCC);
    format_set_bold(headerCell);

    std::array<double, kListColumnCount> widest{};
    const auto put = [&](lxw_row_t row, int column, const QString& text,
                         lxw_format* format) -> QString {
        widest[size_t(column)] =
            std::max(widest[size_t(column)], width(text, format == headerCell));
        return Check(worksheet_write_string(
            sheet, row, lxw_col_t(column),
            text.isEmpty() ? kEmptyTextMark : text.toUtf8().constData(), format));
    };

    worksheet_freeze_panes(sheet, 1, 0);
    if (QString error = Check(worksheet_set_row(sheet, 0, LXW_DEF_ROW_HEIGHT, headerRow));
        !error.isEmpty())
        return error;
    for (int column = 0; column < kListColumnCount; ++column) {
        if (QString error = put(0, column, table.captions[size_t(column)], headerCell);
            !error.isEmpty())
            return error;
    }
    lxw_row_t row = 1;
    for (const ListRow& listed : *table.rows) {
        for (int column = 0; column < kListColumnCount; ++column) {
            if (QString error = put(row, column, listed[size_t(column)], nullptr); !error.isEmpty())
                return error;
        }
        ++row;
    }
    // The table ends with one empty row. Beginning it finishes the last row of text.
    if (QString error = Check(worksheet_set_row(sheet, row, LXW_DEF_ROW_HEIGHT, nullptr));
        !error.isEmpty())
        return error;
    if (QString error = DropEmptyTextMarks(sheet); !error.isEmpty())
        return error;
    for (int column = 0; column < kListColumnCount; ++column) {
        const auto pixels =
            std::min(1790u, unsigned(widest[size_t(column)] + 0.5) + unsigned(kColumnMarginPx));
        worksheet_set_column_pixels(sheet, lxw_col_t(column), lxw_col_t(column), pixels, nullptr);
    }
    // The archive is written here: a file error leaves the system's error in errno.
    errno = 0;
    const lxw_error closed = workbook_close(book.release());
    return Check(closed, errno);
}

}  // namespace

double EstimatedTextWidth(const QString& text, bool bold) {
    double pixels = 0;
    for (const QChar c : text)
        pixels += c.unicode() >= 0x2E80 && c.unicode() < 0xFF00 ? 14 : 7;  // CJK: double width
    return bold ? pixels * 1.1 : pixels;
}

QString ExportXlsx(const QString& path, const XlsxTable& table, const TextWidthFn& width) {
    return WriteFileThrough(
        path, [&](const QString& fileToFill) { return WriteWorkbook(fileToFill, table, width); });
}

}  // namespace kvx
