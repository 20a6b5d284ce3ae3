#pragma once
// QMHttpDelegate: an observer of the web API sender QMHttpRequest. Every answer goes to every observer with the name
// of its request; each observer acts only on the names it knows and ignores the rest.
//
// Lifetime: QMHttpRequest does not own its observers. An observer removes itself (removeObserver) before it is
// destroyed, typically in its destructor; from then on it is never called again, even for an answer being
// delivered at that moment.
//
// Thread safety: called on the UI thread only.

#include <string>

namespace QM {

class QMHttpDelegate
{
public:
    virtual ~QMHttpDelegate() = default;

    // `name`: the request's name (exact, case-sensitive). `succeeded`: the transfer worked and the server answered
    // with a status of 200-299. `data`: the answer's body when it succeeded, else the HTTP client's error text. Both
    // texts are valid only during the call.
    virtual void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) = 0;
};

} // namespace QM
