// Index of this file
//   1. Construction, events, questions
//   2. The deal and the deal-time questions (和牌, 翻牌, 地胡 on the shown card), the lay-down
//   3. Play: turns, the resolution of a card, claims and their grant
//   4. Groups made on the table
//   5. 报警, wins, the drawn hand
//   6. Moves: checking and applying
//   7. Views: questions, legal actions, the station record, the census

#include "server/game/Round.h"

#include "base/QMLog.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace velmora::server::game {

// ---------------------------------------------------------------------------------------------------------------------
// 1. Construction, events, questions
// ---------------------------------------------------------------------------------------------------------------------

Round::Round(const RoundSetup& setup)
    : options_(setup.options), banker_(static_cast<Seat>(setup.banker % kSeatCount)), bankerCount_(setup.bankerCount),
      streak_(setup.bankerWinStreak)
{
    if (!setup.deal.valid()) {
        // A programmer's mistake: the caller builds deals with DealSpec. Play a shuffled deck rather than a broken one.
        QM::QMLog::logError("game: a round was given an invalid deal; a shuffled deck is used");
        const DealSpec d = DealSpec::shuffled(0);
        for (int s = 0; s < kSeatCount; ++s) {
            dealt_[static_cast<std::size_t>(s)] = CardSet(d.hands[static_cast<std::size_t>(s)]);
        }
        wall_ = d.wall;
    } else {
        for (int s = 0; s < kSeatCount; ++s) {
            dealt_[static_cast<std::size_t>(s)] = CardSet(setup.deal.hands[static_cast<std::size_t>(s)]);
        }
        wall_ = setup.deal.wall;
    }
    for (int s = 0; s < kSeatCount; ++s) {
        seats_[static_cast<std::size_t>(s)].hand = dealt_[static_cast<std::size_t>(s)];
    }
}

std::optional<Round> Round::fromPosition(const Position& p)
{
    if (p.banker >= kSeatCount || p.seat >= kSeatCount) {
        return std::nullopt;
    }
    Round r;
    r.options_ = p.options;
    r.banker_ = p.banker;
    r.bankerCount_ = p.bankerCount;
    r.streak_ = p.bankerWinStreak;
    r.wall_ = p.wall;
    r.bankerDiscarded_ = p.bankerHasDiscarded;
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        SeatState& st = r.seats_[s];
        st.hand = CardSet(p.seats[s].hand);
        st.groups = p.seats[s].groups;
        st.discards = p.seats[s].discards;
        for (Card c : p.seats[s].deadFaces) {
            st.markDead(c);
        }
        st.tookCard = p.seats[s].tookCard;
        st.baoJingAsked = p.seats[s].baoJingAsked;
        st.score = p.seats[s].score;
    }
    for (int n : r.census()) {
        if (n != kCopiesPerFace) {
            QM::QMLog::logError("game: a position does not hold exactly one deck");
            return std::nullopt;
        }
    }
    r.position_ = p;
    return r;
}

void Round::emit(Audience to, EventBody body)
{
    assert(out_ != nullptr);
    out_->push_back(Event{to, std::move(body)});
}

void Round::ask(Seat seat, Question::Kind kind, bool chi, bool peng, bool hu)
{
    Question& q = questions_[seat];
    q = Question{};
    q.kind = kind;
    q.canChi = chi;
    q.canPeng = peng;
    q.canHu = hu;
    answers_[seat] = Action{};
}

void Round::clearQuestions()
{
    questions_.fill(Question{});
}

WinContext Round::context() const
{
    WinContext ctx;
    ctx.options = &options_;
    ctx.banker = banker_;
    ctx.bankerPriorStreak = streak_;
    ctx.bankerFirstDiscard = bankerFirstDiscard_;
    return ctx;
}

void Round::pay(const Scores& delta)
{
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        seats_[s].score += delta[s];
    }
}

std::vector<Event> Round::start()
{
    std::vector<Event> events;
    if (phase_ != Phase::NotStarted) {
        return events;
    }
    out_ = &events;
    if (position_) {
        const Position p = *position_;
        position_.reset();
        if (p.next == Position::Next::Play) {
            startPlay(p.seat);
        } else {
            turn(p.seat, kNoCard, kNoSeat);
        }
        out_ = nullptr;
        return events;
    }
    emitAll(GameBeginEvent{banker_, bankerCount_});
    for (Seat s = 0; s < kSeatCount; ++s) {
        // Each seat receives its own cards; the others' counts are filled in and their bytes stay 0.
        SendCardEvent deal;
        for (Seat t = 0; t < kSeatCount; ++t) {
            deal.counts[t] = static_cast<std::uint8_t>(dealt_[t].size());
        }
        dealt_[s].writeTo(deal.hands[s].data(), kMaxHandCards);
        emit(Audience::only(s), deal);
    }
    phase_ = Phase::HePai; // station 20 until the card is shown
    dealQuestions();
    out_ = nullptr;
    return events;
}

// ---------------------------------------------------------------------------------------------------------------------
// 2. The deal and the deal-time questions, the lay-down
// ---------------------------------------------------------------------------------------------------------------------

