/*
 * Serves the web API over HTTP, one request per connection. After listen() and start(), accept()
 * keeps one accept pending, counts each new connection and either starts it or refuses it with
 * 503. A Connection collects bytes until the head and the announced body are there, calls
 * WebApi::handle, writes the answer and closes. Connections keep themselves alive through their
 * pending handlers; the server holds only weak pointers, for stop(). The shared alive flag tells
 * handlers that run late whether the server still exists.
 */
#include "server/web/WebServer.h"

#include "base/QMLog.h"
#include "common/util/QMConverCode.h"
#include "server/core/ServerLimits.h"
#include "server/web/WebApi.h"

#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

namespace velmora::server {

namespace {

// A status without an entry still gives a valid status line, with the text "Error".
const char* reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

constexpr const char* kJson = "application/json; charset=utf-8";

// Content-Length counts the bytes of the body, not its characters, which differ for UTF-8 text.
// Connection: close tells the client that no second request will be read.
std::string answerBytes(int status, const std::string& body, const std::string& contentType)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
                      "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n";
    out += body;
    return out;
}

// HTTP header names are case-insensitive, so "content-length" has to match "Content-Length".
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// HTTP allows spaces and tabs around a header value; left in place they would make the length
// unparsable and the session token differ.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

// One connection: reads its request, hands it to the WebApi, writes the answer and closes; its deadline closes it
// whatever it is doing.
class WebServer::Connection : public std::enable_shared_from_this<Connection>
{
public:
    // The timer takes its executor from the socket member, as the parameter has been moved from by
    // then. This relies on socket_ being declared before deadline_.
    Connection(WebServer& server, asio::ip::tcp::socket socket, std::string address)
        : server_(server), alive_(server.alive_), socket_(std::move(socket)), deadline_(socket_.get_executor()),
          address_(std::move(address))
    {}

    void start(std::chrono::milliseconds deadline)
    {
        // Set once for the whole connection and not extended by arriving data, so a client that
        // sends a byte now and then is still cut off, as is one that is slow to take the answer.
        deadline_.expires_after(deadline);
        deadline_.async_wait([self = shared_from_this()](const std::error_code& ec) {
            // closed_ is checked as well as ec, because a cancel can't recall a completion that is
            // already queued. After stop() this also keeps the handler away from the server.
            if (!ec && !self->closed_) {
                ++self->server_.expired_;
                self->server_.logLimited("request past its deadline",
                                         "web API: a request from " + self->address_ +
                                             " did not complete within its deadline; closed");
                self->close();
            }
        });
        read();
    }

    // Answers at once (the connection was refused) and closes.
    void refuse(int status, const std::string& body)
    {
        // The request is not read; two seconds is the time for writing the answer before the
        // connection is closed anyway.
        deadline_.expires_after(std::chrono::seconds(2));
        deadline_.async_wait([self = shared_from_this()](const std::error_code& ec) {
            if (!ec) {
                self->close();
            }
        });
        answer(status, body);
    }

    void close()
    {
        // The timer, a read error and the finished write may all end up here; only the first call
        // goes on, so the counts are given back once.
        if (closed_) {
            return;
        }
        closed_ = true;
        std::error_code ignored;
        deadline_.cancel();
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        // With the server gone its counters and table must not be touched; the socket is closed in
        // either case.
        if (*alive_) {
            server_.closed(address_);
            server_.live_.erase(this);
        }
    }

private:
    void read()
    {
        if (closed_) {
            return;
        }
        // One read is pending at a time, and its handler holds a shared pointer that keeps the
        // buffer and the connection alive. An error, including the peer closing early, ends the
        // connection without an answer.
        socket_.async_read_some(asio::buffer(chunk_),
                                [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                                    if (ec || self->closed_) {
                                        self->close();
                                        return;
                                    }
                                    self->in_.append(reinterpret_cast<const char*>(self->chunk_.data()), n);
                                    self->parse();
                                });
    }

    void parse()
    {
        // Runs after each chunk. headerEnd_ stays npos until the blank line is found, so the head
        // is parsed once and later chunks only add to the body.
        if (headerEnd_ == std::string::npos) {
            headerEnd_ = in_.find("\r\n\r\n");
            if (headerEnd_ == std::string::npos) {
                // Checked while the head is still incomplete, so that a client sending endless
                // headers can't make the buffer grow without bound.
                if (in_.size() > limits::kMaxWebHeaderBytes) {
                    answer(431, "{\"rs\":\"0\",\"msg\":\"headers too large\"}");
                } else {
                    read();
                }
                return;
            }
            // The size is checked again because one chunk may bring both the end of the head and
            // the bytes that pass the limit.
            if (headerEnd_ > limits::kMaxWebHeaderBytes) {
                answer(431, "{\"rs\":\"0\",\"msg\":\"headers too large\"}");
                return;
            }
            if (!readHead()) {
                return; // answered
            }
        }
        // The 4 is the length of the blank line's two line breaks. With the head ending at 100 and
        // a Content-Length of 20, the request is complete at 124 bytes; with 110 received, have is
        // 6 and reading goes on.
        const std::size_t have = in_.size() - (headerEnd_ + 4);
        if (have < contentLength_) {
            read();
            return;
        }
        request_.params.clear();
        WebApi::parseForm(query_, request_.params);
        // The body is parsed after the query into the same map, so a key present in both takes the
        // body's value. For other methods a body is awaited but not parsed.
        if (request_.method == "POST") {
            WebApi::parseForm(std::string_view(in_).substr(headerEnd_ + 4, contentLength_), request_.params);
        }
        request_.remoteAddress = address_;
        const WebApi::Response r = server_.api_.handle(request_);
        answer(r.status, r.body, r.contentType);
    }

