// network_latency: how long a received message takes to reach its handler on the UI thread while the frame loop runs
// at 60 frames per second on the wall clock, as it does in the client.
//
// A peer thread sends game messages (main id 180) over loopback TCP at random moments, each carrying the moment it
// was sent: first at a game's rate (one message at a time, exponential gaps of 100 ms on average), then in bursts
// (20 messages back to back, exponential gaps of 200 ms between bursts, as when a round is dealt or a table is
// restored). The messages go through QMSocketLogic: the reader cuts and queues them and raises the connection's
// wake-up, the next frame's dispatch hands each to its selector, which takes the time.
//
// Printed for each phase: send -> handler p50 / p99 / max, and the two parts of it: the wait for the frame that looks
// at the wake-up (from the send to that frame's start) and the handling within the frame (from the frame's start to
// the handler). Then what a wake-up costs the reader (see reportWakeupCost) and how soon a thread asleep in poll()
// runs again when its data arrives. Targets: p50 <= 9 ms and p99 <= 17 ms (one frame).
//
// Reading the figures: the dispatch runs once per frame, so a message waits for the next frame's start, uniformly
// between 0 and one frame (p50 8.3 ms, p99 16.5 ms expected). One run rests on a few hundred independent moments
// (a burst is one moment), so its p50 moves by about a millisecond from run to run; the p99 and the max do not.
//
// Usage: network_latency [seconds]   (default 20 for each phase)

#include "network/QMSocketLogic.h"

#include "engine/FrameLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGameMainId = 180;
constexpr std::uint32_t kKeys = 8; // assistant ids 50..57, one selector each
constexpr int kBurstMessages = 20; // messages of one burst
constexpr std::size_t kMaxSamples = 1 << 20;

std::int64_t nowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ---- The peer ----------------------------------------------------------------------------------------------------

int listenLoopback(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A whole message: the header, then the moment it is sent (8 bytes) and filler up to `bodyBytes`.
void sendStamped(int fd, std::uint32_t assistantId, std::uint32_t bodyBytes)
{
    std::uint8_t message[20 + 600] = {};
    QM::tagNetMessageHead head;
    head.uTotalSize = 20 + bodyBytes;
    head.bMainID = kGameMainId;
    head.bAssistantID = assistantId;
    head.write(message);
    const std::int64_t sentAt = nowNanos();
    std::memcpy(message + 20, &sentAt, sizeof sentAt);
    std::size_t off = 0;
    while (off < head.uTotalSize) {
        const ssize_t w = ::send(fd, message + off, head.uTotalSize - off, MSG_NOSIGNAL);
        if (w <= 0) {
            std::perror("peer send");
            std::exit(1);
        }
        off += static_cast<std::size_t>(w);
    }
}

struct Plan
{
    double gameSeconds = 20;
    double burstSeconds = 20;
    std::uint64_t gameMessages = 0; // filled by the peer as it goes
    std::uint64_t burstMessages = 0;
};

// Accepts the client, then sends the game phase and the burst phase at random moments.
void peerRun(int listener, Plan& plan, std::atomic<int>& phase, std::atomic<std::uint64_t>& sent)
{
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
        std::perror("accept");
        std::exit(1);
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Seeded anew each run: with a fixed seed every run would put its messages at the same places in the frame.
    std::mt19937 random(std::random_device{}());
    std::exponential_distribution<double> gameGap(1.0 / 0.100);
    std::exponential_distribution<double> burstGap(1.0 / 0.200);
    std::uniform_int_distribution<std::uint32_t> bodySize(8, 300);

    const auto run = [&](double seconds, std::exponential_distribution<double>& gap, int perEvent,
                         std::uint64_t& count) {
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto next = Clock::now();
        while (true) {
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap(random)));
            if (next >= end) {
                break;
            }
            std::this_thread::sleep_until(next);
            for (int i = 0; i < perEvent; ++i) {
                sendStamped(fd, 50 + static_cast<std::uint32_t>(count % kKeys), bodySize(random));
                ++count;
                sent.fetch_add(1, std::memory_order_release);
            }
        }
    };
    phase.store(1, std::memory_order_release);
    run(plan.gameSeconds, gameGap, 1, plan.gameMessages);
    // Let the last game message arrive before the bursts start, so that each sample belongs to its phase.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    phase.store(2, std::memory_order_release);
    run(plan.burstSeconds, burstGap, kBurstMessages, plan.burstMessages);
    phase.store(3, std::memory_order_release);
    char b;
    while (::recv(fd, &b, 1, 0) > 0) {
    }
    ::close(fd);
}

