// network_pipeline: what the receive path of a connection costs, against a plain recv-and-discard loop over the same
// bytes, measured in the same run.
//
// A peer thread writes a few million messages of realistic sizes (20 to 600 bytes, the game's notification family)
// over loopback TCP. The pipeline run receives them through QMSocketLogic: the reader cuts, takes pooled records and
// queues them; frames run back to back on a manual clock and the dispatch hands each record to its selector. The
// baseline run reads the same bytes with recv() into one buffer and throws them away.
//
// Both runs are bound by the single writer thread, so their throughputs say little about the receive path's own
// cost. The figure is therefore CPU time per message, from per-thread CPU clocks: for the pipeline the reader thread
// plus the UI thread's frames that dispatched messages, for the baseline the recv loop's thread.
//
// Printed per round: both throughputs and both CPU costs per message; then the median ratio of CPU per message
// (pipeline / baseline; target <= 1.3), the best throughputs, and the heap allocations per message of the pipeline
// once the pool is warm, counted by the replaced global operator new below (every thread counts; target 0).
//
// Usage: network_pipeline [messages]   (default 3000000)

#include "network/QMSocketLogic.h"

#include "engine/FrameLoop.h"

#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

// ---- Allocation counter ------------------------------------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> gAllocations{0};

void* countedAlloc(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return countedAlignedAlloc(size, align);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread.
std::chrono::nanoseconds threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// CPU time of the whole process: every thread, the writer's included.
std::chrono::nanoseconds processCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

double nanosPerMessage(std::chrono::nanoseconds cpu, std::uint64_t messages)
{
    return static_cast<double>(cpu.count()) / static_cast<double>(messages);
}

// ---- The byte stream ---------------------------------------------------------------------------------------------

constexpr std::uint32_t kGameMainId = 180;
constexpr std::uint32_t kKeys = 8; // assistant ids 0..7, one selector each
constexpr std::size_t kPatternMessages = 50000;

struct Stream
{
    std::vector<std::uint8_t> pattern; // kPatternMessages messages, written `repeats` times
    std::size_t repeats = 0;
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
};

Stream makeStream(std::uint64_t wanted)
{
    Stream s;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> bodySize(0, 580); // whole messages of 20 to 600 bytes
    for (std::size_t i = 0; i < kPatternMessages; ++i) {
        QM::tagNetMessageHead head;
        const std::uint32_t n = bodySize(random);
        head.uTotalSize = 20 + n;
        head.bMainID = kGameMainId;
        head.bAssistantID = static_cast<std::uint32_t>(i % kKeys);
        std::uint8_t raw[20];
        head.write(raw);
        s.pattern.insert(s.pattern.end(), raw, raw + 20);
        for (std::uint32_t b = 0; b < n; ++b) {
            s.pattern.push_back(static_cast<std::uint8_t>(i + b));
        }
    }
    s.repeats = std::max<std::size_t>(1, static_cast<std::size_t>((wanted + kPatternMessages - 1) / kPatternMessages));
    s.messages = static_cast<std::uint64_t>(s.repeats) * kPatternMessages;
    s.bytes = static_cast<std::uint64_t>(s.repeats) * s.pattern.size();
    return s;
}

// ---- A minimal peer ----------------------------------------------------------------------------------------------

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

// Accepts one client and writes the stream to it in 64 KiB writes.
void peerWrite(int listener, const Stream& s, std::atomic<bool>& go)
{
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
        std::perror("accept");
        std::exit(1);
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    while (!go.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    for (std::size_t r = 0; r < s.repeats; ++r) {
        std::size_t off = 0;
        while (off < s.pattern.size()) {
            const std::size_t n = std::min<std::size_t>(65536, s.pattern.size() - off);
            ssize_t w = ::send(fd, s.pattern.data() + off, n, MSG_NOSIGNAL);
            if (w <= 0) {
                std::perror("peer send");
                ::close(fd);
                return;
            }
            off += static_cast<std::size_t>(w);
        }
    }
    // Keep the connection open until the client has read everything (it closes first).
    char b;
    while (::recv(fd, &b, 1, 0) > 0) {
    }
    ::close(fd);
}

struct Result
{
    double seconds = 0;
    double messagesPerSecond = 0;
    double cpuPerMessage = 0;     // nanoseconds: the receiving threads' CPU time / messages
    double processPerMessage = 0; // nanoseconds: the whole process's CPU time (the writer's too) / messages
    double readerPerMessage = 0;  // pipeline: the reader thread's part
    double uiPerMessage = 0;      // pipeline: the UI thread's dispatching frames
    std::uint64_t dispatchFrames = 0;
    double emptyFrameNanos = 0;
    double allocationsPerMessage = 0;
    std::uint64_t poolGrowth = 0; // records the pool made during the measured part
    bool ok = true;
};

// ---- Baseline: recv and discard ------------------------------------------------------------------------------------

Result runBaseline(const Stream& s)
{
    int port = 0;
    int listener = listenLoopback(port);
    std::atomic<bool> go{false};
    std::thread peer(peerWrite, listener, std::cref(s), std::ref(go));

    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int rcv = QM::NetLimits::kSocketRecvBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    std::vector<std::uint8_t> buffer(QM::NetLimits::kReadBufferBytes);
    std::uint64_t got = 0;
    const auto start = Clock::now();
    const auto cpuStart = threadCpu();
    const auto processStart = processCpu();
    go.store(true, std::memory_order_release);
    while (got < s.bytes) {
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    const auto cpu = threadCpu() - cpuStart;
    const auto process = processCpu() - processStart;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    peer.join();
    ::close(listener);
    Result r;
    r.ok = got == s.bytes;
    r.seconds = seconds;
    r.messagesPerSecond = static_cast<double>(s.messages) / seconds;
    r.cpuPerMessage = nanosPerMessage(cpu, s.messages);
    r.processPerMessage = nanosPerMessage(process, s.messages);
    return r;
}

// ---- Pipeline: QMSocketLogic ---------------------------------------------------------------------------------------

class Session : public QM::ISocketMessageDelegate
{
public:
    void onSocketMessage(QM::QMSocketMessage*) override { ++unselected; }
    void onConnected(bool, QM::emSocketStatus) override { failed = true; }
    void onDisConnect() override { failed = true; }
    std::uint64_t unselected = 0;
    bool failed = false;
};

Result runPipeline(const Stream& s)
{
    engine::FrameLoop& loop = engine::FrameLoop::shared();
    loop.useManualClock();

    int port = 0;
    int listener = listenLoopback(port);
    std::atomic<bool> go{false};
    std::thread peer(peerWrite, listener, std::cref(s), std::ref(go));

    Session session;
    auto logic = std::make_unique<QM::QMSocketLogic>(&session, "game");
    std::uint64_t received = 0;
    std::uint64_t bodyBytes = 0;
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        logic->addEventSelector(kGameMainId, k, [&received, &bodyBytes](QM::QMSocketMessage* m) {
            ++received;
            bodyBytes += static_cast<std::uint64_t>(m->bodySize) + m->body[0];
            return true;
        });
    }
    logic->openWithIp("127.0.0.1", port);
    while (!logic->connected() && !session.failed) {
        loop.runFrame();
        std::this_thread::yield();
    }

    const std::uint64_t warmAt = s.messages / 10; // the pool and the queue have reached their working size
    std::uint64_t allocationsAtWarm = 0;
    std::size_t poolAtWarm = 0;
    bool warm = false;
    // The UI thread's cost is that of the frames that dispatched something: a frame that found nothing to do is the
    // price of running frames back to back here, not of receiving (at 60 frames per second there are a few a
    // second). Reading a thread's CPU clock is a system call, too dear for every frame, so an empty frame's cost is
    // measured first and the empty frames of the run are taken off the UI thread's time.
    constexpr int kEmptyFrames = 20000;
    const auto emptyStart = threadCpu();
    for (int i = 0; i < kEmptyFrames; ++i) {
        loop.runFrame();
    }
    const double emptyFrameNanos = static_cast<double>((threadCpu() - emptyStart).count()) / kEmptyFrames;
    std::uint64_t frames = 0;
    std::uint64_t dispatchFrames = 0;
    const auto readerStart = logic->connection().readerCpuTime();
    const auto uiStart = threadCpu();
    const auto processStart = processCpu();
    const auto start = Clock::now();
    go.store(true, std::memory_order_release);
    while (received < s.messages && !session.failed) {
        const std::uint64_t before = received;
        loop.runFrame();
        ++frames;
        dispatchFrames += received != before ? 1 : 0;
        if (!warm && received >= warmAt) {
            warm = true;
            allocationsAtWarm = gAllocations.load(std::memory_order_relaxed);
            poolAtWarm = QM::gMemPool.createdCount();
        }
    }
    const auto uiAll = threadCpu() - uiStart;
    const auto emptyFramesCpu = std::chrono::nanoseconds(
        static_cast<std::int64_t>(emptyFrameNanos * static_cast<double>(frames - dispatchFrames)));
    const auto process = processCpu() - processStart - emptyFramesCpu;
    const auto uiCpu = uiAll - emptyFramesCpu;
    const auto readerCpu = logic->connection().readerCpuTime() - readerStart;
    const std::uint64_t allocationsAtEnd = gAllocations.load(std::memory_order_relaxed);
    const std::size_t poolAtEnd = QM::gMemPool.createdCount();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    logic->close();
    peer.join();
    ::close(listener);
    logic.reset();

    Result r;
    r.ok = received == s.messages && session.unselected == 0 && bodyBytes > 0;
    r.seconds = seconds;
    r.messagesPerSecond = static_cast<double>(received) / seconds;
    r.readerPerMessage = nanosPerMessage(readerCpu, received);
    r.uiPerMessage = nanosPerMessage(uiCpu, received);
    r.cpuPerMessage = r.readerPerMessage + r.uiPerMessage;
    r.processPerMessage = nanosPerMessage(process, received);
    r.dispatchFrames = dispatchFrames;
    r.emptyFrameNanos = emptyFrameNanos;
    r.poolGrowth = poolAtEnd - poolAtWarm;
    r.allocationsPerMessage =
        static_cast<double>(allocationsAtEnd - allocationsAtWarm) / static_cast<double>(s.messages - warmAt);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t wanted = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 3000000;
    const Stream s = makeStream(wanted);
    std::printf("network_pipeline: %llu messages of 20-600 bytes, %.1f MiB over loopback\n",
                static_cast<unsigned long long>(s.messages), static_cast<double>(s.bytes) / (1024.0 * 1024.0));

    // The pool is warmed first: a connection has at most 448 records outstanding (queued, being filled or being
    // handed out), so it never needs more than 512; growing it now keeps its one-off growth out of the per-message
    // count.
    {
        std::vector<QM::QMSocketMessage*> warm(512);
        const std::size_t got = QM::QMSocketMessage::getMessages(warm.data(), warm.size());
        QM::QMSocketMessage::releaseMessages(warm.data(), got);
    }

    // Five rounds of baseline then pipeline. The machine may be busy with other work, so each round's ratio is
    // taken against the baseline of the same round and the median ratio is the figure; the best rates are shown
    // beside it. Allocations are those of the last round.
    constexpr int kRounds = 5;
    Result base{};
    Result pipe{};
    Result last{};
    std::vector<double> cpuRatios;
    std::vector<double> processRatios;
    std::vector<double> rateRatios;
    for (int round = 0; round < kRounds; ++round) {
        Result b = runBaseline(s);
        Result p = runPipeline(s);
        if (!b.ok || !p.ok) {
            std::printf("FAILED: baseline %s, pipeline %s\n", b.ok ? "ok" : "incomplete",
                        p.ok ? "ok" : "incomplete (connection lost or messages missing)");
            return 1;
        }
        std::printf(
            "  round %d: baseline %.0f msg/s, %.1f ns CPU/msg; pipeline %.0f msg/s, %.1f ns CPU/msg "
            "(reader %.1f + UI %.1f in %llu frames, %.0f ns per empty frame off); CPU ratio %.3f, whole process %.3f\n",
            round + 1, b.messagesPerSecond, b.cpuPerMessage, p.messagesPerSecond, p.cpuPerMessage, p.readerPerMessage,
            p.uiPerMessage, static_cast<unsigned long long>(p.dispatchFrames), p.emptyFrameNanos,
            p.cpuPerMessage / b.cpuPerMessage, p.processPerMessage / b.processPerMessage);
        last = p;
        cpuRatios.push_back(p.cpuPerMessage / b.cpuPerMessage);
        processRatios.push_back(p.processPerMessage / b.processPerMessage);
        rateRatios.push_back(p.messagesPerSecond / b.messagesPerSecond);
        if (b.messagesPerSecond > base.messagesPerSecond) {
            base = b;
        }
        if (p.messagesPerSecond > pipe.messagesPerSecond) {
            pipe = p;
        }
    }
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::sort(processRatios.begin(), processRatios.end());
    std::sort(rateRatios.begin(), rateRatios.end());
    std::printf("CPU per message, pipeline/baseline: %8.3f   (median of the rounds, %.3f to %.3f; target <= 1.3)\n",
                cpuRatios[cpuRatios.size() / 2], cpuRatios.front(), cpuRatios.back());
    // On loopback the kernel charges the TCP work of a segment to whichever thread happens to process it, the
    // writer's or the reader's, and that varies from run to run; the whole process's CPU (the writer is the same in
    // both runs) does not depend on it.
    std::printf("  the whole process (the writer too): %8.3f   (median; %.3f to %.3f)\n",
                processRatios[processRatios.size() / 2], processRatios.front(), processRatios.back());
    std::printf("baseline (recv and discard): %12.0f messages/s (best round)\n", base.messagesPerSecond);
    std::printf("pipeline (QMSocketLogic):    %12.0f messages/s (best round)\n", pipe.messagesPerSecond);
    std::printf("throughput ratio:            %12.3f   (median of the rounds; both bound by the one writer)\n",
                rateRatios[rateRatios.size() / 2]);
    std::printf("heap allocations per message once warm: %.6f   (target 0; last round, after its first 10%%)\n",
                last.allocationsPerMessage);
    std::printf("  of which records the pool made: %llu (the pool grows to the deepest queue it has seen)\n",
                static_cast<unsigned long long>(last.poolGrowth));
    return 0;
}