void Round::dealQuestions()
{
    const Card top = wall_.empty() ? kNoCard : wall_[0];
    for (Seat s = 0; s < kSeatCount; ++s) {
        dealWins_[s] = WinEvaluator::dealWin(dealt_[s], s == banker_ ? top : kNoCard);
    }
    if (forced()) {
        // Under 强制胡牌 the questions are answered "yes" for every seat that truly holds a deal-time win; the first in
        // play order from the banker wins. Nobody is asked.
        for (int k = 0; k < kSeatCount; ++k) {
            const Seat s = nextSeat(banker_, k);
            if (dealWins_[s].type != HuType::None) {
                finishDealWin(s, dealWins_[s].type, kNoCard, kNoSeat, s == banker_);
                return;
            }
        }
        showCard();
        return;
    }
    if (dealWins_[banker_].automatic) {
        finishDealWin(banker_, dealWins_[banker_].type, kNoCard, kNoSeat, true);
        return;
    }
    phase_ = Phase::HePai;
    ask(banker_, Question::Kind::HePai);
}

void Round::onHePai(bool accept)
{
    clearQuestions();
    emitAll(HePaiEvent{banker_, static_cast<std::uint8_t>(accept)});
    if (accept) {
        // Only an accepted he-pai opens the fan-pai question for the other seats (their clients show it on 52 with
        // flag 1). All three are asked, since every client shows the question; 53 goes out for each acceptance.
        phase_ = Phase::FanPai;
        answers_[banker_] = Action::hePai(true);
        for (int k = 1; k < kSeatCount; ++k) {
            ask(nextSeat(banker_, k), Question::Kind::FanPai);
        }
        return;
    }
    // Declined: only an automatic deal-time win (双龙) of another seat ends the round now. Our choice: a
    // non-banker's 小七对 can only be declared through the fan-pai question, which a declined he-pai does not open.
    for (int k = 1; k < kSeatCount; ++k) {
        const Seat s = nextSeat(banker_, k);
        if (dealWins_[s].automatic) {
            finishDealWin(s, dealWins_[s].type, kNoCard, kNoSeat, false);
            return;
        }
    }
    showCard();
}

void Round::onFanPaiDone()
{
    clearQuestions();
    // The deal-time win of the seat nearest the banker in play order, banker first, among those that accepted and
    // truly hold one (and those whose win is automatic); a false claim is ignored and play goes on.
    for (int k = 0; k < kSeatCount; ++k) {
        const Seat s = nextSeat(banker_, k);
        const bool accepted = k == 0 || answers_[s].flag != 0;
        if (dealWins_[s].type != HuType::None && (accepted || dealWins_[s].automatic)) {
            finishDealWin(s, dealWins_[s].type, kNoCard, kNoSeat, s == banker_);
            return;
        }
    }
    showCard();
}

void Round::showCard()
{
    phase_ = Phase::ShowWin;
    shown_ = wall_[wallNext_++];
    current_ = shown_;
    currentSeat_ = banker_;
    currentFromWall_ = true;
    lastMessage_ = assistant::kShowCard;
    emitAll(ShowCardEvent{shown_, banker_, static_cast<std::uint8_t>(wallCount())});
    // 地胡: the non-bankers in play order from the banker's next seat may win on the shown card. Nobody may 吃, 碰 or
    // 跑 it; it belongs to the banker.
    bool any = false;
    for (int k = 1; k < kSeatCount; ++k) {
        const Seat s = nextSeat(banker_, k);
        if (!WinEvaluator::winsOnShownCard(seats_[s].hand, shown_)) {
            continue;
        }
        if (forced()) {
            finishDealWin(s, HuType::DiHu, shown_, banker_, false);
            return;
        }
        ask(s, Question::Kind::ShowWin, false, false, true);
        emit(Audience::only(s), NotifyWinEvent{1});
        any = true;
    }
    if (!any) {
        showCardOver();
    }
}

void Round::onShowWinDone()
{
    // Of several seats that answered hu, the one nearest the banker in play order wins (claims are granted in table
    // order, not in the order the answers arrive).
    for (int k = 1; k < kSeatCount; ++k) {
        const Seat s = nextSeat(banker_, k);
        if (questions_[s].kind == Question::Kind::ShowWin && answers_[s].kind == ActionKind::Hu) {
            clearQuestions();
            finishDealWin(s, HuType::DiHu, shown_, banker_, false);
            return;
        }
    }
    clearQuestions();
    showCardOver();
}

void Round::showCardOver()
{
    seats_[banker_].hand.add(shown_);
    current_ = kNoCard;
    emitAll(ShowCardOverEvent{shown_, banker_});
    layDown();
}

