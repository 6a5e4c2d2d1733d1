// The database group of the main window and the database viewer, driven as a fitter would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>

#include "DbTestSupport.h"
#include "SampleVehicles.h"
#include "support/ModalWatcher.h"
#include "support/Wheel.h"
#include "support/WindowClicks.h"
#include "support/WindowTest.h"
#include "ui/Language.h"
#include "vehicledb/CsvExport.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/VehicleList.h"
#include "vehicledb/VehicleWrite.h"
#include "vehicledb/ViewDataBase.h"

namespace {

using kvxtest::At;

// Answers every message box that comes up: records its text and presses the next scripted
// button (OK when the script has run out).
class BoxAnswerer {
public:
    // The 5 ms timer also fires inside the nested event loop of a modal box, so a box is answered
    // while the call that opened it is still blocked. Scripted buttons are used front first; once
    // the script runs out, OK is pressed.
    explicit BoxAnswerer(std::vector<QMessageBox::StandardButton> script = {})
        : script_(std::move(script)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Only a visible QMessageBox that is the active modal widget is answered, so other
            // modal windows, such as the viewer, are left alone.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            // Text and icon are recorded before the click, so texts[i] and icons[i] always
            // describe the same box.
            texts.push_back(box->text());
            icons.push_back(box->icon());
            QMessageBox::StandardButton pick = QMessageBox::Ok;
            if (!script_.empty()) {
                pick = script_.front();
                script_.erase(script_.begin());
            }
            QAbstractButton* button = box->button(pick);
            // If the box has no scripted button, its first button is clicked instead.
            if (button == nullptr)
                button = box->buttons().constFirst();
            button->click();
        });
        // The answerer must exist before the action that raises a box, because polling starts
        // here.
        timer_.start(5);
    }
    std::vector<QString> texts;
    std::vector<QMessageBox::Icon> icons;

private:
    std::vector<QMessageBox::StandardButton> script_;
    // Declared last, so the timer is destroyed first and its lambda stops before the vectors it
    // fills go away.
    QTimer timer_;
};

class VehicleDbWindowTest : public kvxtest::WindowTest {
protected:
    // The configuration editor's controls, by the names the write looks for.
    template <typename T>
    T* Find(const char* name) {
        // The lookup is by object name among all descendants of the form, and it gives nullptr
        // when no such control exists.
        return form->findChild<T*>(QLatin1String(name));
    }
    QString DbPath() const { return kvx::DatabaseFilePath(); }
};

TEST_F(VehicleDbWindowTest, GroupHoldsItsControlsAndSortedColours) {
    const kvx::VehicleDbPart& part = form->FVehicleDb;
    ASSERT_NE(Find<QGroupBox>("gboxDataBase"), nullptr);
    EXPECT_EQ(part.gboxDataBase->title(), QStringLiteral("База данных:"));
    EXPECT_EQ(Find<QPushButton>("btnWriteDataBase")->text(),
              QStringLiteral("Записать в базу данных"));
    EXPECT_EQ(Find<QPushButton>("btnViewDataBase")->text(),
              QStringLiteral("Просмотр базы данных..."));
    EXPECT_EQ(part.edtVehicleBrand->placeholderText(),
              QStringLiteral("Введите марку транспортного средства..."));
    // The colours come in Russian alphabetical order, and this test checks that order item by
    // item.
    QStringList colours;
    for (int i = 0; i < part.cbVehicleColor->count(); ++i)
        colours << part.cbVehicleColor->itemText(i);
    EXPECT_EQ(colours,
              (QStringList{"Белый", "Голубой", "Желтый", "Зеленый", "Красный", "Лимонный",
                           "Оранжевый", "Серебристый", "Серый", "Синий", "Фиолетовый", "Черный"}));

    // A language switch lists the colours anew and keeps a typed one.
    folders.programDir.write(QStringLiteral("Language/English.lng"),
                             "[English]\nLanguage=English\nColorWhite=White\nColorBlack=Black\n");
    // A colour that is in no list is typed before the switch, to show that refilling the list
    // keeps the typed text.
    part.cbVehicleColor->setEditText(QStringLiteral("Бордовый"));
    ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("English")));
    form->ApplyLanguage();
    EXPECT_EQ(part.cbVehicleColor->currentText(), QStringLiteral("Бордовый"));
    // Russian rules put the Cyrillic names first.
    EXPECT_EQ(part.cbVehicleColor->itemText(0), QStringLiteral("Голубой"));
    EXPECT_EQ(part.cbVehicleColor->itemText(10), QStringLiteral("Black"));
    EXPECT_EQ(part.cbVehicleColor->itemText(11), QStringLiteral("White"));
}

