#include "bots/LoadSwarm.h"

#include "base/QMLog.h"
#include "bots/BotClient.h"
#include "bots/BotReport.h"
#include "common/bridge/Market.h"
#include "common/config/AppConfig.h"
#include "common/config/QMSettings.h"
#include "engine/ClientContext.h"
#include "engine/FrameLoop.h"
#include "engine/HttpClient.h"
#include "host/desktop/QMDesktopChannel.h"
#include "network/QMSocketMessage.h"
#include "network/QMSocketPoller.h"
#include "network/QMSocketThread.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <queue>
#include <random>
#include <thread>
#include <atomic>
#include <mutex>

// Index: process set-up; seats (one client each) and their reports; tables and rooms; frames; the run.

namespace velmora::bot {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Records of the shared pool each connection may have waiting for its client's frame (the pool's own maximum is
// sized for the two connections of one client).
constexpr std::size_t kPoolRecordsPerConnection = 128;
// The longest wait for sockets between two looks at the clock, the signal flag and the limits.
constexpr auto kLongestWait = 10ms;
// Frames due this close together run in one turn of the loop (a little early): each wake-up of the thread costs
// more than the frames it would separate.
constexpr auto kFrameSlack = 250us;
constexpr int kExitSignal = 4;

long long residentKb(const char* key = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted(key);
    while (std::getline(status, line)) {
        if (line.rfind(wanted, 0) == 0) {
            return std::atoll(line.c_str() + wanted.size());
        }
    }
    return 0;
}

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Process set-up
// ---------------------------------------------------------------------------------------------------------------------

void LoadSwarm::prepareProcess(const LoadSwarmOptions& options)
{
    // The clients read their servers from the settings, as velmora-bot's command line sets them.
    ::setenv(QM::QMSettings::kPlatformHost.envName, options.platformHost.c_str(), 1);
    ::setenv(QM::QMSettings::kPlatformPort.envName, std::to_string(options.platformPort).c_str(), 1);
    ::setenv(QM::QMSettings::kApiHost.envName, options.webHost.c_str(), 1);
    ::setenv(QM::QMSettings::kWebHost.envName, options.webHost.c_str(), 1);
    QM::QMSettings::getInstance().reload();
    // Thousands of clients: their log says only what goes wrong.
    QM::QMLog::setMinimumLevel(QM::QMLog::Warning);
    QM::QMGameCreator::getInstance()->addGame(QM::AppConfig::kGameNameId, QM::QMGameCreator::GAMETYPE_CARD, {});
}

// ---------------------------------------------------------------------------------------------------------------------
// Seats
// ---------------------------------------------------------------------------------------------------------------------

namespace {

struct Table;

// One seat of a table: the client of the room being played there, in its own context.
struct Seat
{
    Table* table = nullptr;
    int index = 0;
    Clock::duration phase{}; // where this seat's frames fall on its frame grid
    std::filesystem::path dataFolder;

    std::unique_ptr<engine::ClientContext> context;
    engine::FrameLoop* loop = nullptr;
    std::unique_ptr<BotReport> report;
    std::unique_ptr<BotClient> client;

    // Its next frame in the swarm's queue (max: none) and the queue entry that stands for it; the moment its last
    // frame stood for (a queued frame may run a little before its moment).
    Clock::time_point queuedAt = Clock::time_point::max();
    std::uint64_t generation = 0;
    Clock::time_point lastFrame{};

    // What the client of the running room reported.
    bool started = false;
    bool seated = false;
    bool finished = false;
    bool error = false;
    std::string errorText;
    std::array<std::int64_t, 4> totals{};
    int rounds = 0;
    std::optional<int> exitCode;

    void resetOutcome()
    {
        started = seated = finished = error = false;
        errorText.clear();
        totals = {};
        rounds = 0;
        exitCode.reset();
    }
};

struct Table
{
    int index = 0;
    std::array<Seat, 4> seats;
    std::optional<int> number; // the running room's number
    bool running = false;
    bool entering = false; // not all four seated yet
};

// What a seat's client reports, counted instead of written.
class SeatReport final : public BotReport
{
public:
    using Hook = std::function<void(Seat&)>;

    SeatReport(Seat& seat, std::vector<long long>& latencies, Hook onNumber, Hook onSeated)
        : BotReport(false, nullptr), seat_(seat), latencies_(latencies), onNumber_(std::move(onNumber)),
          onSeated_(std::move(onSeated))
    {}

