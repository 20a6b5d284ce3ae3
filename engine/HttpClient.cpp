/*
 * Runs web requests and downloads on one worker thread per client, through a libcurl multi handle,
 * and delivers progress and completions on the frame loop. start() puts a Call in `incoming` and
 * wakes the worker; run() moves it to `waiting`, begin() to `active`, and finish() sorts the
 * outcome and posts the completion. The worker owns a call's transfer state until that post, after
 * which the UI thread may read the response. start() counts an accepted call in `inFlight` until
 * finishedOne(). Tasks left in the loop may outlive the client, so they test a shared flag before
 * calling back.
 */
#include "engine/HttpClient.h"

#include "base/QMLog.h"
#include "engine/AtomicFile.h"
#include "engine/ClientContext.h"
#include "engine/ServiceLimits.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

// Index of this file
//   1. The shared state of one request (Call) and of one client (Core)
//   2. The worker: starting, finishing and aborting transfers
//   3. Delivery on the UI thread
//   4. HttpHandle and HttpClient

namespace engine {

// ---------------------------------------------------------------------------------------------------------------------
// 1. Shared state
// ---------------------------------------------------------------------------------------------------------------------

struct HttpHandle::Call : std::enable_shared_from_this<HttpHandle::Call>
{
    // Set on the UI thread before the call is queued, read-only afterwards.
    HttpRequest request;
    std::string targetPath;
    bool isDownload = false;
    double connectTimeout = limits::kHttpConnectTimeout;
    double requestTimeout = limits::kHttpRequestTimeout;
    // Points to the client's flag and not to Core, which may be gone when a posted task runs.
    std::shared_ptr<std::atomic<bool>> clientAlive;

    // UI thread only.
    HttpClient::Completion done;
    HttpClient::Progress progress;
    // Set when the completion is about to run on the UI thread, not when the transfer ends; until
    // then cancel() can still suppress it.
    bool finished = false;

    // Both threads.
    std::atomic<bool> cancelled{false};
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> progressQueued{false};

    // Worker only until the completion is posted; the UI thread reads `response` after that.
    Core* core = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // libcurl keeps the pointer and writes here during the transfer, so the buffer has to live as
    // long as the call.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HttpResponse response;
    AtomicFileWriter file;
    // onBody can only tell libcurl to stop; this flag and the next keep the reason for finish().
    bool overLimit = false;
    bool fileFailed = false;
    // A value no real count reaches, so a first report of 0 bytes is not mistaken for a repeat.
    std::uint64_t lastPostedReceived = std::numeric_limits<std::uint64_t>::max();

    // The easy handle refers to this list without copying it, so the list is freed last, after
    // release() has cleaned up the handle.
    ~Call()
    {
        if (headerList != nullptr) {
            curl_slist_free_all(headerList);
        }
    }
};

struct HttpHandle::Core
{
    explicit Core(FrameLoop& l) : loop(l) {}

    FrameLoop& loop;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // Guarded by mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::deque<std::shared_ptr<Call>> incoming;
    // Accepted calls the worker has not let go of yet, whichever of the three queues they are in;
    // start() refuses new ones at the limit.
    std::size_t inFlight = 0;
    bool stopping = false;

    // UI thread.
    double connectTimeout = limits::kHttpConnectTimeout;
    double requestTimeout = limits::kHttpRequestTimeout;

    // Worker only (the destructor takes them over after joining the worker).
    CURLM* multi = nullptr;
    std::deque<std::shared_ptr<Call>> waiting;
    // The shared pointers here keep alive the calls whose raw pointers libcurl has been given.
    std::vector<std::shared_ptr<Call>> active;
    std::thread worker;

