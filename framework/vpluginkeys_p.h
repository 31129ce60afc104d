#pragma once
// The "Keys" list of a plugin module's JSON metadata.

#include <optional>
#include <string_view>

#include "vstring.h"

// The texts listed under "Keys" at the top level of json, or nothing when json
// is not a JSON object with a list of texts under "Keys". The reader is strict
// JSON: objects, arrays, texts, numbers and literals are accepted anywhere.
std::optional<VStringList> readPluginKeys(std::string_view json);