    void connected() override {}
    void login(bool, const std::string&, std::int32_t) override {}
    void roomLogin(bool, const std::string&) override {}
    void privateRoom(int number) override
    {
        if (seat_.index == 0 && !seat_.table->number) {
            seat_.table->number = number;
            onNumber_(seat_);
        }
    }
    void seated(int, int) override
    {
        seat_.seated = true;
        onSeated_(seat_);
    }
    void roundEnd(int, int, std::int32_t, const std::array<std::int64_t, 4>&) override { ++seat_.rounds; }
    void finished(const std::array<std::int64_t, 4>& totals) override
    {
        seat_.finished = true;
        seat_.totals = totals;
    }
    void error(const std::string& message) override
    {
        seat_.error = true;
        seat_.errorText = message;
    }
    void moves(int, const std::vector<std::int64_t>& latencyMicros) override
    {
        latencies_.insert(latencies_.end(), latencyMicros.begin(), latencyMicros.end());
    }
    void station(int) override {}

private:
    Seat& seat_;
    std::vector<long long>& latencies_;
    Hook onNumber_;
    Hook onSeated_;
};

struct Due
{
    Clock::time_point at;
    std::uint64_t generation;
    Seat* seat;
    bool operator>(const Due& other) const { return at > other.at; }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// The swarm: one shard per driver thread, and what the shards share
// ---------------------------------------------------------------------------------------------------------------------

namespace {

// What the driver threads share: the clock, the memory figures, and the first table's measurement.
struct Common
{
    explicit Common(const LoadSwarmOptions& o) : options(o) {}

    const LoadSwarmOptions& options;
    Clock::time_point origin;
    Clock::time_point deadline;
    Clock::duration interval{};
    std::atomic<bool> firstTableMeasured{false};
    std::atomic<int> clientsAlive{0};
    std::mutex memoryMutex; // the figures below
    int clientsMost = 0;
    long long rssAtMostKb = 0;
    long long rssFirstTableKb = 0;

    void clientMade()
    {
        const int alive = clientsAlive.fetch_add(1, std::memory_order_relaxed) + 1;
        std::lock_guard lock(memoryMutex);
        if (alive > clientsMost) {
            // Each new most: the memory that many clients take (read before the clients of later rooms reuse what
            // earlier ones left).
            clientsMost = alive;
            rssAtMostKb = residentKb();
        }
    }
    void clientGone() { clientsAlive.fetch_sub(1, std::memory_order_relaxed); }
    void measureFirstTable()
    {
        if (!firstTableMeasured.exchange(true)) {
            std::lock_guard lock(memoryMutex);
            rssFirstTableKb = residentKb();
        }
    }
};

} // namespace

// One driver thread's tables, with their poller, HTTP client and the loop its HTTP client delivers on.
struct LoadSwarm::Shard
{
    explicit Shard(Common& c) : common(c), options(c.options), http(httpLoop) { httpLoop.setFrameInterval(0.001); }

    Common& common;
    const LoadSwarmOptions& options;
    QM::QMSocketPoller poller;
    engine::FrameLoop httpLoop; // the HTTP answers arrive here; each runs in its client's context
    engine::HttpClient http;
    std::vector<Table*> tables;
    std::deque<Table*> waiting;  // tables whose next room has not started yet
    std::vector<Table*> joiners; // tables whose room number came: their three other seats start
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    LoadSwarmResult result;
    bool deadlinePassed = false;
    int entering = 0;
    int running = 0;

    // ---- Frames ---------------------------------------------------------------------------------------------
    Clock::time_point tickAtOrAfter(const Seat& seat, Clock::time_point at) const
    {
        const Clock::time_point base = common.origin + seat.phase;
        if (at <= base) {
            return base;
        }
        const auto steps = (at - base + common.interval - Clock::duration(1)) / common.interval;
        return base + steps * common.interval;
    }
    Clock::time_point nextTick(const Seat& seat, Clock::time_point now) const
    {
        return tickAtOrAfter(seat, now + Clock::duration(1));
    }
    void queue(Seat& seat, Clock::time_point at)
    {
        if (at >= seat.queuedAt) {
            return;
        }
        seat.queuedAt = at;
        due.push(Due{at, ++seat.generation, &seat});
    }
    // After a frame: when the seat needs its next one.
    void scheduleNext(Seat& seat, Clock::time_point now)
    {
        if (!seat.client->hasTable() || seat.loop->hasPendingWork()) {
            queue(seat, nextTick(seat, now)); // entering, or a posted step: the next frame of its rate
            return;
        }
        const float seconds = seat.loop->scheduler().secondsUntilNextCall();
        if (std::isinf(seconds)) {
            return; // nothing until its connection delivers
        }
        const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
        queue(seat, tickAtOrAfter(seat, now + std::max(wait, Clock::duration(1))));
    }
    void runFrame(Seat& seat, Clock::time_point moment)
    {
        if (!seat.client) {
            return;
        }
        seat.lastFrame = moment;
        seat.queuedAt = Clock::time_point::max();
        ++seat.generation; // any queued entry is stale now
        {
            engine::ClientContext::Scope scope(*seat.context);
            seat.loop->runFrame();
        }
        ++result.frames;
        if (seat.client->done()) {
            endSeat(seat);
            return;
        }
        scheduleNext(seat, std::max(Clock::now(), seat.lastFrame));
    }
    // Its connection queued something.
    void dataArrived(Seat& seat)
    {
        if (!seat.client) {
            return;
        }
        if (seat.client->awaitingTableMessage()) {
            runFrame(seat, Clock::now()); // its move waits for this: handled now, so that the delay is the server's
            return;
        }
        queue(seat, nextTick(seat, Clock::now()));
    }

