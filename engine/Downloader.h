#pragma once
// The asynchronous file downloader: fetches addresses into files, with progress, success and error handlers that run
// on the UI thread.
//
// Each download has an identifier chosen by the caller ("download" for the client package); the handlers receive it.
// The file is written beside its target and renamed over it only when the whole transfer succeeded, so the target
// never holds a partial file and a failed download leaves nothing behind (an older file of that name stays as it
// was). Success is reported on the transfer's own success, whatever the progress figures showed: a server that
// announces no size still completes.
//
// Lifetime: a downloader owns its transfers. Destroying it (or cancel()) aborts them, and none of its handlers runs
// afterwards, so the owning screen may capture `this` in them.
//
// Thread safety: UI thread only (the transfers themselves run on the HTTP client's worker).

#include "engine/HttpClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace engine {

class Downloader
{
public:
    // Bytes written so far and the announced size (0 when unknown).
    using ProgressHandler =
        std::function<void(const std::string& identifier, std::uint64_t received, std::uint64_t total)>;
    // The path of the complete file.
    using SuccessHandler = std::function<void(const std::string& identifier, const std::string& path)>;
    // A readable reason (the HTTP client's error text).
    using ErrorHandler = std::function<void(const std::string& identifier, const std::string& message)>;

    explicit Downloader(HttpClient& client = HttpClient::shared());
    ~Downloader() = default; // the handles cancel their transfers
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    void setProgressHandler(ProgressHandler handler) { onProgress_ = std::move(handler); }
    void setSuccessHandler(SuccessHandler handler) { onSuccess_ = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    // Starts downloading `url` into `path`. False (and nothing started) when a download with that identifier is
    // already running or the path is empty.
    bool start(const std::string& url, const std::string& path, const std::string& identifier,
               double timeoutSeconds = 0.0);
    // Aborts one download; its handlers are not called.
    void cancel(const std::string& identifier);
    void cancelAll();
    bool isRunning(const std::string& identifier) const;

private:
    HttpClient& client_;
    ProgressHandler onProgress_;
    SuccessHandler onSuccess_;
    ErrorHandler onError_;
    std::map<std::string, HttpHandle> running_;
};

} // namespace engine
