#pragma once
// QMHttpRequest: the one process-wide sender of the web API (in a client context, engine::ClientContext, the client's
// own). Every request carries a name; every answer is delivered
// to every registered observer (QMHttpDelegate) with that name.
//
// Observers follow the deferred protocol of the sessions: addObserver / removeObserver only touch two pending lists,
// which are applied when the next answer is delivered (additions first, then removals). While one answer is
// delivered, the observers are called in the order they joined; one that was removed during this delivery is
// skipped, so an observer may remove itself from inside onHttpResponse, or be removed and destroyed by another
// observer's reaction, and is never called afterwards. One added during a delivery first hears the next answer.
//
// Addresses and parameters: the caller builds the complete address (PlatformConfig) and the query or body; every
// value put into them that is not a fixed key or a number must be percent-encoded (QMHttpForm and QMWebApi do this)
// so that no text can add or change a parameter.
//
// Logging: the request name and the address without its query; a body only by its length. Queries and bodies carry
// authorisation codes, receipts and personal data, which never reach the log; nor does the session header.
//
// Every request to the API host carries the platform login's session token in the header "X-Velmora-Session"
// (headersFor), which the web API requires of every call that acts for a user; other hosts never get it.
//
// Requests are never retried here; time-outs are those of the engine's HTTP client. destroyInstance() cancels the
// transfers in flight (their answers are dropped).
//
// Thread safety: UI thread only; the transfers run on the HTTP client's worker and answers arrive on the UI thread.

#include "common/http/QMHttpDelegate.h"
#include "engine/HttpClient.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QM {

struct QMHttpCall;

class QMHttpRequest
{
public:
    // The request types of the engine's client: GET is 0, POST is 1.
    using Type = engine::HttpMethod;
    static constexpr Type GET = engine::HttpMethod::Get;
    static constexpr Type POST = engine::HttpMethod::Post;

    static QMHttpRequest* getInstance();
    static void destroyInstance();

    // Sends a request named `name` to the complete address `url`. `params` is the POST body (sent as
    // application/x-www-form-urlencoded; an empty text sends no body) and is ignored for GET.
    void request(const std::string& name, Type type, const std::string& url, const std::string& params);
    // The same, for a call built by QMWebApi.
    void request(const QMHttpCall& call);

    // See the class comment: takes effect when the next answer is delivered. Adding twice is adding once.
    void addObserver(QMHttpDelegate* observer);
    void removeObserver(QMHttpDelegate* observer);

    // Requests sent and not yet answered.
    std::size_t pendingRequests() const { return inFlight_.size(); }
    // Whether `observer` would hear the next answer.
    bool isObserver(QMHttpDelegate* observer) const;

    // The line logged for a request (tests check that it carries no query and no body).
    static std::string logLine(const std::string& name, const std::string& url);
    // The header lines sent with a request to `url`: the web API's session header (PlatformConfig) when the address
    // is the API host's and a session token is held; nothing otherwise.
    static std::vector<std::string> headersFor(const std::string& url);

private:
    explicit QMHttpRequest(engine::HttpClient& client);
    ~QMHttpRequest() = default; // the handles in inFlight_ cancel their transfers

    void deliver(const std::string& name, bool succeeded, const std::string& data);

    engine::HttpClient& client_;
    std::map<std::uint64_t, engine::HttpHandle> inFlight_;
    std::uint64_t nextId_ = 1;

    std::vector<QMHttpDelegate*> pendingAdditions_;
    std::vector<QMHttpDelegate*> pendingRemovals_;
    std::vector<QMHttpDelegate*> observers_;
    int delivering_ = 0;            // nesting depth of deliver()
    bool destroyRequested_ = false; // destroyInstance() during a delivery: deleted when it ends
};

} // namespace QM
