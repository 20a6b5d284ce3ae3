/*
 * Turns the command line into a checked set of options, and fetches a password kept in a file in a
 * second step. parseBotOptions walks the arguments once, checking each value as it meets it, and
 * applies the rules that span several options only after the loop. Its first failure ends the
 * parse with an error text and no options. The host and number parsers work on the whole text and
 * return nothing for a malformed one, so the caller words the error. When a password file is
 * named, the password stays empty until loadPasswordFile has run on the parsed options.
 */
#include "bots/BotOptions.h"

#include <charconv>
#include <fstream>
#include <istream>
#include <limits>

namespace velmora::bot {

namespace {

// A decimal integer in [minimum, maximum], the whole text.
std::optional<std::int64_t> readInteger(const std::string& text, std::int64_t minimum, std::int64_t maximum)
{
    // The value is parsed as 64 bits and compared with the bounds before a caller narrows it, so
    // the later casts to int or std::uint32_t lose nothing. For example, 4294967296 given as a
    // room id is refused here instead of wrapping to 0.
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character that is no digit, so end != last is what refuses
    // "12a". It accepts neither a leading space nor a plus sign, and reports a number too large
    // for 64 bits as an error. Leading zeros pass: "000042" gives 42.
    if (first == last || error != std::errc() || end != last || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

bool isHostCharacter(char c)
{
    // The colon is in the set for IPv6 addresses. Both callers therefore have to deal with a colon
    // that separates a port by themselves. Brackets are not in the set, so parseWebUrl allows them
    // separately.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':';
}

} // namespace

std::optional<std::pair<std::string, int>> parseHostPort(const std::string& text)
{
    std::string host;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The closing bracket must be followed directly by a colon. The length test comes before
        // the index, so "[::1]" without a port is refused without reading past its last character.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return std::nullopt;
        }
        // The brackets are dropped from the host. In "[::1]:3016" close is 4, so the host is the
        // three characters "::1" and the port starts at index 6.
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        // The first and the last colon must be the same one. "host:3016" passes, while "::1:3016"
        // is refused because nothing tells where the address ends and the port begins.
        if (colon == std::string::npos || text.find(':') != colon) {
            return std::nullopt; // an IPv6 address needs its brackets
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    // Catches ":3016" and "[]:3016", which both split without trouble but leave no host.
    if (host.empty() || host.size() > 253) {
        return std::nullopt;
    }
    for (char c : host) {
        if (!isHostCharacter(c)) {
            return std::nullopt;
        }
    }
    // An empty port, as in "host:", is refused here too, because readInteger gives nothing for an
    // empty text.
    const auto number = readInteger(port, 1, 65535);
    if (!number) {
        return std::nullopt;
    }
    return std::make_pair(host, static_cast<int>(*number));
}

std::optional<std::string> parseWebUrl(const std::string& text)
{
    std::string rest = text;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos) {
        if (rest.compare(0, scheme, "http") != 0) {
            return std::nullopt; // the client builds http:// addresses only
        }
        rest = rest.substr(scheme + 3);
    }
    // Only one slash is taken off. A second one stays in the text and is then refused by the
    // character test below, as any path is.
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    if (rest.empty() || rest.size() > 255) {
        return std::nullopt;
    }
    for (char c : rest) {
        // No path, query, fragment or user information: the web API's paths are fixed by the client.
        if (!isHostCharacter(c) && c != '[' && c != ']') {
            return std::nullopt;
        }
    }
    if (rest.find(':') != std::string::npos && rest.front() != '[') {
        // HOST:PORT: the port must be a port.
        const auto colon = rest.rfind(':');
        // A second colon means an IPv6 address without brackets. The test for position 0 refuses
        // ":8080", which has a port but no host.
        if (rest.find(':') != colon || !readInteger(rest.substr(colon + 1), 1, 65535) || colon == 0) {
            return std::nullopt;
        }
    }
    // The text is returned in one piece, with the port and any brackets still in it, unlike the
    // split pair that parseHostPort gives.
    return rest;
}

BotOptionsResult parseBotOptions(const std::vector<std::string>& arguments,
                                 const std::optional<std::string>& environmentPassword)
{
    BotOptions options;
    BotOptionsResult result;
    // Clears the options before returning, so a failed result carries only the message. Each
    // caller returns its value at once, which makes the first error found the one reported.
    auto fail = [&result](std::string message) {
        result.options.reset();
        result.error = std::move(message);
        return result;
    };
    bool passwordGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> inlineValue;
        // Only arguments that begin with "--" are split, and at the first equals sign, so
        // "--password=a=b" yields the value "a=b". The name is cut off as well, which keeps the
        // inline value out of the unknown option message.
        if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option = option.substr(0, equals);
        }
        // The value of an option that takes one. The text of --password is never echoed in an error.
        auto value = [&](std::string& out) -> bool {
            // An inline value wins and leaves the next argument alone. It may be empty, as in
            // "--user=", so returning true does not promise any text.
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                return false;
            }
            // Advancing i consumes the argument, so the loop does not read it again as an option.
            // Call this at most once per option, because a second call would take another
            // argument. The text is taken as it stands, which lets "--password-file -" work.
            out = arguments[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue.has_value(); };
        auto setAccount = [&](BotOptions::Account account) {
            // The account also records whether one was chosen before. Any second choice fails,
            // even the same option again, as in "--guest --guest".
            if (options.account != BotOptions::Account::None) {
                return false;
            }
            options.account = account;
            return true;
        };
        auto setTarget = [&](BotOptions::Target target) {
            // Works like setAccount: the first target stays, and a second of any kind is refused.
            if (options.target != BotOptions::Target::None) {
                return false;
            }
            options.target = target;
            return true;
        };
        std::string text;

        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--json") {
            if (!noValue()) {
                return fail("--json takes no value");
            }
            options.json = true;
        } else if (option == "--login-only") {
            if (!noValue()) {
                return fail("--login-only takes no value");
            }
            options.loginOnly = true;
        } else if (option == "--guest") {
            if (!noValue()) {
                return fail("--guest takes no value");
            }
            if (!setAccount(BotOptions::Account::Guest)) {
                return fail("give only one of --user, --register and --guest");
            }
        } else if (option == "--platform") {
            if (!value(text)) {
                return fail("--platform needs HOST:PORT");
            }
            const auto hostPort = parseHostPort(text);
            if (!hostPort) {
                return fail("--platform: not HOST:PORT with a port 1-65535: " + text);
            }
            options.platformHost = hostPort->first;
            options.platformPort = hostPort->second;
        } else if (option == "--web") {
            if (!value(text)) {
                return fail("--web needs a URL");
            }
            const auto host = parseWebUrl(text);
            if (!host) {
                return fail("--web: not http://HOST[:PORT]: " + text);
            }
            options.webHost = *host;
        } else if (option == "--user" || option == "--register") {
            // The extra test for an empty text is needed because "--user=" supplies a value
            // without characters. The numeric options leave that case to readInteger.
            if (!value(text) || text.empty()) {
                return fail(option + " needs an account name");
            }
            if (!setAccount(option == "--user" ? BotOptions::Account::User : BotOptions::Account::Register)) {
                return fail("give only one of --user, --register and --guest");
            }
            options.name = text;
        } else if (option == "--password") {
            if (!value(text) || text.empty()) {
                return fail("--password needs a text");
            }
            // One flag covers both --password and --password-file, so neither can silently
            // override the other, and neither can be given twice.
            if (passwordGiven) {
                return fail("give the password once: --password or --password-file");
            }
            options.password = text;
            passwordGiven = true;
        } else if (option == "--password-file") {
            if (!value(text) || text.empty()) {
                return fail("--password-file needs a file name, or - for standard input");
            }
            if (passwordGiven) {
                return fail("give the password once: --password or --password-file");
            }
            options.passwordFile = text;
            passwordGiven = true;
        } else if (option == "--room") {
            if (!value(text)) {
                return fail("--room needs a room id");
            }
            // The upper bound is the largest value that roomId can hold, and 0 is accepted as an
            // id.
            const auto id = readInteger(text, 0, std::numeric_limits<std::uint32_t>::max());
            if (!id) {
                return fail("--room: not a room id: " + text);
            }
            if (!setTarget(BotOptions::Target::Room)) {
                return fail("give only one of --room, --create-private and --join");
            }
            options.roomId = static_cast<std::uint32_t>(*id);
        } else if (option == "--create-private") {
            if (!value(text)) {
                return fail("--create-private needs the rounds option, 1 or 2");
            }
            const auto choice = readInteger(text, 1, 2);
            if (!choice) {
                return fail("--create-private: the rounds option is 1 or 2, not " + text);
            }
            if (!setTarget(BotOptions::Target::Create)) {
                return fail("give only one of --room, --create-private and --join");
            }
            options.createOption = static_cast<int>(*choice);
        } else if (option == "--join") {
            if (!value(text)) {
                return fail("--join needs the six-digit room number");
            }
            const auto number = readInteger(text, 0, BotOptions::kMaxRoomNumber);
            // The length is checked besides the range because leading zeros do not change the
            // value. "000042" is accepted as 42, while "0000042" has the same value but seven
            // digits and is refused.
            if (!number || text.size() > 6) {
                return fail("--join: not a room number of up to six digits: " + text);
            }
            if (!setTarget(BotOptions::Target::Join)) {
                return fail("give only one of --room, --create-private and --join");
            }
            options.joinNumber = static_cast<int>(*number);
        } else if (option == "--rounds") {
            if (!value(text)) {
                return fail("--rounds needs a number");
            }
            const auto rounds = readInteger(text, 1, BotOptions::kMaxRounds);
            if (!rounds) {
                return fail("--rounds: not a number of rounds (1-" + std::to_string(BotOptions::kMaxRounds) +
                            "): " + text);
            }
            options.rounds = static_cast<int>(*rounds);
        } else if (option == "--timeout") {
            if (!value(text)) {
                return fail("--timeout needs seconds");
            }
            const auto seconds = readInteger(text, 1, BotOptions::kMaxTimeoutSeconds);
            if (!seconds) {
                return fail("--timeout: not a number of seconds (1-" + std::to_string(BotOptions::kMaxTimeoutSeconds) +
                            "): " + text);
            }
            options.timeoutSeconds = static_cast<int>(*seconds);
        } else {
            return fail("unknown option: " + option + " (see --help)");
        }
    }

    // Help needs no account, password or target, so it returns ahead of those rules. The loop has
    // still run to its end by then, so an unknown option next to --help is reported as an error.
    if (options.help) {
        result.options = options;
        return result;
    }
    if (options.account == BotOptions::Account::None) {
        return fail("give one of --user NAME, --register NAME and --guest (see --help)");
    }
    // Looks at the flag and not at the password, so a password in the environment does not stop a
    // guest login. It is simply not used.
    if (options.account == BotOptions::Account::Guest && passwordGiven) {
        return fail("--password goes with --user or --register, not with --guest");
    }
    if (options.account != BotOptions::Account::Guest && !passwordGiven) {
        // The command line's forms come first; the environment's password when neither is there.
        if (!environmentPassword || environmentPassword->empty()) {
            return fail(std::string("--user and --register need --password, --password-file or ") +
                        kPasswordEnvironment);
        }
        options.password = *environmentPassword;
    }
    if (options.loginOnly && options.target != BotOptions::Target::None) {
        return fail("--login-only stops after the login: give no --room, --create-private or --join with it");
    }
    // Together with the test before it, this leaves two valid forms: a login alone without a
    // target, or a run with exactly one.
    if (!options.loginOnly && options.target == BotOptions::Target::None) {
        return fail("give one of --room ID, --create-private OPTION and --join NUMBER, or --login-only");
    }
    result.options = options;
    return result;
}

