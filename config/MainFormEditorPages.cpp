// The configuration editor's pages: group boxes from the editor's group table and one builder
// per kind of control from its control table. Every text goes into the window's text table.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <map>

#include "app/HiddenPages.h"
#include "app/MainForm.h"
#include "config/FilteredLineEdit.h"
#include "config/NumberBox.h"
#include "config/UInt32SpinBox.h"
#include "text/LangText.h"
#include "ui/WhenShown.h"

using kvx::TEditorControl;
using kvx::TEditorKind;
using kvx::TextRole;

namespace {

// Number boxes share one width, so that their columns line up.
constexpr int kNumberBoxWidth = 100;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The grid of a page's groups: a widget of its own above a stretch, so that the groups keep
// their natural height. On a page whose tab is hidden, which the window never shows, the grid
// stays hidden until the page is shown: the window lays out only what it may show, and a hidden
// grid asks it for no room.
QGridLayout* NewPageGrid(QWidget* page) {
    auto* box = qobject_cast<QVBoxLayout*>(page->layout());
    if (box == nullptr)
        box = new QVBoxLayout(page);
    auto* holder = new QWidget(page);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each column is as wide as its widest group; the space left stays on the right.
    grid->setColumnStretch(2, 1);
    // A page that already shows something (the settings page's modem group) keeps it on top.
    const int stretchAt = box->count() > 0 && box->itemAt(box->count() - 1)->spacerItem() != nullptr
                              ? box->count() - 1
                              : -1;
    if (stretchAt >= 0) {
        box->insertWidget(stretchAt, holder);
    } else {
        box->addWidget(holder);
        box->addStretch(1);
    }
    if (kvx::OnHiddenPage(*page)) {
        holder->hide();
        kvx::WhenShown(*page, [holder, box] {
            holder->show();
            // The page was laid out just before it showed, without the grid: at once again, so
            // that the grid has its place before anything is painted or clicked.
            box->activate();
        });
    }
    return grid;
}

}  // namespace