    void wake() { curl_multi_wakeup(multi); }
    void run();
    void begin(const std::shared_ptr<Call>& call);
    void finish(const std::shared_ptr<Call>& call, CURLcode result);
    void abort(const std::shared_ptr<Call>& call);
    void release(const std::shared_ptr<Call>& call);
    void postProgress(const std::shared_ptr<Call>& call);
    void postDelivery(const std::shared_ptr<Call>& call);
    void finishedOne();
};

namespace {

using Call = HttpHandle::Call;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long toMilliseconds(double seconds)
{
    return static_cast<long>(seconds * 1000.0 + 0.5);
}

// Compares without regard to ASCII case and independently of the locale, so a scheme in capitals
// passes; an address without a scheme does not.
bool hasWebScheme(const std::string& url)
{
    auto startsWith = [&](const char* prefix) {
        std::size_t n = std::strlen(prefix);
        if (url.size() < n) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Leaves the status code, body and byte count alone, so the caller can still read what came with a
// failed status.
void fail(HttpResponse& response, HttpFailure failure, std::string error)
{
    response.succeeded = false;
    response.failure = failure;
    response.error = std::move(error);
}

// libcurl write callback (worker thread).
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* call = static_cast<Call*>(user);
    // Returning fewer than `n` bytes makes libcurl end the transfer with a write error.
    const size_t n = size * count;
    if (call->isDownload) {
        // Checked before the piece is stored, so neither the file nor the body passes its limit.
        // libcurl hands over decoded data, so the limit holds for the unpacked size of a
        // compressed answer.
        if (call->response.bytesReceived + n > limits::kDownloadMaxBytes) {
            call->overLimit = true;
            return 0;
        }
        if (!call->file.write(data, n)) {
            call->fileFailed = true;
            return 0;
        }
    } else {
        if (call->response.body.size() + n > limits::kHttpMaxBodyBytes) {
            call->overLimit = true;
            return 0;
        }
        call->response.body.append(data, n);
    }
    call->response.bytesReceived += n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// 2. The worker
// ---------------------------------------------------------------------------------------------------------------------

namespace {

// libcurl progress callback (worker thread): aborts cancelled transfers early and reports download progress.
int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t);

} // namespace

// One turn takes over new calls, starts what fits, lets libcurl move data, finishes completed
// transfers and sleeps until there is activity. libcurl is called without the mutex held, so
// start() is not held up by the network.
void HttpHandle::Core::run()
{
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return; // the destructor releases what is left, after the join
            }
            // Moved out under the lock but handled after it, since finishedOne() takes the same
            // mutex.
            while (!incoming.empty()) {
                waiting.push_back(std::move(incoming.front()));
                incoming.pop_front();
            }
        }
        // Requests cancelled before they started need no transfer.
        for (auto it = waiting.begin(); it != waiting.end();) {
            if ((*it)->cancelled.load(std::memory_order_acquire)) {
                auto call = *it;
                it = waiting.erase(it);
                // No completion is posted, as a cancelled request gets no callback. It was still
                // counted as in flight, hence the finishedOne().
                release(call);
                finishedOne();
            } else {
                ++it;
            }
        }
        while (active.size() < static_cast<std::size_t>(limits::kHttpConcurrentTransfers) && !waiting.empty()) {
            auto call = std::move(waiting.front());
            waiting.pop_front();
            begin(call);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            Call* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            auto it = std::find_if(active.begin(), active.end(), [&](const auto& c) { return c.get() == raw; });
            if (it != active.end()) {
                // A copy, because finish() erases the entry from `active` while still using the
                // call. The result is passed by value, as the message is no longer valid once the
                // easy handle is removed.
                auto call = *it;
                finish(call, msg->data.result);
            }
        }
        for (std::size_t i = 0; i < active.size();) {
            if (active[i]->cancelled.load(std::memory_order_acquire)) {
                abort(active[i]); // removes it from `active`
            } else {
                ++i;
            }
        }
        // A finished transfer freed a slot for a waiting one: start it at once instead of waiting for activity.
        const bool canStartMore =
            !waiting.empty() && active.size() < static_cast<std::size_t>(limits::kHttpConcurrentTransfers);
        // wake() cuts this sleep short for a new request, a cancellation or the client's end;
        // otherwise it lasts at most kHttpWorkerPollMs.
        curl_multi_poll(multi, nullptr, 0, canStartMore ? 0 : limits::kHttpWorkerPollMs, nullptr);
    }
}

