/*
 * Runs a table's rounds in sequence: each start builds a new Round from the banker state, apply
 * forwards moves to it, and book settles it once, within the call that ended it. The banker and
 * streak are therefore ready for the next start. The ended Round stays in round_ until then, so
 * station can still report it.
 */
#include "server/game/Match.h"

namespace velmora::server::game {

// rng_ must stay declared before banker_, whose initialiser draws from it.
Match::Match(const MatchOptions& options, std::uint64_t seed)
    : options_(options), rng_(seed), banker_(static_cast<Seat>(rng_.below(kSeatCount)))
{}

std::vector<Event> Match::startRound()
{
    if (roundRunning() || finished()) {
        return {};
    }
    return startRound(DealSpec::shuffled(rng_.next()));
}

std::vector<Event> Match::startRound(const DealSpec& deal)
{
    if (roundRunning() || finished()) {
        return {};
    }
    // Drawn rounds extend this run but reset streak_: after a banker's win and then a draw, the
    // third round has bankerRun_ 3 and streak_ 0.
    bankerRun_ = keepBanker_ ? static_cast<std::uint8_t>(bankerRun_ + 1) : std::uint8_t{1};
    keepBanker_ = false;
    RoundSetup setup;
    setup.options = options_.game;
    setup.banker = banker_;
    setup.bankerCount = bankerRun_;
    setup.bankerWinStreak = streak_;
    setup.deal = deal;
    round_.emplace(setup);
    ++tally_.bankerCount[banker_];
    std::vector<Event> events = round_->start();
    // apply refuses moves once the round is over, so it could never book such an end.
    if (round_->over()) {
        book(round_->result()); // a deal-time win ends the round at once
    }
    return events;
}

ApplyResult Match::apply(Seat seat, const Action& action)
{
    if (!roundRunning()) {
        ApplyResult r;
        r.refusal = Refusal::RoundOver;
        return r;
    }
    ApplyResult r = round_->apply(seat, action);
    if (r.ok() && round_->over()) {
        book(round_->result());
    }
    return r;
}

void Match::book(const RoundResult& r)
{
    last_ = r;
    ++played_;
    Scoring::add(tally_.totalScore, r.scores);
    if (r.drawn) {
        // 荒庄: the banker deals again (DRAW_BANKER_STAYS) and its win streak ends.
        streak_ = 0;
        keepBanker_ = true;
        return;
    }
    const Seat w = r.win.seat;
    ++tally_.huCount[w];
    // The range check keeps kNoSeat from being used as an index.
    if (r.win.personal && r.win.exposer < kSeatCount) {
        ++tally_.paoCount[r.win.exposer];
    }
    if (w == banker_) {
        ++streak_; // 中庄: the banker keeps the bank
        keepBanker_ = true;
    } else {
        banker_ = w;
        streak_ = 0;
        keepBanker_ = false;
    }
}

StationView Match::station(Seat seat) const
{
    if (!round_) {
        StationView v;
        v.station = GameStation::Free;
        v.banker = kNoSeat;
        return v;
    }
    StationView v = round_->station(seat);
    if (round_->over()) {
        v.station = GameStation::WaitNext;
        if (last_) {
            v.totals = last_->scores;
        }
    }
    return v;
}

} // namespace velmora::server::game