    // The request line and the headers; false when it has answered the request as unreadable.
    bool readHead()
    {
        // The closing blank line is left out, so the last header line has no line break of its
        // own; hence the npos cases below.
        std::string_view head = std::string_view(in_).substr(0, headerEnd_);
        const std::size_t lineEnd = head.find("\r\n");
        const std::string_view line = head.substr(0, lineEnd);
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        // For "GET /a?x=1 HTTP/1.1" a is 3 and b is 10, which gives the target "/a?x=1", the path
        // "/a" and the query "x=1". A missing space makes b npos and the request is refused.
        if (b == std::string_view::npos || line.substr(b + 1).rfind("HTTP/1.", 0) != 0) {
            answer(400, "{\"rs\":\"0\",\"msg\":\"bad request\"}");
            return false;
        }
        request_.method = std::string(line.substr(0, a));
        const std::string_view target = line.substr(a + 1, b - a - 1);
        const std::size_t question = target.find('?');
        // Decoded only after the split at the question mark, so an encoded %3F stays part of the
        // path. The query is kept encoded because parseForm() splits it first and decodes each
        // piece itself.
        request_.path = QM::url_decode(target.substr(0, question));
        query_ = question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
        std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
        while (!rest.empty()) {
            const std::size_t end = rest.find("\r\n");
            const std::string_view field = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            const std::size_t colon = field.find(':');
            if (colon == std::string_view::npos) {
                answer(400, "{\"rs\":\"0\",\"msg\":\"bad request\"}");
                return false;
            }
            const std::string_view name = field.substr(0, colon);
            const std::string_view value = trim(field.substr(colon + 1));
            if (sameName(name, "Content-Length")) {
                std::size_t length = 0;
                const auto [p, err] = std::from_chars(value.data(), value.data() + value.size(), length);
                // An empty value, a sign or trailing text such as "12a" is refused, as the end of
                // the body could not be told from it.
                if (err != std::errc() || p != value.data() + value.size()) {
                    answer(400, "{\"rs\":\"0\",\"msg\":\"bad request\"}");
                    return false;
                }
                // The limit depends on the path, which is why the request line is parsed before
                // the headers. A body that is too large is refused from its announced length,
                // before the rest of it is read.
                const std::size_t most =
                    WebApi::acceptsUpload(request_.path) ? limits::kMaxWebUploadBytes : limits::kMaxWebBodyBytes;
                if (length > most) {
                    answer(413, "{\"rs\":\"0\",\"msg\":\"body too large\"}");
                    return false;
                }
                contentLength_ = length;
            } else if (sameName(name, "Transfer-Encoding")) {
                answer(411, "{\"rs\":\"0\",\"msg\":\"length required\"}"); // chunked bodies are not read
                return false;
            } else if (sameName(name, WebApi::kSessionHeader)) {
                request_.sessionToken = std::string(value);
            }
        }
        return true;
    }

    void answer(int status, const std::string& body, const std::string& contentType = kJson)
    {
        // One answer per connection: a second call would replace out_ while the first write still
        // reads from it.
        if (closed_ || answering_) {
            return;
        }
        answering_ = true;
        // Kept in a member because async_write only refers to the bytes and they must stay in
        // place until it completes.
        out_ = answerBytes(status, body, contentType);
        asio::async_write(socket_, asio::buffer(out_),
                          [self = shared_from_this()](const std::error_code&, std::size_t) { self->close(); });
    }

