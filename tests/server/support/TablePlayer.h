/*
 * Turns each incoming message into changes of a hand, kept as a count per card value, and into at
 * most one reply. step() reads from the client and passes the message to handle(), which tests may
 * also call directly. The seat must be learned from the sit message before any game message comes,
 * because it indexes the per-seat arrays of the deal and station records. Cards leave the hand
 * only when the server reports it, never when a reply is sent. Broken expectations are collected
 * in problems instead of stopping the run, so a test has to look there afterwards.
 */
#pragma once
// TablePlayer: a scripted player of the card game for tests. It follows its own concealed hand from the messages it
// receives (the deal, the banker's shown card, lay-downs, groups, plays, chi and peng), answers what it is asked by a
// plain strategy (win when offered, otherwise pass; play its lowest card; decline every deal-time question and
// bao-jing), and checks every message against the client's record sizes.

#include "tests/server/support/ServerFixture.h"

#include <array>
#include <string>
#include <vector>

namespace velmora::server::test {

class TablePlayer
{
public:
    TablePlayer(ServerTestClient& client, std::int32_t userId) : c_(client), id_(userId) {}

    bool answers = true; // false: a silent player (time-outs and robots act for it)
    bool plays = true;   // false: answers questions but never plays a card (time-out tests)
    // Set by every request to play, even for a silent player; nothing here clears it, so a test
    // that waits for a new request resets it itself.
    bool askedToPlay = false;

    // Handles the next message, if one comes within the time-out; false when none came.
    bool step(std::chrono::milliseconds timeout = 20ms)
    {
        const std::optional<Message> m = c_.read(timeout);
        if (!m) {
            return false;
        }
        handle(*m);
        return true;
    }

    void handle(const Message& m)
    {
        // A failed check is only noted. The message is still stored in seen and handled, so one
        // bad record does not stall the table.
        const std::string problem = conformance(m);
        if (!problem.empty()) {
            problems.push_back(problem);
        }
        seen.push_back(m);
        namespace Q = Quillmar;
        if (m.is(102, 2) && m.handleCode() == 50) {
            const auto sit = m.as<QM::tagMSG_GR_R_UserSit>();
            // Sit messages about other users are passed over; only the one with this player's id
            // sets seat and desk.
            if (sit.dwUserID == id_) {
                seat = sit.bDeskStation;
                desk = sit.bDeskIndex;
            }
            return;
        }
        if (m.is(150, 2) && !m.body.empty()) {
            // The first body byte tells which station record follows. The exact size is required
            // too, since as() would fill the rest of a shorter body with zeros and the hand would
            // be wrong without notice.
            if (m.body[0] == 20 && m.body.size() == sizeof(Q::CMD_S_StationSendCard)) {
                const auto s = m.as<Q::CMD_S_StationSendCard>();
                setHand(s.bCardList[seat], s.bCardCount[seat]);
                if (s.iNextStep == Q::ASS_HE_PAI) {
                    sendChoice(Q::ASS_HE_PAI);
                } else if (s.iNextStep == Q::ASS_FAN_PAI) {
                    sendChoice(Q::ASS_FAN_PAI);
                }
            } else if (m.body[0] == 21 && m.body.size() == sizeof(Q::CMD_S_StationPlaying)) {
                const auto s = m.as<Q::CMD_S_StationPlaying>();
                // The snapshot replaces the hand rather than adding to it, so cards already
                // counted are not counted twice.
                setHand(s.bCardList[seat], s.bCardCount[seat]);
                stationHandCounts = {s.bCardCount[0], s.bCardCount[1], s.bCardCount[2], s.bCardCount[3]};
                // The turn is checked first: a player who is to play a card does so, and the
                // offers are looked at only otherwise.
                if (s.iLastMessage == Q::ASS_OUT_CARD && Q::StationSeatByte(s.iCurrentSeat) == seat) {
                    playLowest();
                } else if (s.bCanHu != 0 || s.bCanChi != 0 || s.bCanPeng != 0) {
                    sendOperate(s.bCanHu != 0 ? 4 : 1);
                }
            }
            return;
        }
        if (m.mainId() != Q::kGameNotifyMainId) {
            return;
        }
        switch (m.assistantId()) {
        case Q::ASS_GAME_BEGIN:
            banker = m.as<Q::CMD_S_GameBegin>().bBankerSeat;
            roundRunning = true;
            return;
        case Q::ASS_SEND_CARD: {
            const auto r = m.as<Q::CMD_S_SendCard>();
            setHand(r.bCardList[seat], r.bCardCount[seat]);
            // The 15 slots of each of the other three seats must be zero; every slot that is not
            // adds its own problem.
            for (int s = 0; s < 4; ++s) {
                if (s != seat) {
                    for (int i = 0; i < 15; ++i) {
                        if (r.bCardList[s][i] != 0) {
                            problems.push_back("the deal shows another seat's card");
                        }
                    }
                }
            }
            // The banker's seat comes from ASS_GAME_BEGIN, so that message has to precede the deal
            // for the first question to be answered.
            if (banker == seat) {
                sendChoice(Q::ASS_HE_PAI); // as the client does after its deal animation
            }
            return;
        }
        case Q::ASS_HE_PAI: {
            const auto r = m.as<Q::CMD_S_HePai>();
            // The seat that sent the flag does not reply; the other seats go on to decline the
            // next question.
            if (r.bFlag == 1 && r.bSeatNo != seat) {
                sendChoice(Q::ASS_FAN_PAI);
            }
            return;
        }
        case Q::ASS_SHOW_CARD_OVER: {
            const auto r = m.as<Q::CMD_S_ShowCardOver>();
            if (r.bSeatNo == seat) {
                // The shown card is added to the dealt ones: a value held twice now counts three.
                hand[r.bCardData] += 1;
            }
            return;
        }
        case Q::ASS_SYSTEM_LK_RESULT: {
            const auto r = m.as<Q::CMD_S_SystemLKResult>();
            if (r.bSeatNo == seat) {
                removeCards(r.bCardList, r.bCardCount);
            }
            return;
        }
        case Q::ASS_SYSTEM_WPT_RESULT: {
            const auto r = m.as<Q::CMD_S_SystemWPTResult>();
            if (r.bSeatNo == seat) {
                removeCards(r.bCardList, r.bCardCount);
            }
            return;
        }
        case Q::ASS_OUT_CARD:
            if (m.as<Q::CMD_S_OutCardNotify>().bSeatNo == seat) {
                playLowest();
            }
            return;
        // This is where a played card leaves the hand. playLowest() leaves the count alone, so a
        // play the server does not confirm changes nothing.
        case Q::ASS_OUT_CARD_RESULT: {
            const auto r = m.as<Q::CMD_S_UserOutCard>();
            if (r.bSeatNo == seat) {
                removeCards(&r.bCardData, 1);
            }
            return;
        }
        case Q::ASS_NOTIFY_OPERATE: {
            const auto r = m.as<Q::CMD_S_NotifyOperate>();
            // Offers are counted before the reply, so a silent player's count rises as well.
            ++offers;
            sendOperate(r.bCanHu != 0 ? 4 : 1);
            return;
        }
        case Q::ASS_USER_OPERATE: {
            const auto r = m.as<Q::CMD_S_OperateResult>();
            if (r.bSeatNo == seat) {
                removeCards(r.bRemoveList, r.bRemoveCount);
            }
            return;
        }
        case Q::ASS_NOTIFY_BAO_JING:
            if (m.as<Q::CMD_S_NotifyBaoJing>().bSeatNo == seat && answers) {
                Q::CMD_C_BaoJing b;
                b.bSeatNo = seat;
                b.bFlag = 0;
                c_.sendRecord(180, Q::ASS_BAO_JING, b);
            }
            return;
        case Q::ASS_NOTIFY_WIN:
            if (m.as<Q::CMD_S_NotifyWin>().bCanHu != 0) {
                sendOperate(4);
            }
            return;
        case Q::ASS_ROUND_END:
            lastRoundEnd = m.as<Q::CMD_S_RoundEnd>();
            ++roundsEnded;
            // The hand keeps its last counts until the next deal or station record overwrites it.
            roundRunning = false;
            return;
        default:
            return;
        }
    }

