/*
 * Translates between the rules engine's own types and the byte records exchanged with the client.
 * Going out, encode() turns one engine event into an assistant id and a body, station() writes a
 * snapshot of the table, and gameInfo() and roomFinish() build smaller bodies. Coming in, decode()
 * turns a client's message into an engine action or a refusal. Nothing here keeps state or knows
 * the rules: a decoded move is well formed, not yet legal. The compile-time checks at the top
 * carry the rest, since the casts and memcpy calls below rely on both sides agreeing.
 */
#include "server/room/GameWire.h"

#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace velmora::server {

namespace Q = Quillmar;
namespace G = velmora::server::game;

namespace {

// These sizes bound the loops and memcpy calls below, which take the length from one side and the
// array from the other. If one side alone changed, a copy could run past an array or cut a hand
// short, so a mismatch stops the build.
static_assert(G::kSeatCount == Q::kSeatCount);
static_assert(G::kMaxHandCards == Q::kMaxHandCards);
static_assert(G::kMaxEatCombos == Q::kMaxEatCount);
static_assert(G::kMaxRemoveCards == Q::kMaxRemoveCards);
static_assert(G::kMaxGroupCards == Q::kMaxGroupCards);
static_assert(G::kStationDiscards == Q::kStationDiscardCards);
static_assert(G::kStationGroups == Q::kStationGroups);
static_assert(G::kNoSeat == Q::kNoSeat);
// Compares sizes only, so a member added to one side is noticed but a swapped order is not;
// eatOf() therefore copies member by member.
static_assert(sizeof(G::EatCombo) == sizeof(Q::EatCardData));

// The engine's copy of the card game's constants is the client's, value by value.
constexpr bool same(G::OperateType a, Q::tagOperateTypeEnum b)
{
    // The two enumerations are unrelated types, so they are compared through the integer that goes
    // on the wire.
    return static_cast<std::int32_t>(a) == static_cast<std::int32_t>(b);
}
static_assert(same(G::OperateType::Guo, Q::OPERATE_GUO));
static_assert(same(G::OperateType::Chi, Q::OPERATE_CHI));
static_assert(same(G::OperateType::Peng, Q::OPERATE_PENG));
static_assert(same(G::OperateType::Hu, Q::OPERATE_HU));
static_assert(same(G::OperateType::Kan, Q::OPERATE_KAN));
static_assert(same(G::OperateType::Ti, Q::OPERATE_TI));
static_assert(same(G::OperateType::Sao, Q::OPERATE_SAO));
static_assert(same(G::OperateType::Pao, Q::OPERATE_PAO));
static_assert(same(G::OperateType::TiLong, Q::OPERATE_TI_LONG));
static_assert(same(G::OperateType::Sao2, Q::OPERATE_SAO_2));
static_assert(same(G::OperateType::DianPao, Q::OPERATE_DIAN_PAO));

// RoundEndEvent's type is sent by a plain cast, with no mapping table, so each value has to match
// the client's. A new engine value needs its own line here, as nothing checks that the list is
// complete.
constexpr bool same(G::HuType a, Q::HU_TYPE b)
{
    return static_cast<std::int32_t>(a) == static_cast<std::int32_t>(b);
}
static_assert(same(G::HuType::PingHu, Q::HU_PING));
static_assert(same(G::HuType::TianHu, Q::HU_TIAN));
static_assert(same(G::HuType::DiHu, Q::HU_DI));
static_assert(same(G::HuType::XiaoQiDui, Q::HU_XIAO_QI_DUI));
static_assert(same(G::HuType::PengHu, Q::HU_PENG));
static_assert(same(G::HuType::WeiHu, Q::HU_WEI));
static_assert(same(G::HuType::PengSanDa, Q::HU_PENG_SAN_DA));
static_assert(same(G::HuType::PengSiQing, Q::HU_PENG_SI_QING));
static_assert(same(G::HuType::WeiSanDa, Q::HU_WEI_SAN));
static_assert(same(G::HuType::WeiSiQing, Q::HU_WEI_SI_QING));
static_assert(same(G::HuType::PaoHu, Q::HU_PAO));
static_assert(same(G::HuType::TiHu, Q::HU_TI));
static_assert(same(G::HuType::ZhongZhuang, Q::HU_ZHONG_ZHUANG));
static_assert(same(G::HuType::ShuangLong, Q::HU_SHUANG_LONG));
static_assert(same(G::HuType::PengWuFu, Q::HU_PENG_WU_FU));
static_assert(same(G::HuType::WeiWuFu, Q::HU_WEI_WU_FU));

// Compared as one byte because station() and gameInfo() send the station as a single byte.
constexpr bool same(G::GameStation a, Q::GameStation b)
{
    return static_cast<std::uint8_t>(a) == static_cast<std::uint8_t>(b);
}
static_assert(same(G::GameStation::Free, Q::GS_FREE));
static_assert(same(G::GameStation::SendCard, Q::GS_SEND_CARD));
static_assert(same(G::GameStation::Playing, Q::GS_PLAYING));
static_assert(same(G::GameStation::WaitNext, Q::GS_WAIT_NEXT));

// The encoder answers with the client's constants while the engine has its own set; these checks
// keep an id the same whichever set a caller compares it with.
static_assert(G::assistant::kGameBegin == Q::ASS_GAME_BEGIN);
static_assert(G::assistant::kSendCard == Q::ASS_SEND_CARD);
static_assert(G::assistant::kHePai == Q::ASS_HE_PAI);
static_assert(G::assistant::kFanPai == Q::ASS_FAN_PAI);
static_assert(G::assistant::kShowCard == Q::ASS_SHOW_CARD);
static_assert(G::assistant::kShowCardOver == Q::ASS_SHOW_CARD_OVER);
static_assert(G::assistant::kSystemLayDown == Q::ASS_SYSTEM_LK_RESULT);
static_assert(G::assistant::kSystemLayDownScore == Q::ASS_SYSTEM_LK_SCORE);
static_assert(G::assistant::kSystemGroup == Q::ASS_SYSTEM_WPT_RESULT);
static_assert(G::assistant::kSendOneCard == Q::ASS_SEND_ONE_CARD);
static_assert(G::assistant::kOutCard == Q::ASS_OUT_CARD);
static_assert(G::assistant::kOutCardResult == Q::ASS_OUT_CARD_RESULT);
static_assert(G::assistant::kNotifyOperate == Q::ASS_NOTIFY_OPERATE);
static_assert(G::assistant::kUserOperate == Q::ASS_USER_OPERATE);
static_assert(G::assistant::kNotifyBaoJing == Q::ASS_NOTIFY_BAO_JING);
static_assert(G::assistant::kBaoJing == Q::ASS_BAO_JING);
static_assert(G::assistant::kNotifyWin == Q::ASS_NOTIFY_WIN);
static_assert(G::assistant::kRoundEnd == Q::ASS_ROUND_END);

static_assert(G::kNoCard == Q::kNoCard);

// Copies the record's bytes into a vector, so the message owns its body and outlives the local
// record it was built from.
template <class Record>
std::vector<std::uint8_t> bytesOf(const Record& r)
{
    const auto a = Q::RecordBytes(r);
    return std::vector<std::uint8_t>(a.begin(), a.end());
}

Q::EatCardData eatOf(const G::EatCombo& c)
{
    Q::EatCardData e;
    e.bEQS = c.eqs;
    e.bYWS = c.yws;
    e.bMixed = c.mixed;
    e.bCenterCard = c.center;
    return e;
}

// N is deduced from the wire array, so a score field with a length other than the seat count fails
// to compile. The loop assigns one element at a time because the wire integer is a type of its
// own, and a raw copy would skip its conversion.
template <std::size_t N>
void copyScores(Q::WireInt64 (&out)[N], const G::Scores& in)
{
    static_assert(N == G::kSeatCount);
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = in[i];
    }
}