void Round::layDown()
{
    // Every 坎 and 提龙 of every hand (the banker's with its shown card), seat by seat from the banker: one 56 per
    // seat and kind, each followed by the 57 with its payments.
    for (int k = 0; k < kSeatCount; ++k) {
        const Seat s = nextSeat(banker_, k);
        SeatState& st = seats_[s];
        for (const OperateType kind : {OperateType::Kan, OperateType::Ti}) {
            const int size = kind == OperateType::Kan ? 3 : 4;
            LayDownEvent lay;
            lay.seat = s;
            lay.type = kind;
            Scores scores{};
            for (int f = 0; f < kFaceCount; ++f) {
                const Card c = cardOfFace(f);
                if (st.hand.count(c) != size) {
                    continue;
                }
                st.hand.remove(c, size);
                st.groups.push_back(Group::same(kind, c, size));
                for (int i = 0; i < size; ++i) {
                    lay.cards[lay.cardCount++] = c;
                }
                Scoring::add(scores, kind == OperateType::Kan ? Scoring::sao(options_, s, st.level())
                                                              : Scoring::ti(options_, s));
            }
            if (lay.cardCount == 0) {
                continue;
            }
            pay(scores);
            emitAll(lay);
            emitAll(LayDownScoreEvent{scores});
        }
    }
    phase_ = Phase::Play;
    dealBaoJing_.clear();
    for (int k = 0; k < kSeatCount; ++k) {
        const Seat s = nextSeat(banker_, k);
        if (seats_[s].hand.size() <= options_.baoJingThreshold) {
            dealBaoJing_.push_back(s);
        }
    }
    nextDealBaoJing();
}

void Round::nextDealBaoJing()
{
    while (!dealBaoJing_.empty()) {
        const Seat s = dealBaoJing_.front();
        dealBaoJing_.erase(dealBaoJing_.begin());
        if (askBaoJing(s, AfterBaoJing::DealQueue)) {
            return;
        }
    }
    startPlay(banker_);
}

Scores Round::dealSettlement(bool bankerTakesShown) const
{
    // A round that ends before the lay-down still settles every dealt 坎 and 提龙: the rules settle them before the
    // deal-time questions (双龙胡 pays 10 plus 2 x 8 per opponent). Our choice for the order of the client's
    // messages, where the questions come first: the settlement is part of the round-end scores, without 56/57.
    Scores total{};
    for (Seat s = 0; s < kSeatCount; ++s) {
        CardSet hand = dealt_[s];
        if (s == banker_ && bankerTakesShown) {
            hand.add(wall_[0]);
        }
        int level = 0;
        for (int f = 0; f < kFaceCount; ++f) {
            if (hand.countFace(f) == 3) {
                Scoring::add(total, Scoring::sao(options_, s, ++level));
            } else if (hand.countFace(f) == 4) {
                Scoring::add(total, Scoring::ti(options_, s));
            }
        }
    }
    return total;
}

void Round::finishDealWin(Seat seat, HuType type, Card card, Seat provider, bool bankerTakesShown)
{
    clearQuestions();
    Win w;
    w.seat = seat;
    w.type = type;
    w.card = card;
    w.exposer = provider;
    const std::int64_t factor = Scoring::bankerFactor(options_, seat == banker_, streak_);
    w.scores = dealSettlement(bankerTakesShown);
    Scoring::add(w.scores, Scoring::win(options_, seat, options_.specialMultiplier, factor, kNoSeat));
    if (isRealCard(card) && current_ == card) {
        seats_[seat].hand.add(card); // the shown card completes the winner's hand
        current_ = kNoCard;
    }
    pay(w.scores);
    result_.dealTime = true;
    result_.win = w;
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        result_.scores[s] = seats_[s].score;
    }
    phase_ = Phase::Over;
    emitAll(RoundEndEvent{1, card, seat, provider, type, result_.scores});
}

// ---------------------------------------------------------------------------------------------------------------------
// 3. Play: turns, the resolution of a card, claims and their grant
// ---------------------------------------------------------------------------------------------------------------------

void Round::startPlay(Seat seat)
{
    clearQuestions();
    phase_ = Phase::Play;
    currentSeat_ = seat;
    lastMessage_ = assistant::kOutCard;
    ask(seat, Question::Kind::Play);
    emitAll(OutCardNotifyEvent{seat});
}

void Round::onPlay(Seat seat, Card card)
{
    clearQuestions();
    SeatState& st = seats_[seat];
    st.hand.remove(card);
    st.markDead(card); // a face the seat discarded itself is dead for it
    bankerFirstDiscard_ = seat == banker_ && !bankerDiscarded_;
    if (seat == banker_) {
        bankerDiscarded_ = true;
    }
    current_ = card;
    currentSeat_ = seat;
    currentFromWall_ = false;
    lastMessage_ = assistant::kOutCardResult;
    emitAll(UserOutCardEvent{card, seat});
    if (askBaoJing(seat, AfterBaoJing::ResolveDiscard)) {
        return;
    }
    resolveCurrent();
}

