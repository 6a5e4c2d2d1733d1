/*
 * Lists the vehicle database's rows between the two picker dates in a tree, deletes the rows of
 * the selected VIN from its context menu, and exports the listed rows to CSV on the GUI thread or
 * to XLSX on a worker thread. FBusy is shared by the XLSX export and every other action. It is set
 * before the worker starts and cleared in XlsxDone, which the worker queues back to the GUI
 * thread. While it is set, listing, deleting, exporting, the context menu and closing are all
 * refused. The pickers' user edits go straight into the caller's FRange, and ApplyLanguage must
 * run after construction to set the captions and restore that range.
 */
#include "vehicledb/ViewDataBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "app/TextBinding.h"
#include "text/LangText.h"
#include "ui/GrayForm.h"
#include "ui/MessageDialog.h"
#include "vehicledb/CsvExport.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/SheetTextWidth.h"
#include "vehicledb/VehicleDbLog.h"
#include "vehicledb/VehicleList.h"
#include "vehicledb/XlsxExport.h"

using kvx::GetLangText;
using kvx::TextRole;

namespace {

// One list column: the language key of its caption, the caption used when the key has no text, and
// the narrowest width in pixels the column may get after it is fitted to its contents.
struct Column {
    const char* key;
    const char* caption;
    int minWidth;
};
// Indexed by column number: the header captions and the width pass in btnViewDataClick both read
// entry i for column i.
constexpr Column kColumns[kvx::kListColumnCount] = {
    {"ColumnVIN", "VIN", 35},
    {"ColumnDate", "Дата", 40},
    {"ColumnICCID", "ICCID", 45},
    {"ColumnIMEI", "IMEI", 38},
    {"ColumnType", "Тип ТС", 52},
    {"ColumnBrand", "Марка", 50},
    {"ColumnModel", "Модель", 56},
    {"ColumnColor", "Цвет", 40},
    {"ColumnEnergy", "Энергоноситель", 105},
};

// Added to each fitted column width so that neighbouring texts do not touch.
constexpr int kColumnGap = 10;  // pixels

// Draws the grid lines of a report list around every cell.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the item normally, then draws only the cell's right and bottom edges in the palette's
    // Mid colour, so two neighbouring cells never draw the same line twice. save/restore keeps the
    // pen from carrying over to the next item painted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

TViewDataBase::TViewDataBase(QWidget* owner, kvx::ViewerDateRange& range)
    : QDialog(owner), FRange(range) {
    setObjectName(QStringLiteral("ViewDataBase"));
    resize(976, 610);
    setMinimumSize(850, 400);

    gboxDates = new QGroupBox(this);
    gboxDates->setObjectName(QStringLiteral("gboxDates"));
    auto* dates = new QHBoxLayout(gboxDates);
    // Captures the member pointers by reference so that the created label and edit are stored in
    // them. The dialog filters the edit's events so that eventFilter sees Enter, and the buddy
    // lets the label's mnemonic focus the edit.
    const auto picker = [&](QLabel*& label, const char* labelName, QDateTimeEdit*& edit,
                            const char* name) {
        label = new QLabel(gboxDates);
        label->setObjectName(QLatin1String(labelName));
        edit = new QDateTimeEdit(gboxDates);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy  HH:mm:ss"));
        edit->setCalendarPopup(true);
        edit->installEventFilter(this);
        label->setBuddy(edit);
        dates->addWidget(label);
        dates->addWidget(edit);
    };
    picker(lblDateFrom, "lblDateFrom", DateTimePicker1, "DateTimePicker1");
    picker(lblDateTo, "lblDateTo", DateTimePicker2, "DateTimePicker2");
    btnViewData = new QPushButton(gboxDates);
    btnViewData->setObjectName(QStringLiteral("btnViewData"));
    // Enter pressed elsewhere in the dialog clicks this button; the export buttons turn
    // autoDefault off so that focusing them does not take the default over.
    btnViewData->setDefault(true);
    QFont boldFont = btnViewData->font();
    boldFont.setBold(true);
    btnViewData->setFont(boldFont);
    dates->addWidget(btnViewData);

    gboxDataExport = new QGroupBox(this);
    gboxDataExport->setObjectName(QStringLiteral("gboxDataExport"));
    auto* exports = new QHBoxLayout(gboxDataExport);
    btnExportCSV = new QPushButton(gboxDataExport);
    btnExportCSV->setObjectName(QStringLiteral("btnExportCSV"));
    btnExportCSV->setAutoDefault(false);
    btnExportExcel = new QPushButton(gboxDataExport);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    btnExportExcel->setAutoDefault(false);
    exports->addWidget(btnExportCSV);
    exports->addWidget(btnExportExcel);

    lblRecordsNum = new QLabel(this);
    lblRecordsNum->setObjectName(QStringLiteral("lblRecordsNum"));
    lblRecordsNum->setAlignment(Qt::AlignRight | Qt::AlignTop);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(kvx::kListColumnCount);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate is parented to the list, which frees it.
    ListView1->setItemDelegate(new GridDelegate(ListView1));
    // The list then emits customContextMenuRequested with a viewport position, which
    // PopupMenu1Popup maps to the screen.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setSectionsMovable(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Удалить"));
    N1->setObjectName(QStringLiteral("N1"));

    auto* top = new QHBoxLayout;
    top->addWidget(gboxDates);
    top->addWidget(gboxDataExport);
    top->addStretch(1);
    top->addWidget(lblRecordsNum, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView1, 1);

    // With this as the context object, each connection is cut when the dialog is destroyed.
    connect(btnViewData, &QPushButton::clicked, this, [this] { btnViewDataClick(); });
    connect(btnExportCSV, &QPushButton::clicked, this, [this] { btnExportCSVClick(); });
    connect(btnExportExcel, &QPushButton::clicked, this, [this] { btnExportExcelClick(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1Popup(pos); });
    // Only the user's edits count: the program sets the pickers with their signals blocked.
    connect(DateTimePicker1, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& time) { FRange.from = time; });
    connect(DateTimePicker2, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& time) { FRange.to = time; });