// A value cast is enough because the OperateType checks above tie each listed enumerator to the
// client's number.
std::int32_t typeOf(G::OperateType t)
{
    return static_cast<std::int32_t>(t);
}

// Visitor with one overload for each kind of event, each pairing a record with its assistant id.
// An event type added to the variant without an overload here fails to compile in encode().
struct Encoder
{
    WireMessage operator()(const G::GameBeginEvent& e) const
    {
        Q::CMD_S_GameBegin r;
        r.bBankerSeat = e.banker;
        r.bBankerCount = e.bankerCount;
        return {Q::ASS_GAME_BEGIN, bytesOf(r)};
    }
    WireMessage operator()(const G::SendCardEvent& e) const
    {
        Q::CMD_S_SendCard r;
        for (std::size_t s = 0; s < G::kSeatCount; ++s) {
            r.bCardCount[s] = e.counts[s];
            // Copies the whole fixed-size hand whatever the count says, and does so for each of
            // the four seats. The encoder does not know who will receive the message, so what a
            // seat may see of another's hand has to be settled in the event itself.
            std::memcpy(r.bCardList[s], e.hands[s].data(), Q::kMaxHandCards);
        }
        return {Q::ASS_SEND_CARD, bytesOf(r)};
    }
    WireMessage operator()(const G::HePaiEvent& e) const
    {
        Q::CMD_S_HePai r;
        r.bSeatNo = e.seat;
        r.bFlag = e.flag;
        return {Q::ASS_HE_PAI, bytesOf(r)};
    }
    WireMessage operator()(const G::FanPaiEvent& e) const
    {
        Q::CMD_S_FanPai r;
        r.bSeatNo = e.seat;
        r.bFlag = e.flag;
        return {Q::ASS_FAN_PAI, bytesOf(r)};
    }
    WireMessage operator()(const G::ShowCardEvent& e) const
    {
        Q::CMD_S_ShowCard r;
        r.bCardData = e.card;
        r.bSeatNo = e.seat;
        r.bLeftCount = e.leftCount;
        return {Q::ASS_SHOW_CARD, bytesOf(r)};
    }
    WireMessage operator()(const G::ShowCardOverEvent& e) const
    {
        Q::CMD_S_ShowCardOver r;
        r.bCardData = e.card;
        r.bSeatNo = e.seat;
        return {Q::ASS_SHOW_CARD_OVER, bytesOf(r)};
    }
    WireMessage operator()(const G::LayDownEvent& e) const
    {
        Q::CMD_S_SystemLKResult r;
        r.bSeatNo = e.seat;
        r.iOperateType = typeOf(e.type);
        r.bCardCount = e.cardCount;
        // The full list is copied; bCardCount tells the reader how many entries count.
        std::memcpy(r.bCardList, e.cards.data(), Q::kMaxHandCards);
        return {Q::ASS_SYSTEM_LK_RESULT, bytesOf(r)};
    }
    // Laying down cards sends its scores as a message of their own, unlike SystemGroupEvent, whose
    // record holds cards and scores together.
    WireMessage operator()(const G::LayDownScoreEvent& e) const
    {
        Q::CMD_S_SystemLKScore r;
        copyScores(r.iScore, e.scores);
        return {Q::ASS_SYSTEM_LK_SCORE, bytesOf(r)};
    }
    WireMessage operator()(const G::SystemGroupEvent& e) const
    {
        Q::CMD_S_SystemWPTResult r;
        r.bSeatNo = e.seat;
        r.iOperateType = typeOf(e.type);
        r.bCardCount = e.cardCount;
        std::memcpy(r.bCardList, e.cards.data(), Q::kMaxHandCards);
        r.bOperateCard = e.operateCard;
        r.iGroupIndex = e.groupIndex;
        r.bWeiLevel = e.weiLevel;
        copyScores(r.iScore, e.scores);
        return {Q::ASS_SYSTEM_WPT_RESULT, bytesOf(r)};
    }
    WireMessage operator()(const G::SendOneCardEvent& e) const
    {
        Q::CMD_S_SendOneCard r;
        r.bDiscardCard = e.discardCard;
        r.bDiscardSeat = e.discardSeat;
        r.bCardData = e.card;
        r.bSeatNo = e.seat;
        r.bLeftCount = e.leftCount;
        r.bShowMode = e.showMode;
        return {Q::ASS_SEND_ONE_CARD, bytesOf(r)};
    }
    WireMessage operator()(const G::OutCardNotifyEvent& e) const
    {
        Q::CMD_S_OutCardNotify r;
        r.bSeatNo = e.seat;
        return {Q::ASS_OUT_CARD, bytesOf(r)};
    }
    WireMessage operator()(const G::UserOutCardEvent& e) const
    {
        Q::CMD_S_UserOutCard r;
        r.bCardData = e.card;
        r.bSeatNo = e.seat;
        return {Q::ASS_OUT_CARD_RESULT, bytesOf(r)};
    }
    // No seat is written, so the record cannot say who is being asked. That follows only from whom
    // the message is sent to, and it must go to the event's audience alone.
    WireMessage operator()(const G::NotifyOperateEvent& e) const
    {
        Q::CMD_S_NotifyOperate r;
        r.bCanChi = e.canChi;
        r.bCanPeng = e.canPeng;
        r.bCanHu = e.canHu;
        return {Q::ASS_NOTIFY_OPERATE, bytesOf(r)};
    }
    WireMessage operator()(const G::OperateResultEvent& e) const
    {
        Q::CMD_S_OperateResult r;
        r.bSeatNo = e.seat;
        r.bProvideSeat = e.provideSeat;
        r.bOperateCard = e.card;
        r.iOperateType = typeOf(e.type);
        r.bEatCount = e.eatCount;
        // All combo slots are copied, used or not; bEatCount says how many of them are valid.
        for (std::size_t i = 0; i < G::kMaxEatCombos; ++i) {
            r.EatCard[i] = eatOf(e.eat[i]);
        }
        r.bRemoveCount = e.removeCount;
        std::memcpy(r.bRemoveList, e.removed.data(), Q::kMaxRemoveCards);
        r.bPengLevel = e.pengLevel;
        r.bPengFull = e.pengFull;
        copyScores(r.iScore, e.scores);
        return {Q::ASS_USER_OPERATE, bytesOf(r)};
    }
    WireMessage operator()(const G::NotifyBaoJingEvent& e) const
    {
        Q::CMD_S_NotifyBaoJing r;
        r.bSeatNo = e.seat;
        return {Q::ASS_NOTIFY_BAO_JING, bytesOf(r)};
    }
    WireMessage operator()(const G::BaoJingEvent& e) const
    {
        Q::CMD_S_BaoJing r;
        r.bSeatNo = e.seat;
        r.bFlag = e.flag;
        return {Q::ASS_BAO_JING, bytesOf(r)};
    }
    // Like the operate notice, this names no seat and has meaning only for the seat that receives
    // it.
    WireMessage operator()(const G::NotifyWinEvent& e) const
    {
        Q::CMD_S_NotifyWin r;
        r.bCanHu = e.canHu;
        return {Q::ASS_NOTIFY_WIN, bytesOf(r)};
    }
    WireMessage operator()(const G::RoundEndEvent& e) const
    {
        Q::CMD_S_RoundEnd r;
        r.bZiMo = e.ziMo;
        r.bHuCard = e.huCard;
        r.bWinSeat = e.winSeat;
        r.bProvideSeat = e.provideSeat;
        // HuType has no helper like typeOf(); the cast relies on the HuType checks above.
        r.iHuType = static_cast<std::int32_t>(e.huType);
        copyScores(r.iScore, e.scores);
        return {Q::ASS_ROUND_END, bytesOf(r)};
    }
};

