// The application firmware's configuration parameters: typed values that "pget" shows, "pset"
// changes, "psave" keeps and "pload" brings back.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace kvxemu {

// The form of a parameter's value, as the unit shows it and takes it.
enum class ParamType {
    U8,
    U16,
    U32,
    U64,
    I32,        // decimal with an optional "-"
    Text,       // at most maxLength bytes, any byte
    Apn,        // "apn","username","password" (each part at most maxLength bytes)
    Version16,  // "a.b"
    Version32,  // "a.b.c"
};

struct ConfigParam {
    ParamType type = ParamType::U32;
    std::string value;  // as the unit shows it after "Value: "
    std::size_t maxLength = 0;
    bool readOnly = false;  // the unit's own identity values: "pset" refuses them
};

using ConfigParams = std::map<std::string, ConfigParam, std::less<>>;

// Every configuration parameter of the unit, with its factory value.
ConfigParams FactoryConfigParams();

struct ConfigStore {
    ConfigParams live = FactoryConfigParams();
    ConfigParams saved = live;  // what "psave" last kept
    int saves = 0;              // "psave" commands answered OK
    int loads = 0;              // "pload" commands answered OK

    // The value text of a parameter, or nullptr when the store has no such name (exact case).
    const std::string* Value(std::string_view name) const;
};

// Whether `text` is a value the unit takes for `param` (as "pset" checks it).
bool AcceptsValue(const ConfigParam& param, std::string_view text);

}  // namespace kvxemu