    // ---- Seats ----------------------------------------------------------------------------------------------
    void startSeat(Seat& seat, BotOptions::Target target, int value)
    {
        seat.resetOutcome();
        seat.started = true;
        seat.context = std::make_unique<engine::ClientContext>();
        seat.context->provide<QM::QMSocketPoller>(&poller);
        seat.context->provide<engine::HttpClient>(&http);
        seat.context->provide<Seat>(&seat);
        engine::ClientContext::Scope scope(*seat.context);
        // The seat's guest identity lives in its own data folder, as a bot process's does.
        QM::QMDesktopChannel::Options channel;
        channel.dataFolder = seat.dataFolder.string();
        channel.voice = nullptr;
        QM::Market::sharedMarket()->setChannel(std::make_shared<QM::QMDesktopChannel>(channel));
        seat.loop = &engine::FrameLoop::shared();
        seat.loop->setFrameInterval(1.0 / static_cast<double>(options.frameRate));
        seat.report = std::make_unique<SeatReport>(
            seat, result.latencies, [this](Seat& s) { joiners.push_back(s.table); },
            [this](Seat& s) { seatedOne(*s.table); });
        BotOptions bot;
        bot.account = BotOptions::Account::Guest;
        bot.target = target;
        bot.createOption = target == BotOptions::Target::Create ? value : 0;
        bot.joinNumber = target == BotOptions::Target::Join ? value : 0;
        bot.timeoutSeconds = options.timeoutSeconds;
        seat.client = std::make_unique<BotClient>(bot, *seat.report);
        BotClient* client = seat.client.get();
        const int limit = options.timeoutSeconds;
        seat.loop->scheduler().scheduleOnce(
            [client, limit](float) {
                client->fail("time-out after " + std::to_string(limit) + " s", BotClient::kExitTimeout);
            },
            static_cast<float>(limit));
        client->start();
        common.clientMade();
        queue(seat, nextTick(seat, Clock::now()));
    }
    // The client has ended: it goes, with its context (sessions, connections, frame loop).
    void endSeat(Seat& seat)
    {
        seat.exitCode = seat.client->exitCode();
        {
            engine::ClientContext::Scope scope(*seat.context);
            seat.client.reset();
            seat.report.reset();
            QM::QMRoomLogic::getInstance()->close();
            QM::QMPlatformLogic::getInstance()->close();
        }
        seat.context.reset();
        seat.loop = nullptr;
        seat.queuedAt = Clock::time_point::max();
        ++seat.generation;
        common.clientGone();
        settle(*seat.table);
    }
    // Ends a client from outside (a signal, the finish limit); it goes at its next frame.
    void stopSeat(Seat& seat, const std::string& message, int code)
    {
        if (!seat.client || seat.client->done()) {
            return;
        }
        {
            engine::ClientContext::Scope scope(*seat.context);
            seat.client->fail(message, code);
        }
        queue(seat, Clock::now());
    }

