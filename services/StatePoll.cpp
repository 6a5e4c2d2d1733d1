/*
 * Runs one state poll as a fixed sequence of commands and fills a freshly default-built
 * TStateRecords from the answers. PollState walks kStateCommands through a step counter shared
 * with its send lambda, so each call site uses up the next table entry. The parser calls must
 * therefore stay in the table's order. The helpers read one named field from an answer line and
 * leave their target as it was when the field is missing or does not convert.
 */
#include "services/StatePoll.h"

#include "config/ParamValues.h"
#include "link/AnswerFields.h"

namespace kvx {
namespace {

// The field as text; untouched when the line lacks it.
void TakeText(const QString& line, const char* name, QString& member) {
    QString value;
    if (GetTagValue(line, QLatin1String(name), value))
        member = value;
}

// The field as a byte; untouched when it is missing or is not a byte.
bool TakeByte(const QString& line, const char* name, quint8& member) {
    QString value;
    return GetTagValue(line, QLatin1String(name), value) && TryStrToByte(value, member);
}

bool TakeCardinal(const QString& line, const char* name, quint32& member) {
    QString value;
    return GetTagValue(line, QLatin1String(name), value) && TryStrToCardinal(value, member);
}

bool TakeFlag(const QString& line, const char* name) {
    quint8 value = 0;
    // Only a value of exactly 1 gives true. A 0, a 2, a missing field or a non-byte all read as
    // false.
    return TakeByte(line, name, value) && value == 1;
}

}  // namespace

void ParseGnssAnswer(const QStringList& lines, TGNSSState& gnss) {
    if (lines.isEmpty())
        return;
    const QString& line = lines.first();
    // State is read into a copy and stored only when TakeByte succeeds. Without a usable State, no
    // other field is read.
    quint8 state = gnss.State;
    if (!TakeByte(line, "State", state))
        return;
    gnss.State = state;
    // Only an enabled receiver has a fix worth showing.
    if (state != 1)
        return;
    TakeText(line, "Date", gnss.Date);
    TakeText(line, "Time", gnss.Time);
    TakeText(line, "Status", gnss.Status);
    TakeText(line, "Lat", gnss.Lat);
    TakeText(line, "Lon", gnss.Lon);
    TakeText(line, "Spd", gnss.Spd);
    TakeText(line, "Dir", gnss.Dir);
    TakeText(line, "Sat", gnss.Sat);
    TakeText(line, "Hdop", gnss.Hdop);
    TakeText(line, "Alt", gnss.Alt);
}

void ParseIoAnswer(const QStringList& lines, TIOState& io) {
    if (lines.isEmpty())
        return;
    const QString& line = lines.first();
    // Every flag is assigned, so a missing flag becomes false instead of keeping an earlier value.
    io.SOS = TakeFlag(line, "SOS");
    io.DOF = TakeFlag(line, "DOF");
    io.DIN = TakeFlag(line, "DIN");
    io.IGN = TakeFlag(line, "IGN");
}

void ParseAdcAnswer(const QStringList& lines, TIOState& io) {
    if (lines.isEmpty())
        return;
    const QString& line = lines.first();
    TakeText(line, "VEXT", io.ExtPower);
    TakeText(line, "VBAT", io.IntPower);
    TakeText(line, "VIN1", io.Vin1);
    TakeText(line, "TEMP", io.Temp);
}

void ParseStatAnswer(const QStringList& lines, THWStatus& hw) {
    if (lines.isEmpty())
        return;
    // Valid is set as soon as an answer line exists. If HWERR is missing or does not convert,
    // HWErr keeps its value.
    hw.Valid = true;
    TakeCardinal(lines.first(), "HWERR", hw.HWErr);
}

void ParseMdmAnswer(const QStringList& lines, TMDMStatus& mdm) {
    if (lines.isEmpty())
        return;
    const QString& line = lines.first();
    mdm.Valid = true;
    TakeCardinal(line, "State", mdm.State);
    TakeByte(line, "CREG", mdm.CREG);
    TakeByte(line, "CGREG", mdm.CGREG);
    TakeByte(line, "CEREG", mdm.CEREG);
    TakeByte(line, "RSSI", mdm.RSSI);
    TakeByte(line, "SIM", mdm.ActiveSIM);
    TakeByte(line, "PROF", mdm.ActiveProfile);
    // The modem's report carries its own separators, so it is the rest of the line as it is.
    static const QString kCpsiMarker = QStringLiteral("; CPSI: ");
    const qsizetype at = line.indexOf(kCpsiMarker);
    // Example: "...; CPSI: LTE,Online" gives CPSI = "LTE,Online". Without the marker, CPSI is left
    // unchanged.
    if (at >= 0)
        mdm.CPSI = line.mid(at + kCpsiMarker.size());
}

void ParseSimAnswer(const QStringList& lines, TSIMStatus& sim1, TSIMStatus& sim2) {
    for (const QString& line : lines) {
        quint8 slot = 0;
        // Lines with no SIM field, or with a slot other than 1 or 2, are skipped. A later line for
        // the same slot overwrites the fields it carries, and the slot becomes Valid only when one
        // of its three texts is found.
        if (!TakeByte(line, "SIM", slot) || (slot != 1 && slot != 2))
            continue;
        TSIMStatus& sim = slot == 1 ? sim1 : sim2;
        for (auto [name, member] : {std::pair{"ICCID", &sim.ICCID}, std::pair{"IMSI", &sim.IMSI},
                                    std::pair{"SPN", &sim.SPN}}) {
            QString value;
            if (GetTagValue(line, QLatin1String(name), value)) {
                *member = value;
                sim.Valid = true;
            }
        }
    }
}

void ParseTimeAnswer(const QStringList& lines, QString& rtcTime) {
    if (!lines.isEmpty())
        TakeText(lines.first(), "TIME", rtcTime);
}

void ParseTcntAnswer(const QStringList& lines, quint32& tickCount) {
    if (!lines.isEmpty())
        TakeCardinal(lines.first(), "TCNT", tickCount);
}

std::optional<quint8> ParseLogModeAnswer(const QStringList& lines) {
    quint8 value = 0;
    if (lines.isEmpty() || !GetValueU8(lines.first(), value))
        return std::nullopt;
    return value;
}

std::optional<TStateRecords> PollState(CommandChannel& channel) {
    QStringList lines;
    int step = 0;
    // Sends the next command of the poll; true when it was answered with OK.
    const auto send = [&] {
        // step advances even when the send fails, so each later call still sends its own command.
        const StateCommand& c = kStateCommands[step++];
        return channel.SendCmd(QLatin1String(c.command), c.timeoutMs, lines) == RECV_OK;
    };
    // Answered: OK with at least one line.
    const auto answered = [&] { return send() && !lines.isEmpty(); };

    if (!send())
        return std::nullopt;
    TStateRecords r;
    if (answered())
        ParseGnssAnswer(lines, r.FGNSSState);
    if (answered())
        ParseIoAnswer(lines, r.FIOState);
    if (answered())
        ParseAdcAnswer(lines, r.FIOState);
    if (answered())
        ParseStatAnswer(lines, r.FHWStatus);
    if (answered())
        ParseMdmAnswer(lines, r.FMDMStatus);
    // The sim step uses send instead of answered because ParseSimAnswer loops over the lines: an
    // empty list just leaves both slots at their defaults.
    if (send())
        ParseSimAnswer(lines, r.FSIM1Status, r.FSIM2Status);
    if (answered())
        ParseTimeAnswer(lines, r.FRTCTime);
    if (answered())
        ParseTcntAnswer(lines, r.FTickCount);
    if (answered())
        r.LogMode = ParseLogModeAnswer(lines);
    // A record is returned even when every step after "nop" failed. Members of failed steps keep
    // their defaults, and LogMode stays empty.
    return r;
}

}  // namespace kvx
