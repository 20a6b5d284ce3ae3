/*
 * Runs a Downloader against a local HTTP server with real transfers and checks which handlers fire
 * and what stays in a temporary folder. The fixture's handlers append to plain vectors, which the
 * tests read between frames. The client's worker transfers while the test runs frames of the loop,
 * and a result has to pass through such a frame before it is checked. One route stops halfway at
 * the server's gate, so a test can look at an unfinished transfer for as long as it likes; other
 * routes have no size, break off or answer 404.
 */
#include "engine/Downloader.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using engine::Downloader;
using engine::FrameLoop;
using engine::HttpClient;
using velmora::test::LocalHttpServer;
using velmora::test::TempDir;

// 200000 letters running through the alphabet. Half the payload, 100000, is not a multiple of 26
// (the remainder is 4), so the second half starts at 'e' and a repeated or swapped half would not
// compare equal.
const std::string kPayload = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}();
// Must stay below kPayload: objects in one source file are initialised in the order they are
// written, and this one reads the size.
const std::size_t kHalf = kPayload.size() / 2;

struct Progress
{
    std::string identifier;
    std::uint64_t received;
    std::uint64_t total;
};

class DownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop.useManualClock();
        auto& s = server.server();
        // Known size, sent in two halves with the gate between them.
        s.Get("/package.apk", [this](const httplib::Request&, httplib::Response& res) {
            // The server calls the provider again with the offset reached so far until the
            // announced size is sent. Offset 0 sends 100000 bytes, and the next call, at offset
            // 100000, blocks until a test opens the gate.
            res.set_content_provider(kPayload.size(), "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(kPayload.data(), kHalf);
                                             return true;
                                         }
                                         server.waitAtGate();
                                         sink.write(kPayload.data() + kHalf, kPayload.size() - kHalf);
                                         return true;
                                     });
        });
        // Unknown size: chunked, no Content-Length.
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                    // Pieces start at 0, 65536, 131072 and 196608; the last one has 3392 bytes.
                    // The call at offset 200000 then ends the stream, since nothing else tells the
                    // client where it stops.
                    if (offset < kPayload.size()) {
                        std::size_t n = std::min<std::size_t>(65536, kPayload.size() - offset);
                        sink.write(kPayload.data() + offset, n);
                    } else {
                        sink.done();
                    }
                    return true;
                });
        });
        // Announces the whole size, sends half and drops the connection.
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kPayload.size(), "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(kPayload.data(), kHalf);
                                             return true;
                                         }
                                         return false; // the server aborts the response
                                     });
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // All routes are registered before the server begins to answer.
        server.start();

        downloader.setProgressHandler([this](const std::string& id, std::uint64_t received, std::uint64_t total) {
            progress.push_back({id, received, total});
        });
        downloader.setSuccessHandler(
            [this](const std::string& id, const std::string& path) { successes.push_back(id + " " + path); });
        downloader.setErrorHandler(
            [this](const std::string& id, const std::string& message) { errors.push_back(id + ": " + message); });
    }

    // Runs frames while the worker transfers, until `done` holds (bounded: the worker may be slow under sanitizers).
    template <typename Pred>
    bool runFramesUntil(Pred done)
    {
        // Measured on the real clock and not on the loop's, which this fixture sets by hand. On a
        // timeout the result is false, so the caller has to assert it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            loop.runFrame();
            // Lets the worker run between frames, as this loop never sleeps.
            std::this_thread::yield();
        }
        return true;
    }

    // Waits for the worker to be idle, then runs one frame to deliver what it left for the loop. A
    // failed assertion here leaves only this helper, and the calling test goes on to its own
    // checks. A transfer still held at the gate must be released or cancelled first, or the wait
    // runs into its limit.
    void finish()
    {
        ASSERT_TRUE(client.waitIdle(20.0));
        loop.runFrame();
    }

    // Members are destroyed from the bottom up: the downloader goes before the client it was
    // given, and the client before the loop it was given.
    FrameLoop loop;
    LocalHttpServer server;
    HttpClient client{loop};
    TempDir dir;
    Downloader downloader{client};
    std::vector<Progress> progress;
    std::vector<std::string> successes;
    std::vector<std::string> errors;
};

TEST_F(DownloaderTest, ReportsProgressWhileRunningAndWritesTheFileOnlyAtTheEnd)
{
    const std::string target = dir.file("velmora.apk");
    ASSERT_TRUE(downloader.start(server.url("/package.apk"), target, "download"));
    EXPECT_FALSE(downloader.start(server.url("/package.apk"), target, "download")) << "identifier already running";

    // The half may arrive in several steps, so this waits for the count and not for the first
    // report. With the gate shut the count cannot pass 100000, which keeps the checks below free
    // of races.
    ASSERT_TRUE(runFramesUntil([&] { return !progress.empty() && progress.back().received >= kHalf; }));
    EXPECT_EQ(progress.back().identifier, "download");
    EXPECT_EQ(progress.back().total, kPayload.size());
    EXPECT_LT(progress.back().received, kPayload.size());
    EXPECT_FALSE(std::filesystem::exists(target)) << "the target never holds a partial file";
    EXPECT_TRUE(successes.empty());

    server.openGate();
    finish();
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0], "download " + target);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(progress.back().received, kPayload.size());
    EXPECT_EQ(TempDir::read(target), kPayload);
    // Comparing the whole listing also catches leftovers whose names the test does not know.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"velmora.apk"}) << "no temporary file is left";
    EXPECT_FALSE(downloader.isRunning("download"));
}

