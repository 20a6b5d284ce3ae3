#pragma once
// ServerConfig: everything the reference servers are told at start, read from the same settings file and
// environment variables as the client (QMSettings), so that one settings file configures the client, the bots and
// the server alike. The handshake key and divisor, the client token and fixed number and the platform port are the
// client's own settings; the rest are the server's keys, read with QMSettings' generic getters (environment first,
// then the file, then the default). An invalid value takes the default with one warning that names the setting,
// never its value.
//
// Durations are milliseconds. For the robot waits a negative value means "never"; for the time-outs 0 means "no
// time-out" (the seat is waited for).
//
// Thread safety: a plain value; fromSettings reads QMSettings, which is safe from any thread.

#include "common/config/QMSettings.h"
#include "server/core/LobbyConfig.h"
#include "server/core/PasswordHash.h"
#include "server/core/ServiceConfig.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QM {
class QMSettings;
}

namespace velmora::server {

// One ordinary room server: its money limits, the base that turns a round's hu into coins, its desks, and an
// optional room password (checked by the platform's room password check; plain text in the settings).
struct RoomSettings
{
    // How the room seats its players: at a desk the player picks, through the queue (the room rule 0x40000), or at a
    // desk the client picks for the player (the room rule 0x10000).
    enum class Kind
    {
        Normal,
        Queue,
        AutoDesk,
    };

    std::uint32_t minMoney = 0; // coins needed to enter; 0 = none
    std::uint32_t maxMoney = 0; // most coins allowed to enter; 0 = none
    std::int64_t base = 1;      // coins per hu
    int desks = 16;             // 1 to 255
    std::string password;       // empty = none
    Kind kind = Kind::Normal;
    std::vector<int> lockedDesks{};             // desk indexes (from 0) that nobody may sit at
    std::map<int, std::string> deskPasswords{}; // desk index (from 0) -> the password its players must give

    bool operator==(const RoomSettings&) const = default;
};

struct ServerConfig
{
    using Millis = std::chrono::milliseconds;

    // ---- Network ----
    std::string bindAddress = "127.0.0.1"; // every listener binds here
    std::string advertiseHost;             // the address put into room records and web answers; empty = derived
    int platformPort = 3016;               // 0 = a free port
    int roomPort = 3017;                   // first ordinary room; room i listens on roomPort + i (0 = free ports)
    int privateRoomPort = 3030;            // the private-room server (0 = a free port)
    int webPort = 8016;                    // the web API (0 = a free port)

    // ---- Storage ----
    std::string dbPath; // SQLite file; ":memory:" keeps nothing

    // ---- Shared with the client (secrets: never logged) ----
    std::int64_t handshakeKey = 0;
    std::int64_t checkDivisor = 1;
    std::string clientToken;
    std::int32_t clientFixed = 0;

    // ---- Rooms and private rooms ----
    std::vector<RoomSettings> rooms;
    int privateDesks = 64;               // private rooms open at once on each private-room server, 1 to 255
    int privateServers = 1;              // private-room servers, on consecutive ports (1 to kMaxPrivateServers)
    int privateRounds[2] = {8, 16};      // rounds of the create dialog's option 1 and 2
    int roomCardCost[2] = {1, 2};        // room cards the owner pays for option 1 and 2, at the first round
    std::int64_t initialMoney = 10000;   // coins of a new account
    std::int64_t initialRoomCards = 10;  // room cards of a new account
    std::string news = "欢迎来到碰胡！"; // the system news after login and the notice list (UTF-8)

    // ---- Pacing ----
    Millis robotWait{3000};         // an ordinary desk with a player waits this long before robots fill it
    Millis privateRobotWait{-1};    // the same for a private room (never by default: friends join by number)
    Millis movePause{600};          // the pause before a robot (or a robot playing for a dropped player) moves
    Millis playTimeout{15000};      // a seat that must play and does not is played for (its default card)
    Millis claimTimeout{10000};     // a seat asked a question (claim, he-pai, fan-pai, bao-jing) is answered for
    Millis dissolveTimeout{155000}; // an unanswered dissolve vote counts as agreed after this long
    Millis privateIdle{600000};     // a private room with no player connected closes after this
    Millis probeInterval{5000};     // each connection is probed this often (the client drops a silent link at 16 s)
    Millis idleTimeout{60000};      // a connection that sends nothing for this long is closed

