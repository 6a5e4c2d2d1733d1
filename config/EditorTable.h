// The configuration editor's controls as data: one row per record field that the editor shows,
// in the order in which the editor takes the fields back (that order matters: a refusal leaves
// the earlier fields written and the later ones untouched), and the groups that lay the controls
// out on their pages. Builders, ConfigToControls and ControlsToConfig walk these tables.
#pragma once

#include <QtGlobal>
#include <span>
#include <string_view>

#include "config/InputFilter.h"
#include "config/LangText.h"
#include "config/ListItems.h"

namespace kvx {

enum class TEditorKind : quint8 {
    Check,           // check box: non-zero shows ticked; taken back as 0 or 1
    Number,          // integer box within min..max
    Decimal,         // the impact threshold: one decimal, held in thousandths
    Unsigned32,      // the unit id: the whole unsigned 32-bit range
    Text,            // text box of at most max characters, with its input filter
    Vin,             // the VIN box (checked when taken back)
    EcallNumber,     // the emergency number (a number that does not fit is refused)
    VehicleType,     // list, index = value; nothing selected is refused
    MsdVersion,      // list of three versions
    GnssRate,        // list of 1, 2, 5 and 10 Hz
    GnssDatum,       // list, index = value clamped to 0..2
    Bits,            // check boxes, one bit each
    GnssSearchMode,  // the "Default" box and five constellation boxes
    Orientation,     // the mounting position of the orientation page
    ShownNumber,     // shown clamped, never taken back
};

// The step of the take-back in which a row is stored (the question about a missing VIN or type
// comes between the vehicle type and the rest).
enum class TEditorStep : quint8 {
    First,
    Vin,
    VehicleType,
    AfterQuestion,
    EcallNumber,
    Last,
    Shown
};

// One check box of a bit set or of the search mode.
struct TEditorBox {
    const char* name;
    const char* caption;  // fixed caption, or the built-in text of `captionKey`
    const char* captionKey;
    TLangText hint;
    quint16 bit;
};

struct TEditorControl {
    const char* name;        // the control's objectName
    std::string_view field;  // the record field, as the parameter table writes it
    TEditorKind kind;
    TEditorStep step;
    qint64 min = 0;
    qint64 max = 0;
    qint64 reset = 0;  // reset value (a list's index); text boxes reset to the built-in defaults
    TLangText label;   // caption of a check box, or the label beside the control
    TLangText hint;
    const char* unitKey = "";  // shared unit label ("Minutes", ...)
    TInputFilter filter = TInputFilter::None;
    std::span<const TLangText> items;   // list items
    std::span<const TEditorBox> boxes;  // check boxes of a bit set
};

// A group box on a page (or inside another group) and the controls it lays out, top to bottom.
struct TEditorGroup {
    const char* page;    // objectName of the page
    const char* parent;  // objectName of the enclosing group; empty: the page itself
    const char* name;
    TLangText title;
    int row;
    int column;
    std::string_view controls;  // objectNames separated by commas; "-" starts a second column
};

std::span<const TEditorControl> EditorControls();
std::span<const TEditorGroup> EditorGroups();
// The unit label texts, by key.
const char* UnitLabelText(std::string_view key);
const TEditorControl* FindEditorControl(std::string_view name);

// Fixed items of the orientation list: item n is position n.
std::span<const char* const> OrientationItems();

}  // namespace kvx