template <class Record>
bool read(const std::uint8_t* body, std::size_t size, Record& out)
{
    return Q::ReadRecord(body, size, out);
}

} // namespace

// Picks the overload by the alternative the event holds at the moment, so callers need no switch
// over event kinds.
WireMessage GameWire::encode(const G::Event& event)
{
    return std::visit(Encoder{}, event.body);
}

// Chooses the record's layout by the station, which is also written into the record so that the
// reader can tell the layouts apart. Dealing gets hands and counts, playing adds the pending
// choices, discards and groups, and other stations get just the station and the total scores.
std::vector<std::uint8_t> GameWire::station(const G::StationView& v)
{
    const auto station = static_cast<std::uint8_t>(v.station);
    if (v.station == G::GameStation::SendCard) {
        Q::CMD_S_StationSendCard r;
        r.bGameStation = station;
        copyScores(r.iTotalScore, v.totals);
        r.iBankerSeat = v.banker;
        r.bBankerCount = v.bankerCount;
        r.bLeftCount = v.leftCount;
        for (std::size_t s = 0; s < G::kSeatCount; ++s) {
            r.bCardCount[s] = v.handCount[s];
            std::memcpy(r.bCardList[s], v.hands[s].data(), Q::kMaxHandCards);
        }
        r.iNextStep = v.nextStep;
        return bytesOf(r);
    }
    if (v.station == G::GameStation::Playing) {
        Q::CMD_S_StationPlaying r;
        r.bGameStation = station;
        copyScores(r.iTotalScore, v.totals);
        r.iBankerSeat = v.banker;
        r.bBankerCount = v.bankerCount;
        r.iCurrentSeat = v.currentSeat;
        r.iLastMessage = v.lastMessage;
        r.bCanChi = v.canChi;
        r.bCanPeng = v.canPeng;
        r.bCanHu = v.canHu;
        r.bCurrentCard = v.currentCard;
        r.bLeftCount = v.leftCount;
        for (std::size_t s = 0; s < G::kSeatCount; ++s) {
            r.bCardCount[s] = v.handCount[s];
            std::memcpy(r.bCardList[s], v.hands[s].data(), Q::kMaxHandCards);
            // The record holds the last 20 discards of a row; the client refuses a longer row.
            const std::vector<G::Card>& row = v.discards[s];
            // Keeps the newest discards and drops the oldest: with 23 in the row, keep is 20 and
            // the copy starts at index 3. A shorter row is copied whole, and an empty one copies
            // nothing and gets count 0.
            const std::size_t keep = std::min<std::size_t>(row.size(), Q::kStationDiscardCards);
            r.bDiscardCount[s] = static_cast<std::uint8_t>(keep);
            std::copy(row.end() - static_cast<std::ptrdiff_t>(keep), row.end(), r.bDiscardList[s]);
            // Groups are cut from the other end: if there were too many, the first ones would
            // stay. The count is written after clamping, so it never exceeds the slots filled.
            const std::size_t groups = std::min<std::size_t>(v.groups[s].size(), Q::kStationGroups);
            r.bGroupCount[s] = static_cast<std::uint8_t>(groups);
            for (std::size_t g = 0; g < groups; ++g) {
                // Copied member by member because the engine's group and the wire's are separate
                // types; the card list alone is copied as a block, at the size both sides were
                // checked to share.
                const G::GroupRecord& in = v.groups[s][g];
                Q::OperateCardData& out = r.Group[s][g];
                out.bOperateCard = in.operateCard;
                out.iOperateType = typeOf(in.type);
                out.bCardCount = in.cardCount;
                std::memcpy(out.bCardList, in.cards.data(), Q::kMaxGroupCards);
                out.bReserved = 0;
                out.bProvideSeat = in.provideSeat;
            }
        }
        return bytesOf(r);
    }
    // Stations 0 and 22 (and any other) carry only the head.
    Q::CMD_S_StationHead r;
    r.bGameStation = station;
    copyScores(r.iTotalScore, v.totals);
    return bytesOf(r);
}