    // ---- Tables ---------------------------------------------------------------------------------------------
    void startRoom(Table& table)
    {
        table.number.reset();
        table.running = true;
        table.entering = true;
        ++running;
        ++entering;
        ++result.roomsStarted;
        for (Seat& seat : table.seats) {
            seat.resetOutcome();
        }
        startSeat(table.seats[0], BotOptions::Target::Create, options.option);
    }
    void seatedOne(Table& table)
    {
        if (!table.entering) {
            return;
        }
        for (const Seat& seat : table.seats) {
            if (!seat.seated) {
                return;
            }
        }
        table.entering = false;
        --entering;
        if (table.index == 0) {
            common.measureFirstTable();
        }
    }
    // A room whose started clients have all ended: counted, and the table waits for its next one.
    void settle(Table& table)
    {
        if (!table.running) {
            return;
        }
        const Seat& creator = table.seats[0];
        const bool creatorFailed = creator.exitCode && !table.number;
        int started = 0;
        for (const Seat& seat : table.seats) {
            if (seat.started) {
                ++started;
                if (seat.client) {
                    return;
                }
            }
        }
        const bool joinersDue = std::find(joiners.begin(), joiners.end(), &table) != joiners.end();
        if (!creatorFailed && (started < 4 || joinersDue)) {
            return;
        }
        table.running = false;
        --running;
        if (table.entering) {
            table.entering = false;
            --entering;
        }
        if (table.index == 0) {
            common.measureFirstTable();
        }
        bool allFinished = started == 4;
        for (const Seat& seat : table.seats) {
            if (!seat.started) {
                continue;
            }
            if (seat.error || seat.exitCode.value_or(1) != 0) {
                ++result.errors;
                if (result.errorNotes.size() < 20) {
                    result.errorNotes.push_back("table " + std::to_string(table.index) + " seat " +
                                                std::to_string(seat.index) + ": exit " +
                                                std::to_string(seat.exitCode.value_or(-1)) + " " + seat.errorText);
                }
            }
            allFinished = allFinished && seat.finished && seat.totals == creator.totals;
        }
        if (allFinished) {
            ++result.roomsFinished;
            result.rounds += creator.rounds;
        } else {
            ++result.lostGames;
        }
        if (!deadlinePassed) {
            waiting.push_back(&table);
        }
    }
    void startWaitingRooms()
    {
        // The first table alone, until its four clients are seated (the first four clients' memory).
        const bool measured = common.firstTableMeasured.load();
        while (!waiting.empty() && !deadlinePassed && entering < kMaxEnteringTables &&
               (measured || waiting.front()->index == 0)) {
            Table* table = waiting.front();
            waiting.pop_front();
            startRoom(*table);
            if (!measured) {
                return;
            }
        }
    }
    void startJoiners()
    {
        // Taken out first: a start may end in an error and settle its table at once.
        std::vector<Table*> now;
        now.swap(joiners);
        for (Table* table : now) {
            for (int seat = 1; seat < 4; ++seat) {
                startSeat(table->seats[static_cast<std::size_t>(seat)], BotOptions::Target::Join, *table->number);
            }
        }
    }
    void forEachClient(const std::function<void(Seat&)>& each)
    {
        for (Table* table : tables) {
            for (Seat& seat : table->seats) {
                if (seat.client) {
                    each(seat);
                }
            }
        }
    }

    // ---- The loop -------------------------------------------------------------------------------------------
    // Plays until the time is up and this shard's rooms have ended; `sample` (optional) about once a second.
    void run(const std::function<void()>& sample)
    {
        const double cpuStart = threadCpuSeconds();
        auto nextSample = common.origin;
        std::vector<Seat*> arrived;
        for (;;) {
            auto now = Clock::now();
            if (options.stopFlag != nullptr && *options.stopFlag != 0 && !result.interrupted) {
                result.interrupted = true;
                deadlinePassed = true;
                forEachClient([this](Seat& seat) { stopSeat(seat, "stopped by signal", kExitSignal); });
            }
            if (!deadlinePassed && now >= common.deadline) {
                deadlinePassed = true;
            }
            if (deadlinePassed && now >= common.deadline + options.finishLimit) {
                forEachClient([this](Seat& seat) { stopSeat(seat, "still playing at the finish limit", 1); });
            }
            startWaitingRooms();
            ++result.turns;
            while (!due.empty() && due.top().at <= now + kFrameSlack) {
                const Due entry = due.top();
                due.pop();
                if (entry.generation == entry.seat->generation) {
                    runFrame(*entry.seat, entry.at);
                }
            }
            startJoiners();
            // The web answers (each runs in its client's context; the client is entering, so its next frame comes
            // at its rate anyway).
            if (httpLoop.hasPendingWork()) {
                httpLoop.runFrame();
            }
            now = Clock::now();
            if (sample && now >= nextSample) {
                nextSample = now + 1s;
                sample();
            }
            if (deadlinePassed && running == 0) {
                break;
            }
            auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kLongestWait);
            if (!due.empty()) {
                const auto untilDue =
                    std::chrono::duration_cast<std::chrono::microseconds>(due.top().at - kFrameSlack - now);
                wait = std::clamp(untilDue, std::chrono::microseconds(0), wait);
            }
            if (httpLoop.hasPendingWork() || !joiners.empty()) {
                wait = std::chrono::microseconds(0);
            }
            poller.poll(wait);
            // Seats first, frames after: a frame may end its client, whose connections are in the list.
            arrived.clear();
            for (QM::QMSocketThread* connection : poller.ready()) {
                if (engine::ClientContext* context = connection->clientContext()) {
                    if (Seat* seat = context->find<Seat>()) {
                        arrived.push_back(seat);
                    }
                }
            }
            for (Seat* seat : arrived) {
                dataArrived(*seat);
            }
        }
        result.cpuSeconds = threadCpuSeconds() - cpuStart;
    }
};

struct LoadSwarm::Impl
{
    explicit Impl(LoadSwarmOptions o) : options(std::move(o)), common(options) {}