    // Runs last, once every widget it touches exists.
    FormCreate();
}

// The worker captures this, so it must not outlive the dialog; destroying a std::thread that is
// still joinable would also call std::terminate.
TViewDataBase::~TViewDataBase() {
    if (FWorker.joinable())
        FWorker.join();
}

// Blocks the pickers' signals so that these defaults (today at midnight to now) are not written
// into FRange. The exports stay off until a listing gives rows.
void TViewDataBase::FormCreate() {
    const QSignalBlocker block1(DateTimePicker1);
    const QSignalBlocker block2(DateTimePicker2);
    DateTimePicker1->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    DateTimePicker2->setDateTime(QDateTime::currentDateTime());
    ListView1->clear();
    btnExportCSV->setEnabled(false);
    btnExportExcel->setEnabled(false);
}

// Runs after the constructor, as ShowViewDataBase does, because the captions and header labels are
// only set here.
void TViewDataBase::ApplyLanguage() {
    kvx::TextTable texts = {
        {this, TextRole::Caption, "ViewDatabaseCaption", "Просмотр базы данных"},
        {gboxDates, TextRole::Caption, "DatesGBox", "Даты:"},
        {lblDateFrom, TextRole::Caption, "DatabaseDateFrom", "С:"},
        {DateTimePicker1, TextRole::Hint, "DatabaseDateFromHint", ""},
        {lblDateTo, TextRole::Caption, "DatabaseDateTo", "По:"},
        {DateTimePicker2, TextRole::Hint, "DatabaseDateToHint", ""},
        {btnViewData, TextRole::Caption, "BtnViewData", "Просмотр данных"},
        {btnViewData, TextRole::Hint, "BtnViewDataHint", ""},
        {gboxDataExport, TextRole::Caption, "ExportDataGBox", "Экспорт данных:"},
        {btnExportCSV, TextRole::Caption, "BtnExportCSV", "CSV файл..."},
        {btnExportCSV, TextRole::Hint, "BtnExportCSVHint", ""},
        {btnExportExcel, TextRole::Caption, "BtnExportExcel", "Excel файл..."},
        {btnExportExcel, TextRole::Hint, "BtnExportExcelHint", ""},
    };
    kvx::ApplyTexts(texts);
    lblRecordsNum->clear();
    QStringList captions;
    for (const Column& column : kColumns)
        captions << kvx::GetLangText(column.key, column.caption);
    ListView1->setHeaderLabels(captions);

    // Blocked so that restoring the pickers does not write back; without this, a default that
    // stands in for an invalid FRange.from or FRange.to would be stored in the range.
    const QSignalBlocker block1(DateTimePicker1);
    const QSignalBlocker block2(DateTimePicker2);
    DateTimePicker1->setDateTime(
        FRange.from.isValid() ? FRange.from : QDateTime(QDate::currentDate(), QTime(0, 0)));
    DateTimePicker2->setDateTime(FRange.to.isValid() ? FRange.to : QDateTime::currentDateTime());
}

