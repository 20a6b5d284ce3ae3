#pragma once
// The engine's HTTP client: GET and POST requests and file downloads on a worker thread, each completion delivered
// on the UI thread by the frame loop.
//
// One worker thread runs every transfer of a client through libcurl's multi interface: at most
// limits::kHttpConcurrentTransfers at a time, up to limits::kHttpMaxInFlight accepted in all (a request beyond that
// fails at once with HttpFailure::Overloaded). Only http:// and https:// addresses are fetched, redirections
// included; any other scheme (file://, ftp://...) is refused, because addresses also come from the web API (head and
// prize pictures) and must never reach local files.
//
// Delivery: the worker posts the finished transfer to FrameLoop::post(); the completion runs at the start of the next
// frame, on the UI thread, never inside send().
//
// Lifetime: send() returns an HttpHandle that owns the request. Destroying the handle (or calling cancel()) aborts
// the transfer and guarantees that its completion and progress callbacks are never called afterwards, so a screen
// that keeps its handles as members can capture `this` safely. The same holds when the client itself is destroyed.
// A handle may outlive its client.
//
// Logging: only the request's tag and its address without query or user information (redactedAddress()); never a
// query, a body or a header value.
//
// Thread safety: send(), download(), the setters and HttpHandle are UI-thread calls; waitIdle() and inFlight() are
// safe from any thread except the worker. Completions run on the loop's thread.

#include "engine/FrameLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The values are those callers pass as the web API's request type: GET is 0, POST is 1.
enum class HttpMethod : int
{
    Get = 0,
    Post = 1
};

enum class HttpFailure
{
    None,
    Refused,      // not an http:// or https:// address, or malformed
    Connect,      // name resolution or connection failed
    Timeout,      // the connect or transfer time-out passed
    Status,       // the server answered with a status outside 200-299
    TooLarge,     // the answer exceeded the body or file limit
    File,         // the download target could not be written
    Transfer,     // any other transfer error (reset, TLS, protocol)
    Overloaded,   // too many transfers in flight
    ShuttingDown, // the client is being destroyed
};

struct HttpRequest
{
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // POST only (ignored for GET): the bytes sent as an application/x-www-form-urlencoded body. Empty: no body.
    std::string body;
    // The caller's name for the request; handed back in the response and used in log lines.
    std::string tag;
    // Extra header lines, "Name: value".
    std::vector<std::string> headers;
    // Whole-transfer limit; 0 takes the client's default (seconds). Downloads have none unless set here.
    double timeoutSeconds = 0.0;
    // Connection limit; 0 takes the client's default (seconds).
    double connectTimeoutSeconds = 0.0;
};

struct HttpResponse
{
    std::string tag;
    bool succeeded = false;
    HttpFailure failure = HttpFailure::None;
    long statusCode = 0; // 0 when no answer arrived
    std::string body;    // the answer's bytes (kept also for an error status); empty for downloads
    std::string error;   // a readable reason when !succeeded, else empty
    std::uint64_t bytesReceived = 0;
};

class HttpClient;

// Owns one request. Move-only; UI thread only.
class HttpHandle
{
public:
    HttpHandle() = default;
    ~HttpHandle() { cancel(); }
    HttpHandle(HttpHandle&& other) noexcept = default;
    HttpHandle& operator=(HttpHandle&& other) noexcept;
    HttpHandle(const HttpHandle&) = delete;
    HttpHandle& operator=(const HttpHandle&) = delete;

    // Aborts the transfer if it still runs; no callback of this request runs after this returns.
    void cancel();
    // True from send() until the completion has run or the request was cancelled.
    bool pending() const;
    explicit operator bool() const { return static_cast<bool>(call_); }

    // The state of one request and of one client's worker; defined and used only in HttpClient.cpp.
    struct Call;
    struct Core;

private:
    friend class HttpClient;
    HttpHandle(std::shared_ptr<Call> call, std::weak_ptr<Core> core) : call_(std::move(call)), core_(std::move(core)) {}
    std::shared_ptr<Call> call_;
    std::weak_ptr<Core> core_;
};

class HttpClient
{
public:
    // The response is valid only during the call.
    using Completion = std::function<void(const HttpResponse& response)>;
    // Bytes written so far and the announced size (0 when the server did not announce one).
    using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

    // The process-wide client, delivering on FrameLoop::application(): one worker for the whole process. A request
    // sent while a client context is current (ClientContext) has its callbacks run in that context; a context that
    // was given a client of its own (ClientContext::provide) gets that one instead (a load driver gives one to the
    // clients of each of its threads, delivering on that thread's loop).
    static HttpClient& shared();

    // `loop` receives the completions and must outlive the client.
    explicit HttpClient(FrameLoop& loop = FrameLoop::shared());
    // Cancels every transfer (no callback runs afterwards) and joins the worker. UI thread.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request. `done` runs once on the UI thread unless the handle is cancelled or destroyed first.
    [[nodiscard]] HttpHandle send(HttpRequest request, Completion done);

    // Starts a download to `targetPath`: the bytes go to a temporary file beside it that replaces the target only
    // when the whole transfer succeeded (fsync + rename); on failure nothing is left and an existing target is
    // untouched. `progress` runs on the UI thread as bytes arrive (updates are merged, the last one before
    // completion carries the final count). The response has an empty body.
    [[nodiscard]] HttpHandle download(HttpRequest request, std::string targetPath, Progress progress, Completion done);

    // Defaults for requests that set no time-out of their own (seconds; values <= 0 are ignored).
    void setDefaultTimeouts(double connectSeconds, double requestSeconds);

    // Blocks until no transfer is queued or running: every accepted request has finished on the worker and its
    // completion is posted to the loop (not yet run). False when `seconds` passed first. For tests and shutdown.
    bool waitIdle(double seconds) const;
    // Transfers accepted and not yet finished on the worker.
    std::size_t inFlight() const;

    // The address as it may appear in a log line: scheme, host, port and path, without user information, query or
    // fragment.
    static std::string redactedAddress(std::string_view url);

private:
    HttpHandle start(HttpRequest request, std::string targetPath, bool isDownload, Progress progress, Completion done);

    std::shared_ptr<HttpHandle::Core> core_;
};

} // namespace engine
