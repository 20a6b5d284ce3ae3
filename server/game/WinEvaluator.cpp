#include "server/game/WinEvaluator.h"

#include <cassert>

namespace velmora::server::game {

namespace {

using Counts = std::array<std::uint8_t, kFaceCount>;

// Depth-first search over the lowest face still held: every group that holds the lowest card can only use higher
// faces, so each split is found once and the search stays small (a hand has at most fifteen cards).
bool splitFrom(Counts& c, int from, bool needPair, int tripleFace)
{
    int i = from;
    while (i < kFaceCount && c[static_cast<std::size_t>(i)] == 0) {
        ++i;
    }
    if (i == kFaceCount) {
        return !needPair;
    }
    auto at = [&](int f) -> std::uint8_t& { return c[static_cast<std::size_t>(f)]; };
    // The callers have checked that the three cards are held.
    auto tryTake = [&](int a, int b, int d, bool pairLeft, int triple) {
        --at(a);
        --at(b);
        --at(d);
        const bool ok = splitFrom(c, i, pairLeft, triple);
        ++at(a);
        ++at(b);
        ++at(d);
        return ok;
    };
    if (needPair && at(i) >= 2) {
        at(i) -= 2;
        const bool ok = splitFrom(c, i, false, tripleFace);
        at(i) += 2;
        if (ok) {
            return true;
        }
    }
    if (i == tripleFace && at(i) >= 3) {
        at(i) -= 3;
        const bool ok = splitFrom(c, i, needPair, -1);
        at(i) += 3;
        if (ok) {
            return true;
        }
    }
    const int v = i % 10 + 1;
    if (v <= 8 && at(i + 1) > 0 && at(i + 2) > 0 && tryTake(i, i + 1, i + 2, needPair, tripleFace)) {
        return true;
    }
    if (v == 2 && at(i + 5) > 0 && at(i + 8) > 0 && tryTake(i, i + 5, i + 8, needPair, tripleFace)) {
        return true;
    }
    if (v == 1 && at(i + 4) > 0 && at(i + 9) > 0 && tryTake(i, i + 4, i + 9, needPair, tripleFace)) {
        return true;
    }
    if (i < 10) {
        // Mixed triples: the lowest card is small, so the big card of the same value is i + 10.
        if (at(i) >= 2 && at(i + 10) >= 1 && tryTake(i, i, i + 10, needPair, tripleFace)) {
            return true;
        }
        if (at(i + 10) >= 2 && tryTake(i, i + 10, i + 10, needPair, tripleFace)) {
            return true;
        }
    }
    return false;
}

HuType pengType(int level)
{
    switch (level) {
    case 3:
        return HuType::PengSanDa;
    case 4:
        return HuType::PengSiQing;
    case 5:
        return HuType::PengWuFu;
    default:
        return HuType::PengHu;
    }
}

HuType saoType(int level)
{
    switch (level) {
    case 3:
        return HuType::WeiSanDa;
    case 4:
        return HuType::WeiSiQing;
    case 5:
        return HuType::WeiWuFu;
    default:
        return HuType::WeiHu;
    }
}

// One reading of the hand: the group the winning card makes and the cards left to split.
struct Reading
{
    OperateType made = OperateType::None;
    int groupIndex = -1;
    bool onPeng = false; // a 跑 that grows an exposed 碰
    CardSet free;
    bool needPair = false;
};

} // namespace

bool WinEvaluator::splits(const CardSet& free, bool needPair, int tripleFace)
{
    const int rest = free.size() % 3;
    if (rest != (needPair ? 2 : 0)) {
        return false;
    }
    Counts c = free.counts();
    return splitFrom(c, 0, needPair, tripleFace);
}

std::optional<Win> WinEvaluator::evaluate(const SeatState& s, Seat seat, Card c, CardSource source, Seat exposer,
                                          const WinContext& ctx)
{
    assert(ctx.options != nullptr);
    if (!isRealCard(c)) {
        return std::nullopt;
    }
    const GameOptions& o = *ctx.options;
    const int quads = s.quads();
    const int level = s.level();
    const int kan = s.kanOrSaoOf(c);
    const int peng = s.pengOf(c);
    const bool pair = s.hand.count(c) >= 2;
    const bool fromWall = source != CardSource::Discard;
    const Seat discarder = fromWall ? kNoSeat : exposer;

    // The readings the rules allow. A compulsory group (提, 扫, 跑) is the only reading; a 碰 is optional, so the
    // card may also go into a combination.
    Reading readings[2];
    int n = 0;
    auto quadReading = [&](OperateType made, int index, bool onPeng) {
        Reading r;
        r.made = made;
        r.groupIndex = index;
        r.onPeng = onPeng;
        r.free = s.hand;
        r.needPair = true;
        readings[n++] = r;
    };
    auto pairReading = [&](OperateType made) {
        Reading r;
        r.made = made;
        r.free = s.hand;
        r.free.remove(c, 2);
        r.needPair = quads >= 1;
        readings[n++] = r;
    };
    auto freeReading = [&]() {
        Reading r;
        r.free = s.hand;
        r.free.add(c);
        r.needPair = quads >= 1;
        readings[n++] = r;
    };
    if (source == CardSource::OwnWall) {
        if (kan >= 0) {
            quadReading(OperateType::TiLong, kan, false);
        } else if (pair) {
            pairReading(OperateType::Sao);
        } else if (peng >= 0) {
            quadReading(OperateType::Pao, peng, true);
        } else {
            freeReading();
        }
    } else if (kan >= 0) {
        quadReading(OperateType::Pao, kan, false);
    } else if (peng >= 0 && fromWall) {
        quadReading(OperateType::Pao, peng, true);
    } else {
        if (pair) {
            pairReading(OperateType::Peng);
        }
        freeReading();
    }

    const bool isBanker = seat == ctx.banker;
    const std::int64_t bankerFactor = Scoring::bankerFactor(o, isBanker, ctx.bankerPriorStreak);
    const bool diHu = ctx.bankerFirstDiscard && !fromWall && !isBanker && !s.tookCard;

    std::optional<Win> best;
    auto consider = [&](Win w) {
        if (!best || Scoring::gain(w.scores, seat) > Scoring::gain(best->scores, seat)) {
            best = w;
        }
    };
    for (int i = 0; i < n; ++i) {
        const Reading& r = readings[i];
        if (!splits(r.free, r.needPair)) {
            continue;
        }
        Win w;
        w.seat = seat;
        w.card = c;
        w.exposer = exposer;
        w.personal = !fromWall;
        w.made = r.made;
        w.groupIndex = r.groupIndex;
        Scores group{};
        bool flat = false; // 五福 replaces the group and the win payment
        switch (r.made) {
        case OperateType::Peng:
            w.level = level + 1;
            w.type = pengType(w.level);
            flat = w.level >= 5;
            group = Scoring::peng(o, seat, w.level, discarder);
            break;
        case OperateType::Sao:
            w.level = level + 1;
            w.type = saoType(w.level);
            flat = w.level >= 5;
            group = Scoring::sao(o, seat, w.level);
            break;
        case OperateType::Pao:
            w.type = HuType::PaoHu;
            group = r.onPeng ? Scoring::paoOnPeng(o, seat, s.groups[static_cast<std::size_t>(r.groupIndex)])
                             : Scoring::paoOnKanSao(o, seat, discarder);
            break;
        case OperateType::TiLong:
            w.type = HuType::TiHu;
            group = Scoring::ti(o, seat);
            break;
        default:
            // The banker's 平胡 is sent as 中庄胡; a banker's special win keeps its own type.
            w.type = isBanker ? HuType::ZhongZhuang : HuType::PingHu;
            break;
        }
        if (flat) {
            w.scores = Scoring::wuFu(o, seat, bankerFactor, discarder);
            consider(w);
            continue;
        }
        w.scores = group;
        Scoring::add(w.scores, Scoring::win(o, seat, 1, bankerFactor, discarder));
        consider(w);
        if (diHu) {
            // 地胡 on the banker's first discard: personal, doubled; a group the card makes is paid as well.
            Win d = w;
            d.type = HuType::DiHu;
            d.scores = group;
            Scoring::add(d.scores, Scoring::win(o, seat, o.specialMultiplier, bankerFactor, discarder));
            consider(d);
        }
    }
    return best;
}

DealWin WinEvaluator::dealWin(const CardSet& dealt, Card shown)
{
    DealWin out;
    CardSet all = dealt;
    all.add(shown);
    int quadFaces = 0;
    bool allPairs = dealt.size() == kDealtCards;
    CardSet free;
    for (int f = 0; f < kFaceCount; ++f) {
        quadFaces += all.countFace(f) == 4 ? 1 : 0;
        allPairs = allPairs && dealt.countFace(f) % 2 == 0;
        if (all.countFace(f) == 1 || all.countFace(f) == 2) {
            free.add(cardOfFace(f), all.countFace(f));
        }
    }
    if (quadFaces >= 2) {
        out.type = HuType::ShuangLong;
        out.automatic = true;
        return out;
    }
    if (isRealCard(shown) && rawHandWins(all)) {
        out.type = HuType::TianHu;
        out.automatic = free.empty();
        return out;
    }
    if (allPairs) {
        out.type = HuType::XiaoQiDui;
    }
    return out;
}

bool WinEvaluator::winsOnShownCard(const CardSet& dealt, Card c)
{
    if (!isRealCard(c)) {
        return false;
    }
    // A 坎 of the card stays locked (the card makes no 跑), so the card alone must fit into a combination.
    CardSet free;
    int quads = 0;
    for (int f = 0; f < kFaceCount; ++f) {
        const int k = dealt.countFace(f);
        if (k == 4) {
            ++quads;
        } else if (k == 1 || k == 2) {
            free.add(cardOfFace(f), k);
        }
    }
    free.add(c);
    const int triple = dealt.count(c) == 2 ? faceIndex(c) : -1;
    return splits(free, quads >= 1, triple);
}

bool WinEvaluator::rawHandWins(const CardSet& cards, int tripleFace)
{
    CardSet free;
    int quads = 0;
    for (int f = 0; f < kFaceCount; ++f) {
        const int k = cards.countFace(f);
        if (k == 4) {
            ++quads;
        } else if (k == 1 || k == 2) {
            free.add(cardOfFace(f), k);
        }
    }
    return splits(free, quads >= 1, tripleFace);
}

} // namespace velmora::server::game
