// Texts from peers (GBK fields of the wire, chat texts of other players, web answers) reach the converters, the
// URL decoder, the chat cutter and the validators: none may crash, hang or leak on any bytes, and the round trips
// that the callers rely on must hold.
#include "common/util/QMConverCode.h"
#include "common/util/Tools.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The wire's text fields are NUL-terminated: the converters see the bytes up to the first zero.
    const std::string text = bytes.c_str();
    const std::string utf8 = QM::QMConverCode::GB2312ToUtf8(text);
    if (utf8 != text && !QM::IsTextUTF8(utf8.data(), utf8.size())) {
        std::abort(); // a conversion that succeeded must give UTF-8
    }
    (void)QM::QMConverCode::Utf8ToGB2312(text);
    (void)QM::IsTextUTF8(bytes.data(), bytes.size());

    if (QM::url_decode(QM::url_encode(bytes)) != bytes) {
        std::abort();
    }
    (void)QM::url_decode(bytes);

    std::size_t itemBytes = 0;
    for (const auto& item : QM::Tools::parseChatMsg(bytes)) {
        if (item.text.empty() || (item.kind == QM::Tools::ChatItem::Emoticon && item.text.size() > 2)) {
            std::abort();
        }
        itemBytes += item.text.size();
    }
    if (itemBytes > bytes.size()) {
        std::abort();
    }

    (void)QM::Tools::verifyChinese(bytes);
    (void)QM::Tools::verifyEmailAddress(bytes);
    (void)QM::Tools::verifyNumberAndEnglish(bytes);
    (void)QM::Tools::base64urlencode(bytes);
    return 0;
}
