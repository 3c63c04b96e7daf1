/*
 * Parses the simulated-unit list into UnitDescriptions. The text splits on ';' into items. Each
 * item splits on ',' into a model:serial head and key=value options, and each value goes through a
 * checked parser for counts, numbers, ranges or paces. Every error throws std::invalid_argument
 * naming the whole item. Serial numbers are checked for uniqueness across the list as each unit is
 * added.
 */
#include "simulator/UnitListParser.h"

#include "simulator/DefaultRides.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace simulator {
namespace {

// Far beyond what a demo needs, and still quick to lay out when the module loads.
constexpr uint32_t MAX_DEFAULT_RIDES = 100;

// Every parse error passes through here, so each message ends with the item it was found in.
[[noreturn]] void fail(const std::string& item, const std::string& what) {
    throw std::invalid_argument("simulated units: " + what + " in \"" + item + "\"");
}

// Empty pieces are kept: "a;;b" gives a, an empty piece and b. An empty text gives one empty
// piece, so a caller's parts[0] always exists.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return pieces;
        from = at + 1;
    }
}

// An empty string, or one of blanks only, becomes empty.
std::string trim(const std::string& text) {
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A decimal count without sign or blanks, at most `max`.
uint32_t parseCount(const std::string& item, const std::string& text, uint32_t max) {
    // At most ten digits keeps strtoull within range, so the comparison with max sees the true
    // value. Leading zeros count toward the ten.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        fail(item, "\"" + text + "\" is not a count");
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > max) fail(item, "\"" + text + "\" is above " + std::to_string(max));
    return static_cast<uint32_t>(value);
}

double parseNumber(const std::string& item, const std::string& text) {
    // Only digits and dots pass, so signs, exponents and blanks are refused. strtod must then
    // consume the whole text, which rejects "1.2.3" and "." alike, and a value too large to
    // represent fails the finite check.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        fail(item, "\"" + text + "\" is not a number");
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) fail(item, "\"" + text + "\" is not a number");
    return value;
}

RequestRange parseRange(const std::string& item, const std::string& text) {
    const size_t dash = text.find('-');
    const uint32_t first = parseCount(item, text.substr(0, dash), UINT32_MAX);
    if (first == 0) fail(item, "requests are counted from 1");
    // The second field counts requests: "3" gives {3, 1}, "3-5" gives {3, 3} and "3-" gives {3, 0}
    // for an open end.
    if (dash == std::string::npos) return RequestRange{first, 1};
    const std::string lastText = text.substr(dash + 1);
    if (lastText.empty()) return RequestRange{first, 0};
    const uint32_t last = parseCount(item, lastText, UINT32_MAX);
    if (last < first) fail(item, "the range \"" + text + "\" ends before it starts");
    if (last - first == UINT32_MAX) return RequestRange{first, 0};
    return RequestRange{first, last - first + 1};
}

// "a" or "axb": the parts before and after the x.
std::pair<std::string, std::string> splitTimes(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return {text, std::string()};
    return {text.substr(0, x), text.substr(x + 1)};
}

LinePace parsePace(const std::string& item, const std::string& text) {
    // The named paces are tried first; anything else must be a plain number of at least 1.
    if (text == "line") return serialLinePace();
    if (text == "fast") return immediatePace();
    const double factor = parseNumber(item, text);
    if (factor < 1.0) fail(item, "a pace factor is at least 1");
    return fasterPace(factor);
}

void parseSerial(const std::string& item, const std::string& serial) {
    const char* const allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-";
    if (serial.empty() || serial.size() > 15 || serial.find_first_not_of(allowed) != std::string::npos)
        fail(item, "a serial number has 1 to 15 of A-Z, a-z, 0-9, '.', '_' and '-'");
}

UnitDescription parseUnit(const std::string& item) {
    const std::vector<std::string> parts = split(item, ',');
    const std::string head = trim(parts[0]);
    // The first colon splits the model from the serial, so a serial containing ':' is refused by
    // parseSerial.
    const size_t colon = head.find(':');
    if (colon == std::string::npos) fail(item, "a unit is written model:serial");

    UnitDescription unit;
    const std::string model = head.substr(0, colon);
    if (model == "gps")
        unit.model = HeadUnitModel::OrvekGps;
    else if (model == "orvek1")
        unit.model = HeadUnitModel::Orvek1;
    else
        fail(item, "the model \"" + model + "\" is neither gps nor orvek1");
    unit.serialNumber = head.substr(colon + 1);
    parseSerial(item, unit.serialNumber);

    std::set<std::string> seen;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string option = trim(parts[i]);
        const size_t equals = option.find('=');
        if (equals == std::string::npos) fail(item, "the option \"" + option + "\" is not written key=value");
        const std::string key = option.substr(0, equals);
        const std::string value = option.substr(equals + 1);
        // Repeatable keys bypass the seen set, so each occurrence appends another range or page
        // drop.
        const bool repeatable = key == "silent" || key == "damage" || key == "drop";
        if (!repeatable && !seen.insert(key).second) fail(item, "the option \"" + key + "\" is given twice");

        if (key == "rides") {
            // The model is already known from the head, so the default rides match it.
            unit.rides = defaultRides(unit.model, parseCount(item, value, MAX_DEFAULT_RIDES));
        } else if (key == "pace") {
            unit.pace = parsePace(item, value);
        } else if (key == "silent") {
            unit.faults.silent.push_back(parseRange(item, value));
        } else if (key == "damage") {
            unit.faults.damaged.push_back(parseRange(item, value));
        } else if (key == "trickle") {
            const auto [pieces, gap] = splitTimes(value);
            if (gap.empty()) fail(item, "a trickle is written pieces x gap");
            // A trickle needs 1 to 4096 pieces. The gap goes through parseNumber, so it cannot be
            // negative.
            const uint32_t count = parseCount(item, pieces, 4096);
            if (count == 0) fail(item, "a trickle has at least one piece");
            unit.faults.rideListTrickle = Trickle{count, parseNumber(item, gap)};
        } else if (key == "drop") {
            // Only the first x splits. With nothing after it, the page is lost once. The page is
            // limited to 0xFFFE, so the cast to 16 bits keeps its value.
            const auto [page, times] = splitTimes(value);
            unit.faults.droppedPages.push_back(PageDrop{static_cast<uint16_t>(parseCount(item, page, 0xFFFE)),
                                                        times.empty() ? 1u : parseCount(item, times, UINT32_MAX)});
        } else {
            fail(item, "the option \"" + key + "\" is not known");
        }
    }
    return unit;
}

}  // namespace

std::vector<UnitDescription> parseSimulatedUnits(const std::string& text) {
    std::vector<UnitDescription> units;
    std::set<std::string> serials;
    for (const std::string& piece : split(text, ';')) {
        const std::string item = trim(piece);
        // Blank items are skipped, so an empty text, or one of separators only, gives no units.
        if (item.empty()) continue;
        UnitDescription unit = parseUnit(item);
        // Serials compare exactly, so two serials differing only in letter case are both accepted.
        if (!serials.insert(unit.serialNumber).second)
            fail(item, "the serial number " + unit.serialNumber + " is given twice");
        units.push_back(std::move(unit));
    }
    return units;
}

}  // namespace simulator
