#pragma once
// Input validators of the registration, promotion, gift-shop and store screens, the query-string form of a Base64
// text, and the cutting of a chat text into plain-text and emoticon bubble items.
//
// Thread safety: every function is stateless and safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace QM {

class Tools
{
public:
    // One item of a chat bubble.
    struct ChatItem
    {
        enum Kind
        {
            Text = 1,     // plain text
            Emoticon = 2, // the two-character code of an emoticon written "/:xx"
        };
        int kind;
        std::string text;
        bool operator==(const ChatItem&) const = default;
    };

    // Each validator matches the whole text.
    // Digits only; the empty text is accepted.
    static bool verifyNumber(std::string_view text);
    // ASCII letters and digits, at least one.
    static bool verifyNumberAndEnglish(std::string_view text);
    // One or more characters of the CJK range U+4E00..U+9FA5, read as UTF-8 code points. Anything else (another
    // character, broken UTF-8, the empty text) is refused.
    static bool verifyChinese(std::string_view text);
    // local@domain: local of [0-9A-Za-z_.-]+; domain of [0-9a-z]+ "." [a-z]{2,3}, optionally followed by "." [a-z]{2}.
    static bool verifyEmailAddress(std::string_view text);
    // Every text is accepted (the screens leave phone numbers to the server).
    static bool verifyPhone(std::string_view text);

    // Every "+" becomes "%2B", then every "/" becomes "%2F"; nothing else changes ("=" stays). Makes an already
    // Base64-encoded text safe inside a query string.
    static std::string base64urlencode(std::string_view text);

    // Cuts a chat text into items. Emoticon codes are written "/:" followed by two characters. The text is walked
    // from its end towards its start, so the items come in that order: for "hi/:01yo" the result is
    // {Text "yo", Emoticon "01", Text "hi"}. Empty items are left out.
    static std::vector<ChatItem> parseChatMsg(std::string_view text);
};

} // namespace QM
