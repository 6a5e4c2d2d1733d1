// "gnss", "io", "adc", "stat", "mdm", "sim", "time", "tcnt": the unit's live state. Only the
// application firmware has them.
#include <initializer_list>
#include <string>
#include <utility>

#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

// "NAME: value; NAME: value", leaving out the fields that are not there.
std::string FieldLine(std::initializer_list<std::pair<const char*, const StateField*>> fields) {
    std::string line;
    for (const auto& [name, value] : fields) {
        // Absent fields are skipped, so a separator goes only between fields actually printed:
        // with state and date empty, the gnss line starts "Time: ...".
        if (!*value)
            continue;
        if (!line.empty())
            line += "; ";
        // Values go out verbatim, so a test's text, even one the tool should refuse, reaches it
        // unchanged.
        line += std::string(name) + ": " + **value;
    }
    return line;
}

// Registers a state command that answers one line made from the live state.
template <class MakeLine>
void AddStateCommand(CommandTable& table, const char* word, MakeLine makeLine) {
    // makeLine is copied into the handler and reads unit.live at each call, so a test's later
    // changes to the live state show in the next answer.
    table.Add(word, [makeLine](std::string_view, UnitModel& unit) {
        if (unit.mode != UnitMode::Firm) {
            return Reply::Fail({"Unknown command"});
        }
        // Always one data line, which is empty when every field is absent.
        return Reply::Ok({makeLine(unit.live)});
    });
}

Reply Sims(std::string_view, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return Reply::Fail({"Unknown command"});
    }
    std::vector<std::string> lines;
    // Slots are reported in order 1 then 2; a slot not inserted gets no line, so with the defaults
    // only SIM 1 answers.
    for (const auto& [slot, sim] :
         {std::pair{"1", &unit.live.sim1}, std::pair{"2", &unit.live.sim2}}) {
        if (!sim->inserted) {
            continue;
        }
        // The slot number is wrapped as a StateField so FieldLine prints it like the other fields,
        // always first.
        const StateField number = slot;
        lines.push_back(FieldLine(
            {{"SIM", &number}, {"ICCID", &sim->iccid}, {"IMSI", &sim->imsi}, {"SPN", &sim->spn}}));
    }
    // With both slots out the reply is OK with no data lines.
    return Reply::Ok(std::move(lines));
}

}  // namespace

void InstallStateCommands(CommandTable& table) {
    AddStateCommand(table, "gnss", [](const LiveState& s) {
        const GnssLive& g = s.gnss;
        return FieldLine({{"State", &g.state},
                          {"Date", &g.date},
                          {"Time", &g.time},
                          {"Status", &g.status},
                          {"Lat", &g.lat},
                          {"Lon", &g.lon},
                          {"Spd", &g.spd},
                          {"Dir", &g.dir},
                          {"Sat", &g.sat},
                          {"Hdop", &g.hdop},
                          {"Alt", &g.alt}});
    });
    AddStateCommand(table, "io", [](const LiveState& s) {
        const InputsLive& i = s.inputs;
        return FieldLine({{"SOS", &i.sos}, {"DOF", &i.dof}, {"DIN", &i.din}, {"IGN", &i.ign}});
    });
    AddStateCommand(table, "adc", [](const LiveState& s) {
        const AdcLive& a = s.adc;
        return FieldLine(
            {{"VEXT", &a.vext}, {"VBAT", &a.vbat}, {"VIN1", &a.vin1}, {"TEMP", &a.temp}});
    });
    AddStateCommand(table, "stat", [](const LiveState& s) {
        return FieldLine({{"HWERR", &s.hwErr}});
    });
    AddStateCommand(table, "mdm", [](const LiveState& s) {
        const ModemLive& m = s.modem;
        // Kept last: its value carries commas of its own.
        return FieldLine({{"State", &m.state},
                          {"CREG", &m.creg},
                          {"CGREG", &m.cgreg},
                          {"CEREG", &m.cereg},
                          {"RSSI", &m.rssi},
                          {"SIM", &m.sim},
                          {"PROF", &m.prof},
                          {"CPSI", &m.cpsi}});
    });
    // sim is added directly, not through AddStateCommand, since its answer can have zero to two
    // lines.
    table.Add("sim", Sims);
    AddStateCommand(table, "time", [](const LiveState& s) {
        return FieldLine({{"TIME", &s.time}});
    });
    AddStateCommand(table, "tcnt", [](const LiveState& s) {
        return FieldLine({{"TCNT", &s.tcnt}});
    });
}

}  // namespace kvxemu
