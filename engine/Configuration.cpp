/*
 * A dictionary of typed values behind one reader-writer lock: readers share it, while set, remove
 * and clear take it alone. Getters convert from whichever kind is stored and return copies, so no
 * caller holds a reference into the table after the lock is released. The caller's fallback covers
 * a missing name and, for getInt, a text that is not a whole number.
 */
#include "engine/Configuration.h"

#include <charconv>
#include <mutex>

namespace engine {

Configuration& Configuration::shared()
{
    static Configuration instance;
    return instance;
}

void Configuration::set(std::string_view name, Value value)
{
    std::unique_lock lock(mutex_);
    // The transparent hash lets the view be looked up directly; a string is built only for a new
    // name. Setting an existing name replaces its kind as well as its value.
    auto it = values_.find(name);
    if (it == values_.end()) {
        values_.emplace(std::string(name), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void Configuration::remove(std::string_view name)
{
    std::unique_lock lock(mutex_);
    auto it = values_.find(name);
    if (it != values_.end()) {
        values_.erase(it);
    }
}

bool Configuration::has(std::string_view name) const
{
    std::shared_lock lock(mutex_);
    return values_.find(name) != values_.end();
}

bool Configuration::getBool(std::string_view name, bool fallback) const
{
    std::shared_lock lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end()) {
        return fallback;
    }
    const Value& v = it->second;
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b;
    }
    if (const int* i = std::get_if<int>(&v)) {
        return *i != 0;
    }
    const std::string& s = std::get<std::string>(v);
    // The match is exact and case-sensitive, so "False" and "00" both count as true.
    return !(s.empty() || s == "0" || s == "false");
}

int Configuration::getInt(std::string_view name, int fallback) const
{
    std::shared_lock lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end()) {
        return fallback;
    }
    const Value& v = it->second;
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b ? 1 : 0;
    }
    if (const int* i = std::get_if<int>(&v)) {
        return *i;
    }
    const std::string& s = std::get<std::string>(v);
    int out = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be consumed: "12" gives 12, but "12px" stops at the "p" and gives the
    // fallback. So do an empty text, a leading "+" or space, and a number too large for int.
    return ec == std::errc() && end == s.data() + s.size() ? out : fallback;
}

std::string Configuration::getString(std::string_view name, std::string fallback) const
{
    std::shared_lock lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end()) {
        return fallback;
    }
    const Value& v = it->second;
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b ? "true" : "false";
    }
    if (const int* i = std::get_if<int>(&v)) {
        return std::to_string(*i);
    }
    return std::get<std::string>(v);
}

void Configuration::clear()
{
    std::unique_lock lock(mutex_);
    values_.clear();
}

} // namespace engine