// Beeps, then shows a modal box with a single OK button.
void TViewDataBase::ShowBox(kvx::MsgDlgType type, const QString& caption, const QString& text) {
    QApplication::beep();
    kvx::ExtMessageDlg(caption, text, type, {kvx::MsgDlgBtn::OK}, 0, this);
}

// Both exports are enabled exactly when the list holds at least one row, so removing the last row
// turns them off.
void TViewDataBase::EnableExports() {
    const bool any = ListView1->topLevelItemCount() > 0;
    btnExportCSV->setEnabled(any);
    btnExportExcel->setEnabled(any);
}

// Refused while an XLSX export runs, because the worker was given a copy of this list. Clearing
// first means a missing file leaves an empty list and no count.
void TViewDataBase::btnViewDataClick() {
    if (FBusy)
        return;
    ListView1->clear();
    lblRecordsNum->clear();
    const QString path = kvx::DatabaseFilePath();
    if (!kvx::TVehicleDatabase::IsCreated(path)) {
        ShowBox(kvx::MsgDlgType::Error, kvx::GetLangText("Error", "Ошибка"),
                kvx::GetLangText("DatabaseNotExists", "Не найден файл базы данных!"));
        return;
    }

    // The items stay owned here until they are handed to the tree, so an exception other than
    // EDatabaseError frees those already built.
    std::vector<std::unique_ptr<QTreeWidgetItem>> rows;
    QString error;
    // Formats the date column of each record in the current locale.
    const kvx::ListedDateFormatter date{QLocale()};
    try {
        // The database is opened inside the try, so a failure to open it is reported in the same
        // way as a failure while reading.
        kvx::TVehicleDatabase db(path);
        db.ListRange(DateTimePicker1->dateTime(), DateTimePicker2->dateTime(),
                     [&](kvx::VehicleRecord&& record) {
                         const kvx::ListRow row = kvx::ToListRow(std::move(record), date);
                         rows.push_back(std::make_unique<QTreeWidgetItem>(
                             QStringList(row.begin(), row.end())));
                     });
    } catch (const kvx::EDatabaseError& e) {
        qCWarning(lcVehicleDb) << "listing the database failed:" << e.Message();
        error = e.Message();
    }
    // The rows read before an error are shown too; the list is laid out once, and owns them.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    // release moves ownership into items; addTopLevelItems then makes the tree their owner.
    for (auto& row : rows)
        items.append(row.release());
    ListView1->addTopLevelItems(items);
    // For example, a column fitted to 80 px gets 90. A Date column fitted to 25 px gets 35, which
    // is raised to its minimum of 40.
    for (int column = 0; column < kvx::kListColumnCount; ++column) {
        // Fits the larger of the caption and the contents, with a little room between columns.
        ListView1->resizeColumnToContents(column);
        ListView1->setColumnWidth(column, std::max(ListView1->columnWidth(column) + kColumnGap,
                                                   kColumns[column].minWidth));
    }
    EnableExports();
    // Shows the count followed by the translated word; an empty result leaves the label blank.
    if (!items.isEmpty())
        lblRecordsNum->setText(
            QStringLiteral("%1 %2").arg(items.size()).arg(kvx::GetLangText("Records", "записей")));
    // Shown after the list is filled, so the user sees the rows that were read before the failure.
    if (!error.isEmpty())
        ShowBox(kvx::MsgDlgType::Error, kvx::GetLangText("Error", "Ошибка"), error);
}

