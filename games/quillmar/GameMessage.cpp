/*
 * Decides by assistant id and length whether a body from the server may be handled, and converts
 * voice messages between bytes and text. Fixed records must match their size exactly, while the
 * voice body has only a minimum. A received voice body goes through ReadGameVoice and then
 * VoiceIdOf; BuildVoiceBody makes the one to send.
 */
#include "games/quillmar/GameMessage.h"

#include <cstring>

namespace Quillmar {

// Some ids carry a different record in each direction, and the sizes here are those of the
// server's: id 60 gives 1 byte, although the client sends 3 under it.
std::size_t ServerMessageSize(std::uint32_t assistantId)
{
    switch (assistantId) {
    case ASS_GAME_BEGIN:
        return sizeof(CMD_S_GameBegin);
    case ASS_SEND_CARD:
        return sizeof(CMD_S_SendCard);
    case ASS_HE_PAI:
        return sizeof(CMD_S_HePai);
    case ASS_FAN_PAI:
        return sizeof(CMD_S_FanPai);
    case ASS_SHOW_CARD:
        return sizeof(CMD_S_ShowCard);
    case ASS_SHOW_CARD_OVER:
        return sizeof(CMD_S_ShowCardOver);
    case ASS_SYSTEM_LK_RESULT:
        return sizeof(CMD_S_SystemLKResult);
    case ASS_SYSTEM_LK_SCORE:
        return sizeof(CMD_S_SystemLKScore);
    case ASS_SYSTEM_WPT_RESULT:
        return sizeof(CMD_S_SystemWPTResult);
    case ASS_SEND_ONE_CARD:
        return sizeof(CMD_S_SendOneCard);
    case ASS_OUT_CARD:
        return sizeof(CMD_S_OutCardNotify);
    case ASS_OUT_CARD_RESULT:
        return sizeof(CMD_S_UserOutCard);
    case ASS_NOTIFY_OPERATE:
        return sizeof(CMD_S_NotifyOperate);
    case ASS_USER_OPERATE:
        return sizeof(CMD_S_OperateResult);
    case ASS_NOTIFY_BAO_JING:
        return sizeof(CMD_S_NotifyBaoJing);
    case ASS_BAO_JING:
        return sizeof(CMD_S_BaoJing);
    case ASS_NOTIFY_WIN:
        return sizeof(CMD_S_NotifyWin);
    case ASS_ROUND_END:
        return sizeof(CMD_S_RoundEnd);
    default:
        return 0;
    }
}

bool AcceptsServerBody(std::uint32_t assistantId, std::size_t length)
{
    // Voice must be tested first, because ServerMessageSize gives 0 for it and the test below
    // would refuse it.
    if (assistantId == ASS_GAME_VOICE) {
        return length >= kMinVoiceBody;
    }
    const std::size_t size = ServerMessageSize(assistantId);
    // Without the check for 0, an empty body under an unknown id would be accepted.
    return size != 0 && length == size;
}

bool ReadGameVoice(const void* body, std::size_t length, CMD_GameVoice& out)
{
    if (!ReadRecordPrefix(body, length, kMinVoiceBody, out)) {
        return false;
    }
    // A full-length identifier without its terminator would let a reader run past the record.
    out.szVoiceID[kVoiceIdBytes - 1] = '\0';
    return true;
}

std::string VoiceIdOf(const CMD_GameVoice& voice)
{
    // The search stops at the end of the field, so a record without a terminator yields the whole
    // field.
    const void* end = std::memchr(voice.szVoiceID, '\0', sizeof voice.szVoiceID);
    const std::size_t length = end != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(end) - voice.szVoiceID)
                                   : sizeof voice.szVoiceID;
    return std::string(voice.szVoiceID, length);
}

std::vector<std::uint8_t> BuildVoiceBody(std::string_view voiceId)
{
    if (voiceId.size() > kMaxVoiceIdLength || voiceId.find('\0') != std::string_view::npos) {
        return {};
    }
    std::vector<std::uint8_t> body(voiceId.begin(), voiceId.end());
    // An empty identifier still gives one byte, which keeps it distinct from the empty result of a
    // refusal.
    body.push_back(0);
    return body;
}

} // namespace Quillmar
