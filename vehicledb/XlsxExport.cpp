#include "vehicledb/XlsxExport.h"

#include "ui/AtomicFile.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kvx {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};

// A text as libxlsxwriter takes it, and the reason when it refused it.
QString Check(lxw_error error) {
    return error == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(error));
}

// Builds and saves the workbook at path; an empty string on success.
QString WriteWorkbook(const QString& path, const XlsxTable& table, const TextWidthFn& width) {
    // Rows are written in order and flushed as they go, which keeps a large export small.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> book(
        workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!book)
        return QStringLiteral("cannot create the workbook");

    QByteArray sheetName = table.sheetName.toUtf8();
    if (workbook_validate_sheet_name(book.get(), sheetName.constData()) != LXW_NO_ERROR)
        sheetName = QStringLiteral("Лист1").toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), sheetName.constData());
    if (sheet == nullptr)
        return QStringLiteral("cannot add the worksheet");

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
        // An empty text gives no cell, as in a sheet typed by hand.
        if (text.isEmpty())
            return {};
        return Check(worksheet_write_string(sheet, row, lxw_col_t(column),
                                            text.toUtf8().constData(), format));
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
    // The table ends with one empty row.
    if (QString error = Check(worksheet_set_row(sheet, row, LXW_DEF_ROW_HEIGHT, nullptr));
        !error.isEmpty())
        return error;
    for (int column = 0; column < kListColumnCount; ++column) {
        const auto pixels =
            std::min(1790u, unsigned(widest[size_t(column)] + 0.5) + unsigned(kColumnMarginPx));
        worksheet_set_column_pixels(sheet, lxw_col_t(column), lxw_col_t(column), pixels, nullptr);
    }
    return Check(workbook_close(book.release()));
}

}  // namespace

double EstimatedTextWidth(const QString& text, bool bold) {
    double pixels = 0;
    for (const QChar c : text)
        pixels += c.unicode() >= 0x2E80 && c.unicode() < 0xFF00 ? 14 : 7;  // CJK: double width
    return bold ? pixels * 1.1 : pixels;
}

QString ExportXlsx(const QString& path, const XlsxTable& table, const TextWidthFn& width) {
    if (QString refusal = ReadOnlyRefusal(path); !refusal.isEmpty())
        return refusal;
    const QFileInfo target(path);
    // The workbook is written beside the target under a temporary name and then renamed over it.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return temp.errorString();
    const QString tempPath = temp.fileName();
    temp.close();

    if (QString error = WriteWorkbook(tempPath, table, width); !error.isEmpty())
        return error;

    QFile written(tempPath);
    if (!written.open(QIODevice::ReadWrite))
        return written.errorString();
    if (::fsync(written.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    written.close();
    // A new file gets the usual permissions, a replaced one keeps its own.
    written.setPermissions(target.exists() ? QFile::permissions(path)
                                           : QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) !=
        0)
        return QString::fromLocal8Bit(std::strerror(errno));
    temp.setAutoRemove(false);
    return {};
}

}  // namespace kvx