void TMainForm::BuildEditorPages() {
    const auto rows = kvx::EditorControls();
    FEditor.FControls.assign(rows.size(), nullptr);
    FEditor.FBoxes.assign(rows.size(), {});

    std::map<QString, QGridLayout*> pageGrids;
    std::map<QString, QGridLayout*> groupGrids;
    std::map<QString, int> groupRows;

    const auto texts = [this](QObject* target, TextRole role, const kvx::TLangText& text) {
        if (!text.empty())
            FTexts.push_back({target, role, text.key, text.text});
    };

    // Number boxes, lists and text boxes take a row of label, control and unit.
    const auto addRow = [&](QGridLayout* grid, int row, QGroupBox* group, const TEditorControl& def,
                            QWidget* control) {
        if (!def.label.empty()) {
            auto* label = new QLabel(Utf8(def.label.text), group);
            label->setBuddy(control);
            grid->addWidget(label, row, 0);
            texts(label, TextRole::Caption, def.label);
        }
        // Number boxes and lists keep their own width beside their unit; a text box, which has
        // no unit, takes the unit's column too.
        const bool text = qobject_cast<QLineEdit*>(control) != nullptr;
        grid->addWidget(control, row, def.label.empty() ? 0 : 1, 1,
                        (def.label.empty() ? 1 : 0) + (text ? 2 : 1),
                        text ? Qt::Alignment() : Qt::AlignLeft);
        if (def.unitKey[0] != '\0') {
            auto* unit = new QLabel(Utf8(kvx::UnitLabelText(def.unitKey)), group);
            grid->addWidget(unit, row, 2);
            FTexts.push_back(
                {unit, TextRole::Caption, def.unitKey, kvx::UnitLabelText(def.unitKey)});
        }
    };

    const auto buildControl = [&](std::size_t index, QGroupBox* group, QGridLayout* grid, int row) {
        const TEditorControl& def = rows[index];
        QWidget* control = nullptr;
        switch (def.kind) {
            case TEditorKind::Check: {
                auto* box = new QCheckBox(Utf8(def.label.text), group);
                grid->addWidget(box, row, 0, 1, 3);
                texts(box, TextRole::Caption, def.label);
                control = box;
                break;
            }
            case TEditorKind::Number:
            case TEditorKind::ShownNumber: {
                auto* spin = new kvx::TNumberBox(group);
                spin->setRange(static_cast<int>(def.min), static_cast<int>(def.max));
                spin->setMinimumWidth(kNumberBoxWidth);
                control = spin;
                addRow(grid, row, group, def, spin);
                break;
            }
            case TEditorKind::Decimal: {
                auto* spin = new kvx::TDecimalBox(group);
                spin->setDecimals(1);
                spin->setMinimumWidth(kNumberBoxWidth);
                spin->setSingleStep(0.1);
                spin->setRange(0.0, 65.535);
                FEditor.edtASI15Treshold = spin;
                control = spin;
                addRow(grid, row, group, def, spin);
                break;
            }
            case TEditorKind::Unsigned32: {
                auto* spin = new kvx::TUInt32SpinBox(group);
                FEditor.edtEGTSUnitID = spin;
                control = spin;
                addRow(grid, row, group, def, spin);
                break;
            }
            case TEditorKind::Text:
            case TEditorKind::Vin:
            case TEditorKind::EcallNumber: {
                // A box with an alphabet lets pastes in whole, for its change handler to clean.
                auto* edit = def.filter != kvx::TInputFilter::None
                                 ? new kvx::TFilteredLineEdit(group)
                                 : new QLineEdit(group);
                // Wide enough to show the longest text the box takes.
                edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(
                                          QString(static_cast<int>(def.max), u'D')) +
                                      12);
                control = edit;
                addRow(grid, row, group, def, edit);
                break;
            }
            case TEditorKind::VehicleType:
            case TEditorKind::MsdVersion:
            case TEditorKind::GnssRate:
            case TEditorKind::GnssDatum: {
                auto* combo = new QComboBox(group);
                for (const kvx::TLangText& item : def.items)
                    combo->addItem(Utf8(item.text));
                combo->setMaxVisibleItems(combo->count());
                // As wide as the longest item in the language and style shown now, not in the
                // ones the window was first shown in.
                combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                control = combo;
                addRow(grid, row, group, def, combo);
                break;
            }
            case TEditorKind::Bits:
            case TEditorKind::GnssSearchMode: {
                // Seven energy boxes go in two columns; the others in one.
                const int perColumn = def.boxes.size() > 6 ? 4 : static_cast<int>(def.boxes.size());
                int at = 0;
                for (const kvx::TEditorBox& b : def.boxes) {
                    auto* box = new QCheckBox(Utf8(b.caption), group);
                    box->setObjectName(QLatin1String(b.name));
                    grid->addWidget(box, row + at % perColumn, at / perColumn, 1,
                                    perColumn == static_cast<int>(def.boxes.size()) ? 3 : 1);
                    if (b.captionKey[0] != '\0')
                        FTexts.push_back({box, TextRole::Caption, b.captionKey, b.caption});
                    texts(box, TextRole::Hint, b.hint);
                    FEditor.FBoxes[index].push_back(box);
                    ++at;
                }
                break;
            }
            case TEditorKind::Orientation:
                break;
        }
        if (control != nullptr) {
            control->setObjectName(QLatin1String(def.name));
            texts(control, TextRole::Hint, def.hint);
            FEditor.FControls[index] = control;
        }
        return def.kind == TEditorKind::Bits || def.kind == TEditorKind::GnssSearchMode
                   ? (def.boxes.size() > 6 ? 4 : static_cast<int>(def.boxes.size()))
                   : 1;
    };

    for (const kvx::TEditorGroup& g : kvx::EditorGroups()) {
        const QString pageName = QLatin1String(g.page);
        auto* page = findChild<QWidget*>(pageName);
        if (page == nullptr)
            continue;
        QWidget* parentWidget = page;
        QGridLayout* parentGrid = nullptr;
        if (g.parent[0] != '\0') {
            parentWidget = findChild<QGroupBox*>(QLatin1String(g.parent));
            parentGrid = groupGrids[QLatin1String(g.parent)];
        } else {
            QGridLayout*& grid = pageGrids[pageName];
            if (grid == nullptr)
                grid = NewPageGrid(page);
            parentGrid = grid;
        }
        auto* group = new QGroupBox(parentWidget);
        group->setObjectName(QLatin1String(g.name));
        texts(group, TextRole::Caption, g.title);
        if (g.column < 0)
            parentGrid->addWidget(group, g.row, 0, 1, 2);
        else
            parentGrid->addWidget(group, g.row, g.column);
        auto* grid = new QGridLayout(group);
        // Label, control and unit keep their natural widths; the space left goes to the right.
        grid->setColumnStretch(3, 1);
        groupGrids[QLatin1String(g.name)] = grid;

        int row = 0;
        for (const QString& name : QString::fromLatin1(g.controls.data(), g.controls.size())
                                       .split(u',', Qt::SkipEmptyParts)) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (name == QLatin1String(rows[i].name)) {
                    row += buildControl(i, group, grid, row);
                    break;
                }
            }
        }
        groupRows[QLatin1String(g.name)] = row;
        // A group taller than its rows (beside a taller neighbour) keeps them at its top.
        if (row > 0)
            grid->setRowStretch(row + 1, 1);
    }

    // Controls that rules name.
    const auto control = [this](const char* name) {
        return findChild<QWidget*>(QLatin1String(name));
    };
    FEditor.edtVehicleVIN = qobject_cast<QLineEdit*>(control("edtVehicleVIN"));
    FEditor.cbVehicleType = qobject_cast<QComboBox*>(control("cbVehicleType"));
    FEditor.cbMSDFormatVersion = qobject_cast<QComboBox*>(control("cbMSDFormatVersion"));
    FEditor.cbGNSSDataRate = qobject_cast<QComboBox*>(control("cbGNSSDataRate"));
    FEditor.cbGNSSDatum = qobject_cast<QComboBox*>(control("cbGNSSDatum"));
    FEditor.chkEnergyOther = qobject_cast<QCheckBox*>(control("chkEnergyOther"));
    FEditor.chkGnssSearchModeDefault =
        qobject_cast<QCheckBox*>(control("chkGnssSearchModeDefault"));
    FEditor.chkGPS = qobject_cast<QCheckBox*>(control("chkGPS"));
    FEditor.chkGLONASS = qobject_cast<QCheckBox*>(control("chkGLONASS"));
    FEditor.chkGALILEO = qobject_cast<QCheckBox*>(control("chkGALILEO"));
    FEditor.chkBEIDOU = qobject_cast<QCheckBox*>(control("chkBEIDOU"));
    FEditor.chkQZSS = qobject_cast<QCheckBox*>(control("chkQZSS"));
    FEditor.edtEGTSServerAddress = qobject_cast<QLineEdit*>(control("edtEGTSServerAddress"));
    FEditor.edtEcallNumber = qobject_cast<QLineEdit*>(control("edtEcallNumber"));
    FEditor.edtMSDSMSPhoneNumber = qobject_cast<QLineEdit*>(control("edtMSDSMSPhoneNumber"));
    FEditor.edtECallTestNumber = qobject_cast<QLineEdit*>(control("edtECallTestNumber"));

    // The MSD page's push-mode box belongs to no field: the unit always pushes the MSD.
    if (auto* msdGroup = findChild<QGroupBox*>(QStringLiteral("gboxECallMsdTransmission"))) {
        auto* push = new QCheckBox(QStringLiteral("Передавать МНД в режиме PUSH"), tsERAMSD);
        push->setObjectName(QStringLiteral("cbSendMSDInPushMode"));
        push->setChecked(true);
        push->setEnabled(false);
        auto* grid = groupGrids[QStringLiteral("gboxECallMsdTransmission")];
        grid->addWidget(push, groupRows[QStringLiteral("gboxECallMsdTransmission")], 0, 1, 3);
        FEditor.cbSendMSDInPushMode = push;
        FTexts.push_back(
            {push, TextRole::Caption, "ChkSendMSDInPushMode", "Передавать МНД в режиме PUSH"});
        Q_UNUSED(msdGroup);
    }

    connect(FEditor.chkGnssSearchModeDefault, &QCheckBox::clicked, this,
            &TMainForm::chkGnssSearchModeDefaultClick);
    connect(FEditor.cbMSDFormatVersion, &QComboBox::currentIndexChanged, this,
            &TMainForm::cbMSDFormatVersionChange);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (auto* edit = qobject_cast<kvx::TFilteredLineEdit*>(FEditor.FControls[i]);
            edit != nullptr && rows[i].filter != kvx::TInputFilter::None)
            InstallInputFilter(edit, rows[i].filter);
    }
    BuildOrientationPage();
}

void TMainForm::ApplyEditorLanguage() {
    // The lists keep their selection: only their item texts change.
    const auto rows = kvx::EditorControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* combo = qobject_cast<QComboBox*>(FEditor.FControls[i]);
        if (combo == nullptr)
            continue;
        for (int item = 0; item < combo->count() && item < static_cast<int>(rows[i].items.size());
             ++item) {
            const kvx::TLangText& text = rows[i].items[static_cast<std::size_t>(item)];
            if (!text.empty())
                combo->setItemText(item,
                                   kvx::GetLangText(QLatin1String(text.key), Utf8(text.text)));
        }
        combo->update();
    }
    cbMSDFormatVersionChange();
}