void Round::turn(Seat seat, Card previous, Seat previousSeat)
{
    clearQuestions();
    bankerFirstDiscard_ = false;
    if (wallNext_ >= wall_.size()) {
        finishDraw();
        return;
    }
    const Card c = wall_[wallNext_++];
    const SeatState& st = seats_[seat];
    // A card the turner must take into a 扫 is shown face down (show mode 1), as the 扫 itself lies face down before
    // the other seats; a 提 shows one card, so its wall card is shown face up (our choice). The byte is sent either
    // way: a group's face is public (one card of a 扫 is shown), only concealed hands are private.
    const bool sao = st.kanOrSaoOf(c) < 0 && st.hand.count(c) >= 2;
    current_ = c;
    currentSeat_ = seat;
    currentFromWall_ = true;
    lastMessage_ = assistant::kSendOneCard;
    phase_ = Phase::Claim;
    emitAll(SendOneCardEvent{previous, previousSeat, c, seat, static_cast<std::uint8_t>(wallCount()),
                             static_cast<std::uint8_t>(sao ? 1 : 0)});
    resolveCurrent();
}

void Round::resolveCurrent()
{
    const Card c = current_;
    const Seat x = currentSeat_;
    const bool wall = currentFromWall_;
    claim_ = Claim{};
    phase_ = Phase::Claim;
    clearQuestions();
    SeatState& sx = seats_[x];
    const WinContext ctx = context();

    // A. The turner's own 提 (on its 坎/扫) or 扫 (on a concealed pair) comes first and cannot be claimed by anyone
    // else, not even to win.
    if (wall) {
        const int kan = sx.kanOrSaoOf(c);
        if (kan >= 0 || sx.hand.count(c) >= 2) {
            claim_.compulsoryFirst = true;
            claim_.compulsory = kan >= 0 ? OperateType::TiLong : OperateType::Sao;
            claim_.compulsoryGroup = kan;
            const std::optional<Win> w = WinEvaluator::evaluate(sx, x, c, CardSource::OwnWall, x, ctx);
            if (w) {
                // A 扫 that takes the last two cards leaves nothing to play: declining the win is then impossible,
                // so it is taken (our choice, as for 五福, which always wins).
                const bool nothingLeft = claim_.compulsory == OperateType::Sao && sx.hand.size() == 2;
                if (forced() || nothingLeft) {
                    finishWin(*w);
                    return;
                }
                claim_.wins[x] = w;
                ask(x, Question::Kind::Claim, false, false, true);
                emit(Audience::only(x), NotifyOperateEvent{0, 0, 1});
                return;
            }
            makeCompulsory();
            return;
        }
    }

    // B. 胡, in play order from the exposing seat (the turner first for a wall card, its next seat for a discard).
    claim_.orderCount = 0;
    for (int k = wall ? 0 : 1; k < kSeatCount; ++k) {
        claim_.order[static_cast<std::size_t>(claim_.orderCount++)] = nextSeat(x, k);
    }
    for (int i = 0; i < claim_.orderCount; ++i) {
        const Seat s = claim_.order[static_cast<std::size_t>(i)];
        const CardSource src = s == x ? CardSource::OwnWall : (wall ? CardSource::OtherWall : CardSource::Discard);
        claim_.wins[s] = WinEvaluator::evaluate(seats_[s], s, c, src, x, ctx);
        if (claim_.wins[s] && forced()) {
            finishWin(*claim_.wins[s]);
            return;
        }
    }

    // C. 跑 (compulsory): the one other seat with a 坎/扫 of the card; for a wall card also a seat (the turner
    // included) with an exposed 碰 of it. An exposed 碰 never takes a discard.
    for (Seat s = 0; s < kSeatCount; ++s) {
        if (s != x && seats_[s].kanOrSaoOf(c) >= 0) {
            claim_.pao = s;
            claim_.paoGroup = seats_[s].kanOrSaoOf(c);
        } else if (wall && seats_[s].pengOf(c) >= 0) {
            claim_.pao = s;
            claim_.paoGroup = seats_[s].pengOf(c);
            claim_.paoOnPeng = true;
        }
    }

    // D. 碰 and E. 吃, only when no 跑 takes the card. A 碰 or 吃 must leave a card to play: one that would take the
    // last cards can only complete a win (五福 among them), and that is offered as 胡.
    std::array<bool, kSeatCount> chi{};
    if (claim_.pao == kNoSeat) {
        for (Seat s = 0; s < kSeatCount; ++s) {
            const SeatState& st = seats_[s];
            if (s != x && st.hand.count(c) >= 2 && !st.isDead(c) && st.hand.size() > 2) {
                claim_.peng = s;
            }
        }
        for (int k = wall ? 0 : 1; k <= 1; ++k) {
            const Seat s = nextSeat(x, k);
            const SeatState& st = seats_[s];
            if (st.isDead(c)) {
                continue;
            }
            for (const ChiOption& o : Combination::chiOptions(st.hand, c)) {
                if (o.removed.size() < st.hand.size()) {
                    chi[s] = true;
                    break;
                }
            }
        }
    }

    bool anyAsked = false;
    for (int i = 0; i < claim_.orderCount; ++i) {
        const Seat s = claim_.order[static_cast<std::size_t>(i)];
        const bool hu = claim_.wins[s].has_value();
        const bool peng = claim_.peng == s;
        if (hu || peng || chi[s]) {
            ask(s, Question::Kind::Claim, chi[s], peng, hu);
            emit(Audience::only(s), NotifyOperateEvent{static_cast<std::uint8_t>(chi[s]),
                                                       static_cast<std::uint8_t>(peng), static_cast<std::uint8_t>(hu)});
            anyAsked = true;
        }
    }
    if (!anyAsked) {
        grantClaims();
    }
}

