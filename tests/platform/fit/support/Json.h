// A small JSON reader for the reports of the outside FIT checker: enough of JSON to walk a report
// and read its numbers, texts and flags. Numbers are kept as doubles (every value the checker
// prints fits one exactly).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue parse(const std::string& text);  // throws std::runtime_error

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool has(const std::string& key) const;
    // Missing keys and indexes give a null value, so chains of look-ups never throw.
    const JsonValue& operator[](const std::string& key) const;
    const JsonValue& operator[](size_t index) const;
    size_t size() const;

    double number() const;            // throws unless a number
    bool boolean() const;             // throws unless a boolean
    const std::string& text() const;  // throws unless a string

private:
    friend class JsonParser;
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_text;
    std::vector<JsonValue> m_items;
    std::map<std::string, JsonValue> m_members;
};

}  // namespace testsupport
