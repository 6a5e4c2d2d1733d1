#pragma once

#include <cstdint>
#include <initializer_list>

namespace kvx {

// Kinds of message dialog; each brings its own icon and default caption.
enum class MsgDlgType { Warning, Error, Information, Confirmation };

enum class MsgDlgBtn {
    Yes,
    No,
    OK,
    Cancel,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help,
    Close
};

// A set of buttons: MsgDlgButtons{MsgDlgBtn::Yes, MsgDlgBtn::No}.
class MsgDlgButtons {
public:
    constexpr MsgDlgButtons() = default;
    constexpr MsgDlgButtons(std::initializer_list<MsgDlgBtn> buttons) {
        for (MsgDlgBtn button : buttons)
            bits_ |= Bit(button);
    }
    constexpr bool Contains(MsgDlgBtn button) const { return (bits_ & Bit(button)) != 0; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    friend constexpr bool operator==(MsgDlgButtons, MsgDlgButtons) = default;

private:
    static constexpr std::uint16_t Bit(MsgDlgBtn button) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(button));
    }
    std::uint16_t bits_ = 0;
};

// Results of a modal dialog. The values are fixed: callers compare and store them as numbers.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// What a dialog that ended without a button (Escape, the close box) answers: the result of the
// first of Cancel, No, Abort, Ignore, NoToAll, Yes, OK, Retry, All, YesToAll that it offers, so
// that backing out picks the safe answer; Cancel when it offers none of them.
constexpr int EscapeModalResult(MsgDlgButtons buttons) {
    struct Choice {
        MsgDlgBtn button;
        ModalResult result;
    };
    constexpr Choice kOrder[] = {
        {MsgDlgBtn::Cancel, mrCancel},   {MsgDlgBtn::No, mrNo},
        {MsgDlgBtn::Abort, mrAbort},     {MsgDlgBtn::Ignore, mrIgnore},
        {MsgDlgBtn::NoToAll, mrNoToAll}, {MsgDlgBtn::Yes, mrYes},
        {MsgDlgBtn::OK, mrOk},           {MsgDlgBtn::Retry, mrRetry},
        {MsgDlgBtn::All, mrAll},         {MsgDlgBtn::YesToAll, mrYesToAll},
    };
    for (const Choice& choice : kOrder) {
        if (buttons.Contains(choice.button))
            return choice.result;
    }
    return mrCancel;
}

}  // namespace kvx
