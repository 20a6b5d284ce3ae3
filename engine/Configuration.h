#pragma once
// The configuration dictionary: named values (bool, int, text) shared by the whole process.
//
// The application writes "bEnterBackground" on the UI thread when it goes to the background and back, the web API's
// feature switches land here ("bControl" among them), and each socket reader thread reads both while it classifies
// received messages. Reads convert between the kinds the way a reader expects (see getBool).
//
// Thread safety: every member is safe to call from any thread.

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace engine {

class Configuration
{
public:
    using Value = std::variant<bool, int, std::string>;

    // The process-wide dictionary.
    static Configuration& shared();

    void setBool(std::string_view name, bool value) { set(name, Value(value)); }
    void setInt(std::string_view name, int value) { set(name, Value(value)); }
    void setString(std::string_view name, std::string value) { set(name, Value(std::move(value))); }
    void set(std::string_view name, Value value);
    void remove(std::string_view name);
    bool has(std::string_view name) const;

    // A bool as stored; an int is true when not 0; a text is true unless it is empty, "0" or "false".
    bool getBool(std::string_view name, bool fallback = false) const;
    // An int as stored; a bool gives 0 or 1; a text gives its decimal value, or the fallback when it is not a number.
    int getInt(std::string_view name, int fallback = 0) const;
    // A text as stored; a bool gives "true" or "false"; an int its decimal form.
    std::string getString(std::string_view name, std::string fallback = {}) const;

    void clear();

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
};

} // namespace engine
