/*
 * Recursive-descent parser that turns a checker report's text into a JsonValue tree. parse builds
 * a JsonParser over the text, and document parses one value and refuses anything after it except
 * whitespace. As a friend, the parser writes JsonValue's private fields directly. On the read
 * side, wrong kinds, missing keys and out-of-range indexes give a shared null value, while number,
 * boolean and text throw when the kind does not match.
 */
#include "tests/platform/fit/support/Json.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

class JsonParser {
public:
    // Holds a reference, so the text must outlive the parser; the temporary parser in parse ends
    // within that call.
    explicit JsonParser(const std::string& text) : m_text(text) {}

    JsonValue document() {
        JsonValue value = parseValue();
        skipSpace();
        if (m_pos != m_text.size()) fail("trailing text");
        return value;
    }

private:
    // Errors give the offset where parsing stopped, e.g. "JSON: trailing text at 42".
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(m_pos));
    }
    void skipSpace() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    }
    bool take(char c) {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail("unexpected character");
    }
    // Matches the word exactly at the current position, without checking what follows: "trueish"
    // takes "true", then fails as trailing text or at the next separator.
    bool takeWord(const char* word) {
        const std::string w(word);
        if (m_text.compare(m_pos, w.size(), w) != 0) return false;
        m_pos += w.size();
        return true;
    }

    JsonValue parseValue() {
        skipSpace();
        if (m_pos >= m_text.size()) fail("end of text");
        JsonValue value;
        const char c = m_text[m_pos];
        if (c == '{') {
            ++m_pos;
            value.m_kind = JsonValue::Kind::Object;
            // An empty object returns at once. Otherwise members are read while a comma follows,
            // so "{\"a\":1,}" fails in parseString with "expected a string".
            if (take('}')) return value;
            do {
                skipSpace();
                std::string key = parseString();
                expect(':');
                // A repeated key overwrites, so the last value read for it wins.
                value.m_members[key] = parseValue();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++m_pos;
            value.m_kind = JsonValue::Kind::Array;
            // "[1,]" fails as well: the value after the comma reaches strtod at ']' and is refused
            // as a bad value.
            if (take(']')) return value;
            do value.m_items.push_back(parseValue());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            value.m_kind = JsonValue::Kind::String;
            value.m_text = parseString();
        } else if (takeWord("true")) {
            value.m_kind = JsonValue::Kind::Bool;
            value.m_bool = true;
        } else if (takeWord("false")) {
            value.m_kind = JsonValue::Kind::Bool;
        } else if (takeWord("null")) {
        } else {
            // Anything else goes to strtod, which reads as far as it can. If it reads nothing, as
            // with "x", the value is refused; "12abc" stops after 12 and fails at the next
            // separator or as trailing text.
            const char* start = m_text.c_str() + m_pos;
            char* end = nullptr;
            value.m_number = std::strtod(start, &end);
            if (end == start) fail("bad value");
            value.m_kind = JsonValue::Kind::Number;
            m_pos += static_cast<size_t>(end - start);
        }
        return value;
    }

    std::string parseString() {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') fail("expected a string");
        ++m_pos;
        std::string out;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            char c = m_text[m_pos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) fail("bad escape");
            c = m_text[m_pos++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (m_pos + 4 > m_text.size()) fail("bad escape");
                const unsigned long cp = std::strtoul(m_text.substr(m_pos, 4).c_str(), nullptr, 16);
                m_pos += 4;
                // The reports hold ASCII; anything else is only shown, never compared.
                out += cp < 0x80 ? static_cast<char>(cp) : '?';
                break;
            }
            default: out += c;
            }
        }
        // Running out of text before the closing quote fails instead of returning a partial
        // string.
        if (m_pos >= m_text.size()) fail("unterminated string");
        ++m_pos;
        return out;
    }

    const std::string& m_text;
    size_t m_pos = 0;
};

JsonValue JsonValue::parse(const std::string& text) { return JsonParser(text).document(); }

namespace {
// One shared null handed out by reference from failed look-ups, so a chain like
// report["messages"]["x"][0] stays valid when any step is missing.
const JsonValue NULL_VALUE;
}

bool JsonValue::has(const std::string& key) const { return m_kind == Kind::Object && m_members.count(key) != 0; }

const JsonValue& JsonValue::operator[](const std::string& key) const {
    if (m_kind != Kind::Object) return NULL_VALUE;
    auto it = m_members.find(key);
    return it == m_members.end() ? NULL_VALUE : it->second;
}

const JsonValue& JsonValue::operator[](size_t index) const {
    if (m_kind != Kind::Array || index >= m_items.size()) return NULL_VALUE;
    return m_items[index];
}

// Scalars and null report size 0, so a loop over a missing member runs no times.
size_t JsonValue::size() const {
    if (m_kind == Kind::Array) return m_items.size();
    if (m_kind == Kind::Object) return m_members.size();
    return 0;
}

double JsonValue::number() const {
    if (m_kind != Kind::Number) throw std::runtime_error("JSON value is not a number");
    return m_number;
}

bool JsonValue::boolean() const {
    if (m_kind != Kind::Bool) throw std::runtime_error("JSON value is not a boolean");
    return m_bool;
}

const std::string& JsonValue::text() const {
    if (m_kind != Kind::String) throw std::runtime_error("JSON value is not a string");
    return m_text;
}

}  // namespace testsupport