// The editor starts with no VIN: the write says so and creates nothing.
TEST_F(VehicleDbWindowTest, WriteWithAnEmptyVinAsksForIt) {
    // This is the starting state: an empty VIN and type index 0.
    EXPECT_TRUE(form->VehicleInputs().vin.isEmpty());
    EXPECT_EQ(form->VehicleInputs().typeIndex, 0);
    BoxAnswerer boxes;
    // The click goes through the button's signal, as a user's click would.
    form->FVehicleDb.btnWriteDataBase->click();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Пожалуйста введите VIN!"));
    EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
    // Because the VIN check refuses the write, no database file is created.
    EXPECT_FALSE(QFile::exists(DbPath()));
}

TEST_F(VehicleDbWindowTest, WriteTakesTheWindowsValues) {
    // The VIN box holds 17 characters and its filter upper-cases them.
    Find<QLineEdit>("edtVehicleVIN")->setText(QStringLiteral("xta21700080123456"));
    Find<QComboBox>("cbVehicleType")->setCurrentIndex(2);
    Find<QCheckBox>("chkEnergyDiesel")->setChecked(true);
    Find<QCheckBox>("chkEnergyOther")->setChecked(true);
    Find<QCheckBox>("chkEnergyOther")->setEnabled(false);  // ticked counts, enabled or not
    form->edtIMEI->setText(QStringLiteral("861234567890123"));
    form->edtICCID->setText(QStringLiteral("???"));
    form->FVehicleDb.edtVehicleBrand->setText(QStringLiteral("ПАЗ "));
    form->FVehicleDb.edtVehicleModel->setText(QStringLiteral("Вектор Next"));
    form->FVehicleDb.cbVehicleColor->setCurrentIndex(0);

    // The missing ICCID is asked about, the file is created, the row written.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
    form->btnWriteDataBaseClick();
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("ICCID пуст!\r\n\r\nВы хотите продолжить?"));
    EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
    EXPECT_EQ(boxes.texts[1], QStringLiteral("Нет файла базы данных!\r\nСоздать?!"));
    EXPECT_EQ(boxes.texts[2], QStringLiteral("Запись успешно добавлена."));
    // SqliteShell returns the row with its fields joined by "|".
    const QString row = kvxtest::SqliteShell(DbPath(), QStringLiteral("SELECT * FROM cars;\n"));
    EXPECT_TRUE(row.startsWith(QStringLiteral("XTA21700080123456|")));
    // In this expected ending, "||" is the end of the date and then the ICCID stored empty. The
    // brand "ПАЗ " is stored trimmed, type index 2 is stored as "Автобус (Class M2)", and the
    // fuels follow table order: diesel, then other.
    EXPECT_TRUE(row.endsWith(QStringLiteral(
        "||861234567890123|Автобус (Class M2)|ПАЗ|Вектор Next|Белый|Дизель, Другое\n")))
        << row.toStdString();
}

// The viewer gets the fixture's range object; the test below checks that the viewer writes the
// listed range back into it.
class ViewerTest : public VehicleDbWindowTest {
protected:
    void SetUp() override {
        VehicleDbWindowTest::SetUp();
        viewer = std::make_unique<TViewDataBase>(form.get(), range);
        viewer->ApplyLanguage();
    }
    // Only the viewer is destroyed here.
    void TearDown() override { viewer.reset(); }
    void Range(const char* from, const char* to) {
        viewer->DateTimePicker1->setDateTime(At(from));
        viewer->DateTimePicker2->setDateTime(At(to));
    }
    // The VINs are read from the viewer's listed rows, in list order.
    QStringList ListedVins() const {
        QStringList vins;
        for (const kvx::ListRow& row : viewer->ListedRows())
            vins << row[kvx::colVin];
        return vins;
    }
    // Only the VIN and the date are set on each record; every other field keeps its default.
    void WriteRows(const std::vector<std::pair<const char*, const char*>>& vinDates) {
        std::vector<kvx::VehicleRecord> rows;
        for (const auto& [vin, date] : vinDates) {
            kvx::VehicleRecord r;
            r.vin = QLatin1String(vin);
            r.date = QLatin1String(date);
            rows.push_back(r);
        }
        kvxtest::WriteSampleDatabase(DbPath(), rows);
    }