    // ---- Limits against hostile peers and users (docs/security.md: what each one stops) ----
    // Connections. 0 for a count or a time means no limit.
    int maxConnections = 4096;              // of every service together; kept below the process's open-file limit
    int linksPerAddress = 64;               // one address's connections to one service
    Millis loginDeadline{20000};            // a connection that has not logged in by then is closed
    int messagesPerMinute = 6000;           // anything a connection sends, heartbeats included
    int chatPerMinute = 30;                 // chat lines (150/4) of one connection
    int voicePerMinute = 30;                // voice messages (180/201) of one connection
    int seatMovesPerMinute = 60;            // sits, stand-ups, quick sits, queue and private-room entries
    std::size_t sendQueueBytes = 4u << 20;  // unsent output that closes a connection that does not read
    std::size_t relayDropBytes = 64u << 10; // unsent output past which a receiver gets no chat and no voice
    // Desks.
    Millis agreeTimeout{60000};        // an ordinary desk stands up a seat that has not agreed after this
    Millis privateAgreeTimeout{30000}; // a private room counts a seat that has not agreed as agreed after this
    // Secret checks (logins, room passwords), counted per account and per address within loginLockout.
    int loginBackoffAfter = 5;          // failures after which each attempt waits (1 s, doubling, at most 60 s)
    int loginLockoutAfter = 20;         // failures of one account that lock it for loginLockout
    int addressLoginLockoutAfter = 100; // failures from one address that lock it for loginLockout
    Millis loginLockout{900000};
    // Private rooms.
    int roomNumberFailures = 10;        // wrong room numbers one account may type within roomNumberWindow
    int addressRoomNumberFailures = 30; // the same for one address
    Millis roomNumberWindow{600000};
    int openRoomsPerMinute = 10;      // private rooms one account may open (or reopen)
    int guestsPerAddressPerHour = 10; // new guest accounts made for one address
    // Web API.
    int webThreads = 16;              // requests served at once
    int webLinksPerAddress = 8;       // one address's connections at once
    Millis webRequestDeadline{10000}; // the whole of one request, from its connection to its answer

    // ---- Accounts ----
    PasswordCost passwordCost; // Argon2id passes and memory of a new password verifier (about 25 ms)
    std::uint64_t seed = 0;    // 0 = random deals; otherwise deals and robots repeat for the same seed
    // The manual clock's start in seconds since 1970 (UTC): dates of tests (daily counts, contest start times) are
    // counted from here. The real clock ignores it.
    std::int64_t manualEpoch = 1709265600; // 2024-03-01 12:00:00 in UTC+8

    // ---- The lobby's services (bank, store, gift shop, rewards, promotion, contests) ----
    ServiceConfig services;

    // ---- The lobby's screens (social login, version check, feature switches, pushed news, rewards) ----
    LobbyConfig lobby;

    // The address that room records and web answers give for this server.
    std::string publicHost() const;

    // The settings of QMSettings (file and environment). A setting that is not valid takes its default with one
    // warning in the log that names it.
    static ServerConfig fromSettings(const QM::QMSettings& settings);

    // Loopback, free ports, an in-memory database, no pauses, robots at once (ordinary desks only), no time-outs, a
    // fixed seed, and the shipped defaults of the shared secrets: what tests start.
    static ServerConfig forTests();