void Round::grantClaims()
{
    const Card c = current_;
    // Claims are granted strictly in table order once every asked seat has answered: 胡 by seat order, then the
    // compulsory group, then 碰, then 吃.
    for (int i = 0; i < claim_.orderCount; ++i) {
        const Seat s = claim_.order[static_cast<std::size_t>(i)];
        if (claim_.wins[s] && questions_[s].canHu && answers_[s].kind == ActionKind::Hu) {
            finishWin(*claim_.wins[s]);
            return;
        }
    }
    if (claim_.compulsoryFirst) {
        if (claim_.wins[currentSeat_] && answers_[currentSeat_].kind == ActionKind::Hu) {
            finishWin(*claim_.wins[currentSeat_]);
            return;
        }
        makeCompulsory();
        return;
    }
    // A seat that could 吃 or 碰 and passed: the face is dead for it (忍碰 included), whether or not a higher claim
    // takes the card (our choice: it declined).
    for (Seat s = 0; s < kSeatCount; ++s) {
        const Question& q = questions_[s];
        if ((q.canChi || q.canPeng) && answers_[s].kind == ActionKind::Pass) {
            seats_[s].markDead(c);
        }
    }
    if (claim_.pao != kNoSeat) {
        makePao();
        return;
    }
    if (claim_.peng != kNoSeat && answers_[claim_.peng].kind == ActionKind::Peng) {
        makePeng(claim_.peng);
        return;
    }
    for (int k = currentFromWall_ ? 0 : 1; k <= 1; ++k) {
        const Seat s = nextSeat(currentSeat_, k);
        if (questions_[s].canChi && answers_[s].kind == ActionKind::Chi && claim_.chosenChi[s]) {
            makeChi(s, *claim_.chosenChi[s]);
            return;
        }
    }
    toDiscardRow();
}

void Round::toDiscardRow()
{
    const Card c = current_;
    const Seat x = currentSeat_;
    seats_[x].discards.push_back(c);
    current_ = kNoCard;
    turn(nextSeat(x), c, x);
}

// ---------------------------------------------------------------------------------------------------------------------
// 4. Groups made on the table
// ---------------------------------------------------------------------------------------------------------------------

void Round::afterQuad(Seat seat)
{
    // After the first four-card group (a dealt 提龙 counts) the seat plays a card; after the second and later ones it
    // does not, and the next seat turns (重跑).
    if (seats_[seat].quads() == 1) {
        startPlay(seat);
    } else {
        turn(nextSeat(seat), kNoCard, kNoSeat);
    }
}

void Round::makeCompulsory()
{
    const Card c = current_;
    const Seat x = currentSeat_;
    SeatState& st = seats_[x];
    clearQuestions();
    st.tookCard = true;
    current_ = kNoCard;
    SystemGroupEvent e;
    e.seat = x;
    e.operateCard = c;
    if (claim_.compulsory == OperateType::Sao) {
        st.hand.remove(c, 2);
        st.groups.push_back(Group::same(OperateType::Sao, c, 3));
        const int level = st.level();
        e.type = OperateType::Sao;
        e.cardCount = 2;
        e.cards[0] = c;
        e.cards[1] = c;
        e.weiLevel = static_cast<std::uint8_t>(level);
        e.scores = Scoring::sao(options_, x, level);
        pay(e.scores);
        emitAll(e);
        startPlay(x);
        return;
    }
    Group& g = st.groups[static_cast<std::size_t>(claim_.compulsoryGroup)];
    g = Group::same(OperateType::TiLong, c, 4);
    e.type = OperateType::TiLong;
    e.groupIndex = claim_.compulsoryGroup;
    e.scores = Scoring::ti(options_, x);
    pay(e.scores);
    emitAll(e);
    afterQuad(x);
}

void Round::makePao()
{
    const Card c = current_;
    const Seat s = claim_.pao;
    SeatState& st = seats_[s];
    clearQuestions();
    st.tookCard = true;
    current_ = kNoCard;
    Group& g = st.groups[static_cast<std::size_t>(claim_.paoGroup)];
    SystemGroupEvent e;
    e.seat = s;
    e.type = OperateType::Pao;
    e.operateCard = c;
    e.groupIndex = claim_.paoGroup;
    e.scores = claim_.paoOnPeng ? Scoring::paoOnPeng(options_, s, g)
                                : Scoring::paoOnKanSao(options_, s, currentFromWall_ ? kNoSeat : currentSeat_);
    const Seat provider = claim_.paoOnPeng ? g.provider : kNoSeat;
    const Seat payer = claim_.paoOnPeng ? g.payer : kNoSeat;
    g = Group::same(OperateType::Pao, c, 4, provider, payer);
    pay(e.scores);
    emitAll(e);
    afterQuad(s);
}