// ---- The client --------------------------------------------------------------------------------------------------

struct Sample
{
    std::int64_t total;   // send -> handler
    std::int64_t toFrame; // send -> start of the dispatching frame (0 when the message arrived during that frame)
    std::int64_t inFrame; // start of the frame -> handler
    int phase;
};

class Session : public QM::ISocketMessageDelegate
{
public:
    void onSocketMessage(QM::QMSocketMessage*) override { ++unselected; }
    void onConnected(bool, QM::emSocketStatus) override { failed = true; }
    void onDisConnect() override { failed = true; }
    std::uint64_t unselected = 0;
    bool failed = false;
};

double millis(std::int64_t nanos)
{
    return static_cast<double>(nanos) / 1e6;
}

void report(const char* name, std::vector<Sample> samples, int phase)
{
    std::vector<std::int64_t> total;
    std::vector<std::int64_t> toFrame;
    std::vector<std::int64_t> inFrame;
    for (const Sample& s : samples) {
        if (s.phase == phase) {
            total.push_back(s.total);
            toFrame.push_back(s.toFrame);
            inFrame.push_back(s.inFrame);
        }
    }
    if (total.empty()) {
        std::printf("%s: no samples\n", name);
        return;
    }
    const auto at = [](std::vector<std::int64_t>& v, double q) {
        std::sort(v.begin(), v.end());
        const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
        return v[std::min(i, v.size() - 1)];
    };
    std::printf("%s (%zu messages): send -> handler p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", name, total.size(),
                millis(at(total, 0.50)), millis(at(total, 0.99)), millis(at(total, 1.0)));
    double waitSum = 0;
    for (const std::int64_t w : toFrame) {
        waitSum += static_cast<double>(w);
    }
    std::printf("  wait for the frame: mean %.2f ms (half a frame is 8.33), p50 %.2f ms, p99 %.2f ms; handling in the "
                "frame: p50 %.3f ms, p99 %.3f ms\n",
                waitSum / static_cast<double>(toFrame.size()) / 1e6, millis(at(toFrame, 0.50)),
                millis(at(toFrame, 0.99)), millis(at(inFrame, 0.50)), millis(at(inFrame, 0.99)));
}

// What a wake-up costs the reader. raise() is one release store: timed over ten million calls against a plain
// relaxed store. The UI thread reads and clears the flag once per frame, which moves its cache line to the UI
// thread's core; the next raise() then pays one transfer of the line back: timed as half the round trip of a flag
// passed between two threads.
void reportWakeupCost()
{
    constexpr int kCalls = 10000000;
    engine::FrameLoop loop; // a loop of its own: its wake-up never runs, only its raise() is timed
    engine::Wakeup wakeup([] {}, loop);
    std::atomic<bool> flag{false};
    const auto time = [&](auto&& call) {
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            call();
        }
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
    };
    const double raise = time([&] { wakeup.raise(); });
    const double store = time([&] { flag.store(true, std::memory_order_relaxed); });

    constexpr int kTrips = 200000;
    alignas(64) std::atomic<bool> ball{false};
    std::thread other([&] {
        for (int i = 0; i < kTrips; ++i) {
            while (!ball.load(std::memory_order_acquire)) {
            }
            ball.store(false, std::memory_order_release);
        }
    });
    const auto start = Clock::now();
    for (int i = 0; i < kTrips; ++i) {
        ball.store(true, std::memory_order_release);
        while (ball.load(std::memory_order_acquire)) {
        }
    }
    const double transfer = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kTrips / 2;
    other.join();
    std::printf("wake-up: raise() %.2f ns (a relaxed store %.2f ns); the first raise() after the UI thread's look at "
                "a frame's start pays one cache-line transfer, about %.0f ns here: at most once per frame\n",
                raise, store, transfer);
}

// How long a thread asleep in poll() takes to run again once a byte arrives on its socket: what the connection's
// reader waits before it can cut a message, on this machine under its present load. 400 bytes at random moments
// (gaps of 5 to 25 ms) over a socket pair.
void reportReaderWakeUp()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        std::perror("socketpair");
        return;
    }
    constexpr int kBytes = 400;
    std::vector<std::int64_t> delays;
    delays.reserve(kBytes);
    std::thread sleeper([&] {
        for (int i = 0; i < kBytes; ++i) {
            pollfd p{pair[1], POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) {
                return;
            }
            std::int64_t sentAt = 0;
            if (::recv(pair[1], &sentAt, sizeof sentAt, MSG_WAITALL) != static_cast<ssize_t>(sizeof sentAt)) {
                return;
            }
            delays.push_back(nowNanos() - sentAt);
        }
    });
    std::mt19937 random(7);
    std::uniform_int_distribution<int> gap(5000, 25000);
    for (int i = 0; i < kBytes; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
        const std::int64_t sentAt = nowNanos();
        if (::send(pair[0], &sentAt, sizeof sentAt, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sentAt)) {
            break;
        }
    }
    sleeper.join();
    ::close(pair[0]);
    ::close(pair[1]);
    if (delays.empty()) {
        return;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("a thread asleep in poll() runs again %.3f ms after its data arrives (p50), %.3f ms (p99), %.3f ms "
                "(max): the reader's own wake-up, before it can cut and queue\n",
                millis(delays[delays.size() / 2]), millis(delays[delays.size() * 99 / 100]), millis(delays.back()));
}

} // namespace