// Each early return posts a delivery and calls finishedOne(), so a call that never reaches
// `active` still gets its completion and leaves the count.
void HttpHandle::Core::begin(const std::shared_ptr<Call>& call)
{
    const HttpRequest& rq = call->request;
    call->response.tag = rq.tag;
    // Looks only at the first address; the redirect option below holds later ones to the same two
    // schemes.
    if (!hasWebScheme(rq.url)) {
        fail(call->response, HttpFailure::Refused, "only http:// and https:// addresses are fetched");
        postDelivery(call);
        finishedOne();
        return;
    }
    if (call->isDownload) {
        std::string error;
        // Opened before the transfer exists, so a target that cannot be written fails without any
        // network traffic.
        if (!call->file.open(call->targetPath, 0644, &error)) {
            fail(call->response, HttpFailure::File, "cannot write the download: " + error);
            postDelivery(call);
            finishedOne();
            return;
        }
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        call->file.discard();
        fail(call->response, HttpFailure::Transfer, "cannot create a transfer");
        postDelivery(call);
        finishedOne();
        return;
    }
    call->easy = easy;
    call->core = this;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, call.get());
    curl_easy_setopt(easy, CURLOPT_URL, rq.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits::kHttpMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L); // time-outs must not use signals in a threaded program
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, call->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Velmora");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, call.get());
    // libcurl has progress callbacks off by default. Plain requests need them too, because
    // onProgress stops a cancelled transfer from inside libcurl.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, call.get());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(call->connectTimeout));
    // A large file may take long without being stuck, so a download has a total limit only when
    // the request asks for one. In either case it ends when its speed stays under the low-speed
    // limit for the set number of seconds.
    if (call->isDownload) {
        if (rq.timeoutSeconds > 0.0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, toMilliseconds(rq.timeoutSeconds));
        }
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits::kDownloadLowSpeedBytes);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits::kDownloadLowSpeedSeconds);
    } else {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, toMilliseconds(call->requestTimeout));
    }
    if (rq.method == HttpMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The body stays in the call (read-only) until the transfer ends. An empty body is sent as no body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.body.size()));
        // With the size set above, libcurl does not look for a terminating zero, so a body with
        // zero bytes in it is sent whole.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, rq.body.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& line : rq.headers) {
        call->headerList = curl_slist_append(call->headerList, line.c_str());
    }
    if (call->headerList != nullptr) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, call->headerList);
    }
    curl_multi_add_handle(multi, easy);
    active.push_back(call);
}

// Sorts the outcome in this order: cancellation, HTTP status, the reasons left by onBody, then
// libcurl's own code. onBody's flags go before the code because libcurl reports both as the same
// write error.
void HttpHandle::Core::finish(const std::shared_ptr<Call>& call, CURLcode result)
{
    HttpResponse& r = call->response;
    long status = 0;
    curl_easy_getinfo(call->easy, CURLINFO_RESPONSE_CODE, &status);
    r.statusCode = status;
    // The request may be cancelled after its last byte has arrived; it then gets no completion and
    // its file is discarded.
    if (call->cancelled.load(std::memory_order_acquire)) {
        abort(call);
        return;
    }
    // libcurl counts a complete answer as OK whatever its status, so 204 succeeds here while 304
    // and 404 fail with Status.
    if (result == CURLE_OK && status >= 200 && status < 300) {
        r.succeeded = true;
        r.failure = HttpFailure::None;
    } else if (result == CURLE_OK) {
        fail(r, HttpFailure::Status, "HTTP status " + std::to_string(status));
    } else if (call->overLimit) {
        fail(r, HttpFailure::TooLarge,
             call->isDownload ? "the file is larger than the download limit" : "the answer is larger than the limit");
    } else if (call->fileFailed) {
        fail(r, HttpFailure::File, "cannot write the download");
    } else {
        HttpFailure failure = HttpFailure::Transfer;
        switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            failure = HttpFailure::Connect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            failure = HttpFailure::Timeout;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            failure = HttpFailure::Refused;
            break;
        default:
            break;
        }
        fail(r, failure, call->errorBuffer[0] != '\0' ? call->errorBuffer : curl_easy_strerror(result));
    }
    // Committed only on success, so the body of an error answer, such as a 404 page, does not end
    // up as the downloaded file.
    if (call->isDownload) {
        if (r.succeeded) {
            std::string error;
            if (!call->file.commit(&error)) {
                fail(r, HttpFailure::File, "cannot store the download: " + error);
            }
        } else {
            call->file.discard();
        }
        if (r.succeeded) {
            // The last progress report carries the final count, also when the size was never announced.
            call->received.store(r.bytesReceived, std::memory_order_release);
            postProgress(call);
        }
    }
    auto it = std::find(active.begin(), active.end(), call);
    if (it != active.end()) {
        active.erase(it);
    }
    // Release comes before the post, since the UI thread may read the call once the delivery is
    // queued. finishedOne() comes last, so a waitIdle() that returns true finds the completion
    // already posted.
    release(call);
    postDelivery(call);
    finishedOne();
}