TEST_F(DownloaderTest, UnknownSizeCompletesOnTheTransfersOwnSuccess)
{
    const std::string target = dir.file("blob.bin");
    ASSERT_TRUE(downloader.start(server.url("/chunked"), target, "blob"));
    finish();
    ASSERT_EQ(successes.size(), 1u);
    // Has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().total, 0u) << "no size was announced";
    EXPECT_EQ(progress.back().received, kPayload.size());
    EXPECT_EQ(TempDir::read(target), kPayload);
}

struct FailureCase
{
    // Also becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* label;
    const char* path;
};

// googletest finds this overload by the argument's type and prints the label instead of the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class DownloaderFailure : public DownloaderTest, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(DownloaderFailure, LeavesNoPartialFileAndKeepsAnOlderOne)
{
    const std::string target = dir.file("velmora.apk");
    // The older file makes both promises visible: a failed transfer must neither replace it nor
    // leave a second file beside it.
    TempDir::write(target, "old package");
    ASSERT_TRUE(downloader.start(server.url(GetParam().path), target, "download"));
    finish();
    EXPECT_TRUE(successes.empty());
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(errors[0].rfind("download: ", 0), 0u) << errors[0];
    EXPECT_EQ(TempDir::read(target), "old package");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"velmora.apk"}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloaderFailure,
                         ::testing::Values(FailureCase{"ErrorStatus", "/missing"},
                                           FailureCase{"ConnectionCutHalfway", "/cut"}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(DownloaderTest, FolderThatDoesNotExistIsAnError)
{
    // This route succeeds in other tests, so the error can come only from the target folder.
    // start() still returns true, and the failure arrives through the error handler.
    ASSERT_TRUE(downloader.start(server.url("/chunked"), dir.file("no/such/folder/x.bin"), "x"));
    finish();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(successes.empty());
}

TEST_F(DownloaderTest, DestroyedDownloaderCallsNoHandlerAndLeavesNoFile)
{
    int calls = 0;
    {
        // A second downloader on the same client, with its own handlers, so that it can be
        // destroyed in the middle of a transfer while the client lives on.
        Downloader local(client);
        local.setProgressHandler([&](const std::string&, std::uint64_t, std::uint64_t) { ++calls; });
        local.setSuccessHandler([&](const std::string&, const std::string&) { ++calls; });
        local.setErrorHandler([&](const std::string&, const std::string&) { ++calls; });
        ASSERT_TRUE(local.start(server.url("/package.apk"), dir.file("velmora.apk"), "download"));
        ASSERT_TRUE(server.waitForWaiters(1)); // half the file is on its way
    }
    // The gate is still shut, so the client can become idle only by giving the transfer up.
    ASSERT_TRUE(client.waitIdle(20.0));
    server.openGate();
    // Several frames, so that a call already queued for the loop would have its chance to arrive
    // and be counted.
    loop.runFrames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(dir.entries().empty()) << "the temporary file goes with the cancelled transfer";
}

// The screen that owns a downloader may close (and destroy it) from inside a handler.
TEST_F(DownloaderTest, HandlerMayDestroyItsOwnDownloader)
{
    auto owned = std::make_unique<Downloader>(client);
    const std::string note = "the owning screen closed after "; // longer than a short string: on the heap
    std::string seen;
    // `note` is captured by value and so lives inside the handler. Reading it after the reset
    // checks that the running handler outlives the downloader it was given to.
    owned->setSuccessHandler([&owned, &seen, note](const std::string& id, const std::string&) {
        owned.reset();
        seen = note + id; // the handler's own captures are still valid here
    });
    ASSERT_TRUE(owned->start(server.url("/chunked"), dir.file("c.bin"), "c"));
    finish();
    EXPECT_FALSE(owned);
    EXPECT_EQ(seen, note + "c");
}

TEST_F(DownloaderTest, CancelledDownloadCanStartAgainUnderTheSameIdentifier)
{
    ASSERT_TRUE(downloader.start(server.url("/package.apk"), dir.file("a.apk"), "download"));
    // The identifier is free as soon as cancel() returns, before the worker has wound the first
    // transfer down. The two targets differ, so the single success shows which transfer finished;
    // the cancelled one reports neither success nor error.
    downloader.cancel("download");
    EXPECT_FALSE(downloader.isRunning("download"));
    ASSERT_TRUE(downloader.start(server.url("/chunked"), dir.file("b.bin"), "download"));
    finish();
    EXPECT_EQ(successes, std::vector<std::string>{"download " + dir.file("b.bin")});
    EXPECT_TRUE(errors.empty());
}

} // namespace
