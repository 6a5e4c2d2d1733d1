// Configuration files: XML with the root element "ParamList" and one element
//   <param name="EGTS_VEHICLE_VIN" value="..."/>
// per parameter. The writer puts the 137 parameters that files carry in a fixed order; the
// reader takes them in any order, ignores what it does not know and starts from the built-in
// defaults, so a file that sets one parameter leaves every other at its default. The same
// format serves the defaults file "Defaults.xml" beside the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <string_view>

#include "config/ConfigData.h"

namespace kvx {

inline constexpr char kDefaultsFileName[] = "Defaults.xml";
// A configuration file holds about 6 KB; a file beyond this bound is refused before it is read.
inline constexpr qint64 kMaxConfigFileBytes = 4 * 1024 * 1024;

// The parameter names of a written file, in their order (every parameter that files carry).
std::span<const std::string_view> ConfigFileOrder();

// A number of a file's value: optional leading blanks, an optional "+" or "-", then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing after the digits.
// Unsigned: 0..4294967295 ("-0" is 0). Signed: -2147483648..2147483647. Anything else: none.
std::optional<quint32> ParseFileNumber(QStringView text);
std::optional<qint32> ParseFileSignedNumber(QStringView text);

// Why a configuration document was not loaded.
struct TConfigLoadError {
    enum TKind {
        None,
        Unreadable,    // the file could not be opened
        NotXml,        // not well-formed XML, or no element at all
        OtherRoot,     // the root element is not "ParamList"
        NoParameters,  // "ParamList" holds nothing
        // "ParamList" holds no parameter that files carry
        NoKnownParameters,
    };
    TKind kind = None;
    // What the XML reader said, or the name of the root found, or for an unreadable file its
    // cause in the interface language (FileErrorText); may be empty.
    QString detail;
};

// Reads a configuration document into `config`: the built-in defaults overlaid with every
// parameter of the document that files carry. False, with `config` unchanged, when the document
// is not well-formed XML, its root is not "ParamList", the root has no child, or none of its
// children is a parameter that files carry (such a file would load as the built-in defaults,
// which nobody meant to write to a unit); `error` then says why. Only the document up to the end
// of its root element is read.
bool LoadConfigFromBytes(const QByteArray& bytes, TConfigData& config,
                         TConfigLoadError* error = nullptr);
// The same from a file; also false when it cannot be opened, is no regular file (a named pipe, a
// device) or is larger than kMaxConfigFileBytes.
bool LoadConfigFromFile(const QString& fileName, TConfigData& config,
                        TConfigLoadError* error = nullptr);

// The document of `config`: no declaration, no byte-order mark, UTF-8, each element on a line
// of its own indented by two blanks, lines ended by LF.
QByteArray ConfigFileBytes(const TConfigData& config);
// Writes that document, creating or replacing the file through WriteFileAtomically (see there
// for what a failed or cut-off save leaves). False, with `reason` set, when it could not be
// written.
bool SaveConfigToFile(const QString& fileName, const TConfigData& config,
                      QString* reason = nullptr);

// Fills `config` from `folder`/Defaults.xml, or with the built-in defaults when that file is
// missing or unusable; an unusable one is named with the reason on the warning output.
void LoadDefaultConfig(TConfigData& config, const QString& folder);

}  // namespace kvx