void HttpHandle::Core::abort(const std::shared_ptr<Call>& call)
{
    auto it = std::find(active.begin(), active.end(), call);
    if (it != active.end()) {
        active.erase(it);
    }
    release(call);
    finishedOne();
}

// The easy handle leaves the multi handle before its cleanup, as libcurl requires. Runs on the
// worker, or in the client's destructor once the worker is joined; a call that never started has
// no handle to free.
void HttpHandle::Core::release(const std::shared_ptr<Call>& call)
{
    if (call->easy != nullptr) {
        curl_multi_remove_handle(multi, call->easy);
        curl_easy_cleanup(call->easy);
        call->easy = nullptr;
    }
    call->file.discard(); // no-op after a commit
}

// Due once per accepted call: a missing one would keep waitIdle() from succeeding and use up a
// place under the in-flight limit for good.
void HttpHandle::Core::finishedOne()
{
    std::lock_guard lock(mutex);
    --inFlight;
    if (inFlight == 0) {
        idle.notify_all();
    }
}

namespace {

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* call = static_cast<Call*>(user);
    if (call->cancelled.load(std::memory_order_acquire)) {
        return 1; // aborts the transfer with CURLE_ABORTED_BY_CALLBACK
    }
    if (!call->isDownload) {
        return 0;
    }
    auto now = static_cast<std::uint64_t>(dlnow < 0 ? 0 : dlnow);
    call->total.store(static_cast<std::uint64_t>(dltotal < 0 ? 0 : dltotal), std::memory_order_release);
    call->received.store(now, std::memory_order_release);
    // libcurl holds only a raw pointer; the posted task needs a share in the call, as it may run
    // after the worker has dropped it.
    call->core->postProgress(call->shared_from_this());
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// 3. Delivery on the UI thread
// ---------------------------------------------------------------------------------------------------------------------

void HttpHandle::Core::postProgress(const std::shared_ptr<Call>& call)
{
    // libcurl also calls back when nothing new has arrived, so a count already reported is not
    // posted again.
    const std::uint64_t now = call->received.load(std::memory_order_acquire);
    if (now == call->lastPostedReceived) {
        return;
    }
    call->lastPostedReceived = now;
    // One report in the loop's queue at a time: it reads the latest figures when it runs, so a fast transfer does
    // not flood the UI thread with stale ones.
    if (call->progressQueued.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    loop.post([call] {
        // Cleared before the counts are read: bytes that arrive after the read then find the flag
        // down and queue a new report. Clearing it last could lose the final figures.
        call->progressQueued.store(false, std::memory_order_release);
        if (call->cancelled.load(std::memory_order_acquire) || !call->clientAlive->load() || call->finished ||
            !call->progress) {
            return;
        }
        call->progress(call->received.load(std::memory_order_acquire), call->total.load(std::memory_order_acquire));
    });
}

// Called by the worker and, for a refused request, by start() itself. Both go through the loop, so
// a refusal reaches the caller the same way as a failed transfer.
void HttpHandle::Core::postDelivery(const std::shared_ptr<Call>& call)
{
    loop.post([call] {
        if (call->cancelled.load(std::memory_order_acquire) || !call->clientAlive->load()) {
            call->done = nullptr;
            call->progress = nullptr;
            return;
        }
        // Set before the callback, so that inside it pending() is false and cancel() merely lets
        // go of the call.
        call->finished = true;
        // The callback leaves the call before it runs, so captures that hold the call or its
        // handle do not keep each other alive.
        auto done = std::move(call->done);
        call->done = nullptr;
        call->progress = nullptr;
        const HttpResponse& r = call->response;
        if (!r.succeeded) {
            QM::QMLog::logDebug("http: request \"%s\" to %s failed: %s", r.tag.c_str(),
                                HttpClient::redactedAddress(call->request.url).c_str(), r.error.c_str());
        }
        if (done) {
            done(r);
        }
    });
}

// ---------------------------------------------------------------------------------------------------------------------
// 4. HttpHandle and HttpClient
// ---------------------------------------------------------------------------------------------------------------------

HttpHandle& HttpHandle::operator=(HttpHandle&& other) noexcept
{
    if (this != &other) {
        // Assigning over a handle cancels the request it held; the self-check keeps a move onto
        // itself from doing so.
        cancel();
        call_ = std::move(other.call_);
        core_ = std::move(other.core_);
    }
    return *this;
}

// For the UI thread, as it touches the callbacks. Once it returns the completion can no longer
// run, even if the worker has already posted it. An empty handle is left as it is, a finished one
// is only reset.
void HttpHandle::cancel()
{
    if (!call_) {
        return;
    }
    if (!call_->finished) {
        call_->cancelled.store(true, std::memory_order_release);
        // Captured state goes now, on the UI thread, not whenever the last reference drops.
        call_->done = nullptr;
        call_->progress = nullptr;
        if (auto core = core_.lock()) {
            core->wake();
        }
    }
    call_.reset();
    core_.reset();
}

// False too after the client is destroyed, though no completion ran.
bool HttpHandle::pending() const
{
    return call_ && !call_->finished && !call_->cancelled.load(std::memory_order_acquire) && call_->clientAlive->load();
}

HttpClient& HttpClient::shared()
{
    if (ClientContext* client = ClientContext::current()) {
        if (HttpClient* provided = client->find<HttpClient>()) {
            return *provided; // the driver's own client for its clients (one per driver thread)
        }
    }
    // Destroyed at exit so that the worker is joined before the libraries it uses go away. One worker for every
    // client of the process: it delivers on the application's loop whatever context first asks for it.
    static HttpClient instance(FrameLoop::application());
    return instance;
}

HttpClient::HttpClient(FrameLoop& loop) : core_(std::make_shared<HttpHandle::Core>(loop))
{
    initCurlOnce();
    core_->multi = curl_multi_init();
    curl_multi_setopt(core_->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      static_cast<long>(limits::kHttpConcurrentTransfers));
    // A raw pointer is enough, as the client's destructor joins the worker while it still holds
    // the core.
    core_->worker = std::thread([core = core_.get()] { core->run(); });
}

// The order matters: the flag silences tasks already in the loop, `stopping` and the wake-up end
// run(), and the join makes the worker's queues free to touch. Calls that remain are dropped
// without a completion.
HttpClient::~HttpClient()
{
    core_->alive->store(false);
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake();
    core_->worker.join();
    // The worker is gone: its transfers are ours to release.
    auto drop = [&](const std::shared_ptr<HttpHandle::Call>& call) {
        call->cancelled.store(true);
        call->done = nullptr;
        call->progress = nullptr;
        core_->release(call);
    };
    for (auto& call : core_->active) {
        drop(call);
    }
    for (auto& call : core_->waiting) {
        drop(call);
    }
    for (auto& call : core_->incoming) {
        drop(call);
    }
    core_->active.clear();
    core_->waiting.clear();
    core_->incoming.clear();
    // The easy handles have been removed by now, as libcurl wants before the multi handle goes.
    curl_multi_cleanup(core_->multi);
    core_->multi = nullptr;
}

// Zero or a negative value keeps the present setting. start() copies the figures into each call,
// so requests already queued are not affected.
void HttpClient::setDefaultTimeouts(double connectSeconds, double requestSeconds)
{
    if (connectSeconds > 0.0) {
        core_->connectTimeout = connectSeconds;
    }
    if (requestSeconds > 0.0) {
        core_->requestTimeout = requestSeconds;
    }
}

HttpHandle HttpClient::send(HttpRequest request, Completion done)
{
    return start(std::move(request), {}, false, nullptr, std::move(done));
}

HttpHandle HttpClient::download(HttpRequest request, std::string targetPath, Progress progress, Completion done)
{
    // Forces GET whatever method the request carried, so a body in it is not sent.
    request.method = HttpMethod::Get;
    return start(std::move(request), std::move(targetPath), true, std::move(progress), std::move(done));
}

HttpHandle HttpClient::start(HttpRequest request, std::string targetPath, bool isDownload, Progress progress,
                             Completion done)
{
    auto call = std::make_shared<HttpHandle::Call>();
    call->request = std::move(request);
    call->targetPath = std::move(targetPath);
    call->isDownload = isDownload;
    call->connectTimeout =
        call->request.connectTimeoutSeconds > 0.0 ? call->request.connectTimeoutSeconds : core_->connectTimeout;
    call->requestTimeout = call->request.timeoutSeconds > 0.0 ? call->request.timeoutSeconds : core_->requestTimeout;
    call->clientAlive = core_->alive;
    if (ClientContext* client = ClientContext::current()) {
        // A client of a load driver: its callbacks run in its own context. They never run after the handle is
        // cancelled, which the client's web sender does before its context goes.
        if (done) {
            done = [client, done = std::move(done)](const HttpResponse& response) {
                ClientContext::Scope scope(*client);
                done(response);
            };
        }
        if (progress) {
            progress = [client, progress = std::move(progress)](std::uint64_t received, std::uint64_t total) {
                ClientContext::Scope scope(*client);
                progress(received, total);
            };
        }
    }
    call->done = std::move(done);
    call->progress = std::move(progress);
    call->response.tag = call->request.tag;

    bool accepted = false;
    {
        std::lock_guard lock(core_->mutex);
        // The test and the count share one lock with finishedOne(), so two changes cannot slip
        // past the limit together.
        if (!core_->stopping && core_->inFlight < limits::kHttpMaxInFlight) {
            core_->incoming.push_back(call);
            ++core_->inFlight;
            accepted = true;
        }
    }
    if (accepted) {
        core_->wake();
    } else {
        // A refused call was never counted, so no finishedOne() belongs to it.
        fail(call->response, HttpFailure::Overloaded, "too many requests in flight");
        core_->postDelivery(call);
    }
    return HttpHandle(std::move(call), core_);
}

// True once the worker has let go of its calls, false at the time-out. Completions may still sit
// in the loop, so they need not have run. With nothing in flight it returns at once.
bool HttpClient::waitIdle(double seconds) const
{
    std::unique_lock lock(core_->mutex);
    return core_->idle.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return core_->inFlight == 0; });
}

std::size_t HttpClient::inFlight() const
{
    std::lock_guard lock(core_->mutex);
    return core_->inFlight;
}

// Leaves out the query, the fragment and any user name and password; postDelivery logs the result.
std::string HttpClient::redactedAddress(std::string_view url)
{
    // Cut first, so a slash or an at sign in the query cannot be taken for part of the host. With
    // neither mark present, npos keeps the whole text.
    std::size_t cut = url.find_first_of("?#");
    std::string_view head = url.substr(0, cut);
    std::size_t scheme = head.find("://");
    std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    std::size_t authorityEnd = head.find('/', authorityStart);
    std::string_view authority =
        head.substr(authorityStart,
                    authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - authorityStart);
    // The last at sign in the authority counts, so x@y@host is reduced to host. One in the path
    // lies beyond authorityEnd and stays.
    std::size_t at = authority.rfind('@');
    std::string out(head.substr(0, authorityStart));
    out.append(at == std::string_view::npos ? authority : authority.substr(at + 1));
    if (authorityEnd != std::string_view::npos) {
        out.append(head.substr(authorityEnd));
    }
    return out;
}

} // namespace engine
