// The two commands on one parameter, the read "pget" and the write "pset", in typed forms. Each
// is one exchange over the command channel, waiting at most kParamTimeoutMs, and reports its
// outcome as a TRecvState:
//
//   outcome of the exchange                       get          set        ioError   skipped
//   OK, first line's "Value" converts and fits    RECV_OK      RECV_OK    -         -
//   OK, no line / no "Value" / does not convert   RECV_ERROR   RECV_OK    get: name -
//   FAIL, first line begins "Unknown name"        RECV_NOP     RECV_OK    -         + name
//   FAIL, no line or another first line           RECV_FAIL    RECV_FAIL  name      -
//   no complete answer in time                    RECV_TIMEOUT (both)     name      -
//   the port raised an error                      RECV_ERROR   (both)     name      -
//   command port closed                           RECV_NOP     (both)     name      -
//
// So a get returns RECV_NOP for a parameter the unit does not know (ioError untouched) and for
// a closed port (ioError set); a sequence goes on after the first and stops at the second. A
// get changes its Value only on RECV_OK. Worker threads only, under the command lock.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <span>

#include "config/ConfigData.h"
#include "link/CommandChannel.h"

namespace kvx {

inline constexpr int kParamTimeoutMs = 2000;

class TParamCommands {
public:
    // `ioError` receives the name of a parameter whose command failed; `skipped` the names the
    // unit answered "Unknown name", in the order met.
    TParamCommands(CommandChannel& channel, QString& ioError, QStringList& skipped)
        : channel_(channel), ioError_(ioError), skipped_(skipped) {}

    TRecvState GetParamU8(const QString& name, quint8& value);
    TRecvState GetParamU16(const QString& name, quint16& value);
    TRecvState GetParamU32(const QString& name, quint32& value);
    TRecvState GetParamU64(const QString& name, quint64& value);
    TRecvState GetParamI32(const QString& name, qint32& value);
    TRecvState GetParam8P8(const QString& name, quint16& value);
    TRecvState GetParam8P8P16(const QString& name, quint32& value);
    // At most value.size() - 1 characters, stored NUL-terminated, the rest of `value` zeroed.
    TRecvState GetParamStr(const QString& name, std::span<quint8> value);
    TRecvState GetParamAPN(const QString& name, TAPN& value);

    // "pset c=<name> v=<decimal>".
    TRecvState SetParamU32(const QString& name, quint32 value);
    TRecvState SetParamI32(const QString& name, qint32 value);
    // "pset c=<name> v='<text>'": the text between single quotes as it is, one byte per
    // character, nothing escaped. A text the command line cannot carry whole (a character
    // above code 255, or a control character other than TAB, which would end the command or
    // never come back from the unit) is refused: RECV_ERROR, ioError set, nothing sent.
    TRecvState SetParamStr(const QString& name, const QString& value);

private:
    // One "pget"; on RECV_OK `parse` got the first answer line and said yes.
    template <class Parse>
    TRecvState Get(const QString& name, Parse parse);
    TRecvState Set(const QString& name, const QString& command);
    bool IsUnknownName(const QStringList& lines) const;

    CommandChannel& channel_;
    QString& ioError_;
    QStringList& skipped_;
};

}  // namespace kvx
