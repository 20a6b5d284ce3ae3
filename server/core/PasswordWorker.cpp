#include "server/core/PasswordWorker.h"

#include <asio/post.hpp>

#include <cstring>
#include <utility>

namespace velmora::server {

namespace {

void wipe(std::string& secret)
{
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace

PasswordWorker::PasswordWorker(asio::io_context& io, int threads)
    : io_(io), pool_(threads > 0 ? std::make_unique<asio::thread_pool>(static_cast<std::size_t>(threads)) : nullptr)
{}

PasswordWorker::~PasswordWorker()
{
    join();
}

void PasswordWorker::join()
{
    if (pool_) {
        pool_->join();
    }
}

void PasswordWorker::run(std::function<void()> work)
{
    if (pool_) {
        asio::post(*pool_, std::move(work));
    } else {
        work();
    }
}

void PasswordWorker::verify(std::string secret, PasswordVerifier verifier, std::function<void(bool)> done)
{
    run([this, secret = std::move(secret), verifier = std::move(verifier), done = std::move(done)]() mutable {
        const bool right = PasswordHash::verify(secret, verifier);
        wipe(secret);
        asio::post(io_, [done = std::move(done), right] { done(right); });
    });
}

void PasswordWorker::make(std::string secret, std::vector<std::uint8_t> salt, int iterations,
                          std::function<void(PasswordVerifier)> done)
{
    run([this, secret = std::move(secret), salt = std::move(salt), iterations, done = std::move(done)]() mutable {
        PasswordVerifier v = PasswordHash::make(secret, std::move(salt), iterations);
        wipe(secret);
        asio::post(io_, [done = std::move(done), v = std::move(v)]() mutable { done(std::move(v)); });
    });
}

} // namespace velmora::server