std::optional<std::string> readPassword(std::istream& in, std::string& error)
{
    std::string line;
    // The first line; a longer text than any password field holds is refused rather than cut.
    constexpr std::size_t kMaxPasswordBytes = 1024;
    char c = 0;
    while (in.get(c) && c != '\n') {
        // The size is tested before the byte is added, so 1024 bytes are accepted and the 1025th
        // before the line feed is refused. Reading stops there, which bounds the memory used for
        // input without a line end.
        if (line.size() == kMaxPasswordBytes) {
            error = "the password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
            return std::nullopt;
        }
        line.push_back(c);
    }
    // Removes the carriage return of a file with CR LF line ends, which would otherwise become
    // part of the password. Only one is taken, and other white space is kept.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Covers an empty input, a blank first line and a line that held only a carriage return.
    if (line.empty()) {
        error = "no password on the first line";
        return std::nullopt;
    }
    return line;
}

bool loadPasswordFile(BotOptions& options, std::istream& standardInput, std::string& error)
{
    // Without a file name, parseBotOptions has already put any password in place, so it is left
    // untouched.
    if (options.passwordFile.empty()) {
        return true;
    }
    std::optional<std::string> password;
    if (options.passwordFile == "-") {
        password = readPassword(standardInput, error);
    } else {
        // Binary mode hands over the bytes unchanged on every platform, and readPassword deals
        // with the carriage return itself.
        std::ifstream file(options.passwordFile, std::ios::binary);
        if (!file) {
            error = "--password-file: the file cannot be read";
            return false;
        }
        password = readPassword(file, error);
    }
    if (!password) {
        // Puts the option's name in front of the reason from readPassword. The password in the
        // options is unchanged on this path.
        error = "--password-file: " + error;
        return false;
    }
    options.password = std::move(*password);
    return true;
}

