/*
 * Builds a tree of JSON values and writes it as text. The setters turn a value of another kind
 * into an empty object or array first, dropping what it held. Objects are vectors of pairs
 * searched from the front, which keeps the order of insertion and makes each lookup linear. dump()
 * starts the recursive write(), which appends the whole tree to one string.
 */
#include "tools/assetgen/Json.h"

#include <charconv>
#include <cstdio>
#include <cmath>

namespace assetgen {

namespace {

void writeString(std::string& out, const std::string& s)
{
    out.push_back('"');
    // The bytes must be unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative and
    // be escaped as control characters. As it is they pass through unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

void writeNumber(std::string& out, double v)
{
    // JSON has no form for NaN or infinity, so 0 is written to keep the file parseable.
    if (!std::isfinite(v)) {
        out += "0";
        return;
    }
    // Whole numbers lose their decimal part, so 3.0 is written as 3. Below 1e15 a double holds
    // integers exactly and the cast cannot overflow.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        out += std::to_string(static_cast<long long>(v));
        return;
    }
    // to_chars ignores the locale and writes no terminating null, hence the append up to
    // result.ptr. A value that came in as the float 0.1f shows its widened digits,
    // 0.10000000149011612.
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, v); // shortest form that reads back exactly
    out.append(buf, result.ptr);
}

void newline(std::string& out, int indent, int level)
{
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent * level), ' ');
}

} // namespace

Json::Json(engine::Color4B c)
{
    Array a{Json(static_cast<int>(c.r)), Json(static_cast<int>(c.g)), Json(static_cast<int>(c.b))};
    if (c.a != 255) {
        a.emplace_back(static_cast<int>(c.a));
    }
    value_ = std::move(a);
}

Json& Json::set(const std::string& key, Json value)
{
    if (!isObject()) {
        value_ = Object{};
    }
    auto& object = std::get<Object>(value_);
    for (auto& [k, v] : object) {
        if (k == key) {
            // A replaced value keeps its key's old place in the output.
            v = std::move(value);
            return *this;
        }
    }
    object.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::push(Json value)
{
    if (!isArray()) {
        value_ = Array{};
    }
    std::get<Array>(value_).push_back(std::move(value));
    return *this;
}

// Even a read adds a missing key; has() looks without changing anything. The reference points into
// the object's vector, so adding another key may leave it dangling.
Json& Json::operator[](const std::string& key)
{
    if (!isObject()) {
        value_ = Object{};
    }
    auto& object = std::get<Object>(value_);
    for (auto& [k, v] : object) {
        if (k == key) {
            return v;
        }
    }
    object.emplace_back(key, Json());
    return object.back().second;
}

bool Json::has(const std::string& key) const
{
    if (!isObject()) {
        return false;
    }
    for (const auto& [k, v] : std::get<Object>(value_)) {
        if (k == key) {
            return true;
        }
    }
    return false;
}

// Strings, numbers, booleans and null all count as 0.
std::size_t Json::size() const
{
    if (isObject()) {
        return std::get<Object>(value_).size();
    }
    return isArray() ? std::get<Array>(value_).size() : 0;
}

std::string Json::dump(int indent, int depth) const
{
    std::string out;
    write(out, indent, depth, 0);
    out.push_back('\n');
    return out;
}

void Json::write(std::string& out, int indent, int depth, int level) const
{
    // Levels count from 0 at the root: with depth 2 the root and its direct children are spread,
    // and everything deeper stays on one line.
    const bool spread = indent > 0 && level < depth;
    if (std::holds_alternative<std::nullptr_t>(value_)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&value_)) {
        out += *b ? "true" : "false";
    } else if (const double* d = std::get_if<double>(&value_)) {
        writeNumber(out, *d);
    } else if (const std::string* s = std::get_if<std::string>(&value_)) {
        writeString(out, *s);
    } else if (const Array* a = std::get_if<Array>(&value_)) {
        out.push_back('[');
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (i > 0) {
                // When spread, the line break follows the comma directly, so no line ends in a
                // space.
                out += spread ? "," : ", ";
            }
            if (spread) {
                newline(out, indent, level + 1);
            }
            (*a)[i].write(out, indent, depth, level + 1);
        }
        // Empty arrays skip the closing break and stay "[]"; empty objects do likewise.
        if (spread && !a->empty()) {
            newline(out, indent, level);
        }
        out.push_back(']');
    } else {
        // The other kinds have been ruled out above, so this get cannot throw.
        const Object& o = std::get<Object>(value_);
        out.push_back('{');
        for (std::size_t i = 0; i < o.size(); ++i) {
            if (i > 0) {
                out += spread ? "," : ", ";
            }
            if (spread) {
                newline(out, indent, level + 1);
            }
            writeString(out, o[i].first);
            out += ": ";
            o[i].second.write(out, indent, depth, level + 1);
        }
        if (spread && !o.empty()) {
            newline(out, indent, level);
        }
        out.push_back('}');
    }
}

} // namespace assetgen