    int cardsInHand() const
    {
        int n = 0;
        for (const int c : hand) {
            n += c;
        }
        return n;
    }

    // 255 stands for not known yet, for the seat, the desk and the banker.
    std::uint8_t seat = 255;
    std::uint8_t desk = 255;
    std::uint8_t banker = 255;
    bool roundRunning = false;
    int roundsEnded = 0;
    int offers = 0;
    int cardsPlayed = 0;
    Quillmar::CMD_S_RoundEnd lastRoundEnd{};
    std::array<std::uint8_t, 4> stationHandCounts{};
    // Indexed directly by the card byte; 256 entries cover every value a byte can have.
    std::array<int, 256> hand{};
    std::vector<std::string> problems;
    std::vector<Message> seen;

private:
    void setHand(const std::uint8_t* cards, int count)
    {
        hand.fill(0);
        // At most 15 entries are read, the length of a seat's list in the deal, even if the count
        // says more.
        for (int i = 0; i < count && i < 15; ++i) {
            hand[cards[i]] += 1;
        }
    }
    void removeCards(const std::uint8_t* cards, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Counts never go below zero. Removing 5 twice from a hand that holds one 5 takes the
            // first and reports the second.
            if (hand[cards[i]] == 0) {
                problems.push_back("a card left a hand that did not hold it");
            } else {
                hand[cards[i]] -= 1;
            }
        }
    }
    void playLowest()
    {
        // Set before the switches are looked at, so a test can see that a player who stays passive
        // was asked.
        askedToPlay = true;
        if (!answers || !plays) {
            return;
        }
        // Starts at 1 because 0 marks an empty slot. A hand with one 5 and two 9s sends the 5 and
        // returns; an empty hand sends nothing.
        for (int card = 1; card < 256; ++card) {
            if (hand[card] > 0) {
                Quillmar::CMD_C_OutCard o;
                o.bCardData = static_cast<std::uint8_t>(card);
                o.bSeatNo = seat;
                c_.sendRecord(180, Quillmar::ASS_OUT_CARD, o);
                ++cardsPlayed;
                return;
            }
        }
    }
    // Both deal-time questions take the same record, so the assistant id alone says which one is
    // being declined.
    void sendChoice(std::uint32_t assistantId)
    {
        if (!answers) {
            return;
        }
        Quillmar::CMD_C_HePaiChoice h;
        h.bSeatNo = seat;
        h.bFlag = 0;
        c_.sendRecord(180, assistantId, h);
    }
    void sendOperate(std::int32_t type)
    {
        if (!answers) {
            return;
        }
        Quillmar::CMD_C_UserOperate o;
        o.bSeatNo = seat;
        o.iOperateType = type;
        c_.sendRecord(180, Quillmar::ASS_USER_OPERATE, o);
    }

    // Borrowed, not owned: the client has to outlive the player.
    ServerTestClient& c_;
    std::int32_t id_;
};

} // namespace velmora::server::test
