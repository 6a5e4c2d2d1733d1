// One state poll: ten commands over the command channel and the parsers of their answers.
#pragma once

#include <QStringList>
#include <optional>

#include "link/CommandChannel.h"
#include "services/StateRecords.h"

namespace kvx {

// Each parser takes the answer lines of its command as SendCmd returned them after RECV_OK
// (the first line is the answer; "sim" reads them all) and fills the members its command feeds,
// which the caller has cleared. A missing field, or one that does not convert, leaves its
// member as it was.
void ParseGnssAnswer(const QStringList& lines, TGNSSState& gnss);
void ParseIoAnswer(const QStringList& lines, TIOState& io);
void ParseAdcAnswer(const QStringList& lines, TIOState& io);
void ParseStatAnswer(const QStringList& lines, THWStatus& hw);
void ParseMdmAnswer(const QStringList& lines, TMDMStatus& mdm);
void ParseSimAnswer(const QStringList& lines, TSIMStatus& sim1, TSIMStatus& sim2);
void ParseTimeAnswer(const QStringList& lines, QString& rtcTime);
void ParseTcntAnswer(const QStringList& lines, quint32& tickCount);
// The log mode from "pget c=TRACKER_LOG_MODE"; empty when it does not convert.
std::optional<quint8> ParseLogModeAnswer(const QStringList& lines);

// The commands of one poll, in the order they are sent.
struct StateCommand {
    const char* command;
    int timeoutMs;
};
inline constexpr StateCommand kStateCommands[] = {
    {"nop", 500},  {"gnss", 2000}, {"io", 2000},   {"adc", 2000},  {"stat", 2000},
    {"mdm", 2000}, {"sim", 2000},  {"time", 1000}, {"tcnt", 1000}, {"pget c=TRACKER_LOG_MODE", 500},
};

// Sends the ten commands and returns what they reported, every member cleared before its own
// command so that a failed step leaves its members cleared. Empty when "nop" is not answered
// with OK: nothing else is sent then.
std::optional<TStateRecords> PollState(CommandChannel& channel);

}  // namespace kvx