// A current item can exist without being selected, so both are checked. Nothing happens while busy
// or when the database file is absent.
void TViewDataBase::N1Click() {
    QTreeWidgetItem* selected = ListView1->currentItem();
    if (selected == nullptr || !selected->isSelected() || FBusy)
        return;
    const QString path = kvx::DatabaseFilePath();
    if (!kvx::TVehicleDatabase::IsCreated(path))
        return;
    try {
        kvx::TVehicleDatabase db(path);
        db.RequireWritableSchema();
        // The list changes only when at least one row was deleted, so a VIN that is already gone
        // leaves the list as it is.
        if (db.DeleteVin(selected->text(kvx::colVin)) > 0) {
            // Taken out of the tree, the row is ours to free.
            const std::unique_ptr<QTreeWidgetItem> removed(
                ListView1->takeTopLevelItem(ListView1->indexOfTopLevelItem(selected)));
            EnableExports();
        }
    } catch (const kvx::EDatabaseError& e) {
        qCWarning(lcVehicleDb) << "deleting a vehicle failed:" << e.Message();
        ShowBox(kvx::MsgDlgType::Error, kvx::GetLangText("Error", "Ошибка"), e.Message());
    }
}

// Opens only over a selected row while no export runs. The position is in viewport coordinates, so
// the viewport maps it to the screen.
void TViewDataBase::PopupMenu1Popup(const QPoint& pos) {
    if (FBusy || ListView1->selectedItems().isEmpty())
        return;
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
}

// Copies the text of every column of each top-level item in list order, so the exports write
// exactly what the list shows.
kvx::ListRows TViewDataBase::ListedRows() const {
    kvx::ListRows rows;
    rows.reserve(size_t(ListView1->topLevelItemCount()));
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        kvx::ListRow& row = rows.emplace_back();
        for (int column = 0; column < kvx::kListColumnCount; ++column)
            row[size_t(column)] = item->text(column);
    }
    return rows;
}

// The file's path goes on its own line, indented by two spaces.
void TViewDataBase::ExportCompleted(const char* captionKey, const char* caption,
                                    const QString& file) {
    ShowBox(kvx::MsgDlgType::Information, kvx::GetLangText(captionKey, caption),
            kvx::GetLangText("ExportCompleted", "Экспорт данных успешно завершен!") +
                QStringLiteral("\r\n") +
                kvx::GetLangText("ExportSavedIn", "Экспорт сохранён в файл") +
                QStringLiteral(":\r\n  ") + file);
}

void TViewDataBase::ExportFailed(const QString& file, const QString& reason) {
    qCWarning(lcVehicleDb) << "exporting to" << file << "failed:" << reason;
    ShowBox(kvx::MsgDlgType::Error, kvx::GetLangText("Error", "Ошибка"),
            kvx::GetLangText("ExportFailed", "Не удалось сохранить экспорт в файл") +
                QStringLiteral(":\r\n  ") + file + QStringLiteral("\r\n") + reason);
}

// Runs synchronously on the GUI thread. The filter is made of label|pattern pairs, and FilterIndex
// 0 selects the CSV entry. ExportCsv returns an empty string on success.
void TViewDataBase::btnExportCSVClick() {
    if (ListView1->topLevelItemCount() == 0 || FBusy)
        return;
    SaveDialog1.Filter = QStringLiteral("%1 (*.csv)|*.csv|%2 (*.txt)|*.txt|%3 (*.*)|*.*")
                             .arg(kvx::GetLangText("CsvFiles", "CSV Файл"),
                                  kvx::GetLangText("TextFiles", "Текстовый документ"),
                                  kvx::GetLangText("AllFiles", "Все файлы"));
    SaveDialog1.DefaultExt = QStringLiteral("csv");
    SaveDialog1.FilterIndex = 0;
    if (!SaveDialog1.Execute(this))
        return;
    const QString file = SaveDialog1.FileName;
    if (const QString error = kvx::ExportCsv(file, ListedRows()); !error.isEmpty())
        ExportFailed(file, error);
    else
        ExportCompleted("ExportToCsvTitle", "Экспорт данных в CSV файл...", file);
}