// A body of three bytes with the station in the middle and zero on either side.
std::vector<std::uint8_t> GameWire::gameInfo(G::GameStation station)
{
    return {0, static_cast<std::uint8_t>(station), 0};
}

// Each known message passes the same checks in the same order: size, then seat, then values. The
// size comes first because the record's fields mean nothing until the read has succeeded. The
// first failed check decides the refusal, so a message with both a wrong seat and a bad flag
// reports WrongSeat.
DecodedMove GameWire::decode(std::uint32_t assistantId, const std::uint8_t* body, std::size_t size, G::Seat seat)
{
    DecodedMove m;
    // Returns a copy of m with the reason set. The callers below fill in the action only after
    // their last check, so a refused move never carries a half-built one.
    const auto fail = [&m](MoveRefusal r) {
        m.refusal = r;
        return m;
    };
    switch (assistantId) {
    case Q::ASS_HE_PAI:
    case Q::ASS_FAN_PAI: {
        Q::CMD_C_HePaiChoice r;
        if (!read(body, size, r)) {
            return fail(MoveRefusal::WrongSize);
        }
        // The seat in the body is the client's claim, while `seat` comes from the caller; they
        // must agree, so a message cannot move for another seat.
        if (r.bSeatNo != seat) {
            return fail(MoveRefusal::WrongSeat);
        }
        // Only 0 and 1 are answers. Without this check a 2 would pass as "no", because the action
        // is built from bFlag == 1.
        if (r.bFlag > 1) {
            return fail(MoveRefusal::BadValue);
        }
        // Both questions share one record, so only the assistant id tells which of the two is
        // being answered.
        m.action = assistantId == Q::ASS_HE_PAI ? G::Action::hePai(r.bFlag == 1) : G::Action::fanPai(r.bFlag == 1);
        return m;
    }
    case Q::ASS_OUT_CARD: {
        Q::CMD_C_OutCard r;
        if (!read(body, size, r)) {
            return fail(MoveRefusal::WrongSize);
        }
        if (r.bSeatNo != seat) {
            return fail(MoveRefusal::WrongSeat);
        }
        // The card is passed on as received; whether the seat holds it or may play it is not
        // checked here.
        m.action = G::Action::play(r.bCardData);
        return m;
    }
    case Q::ASS_USER_OPERATE: {
        Q::CMD_C_UserOperate r;
        if (!read(body, size, r)) {
            return fail(MoveRefusal::WrongSize);
        }
        if (r.bSeatNo != seat) {
            return fail(MoveRefusal::WrongSeat);
        }
        // A client can ask for only four operations: pass, peng, hu and chi. The other operate
        // types exist in the enumeration but are refused as BadValue when a client sends them.
        switch (static_cast<std::int32_t>(r.iOperateType)) {
        case Q::OPERATE_GUO:
            m.action = G::Action::pass();
            return m;
        case Q::OPERATE_PENG:
            // Peng and hu take no card from the message; bOperateCard is read only for chi.
            m.action = G::Action::peng();
            return m;
        case Q::OPERATE_HU:
            m.action = G::Action::hu();
            return m;
        case Q::OPERATE_CHI: {
            // The count comes from the client and bounds the loop below, so it must be checked
            // before either combo array is indexed. Zero is refused too, since a chi needs at
            // least one combo.
            if (r.bEatCount < 1 || r.bEatCount > G::kMaxEatCombos) {
                return fail(MoveRefusal::BadValue);
            }
            // Zeroed first so that slots beyond the count hold no leftovers: a count of 1 fills
            // combos[0] and leaves the rest at zero.
            std::array<G::EatCombo, G::kMaxEatCombos> combos{};
            for (std::size_t i = 0; i < r.bEatCount; ++i) {
                combos[i] =
                    G::EatCombo{r.EatCard[i].bEQS, r.EatCard[i].bYWS, r.EatCard[i].bMixed, r.EatCard[i].bCenterCard};
            }
            m.action = G::Action::chi(r.bOperateCard, combos, r.bEatCount);
            return m;
        }
        default:
            return fail(MoveRefusal::BadValue);
        }
    }
    case Q::ASS_BAO_JING: {
        Q::CMD_C_BaoJing r;
        if (!read(body, size, r)) {
            return fail(MoveRefusal::WrongSize);
        }
        if (r.bSeatNo != seat) {
            return fail(MoveRefusal::WrongSeat);
        }
        if (r.bFlag > 1) {
            return fail(MoveRefusal::BadValue);
        }
        // Past the check above the flag is 0 or 1, so the comparison loses nothing.
        m.action = G::Action::baoJing(r.bFlag == 1);
        return m;
    }
    // Ids that only the server sends, such as ASS_SEND_CARD, end up here as well.
    default:
        return fail(MoveRefusal::UnknownMessage);
    }
}

// Copies the private room's final tally seat by seat, so index s means the same seat in the three
// counters and in the total score.
std::vector<std::uint8_t> GameWire::roomFinish(const G::RoomTally& tally)
{
    Q::CMD_S_RoomFinish r;
    for (std::size_t s = 0; s < G::kSeatCount; ++s) {
        r.bHuCount[s] = tally.huCount[s];
        r.bBankerCount[s] = tally.bankerCount[s];
        r.bPaoCount[s] = tally.paoCount[s];
    }
    copyScores(r.iTotalScore, tally.totalScore);
    return bytesOf(r);
}

} // namespace velmora::server