    LoadSwarmOptions options;
    Common common;
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<std::unique_ptr<Shard>> shards;
};

LoadSwarm::LoadSwarm(LoadSwarmOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

LoadSwarm::~LoadSwarm()
{
    // Clients still alive (an early return) go before their shard's poller.
    for (auto& shard : impl_->shards) {
        shard->forEachClient([&shard](Seat& seat) { shard->endSeat(seat); });
    }
}

LoadSwarmResult LoadSwarm::run(const std::function<void()>& sample)
{
    Impl& m = *impl_;
    const LoadSwarmOptions& o = m.options;
    m.common.interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.frameRate));
    // Every connection may keep records waiting until its client's next frame.
    QM::QMSocketMessage::raisePoolMaximum(1024 + static_cast<std::size_t>(o.tables) * 8 * kPoolRecordsPerConnection);

    const int threads = std::clamp(o.threads, 1, std::max(1, o.tables));
    for (int i = 0; i < threads; ++i) {
        m.shards.push_back(std::make_unique<Shard>(m.common));
    }
    std::mt19937_64 random(std::random_device{}());
    std::uniform_int_distribution<Clock::rep> phase(0, m.common.interval.count() - 1);
    for (int t = 0; t < o.tables; ++t) {
        auto table = std::make_unique<Table>();
        table->index = t;
        for (int s = 0; s < 4; ++s) {
            Seat& seat = table->seats[static_cast<std::size_t>(s)];
            seat.table = table.get();
            seat.index = s;
            seat.phase = Clock::duration(phase(random));
            seat.dataFolder =
                std::filesystem::path(o.workFolder) / "seats" / ("t" + std::to_string(t) + "s" + std::to_string(s));
            std::filesystem::create_directories(seat.dataFolder);
        }
        Shard& shard = *m.shards[static_cast<std::size_t>(t % threads)];
        shard.tables.push_back(table.get());
        shard.waiting.push_back(table.get());
        m.tables.push_back(std::move(table));
    }

    LoadSwarmResult total;
    total.rssBeforeKb = residentKb();
    m.common.origin = Clock::now();
    m.common.deadline = m.common.origin + std::chrono::seconds(o.seconds);
    // The first shard runs on this thread, with the samples; the others on threads of their own.
    long long rssPeakKb = 0;
    auto sampleHere = [&sample, &rssPeakKb] {
        rssPeakKb = std::max(rssPeakKb, residentKb());
        if (sample) {
            sample();
        }
    };
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < m.shards.size(); ++i) {
        others.emplace_back([shard = m.shards[i].get()] { shard->run({}); });
    }
    m.shards[0]->run(sampleHere);
    for (std::thread& t : others) {
        t.join();
    }

    for (const auto& shard : m.shards) {
        const LoadSwarmResult& r = shard->result;
        total.roomsStarted += r.roomsStarted;
        total.roomsFinished += r.roomsFinished;
        total.lostGames += r.lostGames;
        total.rounds += r.rounds;
        total.errors += r.errors;
        total.latencies.insert(total.latencies.end(), r.latencies.begin(), r.latencies.end());
        for (const std::string& note : r.errorNotes) {
            if (total.errorNotes.size() < 20) {
                total.errorNotes.push_back(note);
            }
        }
        total.interrupted = total.interrupted || r.interrupted;
        total.cpuSeconds += r.cpuSeconds;
        total.turns += r.turns;
        total.frames += r.frames;
    }
    total.elapsedSeconds = std::chrono::duration<double>(Clock::now() - m.common.origin).count();
    total.rssPeakKb = std::max(rssPeakKb, residentKb());
    {
        std::lock_guard lock(m.common.memoryMutex);
        total.rssFirstTableKb = m.common.rssFirstTableKb;
        total.rssAtMostKb = m.common.rssAtMostKb;
        total.clientsMost = m.common.clientsMost;
    }
    return total;
}

} // namespace velmora::bot
