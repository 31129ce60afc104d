#pragma once
// JsonLine: one line of `keyview --json`, a flat JSON object (read by
// json_object.h, which the keyview tests read the lines with too).
//
// Values are kept as canonical text: numbers and booleans as written,
// strings quoted with their escapes resolved ("\"a\"" for the text a), so
// two lines compare equal when they carry the same members whatever their
// order. Nested objects and arrays are not part of keyview's output and make
// a line invalid.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class JsonLine {
public:
    JsonLine() = default;
    // Nothing when the text is not one flat object.
    static std::optional<JsonLine> parse(std::string_view text);

    JsonLine &set(const std::string &name, int64_t number);
    JsonLine &set(const std::string &name, bool flag);
    JsonLine &set(const std::string &name, const char *text) { return setText(name, text); }
    JsonLine &setText(const std::string &name, std::string_view text);

    // The member's value as canonical text; empty when absent.
    std::string value(const std::string &name) const;
    // The member's value, which is no longer in the line; empty when absent.
    std::string take(const std::string &name);
    std::optional<int64_t> number(const std::string &name) const;
    bool isEvent(std::string_view event) const;

    // Members in name order, for messages.
    std::string toString() const;

    friend bool operator==(const JsonLine &, const JsonLine &) = default;

private:
    std::map<std::string, std::string> m_members;
};
