#pragma once

#include <QDialog>
#include <atomic>
#include <thread>

#include "ui/FileDialog.h"
#include "ui/MessageDialogTypes.h"
#include "vehicledb/ListRow.h"
#include "vehicledb/VehicleDbPart.h"

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QAction;

// The database viewer: lists the vehicles written within a date range, newest first, deletes
// the rows of a VIN and exports the listed rows to CSV or XLSX. Modal over the main window.
class TViewDataBase : public QDialog {
    Q_OBJECT
public:
    // range: the remembered range, which the pickers' edits update.
    TViewDataBase(QWidget* owner, kvx::ViewerDateRange& range);
    ~TViewDataBase() override;

    // Sets the texts in the current language and the pickers from the remembered range.
    void ApplyLanguage();

    void btnViewDataClick();
    void N1Click();
    void btnExportCSVClick();
    void btnExportExcelClick();
    // True when the viewer may close.
    bool FormCloseQuery() const { return !FBusy; }

    // The listed rows as the list shows them.
    kvx::ListRows ListedRows() const;
    bool Busy() const { return FBusy; }

    QGroupBox* gboxDates = nullptr;
    QLabel* lblDateFrom = nullptr;
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QLabel* lblDateTo = nullptr;
    QDateTimeEdit* DateTimePicker2 = nullptr;
    QPushButton* btnViewData = nullptr;
    QGroupBox* gboxDataExport = nullptr;
    QPushButton* btnExportCSV = nullptr;
    QPushButton* btnExportExcel = nullptr;
    QLabel* lblRecordsNum = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;
    kvx::TFileDialog SaveDialog1{kvx::TFileDialog::Save};

    // Refused while an export runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void PopupMenu1Popup(const QPoint& pos);
    void EnableExports();
    // A box over the viewer, without an overlay.
    void ShowBox(kvx::MsgDlgType type, const QString& caption, const QString& text);
    void ExportCompleted(const char* captionKey, const char* caption, const QString& file);
    void ExportFailed(const QString& file, const QString& reason);
    void XlsxDone(const QString& file, const QString& error);

    kvx::ViewerDateRange& FRange;
    std::atomic<bool> FBusy{false};
    std::thread FWorker;
};

// Creates the viewer over owner, shows it modally and frees it, with the owner dimmed meanwhile.
void ShowViewDataBase(QWidget* owner, kvx::ViewerDateRange& range);