void Round::makePeng(Seat seat)
{
    const Card c = current_;
    const Seat x = currentSeat_;
    SeatState& st = seats_[seat];
    clearQuestions();
    st.tookCard = true;
    current_ = kNoCard;
    const Seat discarder = currentFromWall_ ? kNoSeat : x;
    st.hand.remove(c, 2);
    st.groups.push_back(Group::same(OperateType::Peng, c, 3, x, discarder));
    const int level = st.level();
    OperateResultEvent e;
    e.seat = seat;
    e.provideSeat = x;
    e.card = c;
    e.type = OperateType::Peng;
    e.removeCount = 2;
    e.removed[0] = c;
    e.removed[1] = c;
    e.pengLevel = static_cast<std::uint8_t>(level);
    e.pengFull = 1; // the group always shows its three cards; the taken card never stays in a discard row
    e.scores = Scoring::peng(options_, seat, level, discarder);
    pay(e.scores);
    emitAll(e);
    startPlay(seat);
}

void Round::makeChi(Seat seat, const ChiOption& option)
{
    const Card c = current_;
    SeatState& st = seats_[seat];
    clearQuestions();
    st.tookCard = true;
    current_ = kNoCard;
    st.hand.removeAll(option.removed);
    OperateResultEvent e;
    e.seat = seat;
    e.provideSeat = currentSeat_;
    e.card = c;
    e.type = OperateType::Chi;
    e.eatCount = option.count;
    for (int i = 0; i < option.count; ++i) {
        e.eat[static_cast<std::size_t>(i)] = option.combos[static_cast<std::size_t>(i)];
        const std::optional<Triple> t = Combination::legalCards(option.combos[static_cast<std::size_t>(i)]);
        Group g;
        g.type = OperateType::Chi;
        g.card = c;
        g.count = 3;
        std::copy(t->begin(), t->end(), g.cards.begin());
        st.groups.push_back(g);
    }
    e.removeCount = static_cast<std::uint8_t>(option.removed.writeTo(e.removed.data(), kMaxRemoveCards));
    emitAll(e);
    startPlay(seat);
}

// ---------------------------------------------------------------------------------------------------------------------
// 5. 报警, wins, the drawn hand
// ---------------------------------------------------------------------------------------------------------------------

bool Round::askBaoJing(Seat seat, AfterBaoJing after)
{
    SeatState& st = seats_[seat];
    if (st.baoJingAsked || st.hand.size() > options_.baoJingThreshold) {
        return false;
    }
    // Asked once per round, the first time the concealed hand is this small at the end of the seat's action. The
    // round waits for the answer (it changes no score).
    st.baoJingAsked = true;
    phase_ = Phase::BaoJing;
    afterBaoJing_ = after;
    lastMessage_ = assistant::kNotifyBaoJing;
    if (after == AfterBaoJing::DealQueue) {
        currentSeat_ = seat;
    }
    ask(seat, Question::Kind::BaoJing);
    emit(Audience::only(seat), NotifyBaoJingEvent{seat});
    return true;
}

void Round::finishWin(const Win& w)
{
    clearQuestions();
    SeatState& st = seats_[w.seat];
    const Card c = w.card;
    // The winning card takes its place, so the end state still holds the whole deck.
    switch (w.made) {
    case OperateType::Peng:
        st.hand.remove(c, 2);
        st.groups.push_back(Group::same(OperateType::Peng, c, 3, w.exposer, w.personal ? w.exposer : kNoSeat));
        break;
    case OperateType::Sao:
        st.hand.remove(c, 2);
        st.groups.push_back(Group::same(OperateType::Sao, c, 3));
        break;
    case OperateType::Pao:
    case OperateType::TiLong: {
        Group& g = st.groups[static_cast<std::size_t>(w.groupIndex)];
        g = Group::same(w.made, c, 4, g.provider, g.payer);
        break;
    }
    default:
        st.hand.add(c);
        break;
    }
    current_ = kNoCard;
    pay(w.scores);
    result_.win = w;
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        result_.scores[s] = seats_[s].score;
    }
    phase_ = Phase::Over;
    // ziMo: 1 unless a seat's hand gave the card (the client marks the provider of a personal win only).
    emitAll(RoundEndEvent{static_cast<std::uint8_t>(w.personal ? 0 : 1), c, w.seat, w.exposer, w.type, result_.scores});
}

void Round::finishDraw()
{
    // 荒庄: no win payment; the group payments of the hand stand.
    clearQuestions();
    result_.drawn = true;
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        result_.scores[s] = seats_[s].score;
    }
    phase_ = Phase::Over;
    emitAll(RoundEndEvent{0, kNoCard, kNoWinnerSeat, kNoSeat, HuType::None, result_.scores});
}

// ---------------------------------------------------------------------------------------------------------------------
// 6. Moves: checking and applying
// ---------------------------------------------------------------------------------------------------------------------

