// The card game's records and card rules on arbitrary bytes from a peer: every record reader and bound check, the
// display forms of groups, and the hand layout, card removal and chi search on hands made of any bytes. Besides the
// sanitizers' checks, the invariants the screens rely on are checked: columns hold only real cards, at most four,
// leading; option and bi counts stay within their arrays.

#include "base/QMLog.h"
#include "games/quillmar/GameLogic.h"
#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"
#include "games/quillmar/MessageBounds.h"
#include "games/quillmar/ResultRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Quillmar;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void CheckColumns(const HandCardData& hand, int realCards)
{
    int cards = 0;
    bool unusedSeen = false;
    for (const auto& column : hand.bCardData) {
        const bool used = IsRealCard(column[0]);
        Require(!(used && unusedSeen)); // used columns lead
        unusedSeen = unusedSeen || !used;
        for (std::uint8_t card : column) {
            Require(card == 0 || IsRealCard(card));
            cards += card != 0;
        }
    }
    Require(cards == realCards);
}

void FuzzRecords(const std::uint8_t* data, std::size_t size)
{
    CMD_S_SendCard deal;
    if (ReadRecord(data, size, deal)) {
        CheckSendCard(deal);
    }
    CMD_S_SystemWPTResult wpt;
    if (ReadRecord(data, size, wpt)) {
        CheckSystemWPTResult(wpt, data[0], data[1]);
    }
    CMD_S_OperateResult operate;
    if (ReadRecord(data, size, operate)) {
        const std::uint8_t rows[kSeatCount] = {data[2], data[3], data[4], data[5]};
        CheckOperateResult(operate, data[6], rows);
        for (int i = 0; i < kMaxEatCount; ++i) {
            std::uint8_t cards[3];
            operate.EatCard[i].BuildCardList(cards);
        }
    }
    CMD_S_StationPlaying playing;
    if (ReadRecord(data, size, playing)) {
        CheckStationPlaying(playing);
        for (const auto& seat : playing.Group) {
            for (const OperateCardData& group : seat) {
                std::uint8_t shown[4];
                group.GetCilentShowData(shown, true, false);
                group.GetCilentShowData(shown, false, true);
            }
        }
    }
    CMD_S_StationHead head;
    ReadStationHead(data, size, head);
    CMD_GameVoice voice;
    if (ReadGameVoice(data, size, voice)) {
        Require(VoiceIdOf(voice).size() < kVoiceIdBytes);
    }
    if (size >= 1) {
        AcceptsServerBody(data[0], size);
    }
}

void FuzzRules(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return;
    }
    const std::uint8_t card = data[0];
    const int n = data[1] % 17; // 0..16: 16 must be refused
    data += 2;
    size -= 2;
    std::uint8_t list[16] = {};
    std::memcpy(list, data, size < 16 ? size : 16);
    int realCards = 0;
    for (int i = 0; i < n && n <= kMaxHandCards; ++i) {
        realCards += IsRealCard(list[i]);
    }

    GameLogic logic;
    const int columns = logic.RebuildHandColumns(0, list, n);
    Require(columns >= 0 && columns <= kHandColumns);
    CheckColumns(logic.m_HandCard[0], realCards);

    std::uint8_t flat[kMaxHandCards];
    const int flatCount = logic.Change2ArrayTo1Array(0, flat);
    Require(flatCount == realCards);

    CompareCardData options[kMaxEatOptions];
    const int found = logic.TrackOutEatCardList(flat, flatCount, card, options);
    Require(found >= 0 && found <= kMaxEatOptions);
    for (int k = 0; k < found; ++k) {
        Require(options[k].bBiCount1 <= kMaxEatOptions);
        for (int j = 0; j < kMaxEatOptions; ++j) {
            Require(logic.iBiCount2[k][j] >= 0 && logic.iBiCount2[k][j] <= kMaxEatOptions);
        }
    }

    // Remove every byte of the input once; a removal succeeds only for a card the columns held.
    for (std::size_t i = 0; i < size && i < 32; ++i) {
        const bool held = logic.m_HandCard[0].RemoveOneCard(data[i]);
        realCards -= held;
        CheckColumns(logic.m_HandCard[0], realCards);
    }

    std::uint8_t row[16];
    std::memcpy(row, list, sizeof row);
    GameLogic::RemoveCard(row, n, data, static_cast<int>(size < 16 ? size : 16));
    GameLogic::ClearCard(row, n);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A refused 16-card list writes a warning; the lines only slow the search.
    QM::QMLog::setMinimumLevel(QM::QMLog::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords(data, size);
    FuzzRules(data, size);
    return 0;
}