    kvx::ViewerDateRange range;
    std::unique_ptr<TViewDataBase> viewer;
};

TEST_F(ViewerTest, OpensEmptyWithTodayAndNow) {
    // A new viewer shows from today at 00:00 to now, with up to 2 seconds allowed for the time the
    // setup took.
    EXPECT_EQ(viewer->DateTimePicker1->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_LE(viewer->DateTimePicker2->dateTime().secsTo(QDateTime::currentDateTime()), 2);
    EXPECT_EQ(viewer->ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(viewer->btnExportCSV->isEnabled());
    EXPECT_FALSE(viewer->btnExportExcel->isEnabled());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Просмотр базы данных"));
    EXPECT_FALSE(range.from.isValid());  // set by the program, not the user

    BoxAnswerer boxes;
    viewer->btnViewDataClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Не найден файл базы данных!"));
}

TEST_F(ViewerTest, RangeBoundariesCountAndRememberedRange) {
    // BEFORE and AFTER lie one second outside the range, and FIRST and LAST lie exactly on its
    // ends.
    WriteRows({{"BEFORE", "2025-03-06 23:59:59"},
               {"FIRST", "2025-03-07 00:00:00"},
               {"MIDDLE", "2025-03-08 12:30:00"},
               {"LAST", "2025-03-09 23:59:59"},
               {"AFTER", "2025-03-10 00:00:00"}});
    Range("2025-03-07 00:00:00", "2025-03-09 23:59:59");
    viewer->btnViewDataClick();
    // Both ends of the range are included, and the list shows the newest row first.
    EXPECT_EQ(ListedVins(), (QStringList{"LAST", "MIDDLE", "FIRST"}));
    EXPECT_EQ(viewer->lblRecordsNum->text(), QStringLiteral("3 записей"));
    EXPECT_TRUE(viewer->btnExportCSV->isEnabled());
    EXPECT_TRUE(viewer->btnExportExcel->isEnabled());
    // Row 2 is FIRST; its date is shown through ListedDateFormatter for the default locale, not as
    // the stored text.
    EXPECT_EQ(viewer->ListedRows()[2][kvx::colDate],
              kvx::ListedDateFormatter(QLocale())(QStringLiteral("2025-03-07 00:00:00")));
    // Listing stores its range in the shared object, and the next viewer starts from it.
    EXPECT_EQ(range.from, At("2025-03-07 00:00:00"));

    // Reopened, the viewer starts from the remembered range.
    TViewDataBase again(form.get(), range);
    again.ApplyLanguage();
    EXPECT_EQ(again.DateTimePicker1->dateTime(), At("2025-03-07 00:00:00"));
    EXPECT_EQ(again.DateTimePicker2->dateTime(), At("2025-03-09 23:59:59"));

    // An empty range, and an end before the start.
    for (auto [from, to] : {std::pair{"2024-01-01 00:00:00", "2024-12-31 23:59:59"},
                            std::pair{"2025-03-09 00:00:00", "2025-03-07 00:00:00"}}) {
        Range(from, to);
        viewer->btnViewDataClick();
        EXPECT_TRUE(ListedVins().isEmpty());
        EXPECT_EQ(viewer->lblRecordsNum->text(), QString());
        EXPECT_FALSE(viewer->btnExportCSV->isEnabled());
        EXPECT_FALSE(viewer->btnExportExcel->isEnabled());
    }
}

TEST_F(ViewerTest, EnterInAPickerLists) {
    WriteRows({{"A", "2025-03-07 10:00:00"}});
    Range("2025-03-07 00:00:00", "2025-03-07 23:59:59");
    // Return pressed in a picker lists the rows just as the view button does.
    QTest::keyClick(viewer->DateTimePicker2, Qt::Key_Return);
    EXPECT_EQ(ListedVins(), QStringList{"A"});
}

// Deleting needs no question; every row of the VIN goes from the file, the selected one from
// the list; the count stays that of the listing.
TEST_F(ViewerTest, DeletingOneAndSeveralRows) {
    WriteRows({{"A", "2025-03-07 10:00:00"},
               {"B", "2025-03-07 11:00:00"},
               {"B", "2025-03-07 12:00:00"},
               {"C", "2025-03-07 13:00:00"}});
    Range("2025-03-07 00:00:00", "2025-03-07 23:59:59");
    viewer->btnViewDataClick();
    // Newest first: C at 13:00, B at 12:00, B at 11:00, A at 10:00.
    ASSERT_EQ(ListedVins(), (QStringList{"C", "B", "B", "A"}));

    // Item 1 is the B row from 12:00; deleting it removes both B rows from the file but only this
    // one item from the list.
    viewer->ListView1->setCurrentItem(viewer->ListView1->topLevelItem(1));
    viewer->N1Click();
    EXPECT_EQ(ListedVins(), (QStringList{"C", "B", "A"}));
    EXPECT_EQ(
        kvxtest::SqliteShell(DbPath(), QStringLiteral("SELECT vin FROM cars ORDER BY vin;\n")),
        QStringLiteral("A\nC\n"));
    // The count still reads 4, because delete leaves the label as the listing set it.
    EXPECT_EQ(viewer->lblRecordsNum->text(), QStringLiteral("4 записей"));

    // The other "B" row is stale now: deleting it finds nothing and it stays listed.
    viewer->ListView1->setCurrentItem(viewer->ListView1->topLevelItem(1));
    viewer->N1Click();
    EXPECT_EQ(ListedVins(), (QStringList{"C", "B", "A"}));

    // Item 2 (A) is deleted before item 0 (C), so the first removal does not shift the index of
    // the second.
    for (int row : {2, 0}) {
        viewer->ListView1->setCurrentItem(viewer->ListView1->topLevelItem(row));
        viewer->N1Click();
    }
    // Only the stale B row is left in the list, while the file holds no rows at all.
    EXPECT_EQ(ListedVins(), QStringList{"B"});
    EXPECT_EQ(kvxtest::SqliteShell(DbPath(), QStringLiteral("SELECT count(*) FROM cars;\n")),
              QStringLiteral("0\n"));
}

TEST_F(ViewerTest, ContextMenuOnlyOverASelectedRow) {
    WriteRows({{"A", "2025-03-07 10:00:00"}});
    Range("2025-03-07 00:00:00", "2025-03-07 23:59:59");
    viewer->show();
    viewer->btnViewDataClick();
    // The signal is emitted directly with no current item, so no menu opens.
    emit viewer->ListView1->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(viewer->PopupMenu1->isVisible());
    viewer->ListView1->setCurrentItem(viewer->ListView1->topLevelItem(0));
    emit viewer->ListView1->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(viewer->PopupMenu1->isVisible());
    EXPECT_EQ(viewer->N1->text(), QStringLiteral("Удалить"));
    // The menu is closed so it does not stay open after the test.
    viewer->PopupMenu1->close();
}

TEST_F(ViewerTest, DeletingTheLastListedRowDisablesTheExports) {
    WriteRows({{"A", "2025-03-07 10:00:00"}});
    Range("2025-03-07 00:00:00", "2025-03-07 23:59:59");
    viewer->btnViewDataClick();
    viewer->ListView1->setCurrentItem(viewer->ListView1->topLevelItem(0));
    viewer->N1Click();
    EXPECT_TRUE(ListedVins().isEmpty());
    EXPECT_FALSE(viewer->btnExportCSV->isEnabled());
    EXPECT_FALSE(viewer->btnExportExcel->isEnabled());
    // Even with the list empty, the label keeps the count from the listing.
    EXPECT_EQ(viewer->lblRecordsNum->text(), QStringLiteral("1 записей"));
}

TEST_F(ViewerTest, FileWithoutTheTable) {
    // The file holds only an unrelated table, so the SQLite error text appears inside the message.
    kvxtest::SqliteShell(DbPath(), QStringLiteral("CREATE TABLE other(a);\n"));
    BoxAnswerer boxes;
    viewer->btnViewDataClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Ошибка базы данных (no such table: cars)"));
    EXPECT_TRUE(ListedVins().isEmpty());
    EXPECT_FALSE(viewer->btnExportExcel->isEnabled());
}

// An empty file (what a creation cut short may leave) is no database yet, as for the write.
TEST_F(ViewerTest, AnEmptyFileIsNoDatabase) {
    // This makes a zero-byte file at the database path.
    QFile empty(DbPath());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    BoxAnswerer boxes;
    viewer->btnViewDataClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Не найден файл базы данных!"));
    // The empty file is left as it was; the viewer does not fill it.
    EXPECT_EQ(QFileInfo(DbPath()).size(), 0);
}

TEST_F(ViewerTest, ExportsWriteTheListedRowsAndSayWhere) {
    kvxtest::WriteSampleDatabase(DbPath(),
                                 kvxtest::SampleVehicles(5, At("2025-03-07 12:00:00"), 600));
    Range("2025-03-07 00:00:00", "2025-03-07 23:59:59");
    viewer->btnViewDataClick();
    ASSERT_EQ(viewer->ListView1->topLevelItemCount(), 5);

    const QString csv = folders.configDir.file(QStringLiteral("out.csv"));
    // The responder stands in for the dialog: it checks the default extension and the filter, sets
    // FileName, and returns true.
    viewer->SaveDialog1.Responder = [&](kvx::TFileDialog& dialog) {
        EXPECT_EQ(dialog.DefaultExt, QStringLiteral("csv"));
        EXPECT_EQ(
            dialog.Filter,
            QStringLiteral(
                "CSV Файл (*.csv)|*.csv|Текстовый документ (*.txt)|*.txt|Все файлы (*.*)|*.*"));
        dialog.FileName = csv;
        return true;
    };
    {
        BoxAnswerer boxes;
        viewer->btnExportCSVClick();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(
            boxes.texts[0],
            QStringLiteral("Экспорт данных успешно завершен!\r\nЭкспорт сохранён в файл:\r\n  ") +
                csv);
        EXPECT_EQ(boxes.icons[0], QMessageBox::Information);
    }
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The CSV file holds exactly what CsvBytes produces for the listed rows.
    EXPECT_EQ(file.readAll(), kvx::CsvBytes(viewer->ListedRows()));

    const QString xlsx = folders.configDir.file(QStringLiteral("out.xlsx"));
    viewer->SaveDialog1.Responder = [&](kvx::TFileDialog& dialog) {
        EXPECT_EQ(dialog.DefaultExt, QStringLiteral("xlsx"));
        dialog.FileName = xlsx;
        return true;
    };
    viewer->show();
    BoxAnswerer boxes;
    // The Excel export returns while its work is still going on, and Busy stays true until it
    // finishes.
    viewer->btnExportExcelClick();
    // While the workbook is written the viewer refuses to list, delete or close.
    EXPECT_TRUE(viewer->Busy());
    EXPECT_FALSE(viewer->btnViewData->isEnabled());
    // Listing is refused while busy, so the five rows stay.
    viewer->btnViewDataClick();
    EXPECT_EQ(viewer->ListView1->topLevelItemCount(), 5);
    // A reject while busy leaves the viewer open.
    viewer->reject();
    EXPECT_TRUE(viewer->isVisible());
    // This waits up to 20 seconds for the workbook to be written; the one box that follows ends
    // with the file path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->Busy(); }, 20000));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].endsWith(xlsx));
    EXPECT_TRUE(viewer->btnViewData->isEnabled());
    EXPECT_TRUE(viewer->btnExportExcel->isEnabled());
    // A written workbook is more than 1000 bytes long.
    EXPECT_GT(QFileInfo(xlsx).size(), 1000);
}

// An export that cannot be written says why and leaves no file.
TEST_F(ViewerTest, FailedExportsAreReported) {
    WriteRows({{"A", "2025-03-07 10:00:00"}});
    Range("2025-03-07 00:00:00", "2025-03-07 23:59:59");
    viewer->btnViewDataClick();
    // None of the folders in this path exist.
    const QString missing = folders.configDir.path() + QStringLiteral("/no/such/folder/out");
    viewer->SaveDialog1.Responder = [&](kvx::TFileDialog& dialog) {
        // The file name gets the dialog's default extension, so the exports try out.csv and
        // out.xlsx.
        dialog.FileName = missing + u'.' + dialog.DefaultExt;
        return true;
    };
    BoxAnswerer boxes;
    viewer->btnExportCSVClick();
    viewer->btnExportExcelClick();
    // Both messages are awaited, because the Excel failure is only reported after Busy has
    // cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->Busy() && boxes.texts.size() == 2; }, 20000));
    // The cause in the interface language, the system's own words only after it.
    const QString cause = QStringLiteral("\r\nПапка не существует (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
    for (const QString& text : boxes.texts) {
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Не удалось сохранить экспорт в файл:\r\n  ") + missing))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(cause)) << text.toStdString();
    }
    // The second box, the Excel export's, is an error box.
    EXPECT_EQ(boxes.icons[1], QMessageBox::Critical);
    // A failed Excel export leaves its button enabled again.
    EXPECT_TRUE(viewer->btnExportExcel->isEnabled());
}

// The wheel scrolls the list under the pointer while a date picker has the focus; a picker
// changes its date by the wheel only while it has the focus.
TEST_F(ViewerTest, TheWheelScrollsTheListAndTurnsOnlyTheFocusedPicker) {
    // 200 rows are enough for the list to scroll.
    kvxtest::WriteSampleDatabase(DbPath(),
                                 kvxtest::SampleVehicles(200, At("2025-03-07 12:00:00"), 600));
    Range("2025-03-01 00:00:00", "2025-03-07 23:59:59");
    viewer->show();
    viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
    // A real click on the view button lists the rows, so focus and activation are as a user would
    // leave them.
    kvxtest::ClickAt(*viewer->btnViewData, viewer->btnViewData->rect().center());
    ASSERT_EQ(viewer->ListView1->topLevelItemCount(), 200);
    QDateTimeEdit* from = viewer->DateTimePicker1;
    QDateTimeEdit* to = viewer->DateTimePicker2;
    // The click gives the from-picker the focus before any wheel turns.
    kvxtest::ClickAt(*from, from->rect().center());
    ASSERT_TRUE(from->hasFocus());
    const QDateTime fromBefore = from->dateTime();
    const QDateTime toBefore = to->dateTime();
    const auto over = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };

    // Turning the wheel down once over the list's viewport scrolls it, even though the from-picker
    // has the focus.
    kvxtest::TurnWheel(*viewer, over(viewer->ListView1->viewport()), -1);
    EXPECT_GT(viewer->ListView1->verticalScrollBar()->value(), 0);
    // Over the unfocused to-picker, the wheel changes neither date, and the focus stays on the
    // from-picker.
    kvxtest::TurnWheel(*viewer, over(to), -1);
    EXPECT_EQ(to->dateTime(), toBefore);
    EXPECT_EQ(from->dateTime(), fromBefore);
    EXPECT_TRUE(from->hasFocus());

    // Turning the wheel up over the focused picker moves its date forward.
    kvxtest::TurnWheel(*viewer, over(from), 1);
    EXPECT_GT(from->dateTime(), fromBefore);
}

TEST_F(VehicleDbWindowTest, ViewButtonOpensTheViewerOverTheWindow) {
    bool seen = false;
    // The watcher is handed the viewer while it is modal; rejecting it ends the viewer's modal run
    // so the click can return.
    kvxtest::ModalWatcher<TViewDataBase> watcher([&](TViewDataBase& viewer) {
        seen = true;
        EXPECT_EQ(viewer.parentWidget(), form.get());
        viewer.reject();
    });
    form->FVehicleDb.btnViewDataBase->click();
    // seen is true only if the viewer opened during the click.
    EXPECT_TRUE(seen);
}

}  // namespace
