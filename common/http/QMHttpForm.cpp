/*
 * Joins the pieces in the order they are added into one text, with no "&" in front of the first,
 * and hands back the same object from each adding call so that calls can be chained.
 */
#include "common/http/QMHttpForm.h"

#include "common/util/QMConverCode.h"

#include <cstdio>

namespace QM {

std::string QMHttpForm::encode(std::string_view value)
{
    return url_encode(value);
}

void QMHttpForm::separate()
{
    if (!text_.empty()) {
        text_ += '&';
    }
}

QMHttpForm& QMHttpForm::fixed(std::string_view piece)
{
    separate();
    text_.append(piece);
    return *this;
}

QMHttpForm& QMHttpForm::text(std::string_view key, std::string_view value)
{
    separate();
    text_.append(key);
    text_ += '=';
    text_ += encode(value);
    return *this;
}

QMHttpForm& QMHttpForm::number(std::string_view key, long long value)
{
    separate();
    text_.append(key);
    text_ += '=';
    text_ += std::to_string(value);
    return *this;
}

QMHttpForm& QMHttpForm::decimal(std::string_view key, double value, int decimals)
{
    char buffer[400]; // the longest double printed with up to 9 decimals fits
    // Clamping keeps the print inside the buffer: the largest double has 309 digits before the
    // point, so with sign, point and 9 decimals it takes 320 bytes and the final zero.
    decimals = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    separate();
    text_.append(key);
    text_ += '=';
    text_ += buffer;
    return *this;
}

} // namespace QM
