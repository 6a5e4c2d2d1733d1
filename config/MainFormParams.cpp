// The main window's parameter commands: thin callers of kvx::TParamCommands over its own
// command channel.
#include "app/MainForm.h"
#include "config/ParamCommands.h"

namespace {

// A new TParamCommands is built for every call from the form, which serves as its command channel,
// together with the form's error name and skipped-name list.
kvx::TParamCommands Params(TMainForm& form) {
    return kvx::TParamCommands(form, form.FConfig.FIOError, form.FConfig.FSkippedParamList);
}

}  // namespace

// Each getter returns the channel's state. Value is written only when the answer's first line
// parses, and RECV_NOP means the unit reported the name as unknown.
kvx::TRecvState TMainForm::GetParamU8(const QString& ParamName, quint8& Value) {
    return Params(*this).GetParamU8(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParamU16(const QString& ParamName, quint16& Value) {
    return Params(*this).GetParamU16(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParamU32(const QString& ParamName, quint32& Value) {
    return Params(*this).GetParamU32(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParamU64(const QString& ParamName, quint64& Value) {
    return Params(*this).GetParamU64(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParamI32(const QString& ParamName, qint32& Value) {
    return Params(*this).GetParamI32(ParamName, Value);
}

// The span's size sets how many bytes the parse fills, and the span is left untouched unless the
// parse succeeds.
kvx::TRecvState TMainForm::GetParamStr(const QString& ParamName, std::span<quint8> Value) {
    return Params(*this).GetParamStr(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParamAPN(const QString& ParamName, kvx::TAPN& Value) {
    return Params(*this).GetParamAPN(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParam8P8(const QString& ParamName, quint16& Value) {
    return Params(*this).GetParam8P8(ParamName, Value);
}

kvx::TRecvState TMainForm::GetParam8P8P16(const QString& ParamName, quint32& Value) {
    return Params(*this).GetParam8P8P16(ParamName, Value);
}

// The setters treat a name the unit rejects as unknown as written: they return RECV_OK and add the
// name to the skipped list.
kvx::TRecvState TMainForm::SetParamU32(const QString& ParamName, quint32 Value) {
    return Params(*this).SetParamU32(ParamName, Value);
}

kvx::TRecvState TMainForm::SetParamI32(const QString& ParamName, qint32 Value) {
    return Params(*this).SetParamI32(ParamName, Value);
}

// A value with a character above U+00FF, or with a control character other than tab, is refused
// with RECV_ERROR before anything is sent.
kvx::TRecvState TMainForm::SetParamStr(const QString& ParamName, const QString& Value) {
    return Params(*this).SetParamStr(ParamName, Value);
}