int main(int argc, char** argv)
{
    Plan plan;
    if (argc > 1) {
        plan.gameSeconds = std::max(1.0, std::atof(argv[1]));
        plan.burstSeconds = plan.gameSeconds;
    }
    std::printf("network_latency: game rate (1 message, gaps of 100 ms on average) for %.0f s, then bursts (%d "
                "messages, gaps of 200 ms on average) for %.0f s; frames at 60 per second on the wall clock\n",
                plan.gameSeconds, kBurstMessages, plan.burstSeconds);

    engine::FrameLoop& loop = engine::FrameLoop::shared();
    loop.setFrameInterval(1.0 / 60.0);

    // The start of every frame: a wake-up that raises itself again runs first in each frame, before the connection's
    // (made after it) resumes the dispatch in the same frame's scheduler pass.
    std::int64_t frameStart = 0;
    std::vector<std::int64_t> frameGaps;
    frameGaps.reserve(kMaxSamples);
    engine::Wakeup* framesProbe = nullptr;
    engine::Wakeup probe([&] {
        const std::int64_t now = nowNanos();
        if (frameStart != 0 && frameGaps.size() < kMaxSamples) {
            frameGaps.push_back(now - frameStart);
        }
        frameStart = now;
        framesProbe->raise();
    });
    framesProbe = &probe;
    probe.raise();

    int port = 0;
    int listener = listenLoopback(port);
    std::atomic<int> phase{0};
    std::atomic<std::uint64_t> sent{0};
    std::thread peer(peerRun, listener, std::ref(plan), std::ref(phase), std::ref(sent));

    Session session;
    auto logic = std::make_unique<QM::QMSocketLogic>(&session, "game");
    std::vector<Sample> samples;
    samples.reserve(kMaxSamples);
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        logic->addEventSelector(kGameMainId, 50 + k, [&](QM::QMSocketMessage* m) {
            const std::int64_t now = nowNanos();
            std::int64_t sentAt = 0;
            std::memcpy(&sentAt, m->body, sizeof sentAt);
            if (samples.size() < kMaxSamples) {
                const std::int64_t toFrame = std::max<std::int64_t>(0, frameStart - sentAt);
                samples.push_back({now - sentAt, toFrame, now - std::max(frameStart, sentAt), phase.load()});
            }
            return true;
        });
    }
    logic->openWithIp("127.0.0.1", port);

    // The frames run until the peer has sent everything and every message has arrived (or something failed).
    loop.scheduler().scheduleEvery(
        [&](float) {
            if (session.failed || (phase.load(std::memory_order_acquire) == 3 &&
                                   samples.size() >= sent.load(std::memory_order_acquire))) {
                loop.stop();
            }
        },
        0.1f);
    loop.run();

    logic->close();
    peer.join();
    ::close(listener);
    if (session.failed || session.unselected != 0) {
        std::printf("FAILED: the connection was lost or a message reached no selector\n");
        return 1;
    }
    report("game rate", samples, 1);
    report("bursts", samples, 2);
    std::printf("targets: p50 <= 9 ms, p99 <= 17 ms (one frame)\n");
    if (!frameGaps.empty()) {
        double sum = 0;
        for (const std::int64_t g : frameGaps) {
            sum += static_cast<double>(g);
        }
        std::sort(frameGaps.begin(), frameGaps.end());
        std::printf("frames: %zu, from one start to the next %.2f ms on average, p99 %.2f ms, max %.2f ms (a message "
                    "waits for the next start: half a frame on average)\n",
                    frameGaps.size() + 1, sum / static_cast<double>(frameGaps.size()) / 1e6,
                    millis(frameGaps[frameGaps.size() * 99 / 100]), millis(frameGaps.back()));
    }
    reportWakeupCost();
    reportReaderWakeUp();
    return 0;
}
