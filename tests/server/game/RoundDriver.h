#pragma once
// Test support for the game engine: positions completed to a whole deck, a driver that plays a script of moves and
// answers every other question with its default, and a text snapshot of everything the seats can see.

#include "server/game/Round.h"

#include "tests/server/game/GameTestCards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmora::server::game::test {

// Where the cards that a position does not name go.
enum class Rest
{
    WallEnd,  // behind the named wall cards (turned only after the scenario)
    Discards, // into the discard rows (the wall holds only the named cards)
};

inline Position complete(Position p, Rest rest = Rest::WallEnd)
{
    CardSet used;
    for (const SeatPosition& s : p.seats) {
        used.addAll(CardSet(s.hand));
        used.addAll(CardSet(s.discards));
        for (const Group& g : s.groups) {
            for (int i = 0; i < g.count; ++i) {
                used.add(g.cards[static_cast<std::size_t>(i)]);
            }
        }
    }
    used.addAll(CardSet(p.wall));
    int next = 0;
    for (int f = 0; f < kFaceCount; ++f) {
        for (int k = used.countFace(f); k < kCopiesPerFace; ++k) {
            if (rest == Rest::WallEnd) {
                p.wall.push_back(cardOfFace(f));
            } else {
                p.seats[static_cast<std::size_t>(next)].discards.push_back(cardOfFace(f));
                next = (next + 1) % kSeatCount;
            }
        }
    }
    return p;
}

inline Group chiGroup(const char* text)
{
    const std::vector<Card> v = cards(text);
    Group g;
    g.type = OperateType::Chi;
    g.card = v.at(0);
    g.count = 3;
    std::copy(v.begin(), v.end(), g.cards.begin());
    return g;
}

inline Group sameGroup(OperateType t, const char* c, Seat payer = kNoSeat)
{
    const int n = (t == OperateType::Ti || t == OperateType::Pao || t == OperateType::TiLong) ? 4 : 3;
    return Group::same(t, card(c), n, payer, payer);
}

// Everything every seat can see and be asked, as text: equal snapshots mean nothing changed.
inline std::string snapshot(const Round& r)
{
    std::ostringstream out;
    for (Seat s = 0; s < kSeatCount; ++s) {
        const StationView v = r.station(s);
        out << "seat " << int(s) << " st " << int(v.station) << " next " << v.nextStep << " last " << v.lastMessage
            << " cur " << int(v.currentCard) << "@" << int(v.currentSeat) << " offer " << int(v.canChi)
            << int(v.canPeng) << int(v.canHu) << " left " << int(v.leftCount) << "\n";
        for (Seat t = 0; t < kSeatCount; ++t) {
            out << "  " << int(t) << " score " << v.totals[t] << " hand";
            for (int i = 0; i < v.handCount[t]; ++i) {
                out << " " << int(v.hands[t][static_cast<std::size_t>(i)]);
            }
            out << " discards";
            for (Card c : v.discards[t]) {
                out << " " << int(c);
            }
            out << " groups";
            for (const GroupRecord& g : v.groups[t]) {
                out << " " << int(g.type) << ":" << int(g.operateCard) << "x" << int(g.cardCount);
            }
            out << "\n";
        }
        out << "  legal " << r.legalActions(s).size() << " pending " << r.question(s).pending() << "\n";
    }
    return out.str();
}

using Step = std::pair<Seat, Action>;

class Driver
{
public:
    explicit Driver(Round round) : round_(std::move(round)) {}

    Round& round() { return round_; }
    const std::vector<Event>& events() const { return events_; }

    void start() { append(round_.start()); }

    // Applies the script in order. Another seat's question that the script does not answer gets its default answer,
    // except a card to play, which only the script may choose. Stops right after the last step.
    void run(const std::vector<Step>& script)
    {
        std::size_t i = 0;
        while (i < script.size()) {
            if (round_.over()) {
                ADD_FAILURE() << "the round ended before step " << i;
                return;
            }
            const std::vector<Seat> waiting = round_.waitingSeats();
            const Seat want = script[i].first;
            if (std::find(waiting.begin(), waiting.end(), want) != waiting.end()) {
                apply(want, script[i].second);
                ++i;
                continue;
            }
            if (!answerOneDefault(waiting)) {
                ADD_FAILURE() << "step " << i << " is for seat " << int(want) << " but only a play is pending";
                return;
            }
        }
    }

    // Answers defaults until a card must be played or the round ends.
    void settle()
    {
        while (!round_.over() && answerOneDefault(round_.waitingSeats())) {
        }
    }

    void apply(Seat seat, const Action& a)
    {
        ApplyResult r = round_.apply(seat, a);
        EXPECT_TRUE(r.ok()) << "seat " << int(seat) << " refused: " << refusalText(r.refusal);
        append(std::move(r.events));
    }

    template <typename T>
    std::vector<std::pair<Audience, T>> all() const
    {
        std::vector<std::pair<Audience, T>> out;
        for (const Event& e : events_) {
            if (const T* t = e.as<T>()) {
                out.emplace_back(e.audience, *t);
            }
        }
        return out;
    }
    template <typename T>
    std::optional<T> last() const
    {
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            if (const T* t = it->as<T>()) {
                return *t;
            }
        }
        return std::nullopt;
    }
    std::vector<std::uint8_t> ids() const
    {
        std::vector<std::uint8_t> out;
        for (const Event& e : events_) {
            out.push_back(e.assistantId());
        }
        return out;
    }

private:
    bool answerOneDefault(const std::vector<Seat>& waiting)
    {
        for (Seat s : waiting) {
            if (round_.question(s).kind != Question::Kind::Play) {
                apply(s, round_.defaultAction(s));
                return true;
            }
        }
        return false;
    }
    void append(std::vector<Event> more)
    {
        for (Event& e : more) {
            events_.push_back(std::move(e));
        }
    }

    Round round_;
    std::vector<Event> events_;
};

inline Round roundAt(const Position& p)
{
    std::optional<Round> r = Round::fromPosition(p);
    EXPECT_TRUE(r.has_value()) << "the position does not hold one deck";
    return r ? std::move(*r) : Round(RoundSetup{GameOptions{}, 0, 1, 0, DealSpec::shuffled(1)});
}

} // namespace velmora::server::game::test
