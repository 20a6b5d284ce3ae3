/*
 * Builds the servers' configuration, either from the settings file and environment or as a fixed
 * set for tests. fromSettings() starts from the defaults in ServerConfig and passes each as the
 * fallback of its key, together with the range or check the value must meet. Most values are plain
 * numbers; the room list is a small text format of its own, taken apart by parseRooms(),
 * parseRoom() and parseDeskList(). The lobby and the services read their own keys from the same
 * settings.
 */
#include "server/core/ServerConfig.h"

#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "platform/QMComRecords.h"
#include "server/core/ServerLimits.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace velmora::server {

namespace {

// `minimum` is -1 for the two robot waits, which have a negative setting, 0 for most of the
// others, and higher where a zero would be no usable interval.
std::chrono::milliseconds millis(const QM::QMSettings& s, settings::Key key, std::chrono::milliseconds fallback,
                                 std::int64_t minimum)
{
    // At most a day: a longer wait is a typing error, and it keeps every deadline far from overflow.
    constexpr std::int64_t kMaxMillis = 24LL * 3600 * 1000;
    return std::chrono::milliseconds(s.getInt64(key, fallback.count(), minimum, kMaxMillis));
}

// 0 is in range, and is what forTests() uses for its ports.
int port(const QM::QMSettings& s, settings::Key key, int fallback)
{
    return static_cast<int>(s.getInt64(key, fallback, 0, 65535));
}

// The port of a "host:port" text, or 0 when it has none.
int portOfHost(std::string_view host)
{
    const std::size_t colon = host.rfind(':');
    if (colon == std::string_view::npos || host.find(':') != colon) {
        return 0; // no port, or an IPv6 address without brackets
    }
    int value = 0;
    const std::string_view digits = host.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must run to the end of the text: "localhost:8080" gives 8080, while "localhost:",
    // "localhost:80x" and "localhost:70000" give 0, which fromSettings() takes as no port named.
    if (ec != std::errc() || end != digits.data() + digits.size() || value <= 0 || value > 65535) {
        return 0;
    }
    return value;
}

// Tries the user's data directory, then the home directory, then a file in the working directory.
// The directories are not created here.
std::string defaultDbPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A variable that is empty or holds a relative path is passed over, since the database would
    // otherwise move with the directory the server is started from.
    if (data != nullptr && *data == '/') {
        return std::string(data) + "/velmora/server.sqlite3";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') {
        return std::string(home) + "/.local/share/velmora/server.sqlite3";
    }
    return "velmora-server.sqlite3";
}

// Accepts decimal digits that fill the whole text, with no spaces or plus sign. `out` is written
// on success alone.
bool parseUnsigned(std::string_view text, std::int64_t maximum, std::int64_t& out)
{
    if (text.empty()) {
        return false;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads a minus sign, hence the test for negatives; a number too large for 64 bits
    // comes back as an error in `ec`. The 64-bit value lets UINT32_MAX serve as a maximum.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > maximum) {
        return false;
    }
    out = value;
    return true;
}

