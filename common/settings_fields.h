// The user settings of the record by their field names, as text: what the
// host command shows, and KEY=VALUE assignments checked against each field's
// valid values. String and list fields go through the typed pool setters.
#pragma once

#include "common/driver_devmode.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmocommon {

struct SettingText {
    std::string key;
    std::string value;  // passwords only say whether one is set
};

// Every field in record order, per-job fields included.
std::vector<SettingText> describeSettings(const DriverDevmode& dm);

// Applies "KEY=VALUE" to `dm`. On failure `dm` is unchanged and `error` holds
// one line for the user (unknown key, value outside the field's valid values,
// a field that is set per job, a list that does not fit the pool).
bool applySetting(DriverDevmode& dm, std::string_view assignment, std::string& error);

// Gives every field of a stored record that `applySetting` would refuse as
// it stands (and dmFields bits the printer does not know) its built-in
// default; returns those fields with the values they had.
std::vector<SettingText> repairSettings(DriverDevmode& dm);

// The keys `applySetting` accepts, in record order.
std::vector<std::string> settableKeys();

}  // namespace velmocommon
