// The state page "tsState": the unit's live state in groups, the polling controls and the
// report buttons; the display step that fills it and the report read back from it.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "services/LedImage.h"
#include "services/StateReport.h"
#include "storage/AtomicFile.h"
#include "text/LangText.h"
#include "ui/GroupBox.h"

using kvx::GetLangText;
using kvx::StatePart;
using kvx::TextRole;

namespace {

// Top of the first hardware-error label in its group, and the labels' height and spacing.
constexpr int kHWErrTop = 22;
// The labels' left edge inside the group. The step of 15 is the label height of 13 plus the
// 2-pixel gap that ShowStatePage leaves between stacked labels, so a label shown in its own slot
// and a stacked label line up.
constexpr int kHWErrLeft = 10;
constexpr int kHWErrHeight = 13;
constexpr int kHWErrStep = 15;

// A read-only text field of the page, with its caption to the left.
struct FieldRow {
    // Which StatePart field receives the created line edit. addRows writes the new widget through
    // this pointer, so every row lands in FState.
    QLineEdit* StatePart::*edit;
    // Object name given to the line edit.
    const char* name;
    const char* captionKey;  // nullptr: a fixed caption
    const char* caption;     // nullptr with captionKey: no caption, the group names the field
};

// Makes a group owned by `parent` with the given object name. Most captions come later from the
// text table; the SIM groups set a fixed title instead.
QGroupBox* NewGroup(QWidget* parent, const char* name) {
    auto* group = new kvx::GroupBox(parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

// Makes an LED owned by `parent` with the given object name. Its look is set only by
// ShowStatePage.
kvx::TLedImage* NewLed(QWidget* parent, const char* name) {
    auto* led = new kvx::TLedImage(parent);
    led->setObjectName(QLatin1String(name));
    return led;
}

}  // namespace

// Creates every widget of the page and stores the ones the display step needs in FState. It then
// appends the page's captions and hints to FTexts and connects its signals. It ends with
// ClearStatePage, which needs all of these widgets, including the first hardware-error label, to
// exist already.
void TMainForm::BuildStatePage() {
    StatePart& s = FState;
    // Captions and hints of the page are gathered here and appended to FTexts in one step at the
    // end of the build.
    kvx::TextTable texts;

    // Lays fields out in a group, `columns` of them side by side, from grid row `firstRow`;
    // the rows keep to the top of the group.
    const auto addRows = [&](QGroupBox* group, std::initializer_list<FieldRow> rows,
                             int columns = 1, int firstRow = 0) {
        // Each field takes three grid columns: caption, edit and a gap before the next field in
        // the same row.
        auto* grid = new QGridLayout(group);
        grid->setVerticalSpacing(2);
        grid->setContentsMargins(8, 4, 8, 4);
        int index = 0;
        for (const FieldRow& r : rows) {
            // With no caption the edit stands alone and spans both the caption and edit columns of
            // its slot.
            if (r.caption == nullptr) {
                auto* edit = new QLineEdit(group);
                edit->setObjectName(QLatin1String(r.name));
                edit->setReadOnly(true);
                // Stores the widget in the StatePart field named by the row.
                s.*r.edit = edit;
                grid->addWidget(edit, firstRow + index / columns, index % columns * 3, 1, 2);
                ++index;
                continue;
            }
            auto* label = new QLabel(group);
            auto* edit = new QLineEdit(group);
            edit->setObjectName(QLatin1String(r.name));
            edit->setReadOnly(true);
            s.*r.edit = edit;
            // For example, the modem group has 6 rows, 3 columns and a first row of 1. Indices 0
            // to 5 give grid rows 1,1,1,2,2,2 and caption columns 0,3,6, with edits in columns
            // 1,4,7.
            const int row = firstRow + index / columns;
            const int column = index % columns * 3;
            grid->addWidget(label, row, column);
            grid->addWidget(edit, row, column + 1);
            // A caption without a key is the same in every language (a field's own name).
            if (r.captionKey != nullptr)
                texts.push_back({label, TextRole::Caption, r.captionKey, r.caption});
            else
                label->setText(QString::fromUtf8(r.caption));
            ++index;
        }
        // Only the edit columns (1, 4, 7, …) grow with the group; caption and gap columns keep
        // their natural width.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c * 3 + 1, 1);
        // A stretching empty row just below the last used row holds the fields at the top. The row
        // index is the ceiling of index/columns: 11 GNSS fields in one column put the stretch in
        // row 11, and 6 modem fields in 3 columns from row 1 put it in row 3.
        grid->setRowStretch(firstRow + (index + columns - 1) / columns, 1);
        return grid;
    };

    // GNSS fields in a single column, captions translated through the text table.
    auto* gboxGnss = NewGroup(tsState, "gboxGnssState");
    QGridLayout* gnssGrid = addRows(
        gboxGnss,
        {
            {&StatePart::edtGnssState, "edtGnssState", "GnssState", "Состояние:"},
            {&StatePart::edtGnssStateDate, "edtGnssStateDate", "GnssStateDate", "Дата (дд/мм/гг):"},
            {&StatePart::edtGnssStateTime, "edtGnssStateTime", "GnssStateTime", "Время (UTC):"},
            {&StatePart::edtGnssStateStatus, "edtGnssStateStatus", "GnssStateStatus", "Статус:"},
            {&StatePart::edtGnssStateLatitude, "edtGnssStateLatitude", "GnssStateLatitude",
             "Широта:"},
            {&StatePart::edtGnssStateLongitude, "edtGnssStateLongitude", "GnssStateLongitude",
             "Долгота:"},
            {&StatePart::edtGnssStateSpeed, "edtGnssStateSpeed", "GnssStateSpeed",
             "Скорость, км/ч:"},
            {&StatePart::edtGnssStateDirection, "edtGnssStateDirection", "GnssStateDirection",
             "Курс, °:"},
            {&StatePart::edtGnssStateAltitude, "edtGnssStateAltitude", "GnssStateAltitude",
             "Высота, м:"},
            {&StatePart::edtGnssStateSatellites, "edtGnssStateSatellites",
             "GnssStateUsedSatellites", "Спутники:"},
            {&StatePart::edtlblGnssStateHDOP, "edtlblGnssStateHDOP", "GnssStateHDOP", "HDOP:"},
        });
    s.imgGnssState = NewLed(gboxGnss, "imgGnssState");
    // With one column, grid column 2 is the free gap column, so the LED sits to the right of the
    // fourth field (the status).
    gnssGrid->addWidget(s.imgGnssState, 3, 2);

    auto* gboxInputs = NewGroup(tsState, "gboxInputs");
    auto* inputs = new QHBoxLayout(gboxInputs);
    inputs->setContentsMargins(8, 4, 8, 4);
    // Each input gets an LED followed by its caption label. The label's text comes from the text
    // table with the short name as its fallback.
    for (auto [member, name, key, caption] :
         {std::tuple{&StatePart::imgStateSOS, "imgStateSOS", "InputStateSOS", "SOS"},
          std::tuple{&StatePart::imgStateDOF, "imgStateDOF", "InputStateDOF", "DOF"},
          std::tuple{&StatePart::imgStateDIN, "imgStateDIN", "InputStateDIN", "DIN"},
          std::tuple{&StatePart::imgStateIGN, "imgStateIGN", "InputStateIGN", "IGN"}}) {
        // The LED is stored in the StatePart field given by the tuple.
        s.*member = NewLed(gboxInputs, name);
        inputs->addWidget(s.*member);
        auto* label = new QLabel(gboxInputs);
        inputs->addWidget(label);
        texts.push_back({label, TextRole::Caption, key, caption});
        inputs->addSpacing(10);
    }
    // The stretch after the last input keeps the four LEDs packed at the left.
    inputs->addStretch(1);

    auto* gboxInternal = NewGroup(tsState, "gboxInternalState");
    addRows(
        gboxInternal,
        {
            {&StatePart::edtStateExtPower, "edtStateExtPower", "StateExtPower", "Внешнее питание:"},
            {&StatePart::edtStateIntPower, "edtStateIntPower", "StateIntPower",
             "Резервная батарея:"},
            {&StatePart::edtStateVin1, "edtStateVin1", "StateVin1", "Вход Vin1:"},
            {&StatePart::edtStateTemp, "edtStateTemp", "StateTemp", "Температура:"},
            {&StatePart::edtModemState, "edtModemState", "ModemState", "Режим модема:"},
        });

    auto* gboxModem = NewGroup(tsState, "gboxModemState");
    // Three fields per row, starting at grid row 1 so that row 0 stays free for the CPSI line
    // added below.
    QGridLayout* modemGrid = addRows(
        gboxModem,
        {
            {&StatePart::edtModemRSSI, "edtModemRSSI", nullptr, "RSSI:"},
            {&StatePart::edtModemCREG, "edtModemCREG", nullptr, "CREG:"},
            {&StatePart::edtActiveSIM, "edtActiveSIM", "StateActiveSIMLabel", "Активная SIM:"},
            {&StatePart::edtModemCGREG, "edtModemCGREG", nullptr, "CGREG:"},
            {&StatePart::edtModemCEREG, "edtModemCEREG", nullptr, "CEREG:"},
            {&StatePart::edtActiveProfile, "edtActiveProfile", "StateActiveProfileLabel",
             "Активный профиль:"},
        },
        3, 1);
    // The modem's own report is long: it takes the whole width above the numbers.
    auto* cpsiLabel = new QLabel(gboxModem);
    s.edtModemCPSI = new QLineEdit(gboxModem);
    s.edtModemCPSI->setObjectName(QStringLiteral("edtModemCPSI"));
    s.edtModemCPSI->setReadOnly(true);
    modemGrid->addWidget(cpsiLabel, 0, 0);
    // Starting at column 1 and spanning 7 columns, the edit covers columns 1 to 7: every edit and
    // gap column of the three-field rows.
    modemGrid->addWidget(s.edtModemCPSI, 0, 1, 1, 7);
    // Columns 2 and 5 are the gaps between the three field slots. With no widgets in them they
    // would collapse to zero width.
    modemGrid->setColumnMinimumWidth(2, 12);
    modemGrid->setColumnMinimumWidth(5, 12);
    // CPSI is a modem term, so its caption is set once and not registered for translation.
    cpsiLabel->setText(QStringLiteral("CPSI:"));

    // The unit's clock and its run time, each in a group of its own that names it.
    auto* gboxClock = NewGroup(tsState, "GroupBox6");
    // Both caption pointers are null, so addRows places only the edit. The group's caption,
    // registered below, names the field.
    addRows(gboxClock, {{&StatePart::edtRtcTime, "edtRtcTime", nullptr, nullptr}});
    auto* gboxRunTime = NewGroup(tsState, "gboxRunTime");
    addRows(gboxRunTime, {{&StatePart::edtRunTime, "edtRunTime", nullptr, nullptr}});

    // The SIM groups and the modem's fields are named by the modem's own terms in every language.
    auto* gboxSim1 = NewGroup(tsState, "gboxSim1");
    // The SIM title is fixed text and is not in the text table.
    gboxSim1->setTitle(QStringLiteral("SIM 1:"));
    QGridLayout* sim1Grid =
        addRows(gboxSim1, {
                              {&StatePart::edtSim1ICCID, "edtSim1ICCID", nullptr, "ICCID:"},
                              {&StatePart::edtSim1IMSI, "edtSim1IMSI", nullptr, "IMSI:"},
                              {&StatePart::edtSim1SPN, "edtSim1SPN", nullptr, "SPN:"},
                          });
    s.imgSim1Status = NewLed(gboxSim1, "imgSim1Status");
    // The SIM status LED sits in the free gap column beside the ICCID field.
    sim1Grid->addWidget(s.imgSim1Status, 0, 2);
    auto* gboxSim2 = NewGroup(tsState, "gboxSim2");
    gboxSim2->setTitle(QStringLiteral("SIM 2:"));
    QGridLayout* sim2Grid =
        addRows(gboxSim2, {
                              {&StatePart::edtSim2ICCID, "edtSim2ICCID", nullptr, "ICCID:"},
                              {&StatePart::edtSim2IMSI, "edtSim2IMSI", nullptr, "IMSI:"},
                              {&StatePart::edtSim2SPN, "edtSim2SPN", nullptr, "SPN:"},
                          });
    s.imgSim2Status = NewLed(gboxSim2, "imgSim2Status");
    sim2Grid->addWidget(s.imgSim2Status, 0, 2);

    // The error names stack from the top of the group as the display step places them.
    s.gboxHWErr = NewGroup(tsState, "gboxHWErr");
    // The height holds every label stacked at once: 22 for the title area, 15 per label and a
    // 6-pixel bottom margin, that is 28 + 15·n for n errors.
    s.gboxHWErr->setMinimumHeight(kHWErrTop + kvx::kHWErrorCount * kHWErrStep + 6);
    // 10 for the left edge, 175 for the label width and 6 for the right margin: 191 pixels.
    s.gboxHWErr->setFixedWidth(kHWErrLeft + 175 + 6);
    for (int bit = 0; bit < kvx::kHWErrorCount; ++bit) {
        // The error name comes from HWErrorName, not from the text table, so switching language
        // does not change it.
        auto* label = new QLabel(kvx::HWErrorName(bit), s.gboxHWErr);
        label->setObjectName(QStringLiteral("lblHWErr%1").arg(bit));
        // Each label starts in the slot of its own bit. ShowStatePage moves the shown ones up so
        // they pack together.
        label->setGeometry(kHWErrLeft, kHWErrTop + bit * kHWErrStep, 175, kHWErrHeight);
        QFont font = label->font();
        // An 11-pixel font fits inside the 13-pixel label height.
        font.setPixelSize(kHWErrHeight - 2);
        label->setFont(font);
        // Every label stays hidden until the display step finds its bit set.
        label->hide();
        s.lblHWErr[static_cast<std::size_t>(bit)] = label;
    }

    // The bottom group: requests, log mode and firmware, report buttons.
    auto* gboxBottom = NewGroup(tsState, "gboxStateBottom");
    auto* bottom = new QHBoxLayout(gboxBottom);
    // The request button and the check box are TMainForm members, not StatePart fields.
    btnStateRequest = new QPushButton(gboxBottom);
    btnStateRequest->setObjectName(QStringLiteral("btnStateRequest"));
    btnStateRequest->setIcon(FIcons.Icon(QStringLiteral("refresh")));
    chkStateRequest = new QCheckBox(gboxBottom);
    chkStateRequest->setObjectName(QStringLiteral("chkStateRequest"));
    s.edtStateRequestTime = new QSpinBox(gboxBottom);
    s.edtStateRequestTime->setObjectName(QStringLiteral("edtStateRequestTime"));
    // The hint registered below gives the unit as seconds. The period starts at 1.
    s.edtStateRequestTime->setRange(0, 1000);
    s.edtStateRequestTime->setValue(1);
    s.lblStateRequestUnit = new QLabel(gboxBottom);
    s.lblStateRequestUnit->setObjectName(QStringLiteral("lblStateRequestUnit"));
    s.lblStatLogMode = new QLabel(gboxBottom);
    s.lblStatLogMode->setObjectName(QStringLiteral("lblStatLogMode"));
    lblStatFwVer = new QLabel(gboxBottom);
    lblStatFwVer->setObjectName(QStringLiteral("lblStatFwVer"));
    // Makes a report button; its tag chooses the target in btnCopyStateToClipboardClick (0 copies
    // to the clipboard, any other value saves to a file). It starts disabled, and ShowState
    // enables it once a state has been shown.
    const auto reportButton = [&](const char* name, const char* icon, int tag) {
        auto* button = new QPushButton(gboxBottom);
        button->setObjectName(QLatin1String(name));
        button->setIcon(FIcons.Icon(QLatin1String(icon)));
        button->setProperty("tag", tag);
        button->setEnabled(false);
        // The lambda passes its own tag, so both buttons share one handler.
        connect(button, &QPushButton::clicked, this,
                [this, tag] { btnCopyStateToClipboardClick(tag); });
        return button;
    };
    s.btnCopyStateToClipboard = reportButton("btnCopyStateToClipboard", "Copy", 0);
    s.btnSaveStateToFile = reportButton("btnSaveStateToFile", "Save", 1);
    bottom->addWidget(btnStateRequest);
    bottom->addSpacing(8);
    bottom->addWidget(chkStateRequest);
    bottom->addWidget(s.edtStateRequestTime);
    bottom->addWidget(s.lblStateRequestUnit);
    bottom->addStretch(1);
    bottom->addWidget(s.lblStatLogMode);
    bottom->addSpacing(16);
    bottom->addWidget(lblStatFwVer);
    bottom->addSpacing(16);
    bottom->addWidget(s.btnCopyStateToClipboard);
    bottom->addWidget(s.btnSaveStateToFile);

    // Two columns of groups, the modem below both, the hardware errors at the right.
    auto* left = new QVBoxLayout;
    left->addWidget(gboxGnss);
    auto* clocks = new QHBoxLayout;
    clocks->addWidget(gboxClock);
    clocks->addWidget(gboxRunTime);
    left->addLayout(clocks);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(gboxInternal);
    middle->addWidget(gboxInputs);
    middle->addWidget(gboxSim1);
    middle->addWidget(gboxSim2);
    middle->addStretch(1);
    auto* grid = new QGridLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addWidget(gboxModem, 1, 0, 1, 2);
    // The hardware-error group takes column 2 of both grid rows, to the right of everything else.
    grid->addWidget(s.gboxHWErr, 0, 2, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    // The grid takes all spare height; the bottom group keeps its natural height.
    auto* page = new QVBoxLayout(tsState);
    page->addLayout(grid, 1);
    page->addWidget(gboxBottom);

    // Each entry pairs a widget and role with a text key and its Russian fallback. Two entries
    // name btnStateRequest: one for its caption and one for its hint.
    texts.insert(
        texts.end(),
        {
            {gboxGnss, TextRole::Caption, "TabStateGBoxGPS", "ГЛОНАСС/GPS:"},
            {gboxInputs, TextRole::Caption, "TabStateGBoxInputs", "Входы:"},
            {gboxInternal, TextRole::Caption, "TabStateGBoxInternals", "Внутреннее состояние:"},
            {gboxModem, TextRole::Caption, "TabStateGBoxModem", "Модем:"},
            {gboxClock, TextRole::Caption, "RTCTime", "Часы устройства:"},
            {gboxRunTime, TextRole::Caption, "UpTime", "Время работы:"},
            {s.edtModemState, TextRole::Hint, "ModemStateHint",
             "Режим работы модема, в котором сейчас находится устройство"},
            {s.edtModemCREG, TextRole::Hint, "ModemStateCREGHint",
             "Регистрация модема в сети (ответ на команду AT+CREG?)"},
            {s.edtModemCGREG, TextRole::Hint, "ModemStateCGREGHint",
             "Регистрация модема в сети передачи данных (ответ на команду AT+CGREG?)"},
            {s.edtModemCEREG, TextRole::Hint, "ModemStateCEREGHint",
             "Регистрация модема в сети LTE (ответ на команду AT+CEREG?)"},
            {s.edtStateRequestTime, TextRole::Hint, "TabStateEdtRequestTimeHint",
             "Период запроса состояния, секунды"},
            {s.gboxHWErr, TextRole::Caption, "TabStateGBoxHWErr", "Аппаратные ошибки:"},
            {s.edtModemCPSI, TextRole::Hint, "ModemStateCPSIHint",
             "Сведения модема о сети (ответ на команду AT+CPSI?)"},
            {s.edtModemRSSI, TextRole::Hint, "ModemStateRSSIHint",
             "Уровень сигнала сети: 0..31, 99 - неизвестен"},
            {btnStateRequest, TextRole::Caption, "TabStateBtnRequest", "Запросить"},
            {btnStateRequest, TextRole::Hint, "TabStateBtnRequestHint",
             "Прочитать состояние устройства один раз"},
            {chkStateRequest, TextRole::Caption, "TabStateChkRequest", "Запрашивать каждые"},
            {chkStateRequest, TextRole::Hint, "TabStateChkRequestHint",
             "Читать состояние устройства периодически, пока открыта эта страница"},
            {s.lblStateRequestUnit, TextRole::Caption, "TabStateLblRequestUnit", "секунд"},
            {s.btnCopyStateToClipboard, TextRole::Hint, "BtnCopyStateToClipboardHint",
             "Копировать состояние в буфер обмена"},
            {s.btnSaveStateToFile, TextRole::Hint, "BtnSaveStateToFileHint",
             "Сохранить состояние в файл"},
        });
    // From here on the page's texts follow the same language changes as the rest of the window.
    FTexts.insert(FTexts.end(), texts.begin(), texts.end());

    connect(btnStateRequest, &QPushButton::clicked, this, &TMainForm::btnStateRequestClick);
    connect(chkStateRequest, &QCheckBox::clicked, this, &TMainForm::chkStateRequestClick);
    connect(s.edtStateRequestTime, &QSpinBox::valueChanged, this,
            &TMainForm::edtStateRequestTimeChange);
    // tsStateShow runs whenever the state tab becomes current. tsStateHide runs only if
    // FStateTabActive is set, so moving between two other tabs calls neither.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == tsState)
            tsStateShow();
        else if (FStateTabActive)
            tsStateHide();
    });
    // Starts with empty fields, grey LEDs, no errors and the report buttons disabled.
    ClearStatePage();
}

// Copies a TStateView onto the page. Each pair joins a widget with a pointer into the view, so one
// loop handles all the text fields and a second all the LEDs; the hardware errors are then packed
// into a list.
void TMainForm::ShowStatePage(const kvx::TStateView& v) {
    const StatePart& s = FState;
    for (auto [edit, text] : {
             std::pair{s.edtGnssState, &v.gnssState},
             std::pair{s.edtGnssStateDate, &v.gnssDate},
             std::pair{s.edtGnssStateTime, &v.gnssTime},
             std::pair{s.edtGnssStateStatus, &v.gnssStatus},
             std::pair{s.edtGnssStateLatitude, &v.gnssLatitude},
             std::pair{s.edtGnssStateLongitude, &v.gnssLongitude},
             std::pair{s.edtGnssStateSpeed, &v.gnssSpeed},
             std::pair{s.edtGnssStateDirection, &v.gnssDirection},
             std::pair{s.edtGnssStateAltitude, &v.gnssAltitude},
             std::pair{s.edtGnssStateSatellites, &v.gnssSatellites},
             std::pair{s.edtlblGnssStateHDOP, &v.gnssHdop},
             std::pair{s.edtStateExtPower, &v.extPower},
             std::pair{s.edtStateIntPower, &v.intPower},
             std::pair{s.edtStateVin1, &v.vin1},
             std::pair{s.edtStateTemp, &v.temp},
             std::pair{s.edtModemState, &v.modemState},
             std::pair{s.edtRtcTime, &v.rtcTime},
             std::pair{s.edtRunTime, &v.runTime},
             std::pair{s.edtModemCPSI, &v.cpsi},
             std::pair{s.edtModemRSSI, &v.rssi},
             std::pair{s.edtModemCREG, &v.creg},
             std::pair{s.edtModemCGREG, &v.cgreg},
             std::pair{s.edtModemCEREG, &v.cereg},
             std::pair{s.edtActiveSIM, &v.activeSim},
             std::pair{s.edtActiveProfile, &v.activeProfile},
             std::pair{s.edtSim1ICCID, &v.sim1.ICCID},
             std::pair{s.edtSim1IMSI, &v.sim1.IMSI},
             std::pair{s.edtSim1SPN, &v.sim1.SPN},
             std::pair{s.edtSim2ICCID, &v.sim2.ICCID},
             std::pair{s.edtSim2IMSI, &v.sim2.IMSI},
             std::pair{s.edtSim2SPN, &v.sim2.SPN},
         }) {
        // Unchanged texts keep the user's selection and cursor.
        if (edit->text() != *text) {
            edit->setText(*text);
            // Putting the cursor at 0 shows the start of a long text such as the CPSI line, not
            // its end.
            edit->setCursorPosition(0);
        }
    }
    for (auto [led, look] : {
             std::pair{s.imgGnssState, &v.gnssLed},
             std::pair{s.imgStateSOS, &v.sos},
             std::pair{s.imgStateDOF, &v.dof},
             std::pair{s.imgStateDIN, &v.din},
             std::pair{s.imgStateIGN, &v.ign},
             std::pair{s.imgSim1Status, &v.sim1.led},
             std::pair{s.imgSim2Status, &v.sim2.led},
         })
        led->setLook(*look);

    // The names of the errors present stack from the first label's place, 2 pixels apart.
    int y = s.lblHWErr[0]->y();
    // For example, with bits 1 and 4 set, label 1 moves to y = 22 and label 4 to 22 + 13 + 2 = 37;
    // all other labels are hidden. The first label only ever moves to its own y, so the start of
    // the stack stays at kHWErrTop.
    for (int bit = 0; bit < kvx::kHWErrorCount; ++bit) {
        QLabel* label = s.lblHWErr[static_cast<std::size_t>(bit)];
        if (v.hwErrors & (1u << bit)) {
            label->move(label->x(), y);
            label->show();
            y += label->height() + 2;
        } else {
            label->hide();
        }
    }
}

// Builds a TStateView from what the page shows, the inverse of ShowStatePage. A report therefore
// matches the screen, not the raw records.
kvx::TStateView TMainForm::ReadStatePage() const {
    const StatePart& s = FState;
    kvx::TStateView v;
    v.gnssState = s.edtGnssState->text();
    v.gnssDate = s.edtGnssStateDate->text();
    v.gnssTime = s.edtGnssStateTime->text();
    v.gnssStatus = s.edtGnssStateStatus->text();
    v.gnssLatitude = s.edtGnssStateLatitude->text();
    v.gnssLongitude = s.edtGnssStateLongitude->text();
    v.gnssSpeed = s.edtGnssStateSpeed->text();
    v.gnssDirection = s.edtGnssStateDirection->text();
    v.gnssAltitude = s.edtGnssStateAltitude->text();
    v.gnssSatellites = s.edtGnssStateSatellites->text();
    v.gnssHdop = s.edtlblGnssStateHDOP->text();
    v.gnssLed = s.imgGnssState->look();
    v.sos = s.imgStateSOS->look();
    v.dof = s.imgStateDOF->look();
    v.din = s.imgStateDIN->look();
    v.ign = s.imgStateIGN->look();
    v.extPower = s.edtStateExtPower->text();
    v.intPower = s.edtStateIntPower->text();
    v.vin1 = s.edtStateVin1->text();
    v.temp = s.edtStateTemp->text();
    v.modemState = s.edtModemState->text();
    v.rtcTime = s.edtRtcTime->text();
    v.runTime = s.edtRunTime->text();
    v.cpsi = s.edtModemCPSI->text();
    v.rssi = s.edtModemRSSI->text();
    v.creg = s.edtModemCREG->text();
    v.cgreg = s.edtModemCGREG->text();
    v.cereg = s.edtModemCEREG->text();
    v.activeSim = s.edtActiveSIM->text();
    v.activeProfile = s.edtActiveProfile->text();
    v.sim1 = {s.edtSim1ICCID->text(), s.edtSim1IMSI->text(), s.edtSim1SPN->text(),
              s.imgSim1Status->look()};
    v.sim2 = {s.edtSim2ICCID->text(), s.edtSim2IMSI->text(), s.edtSim2SPN->text(),
              s.imgSim2Status->look()};
    // isHidden tests the explicit hide flag set by ShowStatePage. It gives the right answer even
    // when the state tab is not on screen, where isVisible would be false for every label.
    for (int bit = 0; bit < kvx::kHWErrorCount; ++bit) {
        if (!s.lblHWErr[static_cast<std::size_t>(bit)]->isHidden())
            v.hwErrors |= 1u << bit;
    }
    return v;
}

// Rebuilds the view from FState.FRecords and shows it. On the first state shown after
// ClearStatePage it sets FStateAvailable and enables both report buttons.
void TMainForm::ShowState() {
    ShowStatePage(kvx::MakeStateView(FState.FRecords));
    if (!FState.FStateAvailable) {
        FState.FStateAvailable = true;
        FState.btnSaveStateToFile->setEnabled(true);
        FState.btnCopyStateToClipboard->setEnabled(true);
    }
    // The log mode read with the state replaces FLogMode only when it differs, and only then are
    // the log-mode labels rewritten.
    if (FState.FLogModeTmp != FLogMode) {
        FLogMode = FState.FLogModeTmp;
        ShowLogMode();
    }
}

// Resets the page to its no-data look; ShowState then counts the next state as the first.
void TMainForm::ClearStatePage() {
    // Empty fields, grey LEDs, no error shown.
    ShowStatePage(kvx::TStateView{});
    FState.lblStatLogMode->clear();
    if (lblStatFwVer != nullptr)
        lblStatFwVer->clear();
    // When lblLogMode exists it stays hidden until ShowLogMode gives it a non-empty name.
    if (lblLogMode != nullptr)
        lblLogMode->hide();
    // With this flag cleared the report handler returns at once, even if it is reached without the
    // buttons.
    FState.FStateAvailable = false;
    FState.btnSaveStateToFile->setEnabled(false);
    FState.btnCopyStateToClipboard->setEnabled(false);
}

// Writes the name of FLogMode to the state page's label and, if lblLogMode exists, to that label
// too. The second label is shown only when the name is not empty.
void TMainForm::ShowLogMode() {
    const QString name = kvx::LogModeName(FLogMode);
    FState.lblStatLogMode->setText(name);
    if (lblLogMode == nullptr)
        return;
    lblLogMode->setText(name);
    lblLogMode->setVisible(!name.isEmpty());
}

// Does nothing until a state has been shown. The report text is built from the page as displayed;
// tag 0 sends it to the clipboard, and any other tag asks for a file name and saves it.
void TMainForm::btnCopyStateToClipboardClick(int Tag) {
    if (!FState.FStateAvailable)
        return;
    const QString report = kvx::BuildStateReport(ReadStatePage());
    if (Tag == 0) {
        QApplication::clipboard()->setText(report);
        return;
    }
    // The filter caption comes from the text table, with the Russian text as its fallback.
    SaveDialog1.Filter =
        QStringLiteral("%1 (*.txt)|*.txt")
            .arg(GetLangText(QStringLiteral("LogFiles"), QStringLiteral("Лог файлы")));
    SaveDialog1.DefaultExt = QStringLiteral("txt");
    SaveDialog1.FilterIndex = 0;
    // The suggested file name is built from the unit's serial number and the current local time.
    SaveDialog1.FileName = kvx::StateReportFileName(FSerialNumber, QDateTime::currentDateTime());
    // When the dialog is cancelled, nothing is written.
    if (!SaveDialog1.Execute(this))
        return;
    // WriteFileAtomically returns an error text, empty on success. On failure the message names
    // the chosen file.
    const QString error =
        kvx::WriteFileAtomically(SaveDialog1.FileName, kvx::EncodeStateReport(report));
    if (!error.isEmpty())
        MsgError(QStringLiteral("%1: %2").arg(SaveDialog1.FileName, error));
}
