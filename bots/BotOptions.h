#pragma once
// The command line of velmora-bot.
//
//   --platform HOST:PORT          the platform server (default: the settings' platform host and port)
//   --web URL                     the web API, "http://HOST[:PORT]" (default: the settings' API host)
//   --user NAME PASSWORD          log in to an existing account
//   --register NAME PASSWORD      register an account, then log in to it
//   PASSWORD is one of: --password-file FILE (its first line; "-" = standard input), the environment variable
//   VELMORA_BOT_PASSWORD (when no option gives one), --password TEXT (visible to every local user in the process
//   list: for tests and scripts on a machine of one's own).
//   --guest                       register (or find) the guest account of this installation, then log in
//   --room ID                     enter an ordinary room of the card game and sit at a desk
//   --create-private OPTION       open a private room with the create dialog's rounds option (1 or 2)
//   --join NUMBER                 join the private room with that six-digit number
//   --login-only                  stop after the platform login answer
//   --rounds N                    rounds to play (ordinary room: default 1; private room: at most N, default all)
//   --timeout SECONDS             give up after this long (default 300)
//   --json                        one JSON object per line on standard output
//   --help                        the usage text
//
// Each option with a value takes it as the next argument or after "=" ("--room=3"). Exactly one of --user,
// --register and --guest; exactly one of --room, --create-private and --join unless --login-only is given (then
// none).
//
// Thread safety: pure functions.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace velmora::bot {

struct BotOptions
{
    enum class Account
    {
        None,
        User,     // --user
        Register, // --register
        Guest     // --guest
    };
    enum class Target
    {
        None,
        Room,   // --room
        Create, // --create-private
        Join    // --join
    };

    static constexpr int kDefaultTimeoutSeconds = 300;
    static constexpr int kMaxTimeoutSeconds = 86400;
    static constexpr int kMaxRounds = 100000;
    static constexpr int kMaxRoomNumber = 999999;

    std::optional<std::string> platformHost; // from --platform
    std::optional<int> platformPort;
    std::optional<std::string> webHost; // "HOST[:PORT]" from --web

    Account account = Account::None;
    std::string name;         // --user / --register
    std::string password;     // as typed; never printed
    std::string passwordFile; // --password-file (loadPasswordFile reads it into `password`); "-" = standard input

    Target target = Target::None;
    std::uint32_t roomId = 0; // --room
    int createOption = 0;     // --create-private
    int joinNumber = 0;       // --join
    bool loginOnly = false;

    std::optional<int> rounds;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    bool json = false;
    bool help = false;
};

struct BotOptionsResult
{
    std::optional<BotOptions> options; // set when the command line is valid
    std::string error;                 // otherwise: what is wrong, one line (never holds a password)
};

// The environment variable that may hold the password of --user and --register.
inline constexpr const char* kPasswordEnvironment = "VELMORA_BOT_PASSWORD";

// Reads the arguments after the program name; `environmentPassword` is the value of kPasswordEnvironment (unset or
// empty: none), used when the command line gives no password.
BotOptionsResult parseBotOptions(const std::vector<std::string>& arguments,
                                 const std::optional<std::string>& environmentPassword = std::nullopt);

// Reads the password of --password-file into `options.password` (from `standardInput` for "-"): the first line,
// without its line end. Nothing to do without --password-file. False with `error` (which never holds the password)
// when the file cannot be read or its first line is empty or longer than 1,024 bytes.
bool loadPasswordFile(BotOptions& options, std::istream& standardInput, std::string& error);

// The usage text (ends with a line feed).
std::string botUsage();

// "HOST:PORT" or "[IPV6]:PORT" into its parts; nothing when malformed or the port is not 1..65535.
std::optional<std::pair<std::string, int>> parseHostPort(const std::string& text);
// "http://HOST[:PORT]" (an optional trailing "/") or "HOST[:PORT]" into "HOST[:PORT]"; nothing for another scheme,
// a path, a query, user information or an empty host.
std::optional<std::string> parseWebUrl(const std::string& text);

} // namespace velmora::bot
