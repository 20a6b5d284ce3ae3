#include "engine/Downloader.h"

namespace engine {

Downloader::Downloader(HttpClient& client) : client_(client) {}

bool Downloader::start(const std::string& url, const std::string& path, const std::string& identifier,
                       double timeoutSeconds)
{
    if (path.empty() || isRunning(identifier)) {
        return false;
    }
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = url;
    request.tag = identifier;
    request.timeoutSeconds = timeoutSeconds;
    // The handlers are looked up when they run, so a handler set after start() is used too. Both callbacks are
    // owned by the handle in running_, which this object owns: they never outlive it.
    // Each handler runs from a copy: it may set another handler, or destroy this downloader (its screen closes).
    auto progress = [this, identifier](std::uint64_t received, std::uint64_t total) {
        if (onProgress_) {
            auto handler = onProgress_;
            handler(identifier, received, total);
        }
    };
    auto done = [this, identifier, path](const HttpResponse& response) {
        // Forget the handle first: a handler may start the next download under the same identifier. The handle is
        // finished, so dropping it cancels nothing; it is moved out so that it outlives this call.
        HttpHandle finished;
        if (auto it = running_.find(identifier); it != running_.end()) {
            finished = std::move(it->second);
            running_.erase(it);
        }
        if (response.succeeded) {
            if (onSuccess_) {
                auto handler = onSuccess_;
                handler(identifier, path);
            }
        } else if (onError_) {
            auto handler = onError_;
            handler(identifier, response.error);
        }
    };
    running_[identifier] = client_.download(std::move(request), path, std::move(progress), std::move(done));
    return true;
}

void Downloader::cancel(const std::string& identifier)
{
    auto it = running_.find(identifier);
    if (it != running_.end()) {
        HttpHandle handle = std::move(it->second);
        running_.erase(it);
        handle.cancel();
    }
}

void Downloader::cancelAll()
{
    auto running = std::move(running_);
    running_.clear();
    running.clear(); // each handle cancels its transfer
}

bool Downloader::isRunning(const std::string& identifier) const
{
    auto it = running_.find(identifier);
    return it != running_.end() && it->second.pending();
}

} // namespace engine
