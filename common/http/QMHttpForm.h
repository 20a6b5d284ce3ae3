#pragma once
// QMHttpForm: builds a query string or a form body piece by piece, joined with "&".
//
// Texts from outside the program (typed by the player, given by the host or a server) go through text(), which
// percent-encodes them, so "&", "=", "+", "#", spaces and non-ASCII bytes stay inside their value and cannot add or
// change a parameter. Numbers go through number() or decimal() and are written as they are; fixed pieces of the
// program ("type=GetUserProps") through fixed(). Keys are the program's own and are never encoded.
//
// Thread safety: a plain value type.

#include <string>
#include <string_view>

namespace QM {

class QMHttpForm
{
public:
    // A fixed piece written by the program, appended as it is. Never pass outside text here.
    QMHttpForm& fixed(std::string_view piece);
    // key=value with the value percent-encoded.
    QMHttpForm& text(std::string_view key, std::string_view value);
    // key=decimal integer.
    QMHttpForm& number(std::string_view key, long long value);
    // key=value printed with `decimals` digits after the point ("%.2f" for prices, "%f" is 6).
    QMHttpForm& decimal(std::string_view key, double value, int decimals);

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }

    // The one place that encodes a value (url_encode: letters, digits and "-_.~" stay, a space becomes "+", any
    // other byte "%xx").
    static std::string encode(std::string_view value);

private:
    void separate();
    std::string text_;
};

} // namespace QM