Refusal Round::check(Seat seat, const Action& a, std::optional<ChiOption>* chi) const
{
    if (phase_ == Phase::NotStarted || phase_ == Phase::Over) {
        return Refusal::RoundOver;
    }
    if (seat >= kSeatCount) {
        return Refusal::BadSeat;
    }
    const Question& q = questions_[seat];
    if (q.kind == Question::Kind::None) {
        return Refusal::NotAsked;
    }
    if (q.answered) {
        return Refusal::AlreadyAnswered;
    }
    switch (q.kind) {
    case Question::Kind::HePai:
        return a.kind == ActionKind::HePai ? Refusal::None : Refusal::WrongAnswer;
    case Question::Kind::FanPai:
        return a.kind == ActionKind::FanPai ? Refusal::None : Refusal::WrongAnswer;
    case Question::Kind::BaoJing:
        return a.kind == ActionKind::BaoJing ? Refusal::None : Refusal::WrongAnswer;
    case Question::Kind::Play:
        if (a.kind != ActionKind::Play) {
            return Refusal::WrongAnswer;
        }
        return seats_[seat].hand.count(a.card) > 0 ? Refusal::None : Refusal::CardNotInHand;
    case Question::Kind::ShowWin:
        return (a.kind == ActionKind::Pass || a.kind == ActionKind::Hu) ? Refusal::None : Refusal::WrongAnswer;
    case Question::Kind::Claim:
        break;
    default:
        return Refusal::NotAsked;
    }
    switch (a.kind) {
    case ActionKind::Pass:
        return Refusal::None;
    case ActionKind::Hu:
        return q.canHu ? Refusal::None : Refusal::NotOffered;
    case ActionKind::Peng:
        return q.canPeng ? Refusal::None : Refusal::NotOffered;
    case ActionKind::Chi: {
        if (!q.canChi) {
            return Refusal::NotOffered;
        }
        if (a.card != kNoCard && a.card != current_) {
            return Refusal::WrongCard;
        }
        const SeatState& st = seats_[seat];
        const std::optional<CardSet> removed = Combination::checkChi(st.hand, current_, a.eat.data(), a.eatCount);
        if (!removed) {
            return Refusal::IllegalChi;
        }
        if (removed->size() >= st.hand.size()) {
            return Refusal::NoCardLeft;
        }
        ChiOption o;
        o.count = a.eatCount;
        for (int i = 0; i < a.eatCount; ++i) {
            o.combos[static_cast<std::size_t>(i)] = a.eat[static_cast<std::size_t>(i)];
        }
        o.removed = *removed;
        *chi = o;
        return Refusal::None;
    }
    default:
        return Refusal::WrongAnswer;
    }
}

ApplyResult Round::apply(Seat seat, const Action& action)
{
    ApplyResult r;
    std::optional<ChiOption> chi;
    r.refusal = check(seat, action, &chi);
    if (!r.ok()) {
        return r;
    }
    out_ = &r.events;
    Question& q = questions_[seat];
    switch (q.kind) {
    case Question::Kind::HePai:
        onHePai(action.flag != 0);
        break;
    case Question::Kind::FanPai:
        q.answered = true;
        answers_[seat] = action;
        if (action.flag != 0) {
            emitAll(FanPaiEvent{seat, 1});
        }
        if (waitingSeats().empty()) {
            onFanPaiDone();
        }
        break;
    case Question::Kind::ShowWin:
        q.answered = true;
        answers_[seat] = action;
        if (waitingSeats().empty()) {
            onShowWinDone();
        }
        break;
    case Question::Kind::Play:
        onPlay(seat, action.card);
        break;
    case Question::Kind::BaoJing:
        clearQuestions();
        seats_[seat].baoJing = action.flag != 0;
        emitAll(BaoJingEvent{seat, action.flag != 0 ? std::uint8_t{1} : std::uint8_t{0}});
        if (afterBaoJing_ == AfterBaoJing::DealQueue) {
            nextDealBaoJing();
        } else {
            phase_ = Phase::Claim;
            lastMessage_ = assistant::kOutCardResult; // the claims are on the played card again
            resolveCurrent();
        }
        break;
    case Question::Kind::Claim:
        q.answered = true;
        answers_[seat] = action;
        claim_.chosenChi[seat] = chi;
        if (waitingSeats().empty()) {
            grantClaims();
        }
        break;
    default:
        break;
    }
    out_ = nullptr;
    return r;
}

// ---------------------------------------------------------------------------------------------------------------------
// 7. Views
// ---------------------------------------------------------------------------------------------------------------------

std::vector<Seat> Round::waitingSeats() const
{
    std::vector<Seat> out;
    for (Seat s = 0; s < kSeatCount; ++s) {
        if (questions_[s].pending()) {
            out.push_back(s);
        }
    }
    return out;
}