    WebServer& server_;
    // Shared with the server, so it can still be read after the server is destroyed; server_ may
    // be used only while it is true or the connection is not yet closed.
    std::shared_ptr<bool> alive_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer deadline_;
    std::string address_;
    std::array<std::uint8_t, 4096> chunk_{};
    std::string in_;
    // An offset into in_, not a pointer, so it stays valid when the string grows; npos means that
    // the head is not complete yet.
    std::size_t headerEnd_ = std::string::npos;
    std::size_t contentLength_ = 0;
    std::string query_;
    WebApi::Request request_;
    std::string out_;
    bool answering_ = false;
    bool closed_ = false;
};

WebServer::WebServer(asio::io_context& io, WebApi& api, Limits limits, LogLimiter* logs)
    : io_(io), api_(api), limits_(limits), logs_(logs), acceptor_(io)
{}

WebServer::~WebServer()
{
    // Must run before the flag is cleared: the connections it closes still give their counts back
    // to this server.
    stop();
    *alive_ = false;
}

bool WebServer::listen(const std::string& address, int port, std::string& error)
{
    std::error_code ec;
    // Parses a numeric address only; a host name is not resolved and ends in the error below.
    const asio::ip::address bindAddress = asio::ip::make_address(address, ec);
    if (ec) {
        error = "web API: the bind address is not a numeric address";
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(bindAddress, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "web API: cannot listen on port " + std::to_string(port);
        std::error_code ignored;
        acceptor_.close(ignored);
        return false;
    }
    // Read back from the socket, because port 0 lets the system choose a free one.
    port_ = acceptor_.local_endpoint(ec).port();
    return true;
}

void WebServer::start()
{
    running_ = true;
    accept();
}

// Closing the acceptor ends the pending accept with an error, and running_ keeps its handler from
// starting another one. Calling it again is harmless: the table is then empty.
void WebServer::stop()
{
    running_ = false;
    std::error_code ignored;
    acceptor_.close(ignored);
    // Copy first: closing erases from the table.
    std::vector<std::shared_ptr<Connection>> open;
    for (auto& [raw, weak] : live_) {
        if (auto c = weak.lock()) {
            open.push_back(std::move(c));
        }
    }
    for (auto& c : open) {
        c->close();
    }
}

// Without a limiter each message is logged. kind is the limiter's key and stays fixed, while text
// may hold the address.
void WebServer::logLimited(const std::string& kind, const std::string& text)
{
    std::uint64_t more = 0;
    if (logs_ == nullptr || logs_->allow("web API: " + kind, more)) {
        QM::QMLog::logWarning("%s%s", text.c_str(), LogLimiter::moreText(more).c_str());
    }
}

void WebServer::accept()
{
    if (!running_ || !acceptor_.is_open()) {
        return;
    }
    acceptor_.async_accept([this, alive = alive_](const std::error_code& ec, asio::ip::tcp::socket socket) {
        // By its number only (see TcpService::accept): no file left breaks even the sanitizers' checks.
        const int error = ec.value();
        // The flag comes first on purpose: after the server's destruction even reading running_
        // would touch freed memory.
        if (!*alive || error == ECANCELED || !running_) {
            return;
        }
        if (error != 0) {
            logLimited("accept failed", "web API: a connection cannot be accepted (error " + std::to_string(error) +
                                            "); retrying shortly");
            // Waits before trying again, since an error such as having no free descriptors would
            // otherwise repeat in a tight loop. The timer is held by its own handler and so lives
            // until it fires.
            auto pause = std::make_shared<asio::steady_timer>(io_, limits::kAcceptRetryLast);
            pause->async_wait([this, pause, alive](const std::error_code& e) {
                if (!e && *alive) {
                    accept();
                }
            });
            return;
        }
        std::error_code peerError;
        const asio::ip::tcp::endpoint peer = socket.remote_endpoint(peerError);
        // A peer that has already gone has no address to read; such connections are counted
        // together under "-".
        const std::string address = peerError ? std::string("-") : peer.address().to_string();
        auto c = std::make_shared<Connection>(*this, std::move(socket), address);
        // Entered and counted before the limits are checked, so a refused connection is also given
        // back through close() in the same way as a served one.
        live_[c.get()] = c;
        ++open_;
        int& fromAddress = perAddress_[address];
        ++fromAddress;
        TcpService::ConnectionCount* count = limits_.count;
        if (count != nullptr) {
            ++count->open;
        }
        // The new connection is already included, hence the greater-than: with a limit of 2 the
        // third one makes 3 and is refused. A limit of 0 or less means none.
        if ((limits_.perAddress > 0 && fromAddress > limits_.perAddress) ||
            (count != nullptr && count->max > 0 && count->open > count->max)) {
            ++refused_;
            logLimited("too many connections", "web API: too many connections (" + address + "); one is refused");
            c->refuse(503, "{\"rs\":\"0\",\"msg\":\"busy\"}");
        } else {
            c->start(limits_.deadline);
        }
        accept();
    });
}

void WebServer::closed(const std::string& address)
{
    const auto it = perAddress_.find(address);
    // The entry is erased at zero, so the map holds only addresses with open connections and does
    // not grow with each visitor.
    if (it != perAddress_.end() && --it->second <= 0) {
        perAddress_.erase(it);
    }
    if (open_ > 0) {
        --open_;
    }
    // This counter lives outside the server and is reached through a pointer; the check for zero
    // keeps it from going negative.
    if (limits_.count != nullptr && limits_.count->open > 0) {
        --limits_.count->open;
    }
}

} // namespace velmora::server