// A password as a room or a desk keeps it: compared as typed; printable ASCII only, at most the client's field.
bool validPassword(std::string_view password)
{
    if (password.size() > limits::kMaxRoomPasswordBytes) {
        return false;
    }
    for (const char c : password) {
        // Space (0x20) is refused too. Bytes from 0x80 up fail whether char is signed (negative,
        // below 0x21) or unsigned (above 0x7E).
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// "3|5" into desk indexes 2 and 4, each within `desks`.
bool parseDeskList(std::string_view text, int desks, std::vector<int>& out)
{
    // A bar at the end is accepted: "3|" leaves an empty rest and yields {2}. An empty item before
    // a bar is not, because parseUnsigned() refuses empty text.
    while (!text.empty()) {
        const std::size_t bar = text.find('|');
        std::int64_t number = 0;
        if (!parseUnsigned(text.substr(0, bar), limits::kMaxDesks, number) || number < 1 || number > desks) {
            return false;
        }
        // Desks are numbered from 1 in the settings and from 0 in the code; the range test above
        // keeps the index from going negative.
        out.push_back(static_cast<int>(number - 1));
        if (bar == std::string_view::npos) {
            break;
        }
        text.remove_prefix(bar + 1);
    }
    // An empty list is an error, so "locked=" makes the whole room entry invalid.
    return !out.empty();
}

// One room: least money, most money, base and desk count, then options in any order.
// "1000,50000,2,16,locked=5,desk3=168" describes the junior room of defaultRooms(): desk index 4
// locked, desk index 2 with password "168". `out` may be half filled when this returns false, so
// the caller has to discard it.
bool parseRoom(std::string_view entry, RoomSettings& out)
{
    std::vector<std::string_view> fields;
    // Commas are split before anything else is looked at, so a password cannot contain one;
    // parseRooms() has already split at semicolons in the same way.
    while (true) {
        const std::size_t comma = entry.find(',');
        fields.push_back(entry.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        entry.remove_prefix(comma + 1);
    }
    if (fields.size() < 4) {
        return false;
    }
    std::int64_t minMoney = 0;
    std::int64_t maxMoney = 0;
    std::int64_t base = 0;
    std::int64_t desks = 0;
    // A maximum of 0 is exempt from the ordering test, so "20000,0,10,8" is valid while
    // "5000,1000,5,12" is not. The limits also make the narrowing casts below lossless.
    if (!parseUnsigned(fields[0], UINT32_MAX, minMoney) || !parseUnsigned(fields[1], UINT32_MAX, maxMoney) ||
        !parseUnsigned(fields[2], 1000000, base) || !parseUnsigned(fields[3], limits::kMaxDesks, desks) || desks < 1 ||
        base < 1 || (maxMoney != 0 && maxMoney < minMoney)) {
        return false;
    }
    out.minMoney = static_cast<std::uint32_t>(minMoney);
    out.maxMoney = static_cast<std::uint32_t>(maxMoney);
    out.base = base;
    // Set before the options are read, because locked= and deskN= are checked against this room's
    // own count.
    out.desks = static_cast<int>(desks);
    out.password.clear();
    for (std::size_t i = 4; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos) {
            // The older form: a fifth field is the room's password.
            if (i != 4 || !validPassword(field)) {
                return false;
            }
            // An empty fifth field, as in "0,0,1,8,", is valid and means no password. One with an
            // equals sign never gets here; it is read as an option.
            out.password = std::string(field);
            continue;
        }
        const std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        if (key == "password") {
            if (!validPassword(value)) {
                return false;
            }
            // Given twice, the later password wins. An empty value is allowed here, unlike for a
            // single desk.
            out.password = std::string(value);
        } else if (key == "kind") {
            if (value == "normal") {
                out.kind = RoomSettings::Kind::Normal;
            } else if (value == "queue") {
                out.kind = RoomSettings::Kind::Queue;
            } else if (value == "auto") {
                out.kind = RoomSettings::Kind::AutoDesk;
            } else {
                return false;
            }
        } else if (key == "locked") {
            if (!parseDeskList(value, out.desks, out.lockedDesks)) {
                return false;
            }
        } else if (key.size() > 4 && key.substr(0, 4) == "desk") {
            std::int64_t number = 0;
            // key.substr(4) is what follows "desk", so "desk3" gives 3. An empty password is
            // refused: a desk without one is simply not listed.
            if (!parseUnsigned(key.substr(4), limits::kMaxDesks, number) || number < 1 || number > out.desks ||
                value.empty() || !validPassword(value)) {
                return false;
            }
            out.deskPasswords[static_cast<int>(number - 1)] = std::string(value);
        } else {
            // An unknown option fails the entry, so a misspelt "lock=5" is reported and does not
            // quietly leave the desk open.
            return false;
        }
    }
    return true;
}

} // namespace

// The address handed to clients. A wildcard bind address means every interface and is no address
// to connect to, so it becomes the loopback address of the same family, which works for clients on
// this machine; others need advertiseHost.
std::string ServerConfig::publicHost() const
{
    if (!advertiseHost.empty()) {
        return advertiseHost;
    }
    if (bindAddress == "0.0.0.0" || bindAddress.empty()) {
        return "127.0.0.1";
    }
    if (bindAddress == "::") {
        return "::1";
    }
    return bindAddress;
}

// Seven rooms, used when the settings give no valid list. They cover a money range, a locked desk,
// a desk password, a room password and the three kinds, so a fresh install shows each feature.
std::vector<RoomSettings> ServerConfig::defaultRooms()
{
    using Kind = RoomSettings::Kind;
    RoomSettings starter{0, 0, 1, 24, {}};
    RoomSettings junior{1000, 50000, 2, 16, {}};
    junior.lockedDesks = {4};            // desk 5: closed by the operator
    junior.deskPasswords = {{2, "168"}}; // desk 3: a table of friends
    RoomSettings middle{5000, 200000, 5, 12, {}};
    RoomSettings senior{20000, 0, 10, 8, {}};
    RoomSettings friends{0, 0, 1, 8, "8888"};
    RoomSettings queue{0, 0, 2, 16, {}};
    queue.kind = Kind::Queue;
    RoomSettings quick{0, 0, 1, 16, {}};
    quick.kind = Kind::AutoDesk;
    return {starter, junior, middle, senior, friends, queue, quick};
}

std::vector<RoomSettings> ServerConfig::testRooms()
{
    return {RoomSettings{0, 0, 1, 16, {}}, RoomSettings{1000, 0, 10, 16, {}}, RoomSettings{20000, 0, 100, 16, {}}};
}

// Entries are collected in a local list and moved to `out` at the end, so a failure leaves `out`
// untouched. One bad entry rejects the whole list.
bool ServerConfig::parseRooms(const std::string& text, std::vector<RoomSettings>& out)
{
    std::vector<RoomSettings> rooms;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view entry = rest.substr(0, semi);
        RoomSettings room;
        if (!parseRoom(entry, room)) {
            return false;
        }
        rooms.push_back(room);
        // A semicolon at the end is accepted, since the rest is then empty and the loop stops. Two
        // in a row give an empty entry, which has fewer than four fields and fails.
        if (semi == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(semi + 1);
    }
    // The room ports follow one another; ten rooms are plenty for a reference server.
    if (rooms.empty() || rooms.size() > 10) {
        return false;
    }
    out = std::move(rooms);
    return true;
}

// Every field keeps its declared default unless a setting replaces it. The order matters where a
// later value builds on an earlier one, as the web port does on the API host.
ServerConfig ServerConfig::fromSettings(const QM::QMSettings& s)
{
    ServerConfig c;
    const auto validHost = [](std::string_view host) { return QM::QMSettings::isValidHost(host); };
    c.bindAddress = s.getString(settings::kBind, c.bindAddress, validHost);
    // The room record carries the address with its terminator; a client refuses a longer one.
    c.advertiseHost = s.getString(settings::kAdvertiseHost, "", [](std::string_view host) {
        return QM::QMSettings::isValidHost(host) && host.size() < sizeof(QM::tagComRoomInfo::serverAddress);
    });
    c.platformPort = s.platformPort();
    c.roomPort = port(s, settings::kRoomPort, c.roomPort);
    c.privateRoomPort = port(s, settings::kPrivateRoomPort, c.privateRoomPort);
    // The client reaches the web API at its "api_host"; when that names a port, the server listens there.
    const int apiPort = portOfHost(s.apiHost());
    // An explicit web port setting comes first, then the port in the API host, then the built-in
    // default.
    c.webPort = port(s, settings::kWebPort, apiPort != 0 ? apiPort : c.webPort);
    c.dbPath = s.getString(settings::kDbPath, defaultDbPath(),
                           [](std::string_view path) { return !path.empty() && path.size() < 4096; });

    // These four must agree with the client's, so they come from the accessors of the shared
    // settings and not from server keys.
    c.handshakeKey = s.handshakeKey();
    c.checkDivisor = s.checkDivisor();
    c.clientToken = s.clientToken();
    c.clientFixed = s.clientFixed();

    const std::string roomsText = s.getString(settings::kRooms, "");
    c.rooms = defaultRooms();
    // An empty setting means the defaults without a warning. The warning names the key and not its
    // text, which may contain room passwords.
    if (!roomsText.empty() && !parseRooms(roomsText, c.rooms)) {
        QM::QMLog::logWarning("settings: \"%s\" is not a valid room list; the default rooms are used",
                              settings::kRooms.fileKey);
        c.rooms = defaultRooms();
    }
    c.lobby = LobbyConfig::fromSettings(s);
    c.privateDesks = static_cast<int>(s.getInt64(settings::kPrivateDesks, c.privateDesks, 1, limits::kMaxDesks));
    c.privateServers =
        static_cast<int>(s.getInt64(settings::kPrivateServers, c.privateServers, 1, limits::kMaxPrivateServers));
    // The two round counts and the two card costs below are parallel: index 0 of one goes with
    // index 0 of the other. A cost may be 0, a round count may not.
    c.privateRounds[0] = static_cast<int>(s.getInt64(settings::kPrivateRounds1, c.privateRounds[0], 1, 255));
    c.privateRounds[1] = static_cast<int>(s.getInt64(settings::kPrivateRounds2, c.privateRounds[1], 1, 255));
    c.roomCardCost[0] = static_cast<int>(s.getInt64(settings::kRoomCardCost1, c.roomCardCost[0], 0, 1000));
    c.roomCardCost[1] = static_cast<int>(s.getInt64(settings::kRoomCardCost2, c.roomCardCost[1], 0, 1000));
    c.initialMoney = s.getInt64(settings::kInitialMoney, c.initialMoney, 0, 1000000000000LL);
    c.initialRoomCards = s.getInt64(settings::kInitialRoomCards, c.initialRoomCards, 0, 1000000);
    c.news = s.getString(settings::kNews, c.news,
                         [](std::string_view text) { return text.size() < limits::kChatTextBytes; });

    // The minimum of -1 keeps a negative wait distinct from 0; forTests() uses both, 0 for
    // robotWait and -1 for privateRobotWait.
    c.robotWait = millis(s, settings::kRobotWait, c.robotWait, -1);
    c.privateRobotWait = millis(s, settings::kPrivateRobotWait, c.privateRobotWait, -1);
    c.movePause = millis(s, settings::kMovePause, c.movePause, 0);
    c.playTimeout = millis(s, settings::kPlayTimeout, c.playTimeout, 0);
    c.claimTimeout = millis(s, settings::kClaimTimeout, c.claimTimeout, 0);
    c.dissolveTimeout = millis(s, settings::kDissolveTimeout, c.dissolveTimeout, 0);
    c.privateIdle = millis(s, settings::kPrivateIdle, c.privateIdle, 0);
    // Floors of 100 ms and 1 s: unlike the waits above, these two cannot be set to 0.
    c.probeInterval = millis(s, settings::kProbeInterval, c.probeInterval, 100);
    c.idleTimeout = millis(s, settings::kIdleTimeout, c.idleTimeout, 1000);
    // The memory below is set in KiB but kept in bytes: the default of 19 MiB is offered as 19456
    // and multiplied back to 19922944. Changing either cost makes PasswordHash::needsRehash() true
    // for verifiers made at the old one.
    c.passwordCost.passes = static_cast<unsigned long long>(
        s.getInt64(settings::kPasswordPasses, static_cast<std::int64_t>(c.passwordCost.passes), 1, 100));
    // Argon2id needs at least 8 KiB; 4 GiB is far past what a login may cost.
    c.passwordCost.memoryBytes =
        static_cast<std::size_t>(s.getInt64(settings::kPasswordMemoryKib,
                                            static_cast<std::int64_t>(c.passwordCost.memoryBytes / 1024), 8,
                                            4 * 1024 * 1024)) *
        1024;
    // Capped at INT64_MAX because the settings deliver a signed number; the upper half of the
    // unsigned range cannot be set.
    c.seed = static_cast<std::uint64_t>(s.getInt64(settings::kSeed, 0, 0, INT64_MAX));

    // For limits where 0 is allowed. In RateBudget a count of 0 never refuses, and in a
    // FailureThrottle policy it turns the back-off or lock-out off.
    const auto count = [&s](settings::Key key, int fallback, int maximum) {
        return static_cast<int>(s.getInt64(key, fallback, 0, maximum));
    };
    // Not read through count(): the least is 16, so this limit cannot be set to 0.
    c.maxConnections = static_cast<int>(s.getInt64(settings::kMaxConnections, c.maxConnections, 16, 1000000));
    c.linksPerAddress = count(settings::kLinksPerAddress, c.linksPerAddress, 1000000);
    c.loginDeadline = millis(s, settings::kLoginDeadline, c.loginDeadline, 0);
    c.messagesPerMinute = count(settings::kMessagesPerMinute, c.messagesPerMinute, 10000000);
    c.chatPerMinute = count(settings::kChatPerMinute, c.chatPerMinute, 1000000);
    c.voicePerMinute = count(settings::kVoicePerMinute, c.voicePerMinute, 1000000);
    c.seatMovesPerMinute = count(settings::kSeatMovesPerMinute, c.seatMovesPerMinute, 1000000);
    // At least what one message holds; at most 1 GiB.
    c.sendQueueBytes = static_cast<std::size_t>(s.getInt64(
                           settings::kSendQueueKib, static_cast<std::int64_t>(c.sendQueueBytes >> 10), 8, 1 << 20))
                       << 10;
    // Also in KiB: the fallback is shifted down by 10 bits and the result back up, so a setting of
    // 64 becomes 65536 bytes. The largest, 1 << 20 KiB, is 1 GiB.
    c.relayDropBytes = static_cast<std::size_t>(s.getInt64(
                           settings::kRelayDropKib, static_cast<std::int64_t>(c.relayDropBytes >> 10), 1, 1 << 20))
                       << 10;
    c.agreeTimeout = millis(s, settings::kAgreeTimeout, c.agreeTimeout, 0);
    c.privateAgreeTimeout = millis(s, settings::kPrivateAgreeTimeout, c.privateAgreeTimeout, 0);
    c.loginBackoffAfter = count(settings::kLoginBackoffAfter, c.loginBackoffAfter, 1000000);
    c.loginLockoutAfter = count(settings::kLoginLockoutAfter, c.loginLockoutAfter, 1000000);
    c.addressLoginLockoutAfter = count(settings::kAddressLoginLockoutAfter, c.addressLoginLockoutAfter, 1000000);
    c.loginLockout = millis(s, settings::kLoginLockout, c.loginLockout, 0);
    c.roomNumberFailures = count(settings::kRoomNumberFailures, c.roomNumberFailures, 1000000);
    c.addressRoomNumberFailures = count(settings::kAddressRoomNumberFailures, c.addressRoomNumberFailures, 1000000);
    c.roomNumberWindow = millis(s, settings::kRoomNumberWindow, c.roomNumberWindow, 0);
    c.openRoomsPerMinute = count(settings::kOpenRoomsPerMinute, c.openRoomsPerMinute, 1000000);
    c.guestsPerAddressPerHour = count(settings::kGuestsPerAddressPerHour, c.guestsPerAddressPerHour, 1000000);
    c.webLinksPerAddress = count(settings::kWebLinksPerAddress, c.webLinksPerAddress, 1000000);
    // At least 100 ms, so this deadline cannot be set to 0 as loginDeadline can.
    c.webRequestDeadline = millis(s, settings::kWebRequestDeadline, c.webRequestDeadline, 100);
    c.services = ServiceConfig::fromSettings(s);
    return c;
}

// Reads neither file nor environment, so a test behaves alike on every machine. Fields not set
// here keep their declared defaults.
ServerConfig ServerConfig::forTests()
{
    ServerConfig c;
    c.platformPort = 0;
    c.roomPort = 0;
    c.privateRoomPort = 0;
    c.webPort = 0;
    // SQLite's name for a database held in memory: it starts empty and is gone when its connection
    // closes.
    c.dbPath = ":memory:";
    c.rooms = testRooms();
    // The shipped defaults of the shared settings, so that a client on its default settings speaks with it.
    c.handshakeKey = QM::QMSettings::kDefaultHandshakeKey;
    c.checkDivisor = QM::QMSettings::kDefaultCheckDivisor;
    c.clientToken = QM::QMSettings::kDefaultClientToken;
    c.clientFixed = QM::QMSettings::kDefaultClientFixed;
    c.privateDesks = 8;
    c.robotWait = Millis(0);
    c.privateRobotWait = Millis(-1);
    c.movePause = Millis(0);
    c.playTimeout = Millis(0);
    c.claimTimeout = Millis(0);
    c.dissolveTimeout = Millis(0);
    c.privateIdle = Millis(0);
    // 8 KiB and one pass are also the lowest values fromSettings() accepts.
    c.passwordCost = PasswordCost{1, 8 * 1024}; // the cheapest Argon2id: tests log in often
    // The limits stay, but none of the deadlines: a test sets the one it checks.
    c.loginDeadline = Millis(0);
    c.agreeTimeout = Millis(0);
    c.privateAgreeTimeout = Millis(0);
    // Fixed, so that each test server starts from the same seed.
    c.seed = 1;
    c.services = ServiceConfig::forTests();
    return c;
}

} // namespace velmora::server