std::string botUsage()
{
    // The limits, defaults and variable name are written out here as plain text, for example the
    // 300 seconds of kDefaultTimeoutSeconds. A change to the constants or to the parser has to be
    // repeated here by hand.
    return "velmora-bot: a headless client of the card game that logs in, enters a room or a private room and plays.\n"
           "\n"
           "Usage:\n"
           "  velmora-bot [--platform HOST:PORT] [--web URL] ACCOUNT TARGET [--rounds N] [--timeout SECONDS] [--json]\n"
           "  velmora-bot [--platform HOST:PORT] ACCOUNT --login-only [--json]\n"
           "\n"
           "Account (one of):\n"
           "  --user NAME PASSWORD              log in to an existing account\n"
           "  --register NAME PASSWORD          register the account, then log in to it\n"
           "  --guest                           the guest account of this installation (its id lives in\n"
           "                                    $XDG_DATA_HOME/velmora), then log in to it\n"
           "\n"
           "Password (for --user and --register, one of):\n"
           "  --password-file FILE      the first line of FILE; - reads it from standard input\n"
           "  VELMORA_BOT_PASSWORD      the environment variable, when no option gives the password\n"
           "  --password TEXT           on the command line, where every user of this machine can see it (ps):\n"
           "                            prefer the file or the environment\n"
           "\n"
           "Target (one of):\n"
           "  --room ID                 an ordinary room of the card game: sit at a desk and play\n"
           "  --create-private OPTION   open a private room with the create dialog's rounds option (1 or 2)\n"
           "  --join NUMBER             join the private room with that six-digit number\n"
           "  --login-only              stop after the platform login answer\n"
           "\n"
           "Other options:\n"
           "  --platform HOST:PORT   the platform server (default: the settings, 127.0.0.1:3016)\n"
           "  --web URL              the web API, http://HOST[:PORT] (default: the settings' API host)\n"
           "  --rounds N             rounds to play: in an ordinary room N (default 1); in a private room at most N\n"
           "                         (default: every round of the room, up to its final tally)\n"
           "  --timeout SECONDS      give up after this long (default 300)\n"
           "  --json                 one JSON object per line on standard output, with an \"event\" key\n"
           "  --help                 this text\n"
           "\n"
           "Settings: the deployment settings file and the VELMORA_* environment variables apply; the options above\n"
           "override them.\n"
           "\n"
           "Exit status: 0 a finished run (or a successful --login-only); 1 a refusal, a lost connection or an error;\n"
           "2 a bad command line; 3 the time-out; 4 stopped by a signal.\n";
}

} // namespace velmora::bot