std::vector<Action> Round::legalActions(Seat seat) const
{
    std::vector<Action> out;
    if (seat >= kSeatCount || !questions_[seat].pending() || over()) {
        return out;
    }
    const Question& q = questions_[seat];
    const SeatState& st = seats_[seat];
    switch (q.kind) {
    case Question::Kind::HePai:
        out = {Action::hePai(false), Action::hePai(true)};
        break;
    case Question::Kind::FanPai:
        out = {Action::fanPai(false), Action::fanPai(true)};
        break;
    case Question::Kind::BaoJing:
        out = {Action::baoJing(false), Action::baoJing(true)};
        break;
    case Question::Kind::ShowWin:
        out = {Action::pass(), Action::hu()};
        break;
    case Question::Kind::Play:
        for (int f = 0; f < kFaceCount; ++f) {
            if (st.hand.countFace(f) > 0) {
                out.push_back(Action::play(cardOfFace(f)));
            }
        }
        break;
    case Question::Kind::Claim:
        out.push_back(Action::pass());
        if (q.canHu) {
            out.push_back(Action::hu());
        }
        if (q.canPeng) {
            out.push_back(Action::peng());
        }
        if (q.canChi) {
            for (const ChiOption& o : Combination::chiOptions(st.hand, current_)) {
                if (o.removed.size() < st.hand.size()) {
                    out.push_back(Action::chi(current_, o.combos, o.count));
                }
            }
        }
        break;
    default:
        break;
    }
    return out;
}

Action Round::defaultAction(Seat seat) const
{
    const std::vector<Action> legal = legalActions(seat);
    return legal.empty() ? Action::pass() : legal.front();
}

StationView Round::station(Seat seat) const
{
    StationView v;
    switch (phase_) {
    case Phase::NotStarted:
        v.station = GameStation::Free;
        break;
    case Phase::HePai:
    case Phase::FanPai:
        v.station = GameStation::SendCard;
        break;
    case Phase::Over:
        v.station = GameStation::WaitNext;
        break;
    default:
        v.station = GameStation::Playing;
        break;
    }
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        v.totals[s] = seats_[s].score;
        v.handCount[s] = static_cast<std::uint8_t>(seats_[s].hand.size());
        v.discards[s] = seats_[s].discards;
        for (const Group& g : seats_[s].groups) {
            GroupRecord r;
            r.operateCard = g.card;
            r.type = g.type;
            r.cardCount = g.count;
            r.cards = g.cards;
            r.provideSeat = g.provider;
            v.groups[s].push_back(r);
        }
    }
    if (seat < kSeatCount) {
        seats_[seat].hand.writeTo(v.hands[seat].data(), kMaxHandCards); // only the receiving seat's own cards
    }
    v.banker = banker_;
    v.bankerCount = bankerCount_;
    v.leftCount = static_cast<std::uint8_t>(wallCount());
    v.currentSeat = currentSeat_;
    v.currentCard = current_;
    v.lastMessage = lastMessage_;
    if (seat < kSeatCount) {
        const Question& q = questions_[seat];
        if (q.pending()) {
            if (q.kind == Question::Kind::HePai) {
                v.nextStep = assistant::kHePai;
            } else if (q.kind == Question::Kind::FanPai) {
                v.nextStep = assistant::kFanPai;
            } else if (q.kind == Question::Kind::ShowWin) {
                v.lastMessage = assistant::kNotifyWin;
                v.canHu = 1;
            } else if (q.kind == Question::Kind::Claim) {
                v.canChi = q.canChi ? 1 : 0;
                v.canPeng = q.canPeng ? 1 : 0;
                v.canHu = q.canHu ? 1 : 0;
            }
        }
    }
    return v;
}

SeatView Round::view(Seat seat) const
{
    SeatView v;
    v.seat = seat;
    v.banker = banker_;
    if (seat < kSeatCount) {
        v.question = questions_[seat];
        v.hand = seats_[seat].hand;
        v.dead = seats_[seat].dead;
    }
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        v.groups[s] = seats_[s].groups;
        v.discards[s] = seats_[s].discards;
        v.handCount[s] = static_cast<std::uint8_t>(seats_[s].hand.size());
        v.baoJing[s] = seats_[s].baoJing;
    }
    v.currentCard = current_;
    v.currentSeat = currentSeat_;
    v.wallCount = wallCount();
    return v;
}

std::array<int, kFaceCount> Round::census() const
{
    std::array<int, kFaceCount> n{};
    auto add = [&](Card c) {
        if (isRealCard(c)) {
            ++n[static_cast<std::size_t>(faceIndex(c))];
        }
    };
    for (const SeatState& st : seats_) {
        for (int f = 0; f < kFaceCount; ++f) {
            n[static_cast<std::size_t>(f)] += st.hand.countFace(f);
        }
        for (const Group& g : st.groups) {
            for (int i = 0; i < g.count; ++i) {
                add(g.cards[static_cast<std::size_t>(i)]);
            }
        }
        for (Card c : st.discards) {
            add(c);
        }
    }
    for (std::size_t i = wallNext_; i < wall_.size(); ++i) {
        add(wall_[i]);
    }
    add(current_);
    return n;
}

} // namespace velmora::server::game