void TViewDataBase::btnExportExcelClick() {
    if (ListView1->topLevelItemCount() == 0 || FBusy)
        return;
    SaveDialog1.Filter = QStringLiteral("%1 (*.xlsx)|*.xlsx|%2 (*.*)|*.*")
                             .arg(kvx::GetLangText("XlsxFile", "Файл Excel"),
                                  kvx::GetLangText("AllFiles", "Все файлы"));
    SaveDialog1.DefaultExt = QStringLiteral("xlsx");
    SaveDialog1.FilterIndex = 0;
    if (!SaveDialog1.Execute(this))
        return;
    const QString file = SaveDialog1.FileName;

    // Set before the worker starts, so no second export, listing, deletion or close can begin
    // until XlsxDone clears it.
    FBusy = true;
    btnViewData->setEnabled(false);
    btnExportCSV->setEnabled(false);
    btnExportExcel->setEnabled(false);
    // The worker gets its own copy of the list: the list stays as it is while FBusy is set, and
    // the worker never touches a widget.
    auto rows = std::make_shared<const kvx::ListRows>(ListedRows());
    kvx::ListRow captions;
    for (int column = 0; column < kvx::kListColumnCount; ++column)
        captions[size_t(column)] = ListView1->headerItem()->text(column);
    const QString sheetName = kvx::GetLangText("Sheet1", "Лист1");
    // Fetched on the GUI thread and copied into the worker.
    kvx::TextWidthFn width = kvx::SheetTextWidth();
    // The previous worker may still be finishing after its queued XlsxDone has run. Assigning to a
    // joinable std::thread would call std::terminate, so it is joined first.
    if (FWorker.joinable())
        FWorker.join();
    // Everything the worker needs is captured by value; this is used only to queue XlsxDone.
    FWorker = std::thread([this, file, rows, captions, sheetName, width] {
        QString error;
        try {
            error = kvx::ExportXlsx(file, {sheetName, captions, rows.get()}, width);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Queued onto this dialog's thread, so XlsxDone touches widgets only on the GUI thread.
        QMetaObject::invokeMethod(
            this, [this, file, error] { XlsxDone(file, error); }, Qt::QueuedConnection);
    });
}

// Reports the outcome first and clears FBusy last, so the dialog cannot be closed while the result
// box is open.
void TViewDataBase::XlsxDone(const QString& file, const QString& error) {
    if (error.isEmpty())
        ExportCompleted("ExportToExcelTitle", "Экспорт данных в excel файл...", file);
    else
        ExportFailed(file, error);
    btnViewData->setEnabled(true);
    EnableExports();
    FBusy = false;
}

// Reached through Escape; ignored while an export runs.
void TViewDataBase::reject() {
    if (FormCloseQuery())
        QDialog::reject();
}

// An ignored event keeps the dialog open while an export runs.
void TViewDataBase::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool TViewDataBase::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a picker lists the rows of the range as it now reads.
    if (event->type() == QEvent::KeyPress &&
        (watched == DateTimePicker1 || watched == DateTimePicker2)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Commits the typed text first, so the listing and FRange use the value as it now
            // reads. Returning true then consumes the key, so neither the edit nor the dialog acts
            // on it again.
            static_cast<QDateTimeEdit*>(watched)->interpretText();
            btnViewData->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only for a show the program asked for, not for one the window system sends, so the user's later
// moves are kept.
void TViewDataBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed once its layout has given it its final size. Over a main window at an edge of the
    // screen the centred viewer would stick out, and without a window manager nothing else
    // brings it back.
    if (!event->spontaneous())
        kvx::PlaceOverOwner(this);
}

// Locals are destroyed in reverse order, so the viewer, and with it the join of any worker, is
// gone before the overlay guard removes the dimming.
void ShowViewDataBase(QWidget* owner, kvx::ViewerDateRange& range) {
    TGrayFormGuard overlay(owner);
    TViewDataBase viewer(owner, range);
    viewer.ApplyLanguage();
    viewer.exec();
}
