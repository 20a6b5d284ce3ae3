#pragma once
// The user-default store: the small remembered choices of the player (account name, remember-password option,
// sound switches, voice type, last lobby page, private-room number, contest slots), kept as bool, integer and text
// values under text keys.
//
// Values live in memory; flush() writes them all to one JSON file under the user's data folder
// (FileUtils::writablePath() + "/UserDefault.json", that is $XDG_DATA_HOME/velmora on desktop) through an atomic
// replace, so a crash or a full disk leaves the previous file whole. The file is read once when the store is opened.
//
// Secrets do not belong here: the remembered login password goes to ProtectedStorage, which keeps its own file.
//
// A key holds one type at a time; reading it as another type gives the fallback (a bool is not an integer here).
// Setting a key to another type replaces it.
//
// Thread safety: every member locks the store; safe from any thread. Screens use it on the UI thread.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class UserDefaults
{
public:
    // The process-wide store on the user's data folder, opened on first use. With no data folder (no home) it keeps
    // values in memory only and flush() fails. In a client context (ClientContext): that client's own store, in
    // memory only.
    static UserDefaults& shared();

    // A store on the given file (read at once when it exists).
    explicit UserDefaults(std::string path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Switches to another file: unflushed values are dropped and the file's values are read (a missing file gives an
    // empty store). Hosts and tests point the shared store at their own file with it.
    void open(std::string path);
    std::string path() const;

    bool getBool(std::string_view key, bool fallback = false) const;
    int getInt(std::string_view key, int fallback = 0) const;
    std::string getText(std::string_view key, std::string_view fallback = {}) const;
    bool contains(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, int value);
    void setText(std::string_view key, std::string_view value);
    void remove(std::string_view key);

    // Writes the values when they changed since the last flush or load. True when the file now holds them; false
    // when writing failed (the previous file is left intact and the values stay pending for the next flush).
    bool flush();
    // True when values changed since the last flush or load.
    bool hasUnflushedChanges() const;

    // Rereads the file, dropping unflushed changes. False when the file exists but cannot be read or parsed (the
    // store is then empty).
    bool reload();

private:
    using Value = std::variant<bool, int, std::string>;

    bool loadLocked();
    std::string serializeLocked() const;
    template <typename T>
    void setLocked(std::string_view key, T value);

    mutable std::mutex mutex_;
    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

} // namespace engine