    // The default rooms of the program: a free room, three with money limits (one with a locked desk and a desk
    // password), a room with a password, a queue room and an auto-desk room.
    static std::vector<RoomSettings> defaultRooms();
    // The rooms tests start with: a free room, and two with money limits.
    static std::vector<RoomSettings> testRooms();
    // Parses "min,max,base,desks[,password][,key=value...]" entries separated by ";". The keys: "password=",
    // "kind=" (normal, queue, auto), "locked=" (desk numbers from 1, separated by "|") and "deskN=" (the password of
    // desk N, from 1). Nothing when any entry is invalid.
    static bool parseRooms(const std::string& text, std::vector<RoomSettings>& out);
};

// The names of the server's own settings: file key and environment variable, read by the settings reader that the
// client uses too (QMSettings).
namespace settings {
using Key = QM::QMSettings::Name;
inline constexpr Key kBind{"server_bind", "VELMORA_SERVER_BIND"};
inline constexpr Key kAdvertiseHost{"server_advertise_host", "VELMORA_SERVER_ADVERTISE_HOST"};
inline constexpr Key kRoomPort{"room_port", "VELMORA_ROOM_PORT"};
inline constexpr Key kPrivateRoomPort{"private_room_port", "VELMORA_PRIVATE_ROOM_PORT"};
inline constexpr Key kWebPort{"web_port", "VELMORA_WEB_PORT"};
inline constexpr Key kDbPath{"server_db", "VELMORA_SERVER_DB"};
inline constexpr Key kRooms{"rooms", "VELMORA_ROOMS"};
inline constexpr Key kPrivateDesks{"private_desks", "VELMORA_PRIVATE_DESKS"};
inline constexpr Key kPrivateServers{"private_servers", "VELMORA_PRIVATE_SERVERS"};
inline constexpr Key kPrivateRounds1{"private_rounds_1", "VELMORA_PRIVATE_ROUNDS_1"};
inline constexpr Key kPrivateRounds2{"private_rounds_2", "VELMORA_PRIVATE_ROUNDS_2"};
inline constexpr Key kRoomCardCost1{"room_card_cost_1", "VELMORA_ROOM_CARD_COST_1"};
inline constexpr Key kRoomCardCost2{"room_card_cost_2", "VELMORA_ROOM_CARD_COST_2"};
inline constexpr Key kInitialMoney{"initial_money", "VELMORA_INITIAL_MONEY"};
inline constexpr Key kInitialRoomCards{"initial_room_cards", "VELMORA_INITIAL_ROOM_CARDS"};
inline constexpr Key kNews{"news", "VELMORA_NEWS"};
inline constexpr Key kRobotWait{"robot_wait_ms", "VELMORA_ROBOT_WAIT_MS"};
inline constexpr Key kPrivateRobotWait{"private_robot_wait_ms", "VELMORA_PRIVATE_ROBOT_WAIT_MS"};
inline constexpr Key kMovePause{"move_pause_ms", "VELMORA_MOVE_PAUSE_MS"};
inline constexpr Key kPlayTimeout{"play_timeout_ms", "VELMORA_PLAY_TIMEOUT_MS"};
inline constexpr Key kClaimTimeout{"claim_timeout_ms", "VELMORA_CLAIM_TIMEOUT_MS"};
inline constexpr Key kDissolveTimeout{"dissolve_timeout_ms", "VELMORA_DISSOLVE_TIMEOUT_MS"};
inline constexpr Key kPrivateIdle{"private_idle_ms", "VELMORA_PRIVATE_IDLE_MS"};
inline constexpr Key kProbeInterval{"probe_interval_ms", "VELMORA_PROBE_INTERVAL_MS"};
inline constexpr Key kIdleTimeout{"idle_timeout_ms", "VELMORA_IDLE_TIMEOUT_MS"};
inline constexpr Key kPasswordPasses{"password_passes", "VELMORA_PASSWORD_PASSES"};
inline constexpr Key kPasswordMemoryKib{"password_memory_kib", "VELMORA_PASSWORD_MEMORY_KIB"};
inline constexpr Key kSeed{"server_seed", "VELMORA_SERVER_SEED"};
inline constexpr Key kMaxConnections{"max_connections", "VELMORA_MAX_CONNECTIONS"};
inline constexpr Key kLinksPerAddress{"links_per_address", "VELMORA_LINKS_PER_ADDRESS"};
inline constexpr Key kLoginDeadline{"login_deadline_ms", "VELMORA_LOGIN_DEADLINE_MS"};
inline constexpr Key kMessagesPerMinute{"messages_per_minute", "VELMORA_MESSAGES_PER_MINUTE"};
inline constexpr Key kChatPerMinute{"chat_per_minute", "VELMORA_CHAT_PER_MINUTE"};
inline constexpr Key kVoicePerMinute{"voice_per_minute", "VELMORA_VOICE_PER_MINUTE"};
inline constexpr Key kSeatMovesPerMinute{"seat_moves_per_minute", "VELMORA_SEAT_MOVES_PER_MINUTE"};
inline constexpr Key kSendQueueKib{"send_queue_kib", "VELMORA_SEND_QUEUE_KIB"};
inline constexpr Key kRelayDropKib{"relay_drop_kib", "VELMORA_RELAY_DROP_KIB"};
inline constexpr Key kAgreeTimeout{"agree_timeout_ms", "VELMORA_AGREE_TIMEOUT_MS"};
inline constexpr Key kPrivateAgreeTimeout{"private_agree_timeout_ms", "VELMORA_PRIVATE_AGREE_TIMEOUT_MS"};
inline constexpr Key kLoginBackoffAfter{"login_backoff_after", "VELMORA_LOGIN_BACKOFF_AFTER"};
inline constexpr Key kLoginLockoutAfter{"login_lockout_after", "VELMORA_LOGIN_LOCKOUT_AFTER"};
inline constexpr Key kAddressLoginLockoutAfter{"address_login_lockout_after", "VELMORA_ADDRESS_LOGIN_LOCKOUT_AFTER"};
inline constexpr Key kLoginLockout{"login_lockout_ms", "VELMORA_LOGIN_LOCKOUT_MS"};
inline constexpr Key kRoomNumberFailures{"room_number_failures", "VELMORA_ROOM_NUMBER_FAILURES"};
inline constexpr Key kAddressRoomNumberFailures{"address_room_number_failures", "VELMORA_ADDRESS_ROOM_NUMBER_FAILURES"};
inline constexpr Key kRoomNumberWindow{"room_number_window_ms", "VELMORA_ROOM_NUMBER_WINDOW_MS"};
inline constexpr Key kOpenRoomsPerMinute{"open_rooms_per_minute", "VELMORA_OPEN_ROOMS_PER_MINUTE"};
inline constexpr Key kGuestsPerAddressPerHour{"guests_per_address_per_hour", "VELMORA_GUESTS_PER_ADDRESS_PER_HOUR"};
inline constexpr Key kWebLinksPerAddress{"web_links_per_address", "VELMORA_WEB_LINKS_PER_ADDRESS"};
inline constexpr Key kWebRequestDeadline{"web_request_deadline_ms", "VELMORA_WEB_REQUEST_DEADLINE_MS"};
} // namespace settings

} // namespace velmora::server
