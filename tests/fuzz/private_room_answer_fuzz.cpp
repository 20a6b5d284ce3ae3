// Web answers of the private-room calls and the texts servers send reach the private-room flow's readers and the
// bot's JSON report: no byte sequence may crash them, a room record is made only with an address that fits its field
// (terminated inside it), and every reported text is a valid JSON string.
#include "room/QMPrivateRoomFlow.h"

#include "bots/BotReport.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (const auto answer = QM::QMPrivateRoomFlow::parseAnswer(bytes)) {
        for (const bool readRoomId : {true, false}) {
            const auto record = QM::QMPrivateRoomFlow::roomRecord(*answer, readRoomId);
            if (!record) {
                continue;
            }
            const std::size_t length = strnlen(record->serverAddress, sizeof record->serverAddress);
            if (length == 0 || length >= sizeof record->serverAddress || length != answer->serverIp->size() ||
                record->serverPort < 1 || record->serverPort > 65535 || (!readRoomId && record->uRoomID != 0)) {
                std::abort();
            }
        }
    }

    const std::string json = "\"" + velmora::bot::BotReport::jsonEscape(bytes) + "\"";
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsString()) {
        std::abort();
    }
    return 0;
}
