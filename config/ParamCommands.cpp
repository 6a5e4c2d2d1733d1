#include "config/ParamCommands.h"

#include <algorithm>
#include <vector>

#include "config/ConfigValues.h"
#include "config/ParamValues.h"

namespace kvx {

namespace {

// A character that a "pset" line cannot carry so that the unit stores and shows it unchanged.
bool CannotGoOnTheLine(QChar c) {
    return c.unicode() > 0xFF || (c.unicode() < u' ' && c != u'\t');
}

// A parser of one form into a scratch value that reaches `value` only when it converts.
template <class T, bool (*Parser)(const QString&, T&)>
auto Into(T& value) {
    return [&value](const QString& line) {
        T parsed{};
        if (!Parser(line, parsed))
            return false;
        value = parsed;
        return true;
    };
}

}  // namespace

bool TParamCommands::IsUnknownName(const QStringList& lines) const {
    return !lines.isEmpty() && lines.front().startsWith(u"Unknown name", Qt::CaseInsensitive);
}

template <class Parse>
TRecvState TParamCommands::Get(const QString& name, Parse parse) {
    QStringList lines;
    TRecvState result = channel_.SendCmd(QStringLiteral("pget c=") + name, kParamTimeoutMs, lines);
    if (result == RECV_OK) {
        // Only the first line counts, whatever else the answer carries.
        if (!lines.isEmpty() && parse(lines.front()))
            return RECV_OK;
        result = RECV_ERROR;
    } else if (result == RECV_FAIL && IsUnknownName(lines)) {
        skipped_.append(name);
        return RECV_NOP;
    }
    ioError_ = name;
    return result;
}

TRecvState TParamCommands::Set(const QString& name, const QString& command) {
    QStringList lines;
    const TRecvState result = channel_.SendCmd(command, kParamTimeoutMs, lines);
    if (result == RECV_OK)
        return RECV_OK;
    if (result == RECV_FAIL && IsUnknownName(lines)) {
        // A parameter that the unit does not know counts as written.
        skipped_.append(name);
        return RECV_OK;
    }
    ioError_ = name;
    return result;
}

TRecvState TParamCommands::GetParamU8(const QString& name, quint8& value) {
    return Get(name, Into<quint8, GetValueU8>(value));
}

TRecvState TParamCommands::GetParamU16(const QString& name, quint16& value) {
    return Get(name, Into<quint16, GetValueU16>(value));
}

TRecvState TParamCommands::GetParamU32(const QString& name, quint32& value) {
    return Get(name, Into<quint32, GetValueU32>(value));
}

TRecvState TParamCommands::GetParamU64(const QString& name, quint64& value) {
    return Get(name, Into<quint64, GetValueU64>(value));
}

TRecvState TParamCommands::GetParamI32(const QString& name, qint32& value) {
    return Get(name, Into<qint32, GetValueI32>(value));
}

TRecvState TParamCommands::GetParam8P8(const QString& name, quint16& value) {
    return Get(name, Into<quint16, GetValue8P8>(value));
}

TRecvState TParamCommands::GetParam8P8P16(const QString& name, quint32& value) {
    return Get(name, Into<quint32, GetValue8P8P16>(value));
}

TRecvState TParamCommands::GetParamStr(const QString& name, std::span<quint8> value) {
    return Get(name, [value](const QString& line) {
        std::vector<quint8> parsed(value.size());
        if (!GetValueStr(line, parsed))
            return false;
        std::copy(parsed.begin(), parsed.end(), value.begin());
        return true;
    });
}

TRecvState TParamCommands::GetParamAPN(const QString& name, TAPN& value) {
    // ParseAPN leaves its target alone unless the whole value is good.
    return Get(name, [&value](const QString& line) { return ParseAPN(line, value); });
}

TRecvState TParamCommands::SetParamU32(const QString& name, quint32 value) {
    return Set(name, QStringLiteral("pset c=%1 v=%2").arg(name, QString::number(value)));
}

TRecvState TParamCommands::SetParamI32(const QString& name, qint32 value) {
    return Set(name, QStringLiteral("pset c=%1 v=%2").arg(name, QString::number(value)));
}

TRecvState TParamCommands::SetParamStr(const QString& name, const QString& value) {
    if (std::any_of(value.begin(), value.end(), CannotGoOnTheLine)) {
        ioError_ = name;
        return RECV_ERROR;
    }
    // Built by appending: arg() would read "%1" inside the value as a place marker.
    return Set(name, QStringLiteral("pset c=") + name + QStringLiteral(" v='") + value +
                         QStringLiteral("'"));
}

}  // namespace kvx
