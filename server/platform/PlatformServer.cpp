/*
 * Answers the platform connections: registration, login, room lists and room passwords, with other
 * requests handed to the registered services. onMessage() finds the link's session, then a route
 * or a service, and checks login state and size before a handler sees the body. Login and
 * registration are in two halves: the first checks what it can and gives the password work to
 * context_.passwords, the second runs as its callback and must look the session up again, since
 * the link may have closed. Session::user is 0 until a login succeeds, and it decides what the
 * link may ask for and whether closing it logs anyone out.
 */
#include "server/platform/PlatformServer.h"

#include "common/config/AppConfig.h"
#include "common/util/MD5_CTX.h"
#include "base/QMLog.h"
#include "platform/QMPlatformMessages.h"
#include "room/QMRoomMessages.h"
#include "server/core/PasswordHash.h"
#include "server/core/ServerLimits.h"
#include "server/core/TextCodec.h"
#include "server/db/ServerStore.h"
#include "server/platform/PlatformService.h"
#include "server/room/RoomServer.h"

#include <algorithm>
#include <cstring>

namespace velmora::server {

namespace P = QM::PlatformMsg;

namespace {

// These travel as the handle code of the login result. Only kLoginOk comes with a record; the
// others are sent without a body.
constexpr std::uint32_t kLoginOk = 1;
constexpr std::uint32_t kLoginUnknownName = 2;
constexpr std::uint32_t kLoginWrongPassword = 3;
constexpr std::uint32_t kLoginAlreadyIn = 11;
constexpr std::uint32_t kLoginClientRefused = 12; // not a client of this deployment (the client shows no text)

// Also sent as handle codes, but each registration answer carries the whole record, success or
// not.
constexpr std::uint32_t kRegisterFailed = 0;
constexpr std::uint32_t kRegisterOk = 1;
constexpr std::uint32_t kRegisterNameTaken = 2;
constexpr std::uint32_t kRegisterNameNotAllowed = 3;
constexpr std::uint32_t kRegisterUnknownAgent = 4;

// Handle code of people counts of game names (any but 0, which means rooms).
constexpr std::uint32_t kHandleGamePeopleCount = 1;

// Equal texts, in a time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b)
{
    // Different lengths start at 1, and OR can only add bits, so such texts never compare equal.
    // For "abc" and "abd" the last step gives 0x63 ^ 0x64 = 0x07, which stays set to the end. The
    // loop must not stop early, or its time would show how many leading characters were right.
    std::uint8_t difference = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    }
    return difference == 0;
}

// Names the server hands out itself (guests, robots) or that no screen can show.
bool nameAllowed(const std::string& name)
{
    if (name.empty() || name.size() > limits::kMaxNameBytes) {
        return false;
    }
    // unsigned char matters: as signed values, the UTF-8 bytes from 0x80 up would be negative and
    // fail the test against 0x20, which would refuse every Chinese name.
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    // Judged by its key: a name of spaces or invisible characters only is no name, and a full-width "ｇｕｅｓｔ-" is
    // as reserved as "guest-".
    const std::optional<std::string> key = TextCodec::nameKey(name);
    if (!key || key->empty()) {
        return false;
    }
    // rfind at position 0 is a prefix test: "guest-7" is refused, "myguest-7" is not.
    for (const char* reserved : {"游客", "机器人", "guest-"}) {
        if (key->rfind(reserved, 0) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

PlatformServer::PlatformServer(ServerContext& context, int port)
    : context_(context), wantedPort_(port),
      service_(context.io, context.timers, *this, CheckRule::Platform,
               TcpService::Keys{context.config.handshakeKey, context.config.checkDivisor}, "platform",
               context.nextSeed(), context.serviceOptions(), &context.connections, &context.logs)
{}

PlatformServer::~PlatformServer()
{
    stop();
}

bool PlatformServer::listen(std::string& error)
{
    return service_.listen(context_.config.bindAddress, wantedPort_, error);
}

void PlatformServer::start()
{
    service_.start(context_.config.probeInterval, context_.config.idleTimeout);
    scheduleNewsPush();
}

void PlatformServer::stop()
{
    service_.stop();
}

// The result points into a static table, so it stays valid; null means that the message is not one
// of the server's own and a service may still take it.
const PlatformServer::Route* PlatformServer::route(std::uint32_t mainId, std::uint32_t assistantId)
{
    // Every message of the platform session, with the sizes of its record; a message that is not here is refused.
    static constexpr Route kRoutes[] = {
        {P::kMainRegister, P::kAssRegister, sizeof(QM::tagMSG_GP_SR_Register), false, &PlatformServer::onRegistration},
        {P::kMainLogin, P::kAssLoginByName, sizeof(QM::MSG_GP_S_LoginByName), false, &PlatformServer::onLogin},
        {P::kMainList, P::kAssListKind, 0, true, &PlatformServer::onGameList},
        {P::kMainList, P::kAssListRoom, sizeof(QM::MSG_GP_S_GetRoomList), true, &PlatformServer::onRoomList},
        {P::kMainList, P::kAssRoomPassword, sizeof(QM::MSG_GP_S_CheckRoomPasswd), true,
         &PlatformServer::onRoomPassword},
    };
    for (const Route& r : kRoutes) {
        if (r.mainId == mainId && r.assistantId == assistantId) {
            return &r;
        }
    }
    return nullptr;
}

void PlatformServer::onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                               std::size_t size)
{
    // A session begins with the link's first message, not with the connection, so a link that
    // closes without having sent one has no session.
    Session& s = sessions_[link.id()];
    if (!s.link) {
        s.link = link.shared_from_this();
    }
    const Route* r = route(head.bMainID, head.bAssistantID);
    if (r == nullptr) {
        // The first service that claims the ids gets the message. Services have no size table
        // here: the body goes to them with its size as it came, and checking it is theirs to do.
        for (PlatformService* service : services_) {
            if (service->handles(head.bMainID, head.bAssistantID)) {
                if (s.user == 0) {
                    link.refuse("a platform request before the login");
                    return;
                }
                service->onMessage(link, s.user, head, body, size);
                return;
            }
        }
        link.refuse("an unknown platform message");
        return;
    }
    if (r->needsLogin && s.user == 0) {
        link.refuse("a platform request before the login");
        return;
    }
    // The handlers copy sizeof their record from body without looking at a size, so this exact
    // match is what keeps them inside the message. A new route must name the very record its
    // handler copies.
    if (size != r->size) {
        link.refuse("a platform message of the wrong size");
        return;
    }
    (this->*(r->handle))(s, link, body);
}

void PlatformServer::onClosed(ClientLink& link)
{
    const auto it = sessions_.find(link.id());
    if (it == sessions_.end()) {
        return;
    }
    // A link whose login was refused still has user 0, so closing it leaves the account's session
    // on another link alone. The services are told while the session still exists; it is erased
    // last.
    if (it->second.user != 0) {
        context_.users.logoutPlatform(it->second.user, link.id());
        for (PlatformService* service : services_) {
            service->onLogout(link, it->second.user);
        }
    }
    sessions_.erase(it);
}

// =====================================================================================================================
// Login and registration
// =====================================================================================================================

void PlatformServer::logSecretRefusal(const char* what, std::int32_t account, const std::string& address)
{
    // The limiter's key holds neither account nor address, so a guessing run over many accounts or
    // from many addresses shares one line and its count.
    std::uint64_t more = 0;
    if (!context_.logs.allow(std::string("platform: ") + what, more)) {
        return;
    }
    // The secret itself is never logged: who, from where, and what happened.
    QM::QMLog::logWarning("platform: %s (account %d, from %s)%s", what, account, address.c_str(),
                          LogLimiter::moreText(more).c_str());
}

// For callbacks of the password work. A closed link counts as gone even while its session is still
// in the map, because onClosed arrives later through the queue. The pointer is for use within the
// current call.
PlatformServer::Session* PlatformServer::liveSession(ClientLink& link)
{
    const auto it = sessions_.find(link.id());
    return it == sessions_.end() || !link.isOpen() ? nullptr : &it->second;
}

// First half of a login, with the cheap tests before the costly one: client token, failures of the
// address, name, failures of the account, form of the digest, and last the password itself on the
// worker. Once the worker has taken the check, the answer comes from loginChecked().
void PlatformServer::onLogin(Session& s, ClientLink& link, const std::uint8_t* body)
{
    QM::MSG_GP_S_LoginByName request{};
    if (s.user != 0) {
        link.refuse("a second login on one connection");
        return;
    }
    if (s.checking) {
        link.refuse("a login while the last one is being checked");
        return;
    }
    std::memcpy(&request, body, sizeof request);
    std::string digest(TextCodec::fieldText(request.szMD5Pass, sizeof request.szMD5Pass));
    const std::string token(TextCodec::fieldText(request.szClientToken, sizeof request.szClientToken));
    ::explicit_bzero(&request.szMD5Pass, sizeof request.szMD5Pass);
    ::explicit_bzero(&request.szClientToken, sizeof request.szClientToken);
    const auto answer = [&link](std::uint32_t code) { link.send(P::kMainLogin, P::kAssLoginResult, code); };

    // A client that fails here is turned away before the throttle, so it adds no failure to its
    // address.
    if (!sameSecret(token, context_.config.clientToken) || request.iClientFixed != context_.config.clientFixed) {
        answer(kLoginClientRefused);
        return;
    }
    const TimerQueue::Duration now = context_.timers.now();
    SecretThrottle& throttle = context_.throttles.logins;
    const std::string& address = link.remoteAddress();
    // Account 0 means that no account is known yet, so this asks about the address alone.
    if (throttle.check(0, address, now) != FailureThrottle::Verdict::Allowed) {
        logSecretRefusal("login refused unchecked: the address has failed too often", 0, address);
        answer(kLoginWrongPassword);
        return;
    }
    const std::optional<std::string> name =
        TextCodec::gbkToUtf8(TextCodec::fieldText(request.szName, sizeof request.szName));
    // A name that is not valid GBK gives no text and ends up as an unknown name, counted like any
    // other wrong guess.
    const std::optional<Account> account = name ? context_.store.accountByName(*name) : std::nullopt;
    if (!account) {
        throttle.failed(0, address, now); // guessing names counts against the address
        logSecretRefusal("login for an unknown name", 0, address);
        answer(kLoginUnknownName);
        return;
    }
    if (throttle.check(account->id, address, now) != FailureThrottle::Verdict::Allowed) {
        // The existing refusal: the client shows its wrong-password text.
        logSecretRefusal("login refused unchecked: the account has failed too often", account->id, address);
        answer(kLoginWrongPassword);
        return;
    }
    std::optional<PasswordVerifier> verifier = context_.store.verifierOf(account->id);
    // A digest of the wrong form, or an account without a verifier, cannot match, so it counts as
    // a failure without costing a check on the worker.
    if (!PasswordHash::isDigestText(digest) || !verifier) {
        throttle.failed(account->id, address, now);
        answer(kLoginWrongPassword);
        return;
    }
    // Blocks a second login on this link until the check ends. loginChecked() clears it; if the
    // worker does not take the job there is no callback, and it is cleared below.
    s.checking = true;
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    const std::int32_t id = account->id;
    // A second copy of the verifier: one moves to the worker, this one goes to the callback, to be
    // compared with what is stored by then.
    PasswordVerifier checked = *verifier;
    const bool taken =
        context_.passwords.verify(link.remoteAddress(), digest, std::move(*verifier),
                                  [this, held, id, digest, checked = std::move(checked)](bool right) mutable {
                                      // The callback has its own copy of the digest and wipes it
                                      // after use; the local one is wiped as soon as the job has
                                      // been handed over.
                                      loginChecked(*held, id, digest, checked, right);
                                      ::explicit_bzero(digest.data(), digest.size());
                                  });
    ::explicit_bzero(digest.data(), digest.size());
    if (!taken) {
        // This address has as many password checks waiting as it may: refused unchecked.
        s.checking = false;
        answer(kLoginWrongPassword);
    }
}

// Second half of a login. The session, account and verifier are read again, since all three may
// have changed while the worker ran. The throttle, the verifier's renewal and the web token follow
// only for a right password against an unchanged verifier.
void PlatformServer::loginChecked(ClientLink& link, std::int32_t accountId, const std::string& digest,
                                  const PasswordVerifier& verifier, bool right)
{
    Session* s = liveSession(link);
    if (s == nullptr) {
        return; // the connection closed meanwhile
    }
    s->checking = false;
    const auto answer = [&link](std::uint32_t code) { link.send(P::kMainLogin, P::kAssLoginResult, code); };
    // The password may have changed while it was checked (a guest's secret is new at each registration): only the
    // verifier that is stored now counts.
    const std::optional<PasswordVerifier> current = context_.store.verifierOf(accountId);
    // Say a guest registers again while the old secret is being checked: the old secret may be
    // right against the old verifier, but the stored one now differs, so the login is refused as a
    // wrong password. No failure is counted, as right is true.
    const bool unchanged = current && *current == verifier;
    const std::optional<Account> account = context_.store.accountById(accountId);
    if (!right) {
        context_.throttles.logins.failed(accountId, link.remoteAddress(), context_.timers.now());
        logSecretRefusal("wrong password", accountId, link.remoteAddress());
    }
    if (!right || !unchanged || !account) {
        answer(kLoginWrongPassword);
        return;
    }
    // A right password clears the account's failures even if the login is then refused because the
    // account is already in.
    context_.throttles.logins.succeeded(accountId);
    upgradeVerifier(link, accountId, digest, verifier);
    // The credential of this login's web requests: new at each login, ended with the platform session.
    std::string webToken = PasswordHash::randomHex(limits::kWebTokenBytes);
    // The user registry decides whether the account is free. s->user must stay 0 when it says no:
    // otherwise closing this link would run the logout for an account it never held.
    if (!context_.users.loginPlatform(account->id, link.id(), link.remoteAddress(), webToken)) {
        ::explicit_bzero(webToken.data(), webToken.size());
        answer(kLoginAlreadyIn);
        return;
    }
    // From here on requests that need a login pass, news pushes reach the link, and its closing
    // logs the account out. markLoggedIn() lifts the service's login deadline.
    s->user = account->id;
    link.markLoggedIn();

    QM::MSG_GP_R_LoginResult result{};
    result.userId = account->id;
    result.isMale = account->male ? 1 : 0;
    QM::setRecordText(result.accountName, TextCodec::gbkForField(account->name, sizeof result.accountName));
    // The digest goes back as the client sent it: the room login presents it again.
    QM::setRecordText(result.szMD5Pass, digest);
    QM::setRecordText(result.nickName, TextCodec::gbkForField(account->nick, sizeof result.nickName));
    QM::setRecordText(result.szWebSession, webToken);
    ::explicit_bzero(webToken.data(), webToken.size());
    result.money = account->money;
    result.bankMoney = account->bank;
    // The record's field has 32 bits: a count of 3,000,000,000 is sent as 2,147,483,647 instead of
    // wrapping to a negative number.
    result.lotteryCount = static_cast<std::int32_t>(std::min<std::int64_t>(account->lottery, INT32_MAX));
    link.send(P::kMainLogin, P::kAssLoginResult, kLoginOk, &result, sizeof result);
    ::explicit_bzero(&result, sizeof result);

    std::uint8_t online[4];
    QM::tagNetMessageHead::writeU32(online, static_cast<std::uint32_t>(context_.users.onlineCount()));
    link.send(P::kMainLoginUsers, 0, 0, online, sizeof online);
    sendNews(link);
    // The services hear of the login after its result has been queued, so anything they send to
    // the link reaches the client behind it.
    for (PlatformService* service : services_) {
        service->onLogin(link, account->id);
    }
}

void PlatformServer::upgradeVerifier(ClientLink& link, std::int32_t accountId, const std::string& digest,
                                     const PasswordVerifier& verifier)
{
    const PasswordCost& cost = context_.store.passwordCost();
    if (!PasswordHash::needsRehash(verifier, cost)) {
        return;
    }
    // Made on the worker; stored only if nothing has replaced the old verifier meanwhile.
    context_.passwords.make(link.remoteAddress(), digest, cost, [this, accountId, verifier](PasswordVerifier made) {
        if (context_.store.replaceVerifier(accountId, verifier, made)) {
            QM::QMLog::logInfo("platform: the password verifier of account %d is renewed", accountId);
        }
    });
}

// Both kinds of registration end in the same way: the worker makes a verifier, and its callback
// stores the account and answers. If the link has closed by then, nothing is stored and nothing is
// sent. A kind that is neither guest nor account fails.
void PlatformServer::onRegistration(Session& s, ClientLink& link, const std::uint8_t* body)
{
    QM::tagMSG_GP_SR_Register request{};
    if (s.registering) {
        link.refuse("a registration while the last one is being made");
        return;
    }
    std::memcpy(&request, body, sizeof request);
    // The answer echoes the request's kind and agent; the name and digest are filled in by the case.
    auto reply = std::make_shared<QM::tagMSG_GP_SR_Register>();
    reply->bRegisterFlag = 1;
    reply->bRegisterKind = request.bRegisterKind;
    reply->iAgentID = request.iAgentID;
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    // answer wipes the record after sending it, so the record must be complete before the call,
    // and a second call would send zeros. reply is shared because both answer and the worker's
    // callback need it after this method has returned.
    const auto answer = [held, reply](std::uint32_t code) {
        held->send(P::kMainRegister, P::kAssRegister, code, reply.get(), sizeof *reply);
        ::explicit_bzero(reply.get(), sizeof *reply);
    };
    std::string digest(TextCodec::fieldText(request.szMD5Pass, sizeof request.szMD5Pass));
    ::explicit_bzero(&request.szMD5Pass, sizeof request.szMD5Pass);
    const PasswordCost cost = context_.store.passwordCost();

    if (request.bRegisterKind == QM::kRegisterGuest) {
        const std::string serial(TextCodec::fieldText(request.szSerialNumber, sizeof request.szSerialNumber));
        // A serial whose guest is logged in: its secret is not renewed (that would hand the playing owner's account
        // to whoever else knows the serial). The registration fails until the owner has logged out.
        const auto inUse = [this](const std::optional<std::int32_t>& id) {
            return id && context_.users.platformOnline(*id);
        };
        const std::optional<std::int32_t> existing = context_.store.guestAccountId(serial);
        if (inUse(existing)) {
            logSecretRefusal("guest registration refused: the serial's account is logged in", *existing,
                             link.remoteAddress());
            answer(kRegisterFailed);
            return;
        }
        // A new guest is a new account: only so many per address and hour.
        if (!existing && !context_.throttles.guests.take(link.remoteAddress(), context_.timers.now())) {
            logSecretRefusal("guest registration refused: too many new guests from the address", 0,
                             link.remoteAddress());
            answer(kRegisterFailed);
            return;
        }
        // Each guest registration gets a new secret. Its verifier is what the store receives, and
        // the secret itself goes to the client once, in the reply, to be used as the digest at
        // login.
        std::string secret = context_.store.newGuestSecret();
        s.registering = true;
        const bool taken = context_.passwords.make(
            link.remoteAddress(), secret, cost,
            [this, held, answer, reply, serial, secret, inUse](PasswordVerifier verifier) mutable {
                Session* live = liveSession(*held);
                // Repeats the check made before the work began. Setting live to null skips the
                // creation below but still reaches the wiping of the secret.
                if (live != nullptr && inUse(context_.store.guestAccountId(serial))) {
                    live->registering = false; // the owner logged in while the verifier was made
                    answer(kRegisterFailed);
                    live = nullptr;
                }
                if (live != nullptr) {
                    live->registering = false;
                    const std::optional<Account> guest = context_.store.guest(
                        serial, verifier, context_.config.initialMoney, context_.config.initialRoomCards);
                    if (!guest) {
                        answer(kRegisterFailed);
                    } else {
                        QM::setRecordText(reply->szName, TextCodec::gbkForField(guest->name, sizeof reply->szName));
                        QM::setRecordText(reply->szMD5Pass, secret);
                        reply->iResultValue = 1; // a guest enters the game at once
                        reply->iAgentID = 0;
                        answer(kRegisterOk);
                    }
                }
                ::explicit_bzero(secret.data(), secret.size());
            });
        ::explicit_bzero(secret.data(), secret.size());
        ::explicit_bzero(digest.data(), digest.size());
        if (!taken) {
            s.registering = false;
            answer(kRegisterFailed);
        }
        return;
    }
    if (request.bRegisterKind != QM::kRegisterAccount) {
        answer(kRegisterFailed);
        return;
    }
    const std::string_view gbkName = TextCodec::fieldText(request.szName, sizeof request.szName);
    // The name is echoed as it was received, before it is judged, so that refusals carry it too.
    QM::setRecordText(reply->szName, gbkName);
    const std::optional<std::string> name = TextCodec::gbkToUtf8(gbkName);
    if (!name || !nameAllowed(*name)) {
        answer(kRegisterNameNotAllowed);
        return;
    }
    if (!PasswordHash::isDigestText(digest)) {
        answer(kRegisterFailed);
        return;
    }
    // Agent 0 means none; any other id must be an existing account.
    if (request.iAgentID != 0 && !context_.store.accountById(request.iAgentID)) {
        answer(kRegisterUnknownAgent);
        return;
    }
    // Saves the worker the cost of a verifier for a name that is plainly taken. It reserves
    // nothing: two links can both pass here with one name, and createAccount() lets the first have
    // it.
    if (context_.store.accountByName(*name)) {
        answer(kRegisterNameTaken);
        return;
    }
    s.registering = true;
    const std::int32_t agent = request.iAgentID;
    const bool taken = context_.passwords.make(
        link.remoteAddress(), digest, cost,
        [this, held, answer, reply, name = *name, digest, agent](PasswordVerifier verifier) mutable {
            Session* live = liveSession(*held);
            if (live != nullptr) {
                live->registering = false;
                std::int32_t id = 0;
                // The name may have been taken while the verifier was made: the store checks again.
                switch (context_.store.createAccount(name, verifier, agent, context_.config.initialMoney,
                                                     context_.config.initialRoomCards, id)) {
                case ServerStore::Created::Ok:
                    // The digest goes back only on success; refusals leave that field of the reply
                    // empty.
                    QM::setRecordText(reply->szMD5Pass, digest);
                    reply->iResultValue = 0;
                    QM::QMLog::logInfo("platform: account %d registered", id);
                    answer(kRegisterOk);
                    break;
                case ServerStore::Created::NameTaken:
                    answer(kRegisterNameTaken);
                    break;
                case ServerStore::Created::Failed:
                    answer(kRegisterFailed);
                    break;
                }
            }
            ::explicit_bzero(digest.data(), digest.size());
        });
    ::explicit_bzero(digest.data(), digest.size());
    // The worker did not take the job, so no callback will clear the flag: without this the link
    // could never register again.
    if (!taken) {
        s.registering = false;
        answer(kRegisterFailed);
    }
}

void PlatformServer::sendNews(ClientLink& link)
{
    const std::vector<Notice> notices = context_.store.notices(1);
    // A stored notice replaces the configured news, and only the first one is sent. If that notice
    // has no text nothing is sent, even when the settings have news.
    const std::string text = notices.empty() ? context_.config.news : notices.front().content;
    if (text.empty()) {
        return;
    }
    QM::MSG_GR_RS_NormalTalk talk{};
    const std::string gbk = TextCodec::gbkForField(text, sizeof talk.szMessage);
    QM::setRecordText(talk.szMessage, gbk);
    talk.iLength = static_cast<std::uint16_t>(QM::recordText(talk.szMessage).size()); // the bytes the record holds
    link.send(P::kMainMessage, P::kAssNewsSys, 0, &talk, sizeof talk);
}

// =====================================================================================================================
// Lists
// =====================================================================================================================

std::uint32_t PlatformServer::peopleInRooms() const
{
    std::uint32_t n = 0;
    for (const RoomServer* r : rooms_) {
        n += static_cast<std::uint32_t>(r->userCount());
    }
    return n;
}

// The one game is described in three messages, in this order: its kind, its name and the number of
// people in all rooms. Kind and name are single-entry lists, so each is marked as the last packet
// at once.
void PlatformServer::onGameList(Session&, ClientLink& link, const std::uint8_t*)
{
    QM::tagComKindInfo kind{};
    kind.uKindID = kGameKindId;
    link.send(P::kMainList, P::kAssListKind, P::kHandleLastPacket, &kind, sizeof kind);

    QM::tagComNameInfo name{};
    name.uKindID = kGameKindId;
    name.uNameID = QM::AppConfig::kGameNameId;
    link.send(P::kMainList, P::kAssListName, P::kHandleLastPacket, &name, sizeof name);

    QM::tagDL_GP_RoomListPeoCountStruct count{};
    count.uID = QM::AppConfig::kGameNameId;
    count.uCount = peopleInRooms();
    link.send(P::kMainList, P::kAssListPeopleCount, kHandleGamePeopleCount, &count, sizeof count);
}

void PlatformServer::onRoomList(Session&, ClientLink& link, const std::uint8_t* body)
{
    QM::MSG_GP_S_GetRoomList request{};
    std::memcpy(&request, body, sizeof request);
    std::vector<QM::tagComRoomInfo> rooms;
    // A request for another kind or name leaves the list empty and is still answered, so the
    // client is not left waiting.
    if (request.uKindID == kGameKindId && request.uNameID == QM::AppConfig::kGameNameId) {
        for (const RoomServer* r : rooms_) {
            rooms.push_back(r->record());
        }
    }
    // Packets of at most limits::kRoomsPerPacket rooms after the 8-byte head; the last one has handle code 10. An
    // empty list is one packet with the head only.
    std::size_t next = 0;
    // The body runs at least once, which is what produces the single packet of an empty list. If
    // the limit were 2, five rooms would go out as 2, 2 and 1, and only after the third does next
    // reach 5 and mark the packet as last.
    do {
        const std::size_t n = std::min(limits::kRoomsPerPacket, rooms.size() - next);
        std::vector<std::uint8_t> packet(sizeof request + n * sizeof(QM::tagComRoomInfo));
        // The head of each packet is the client's own request, copied back unchanged.
        std::memcpy(packet.data(), &request, sizeof request);
        if (n > 0) {
            std::memcpy(packet.data() + sizeof request, rooms.data() + next, n * sizeof(QM::tagComRoomInfo));
        }
        next += n;
        const bool last = next == rooms.size();
        link.send(P::kMainList, P::kAssListRoom, last ? P::kHandleLastPacket : 0, packet.data(), packet.size());
    } while (next < rooms.size());

    std::vector<QM::tagDL_GP_RoomListPeoCountStruct> counts;
    // Taken from the records just sent, not asked of the rooms again, so the counts agree with the
    // list.
    for (const QM::tagComRoomInfo& r : rooms) {
        counts.push_back({r.uRoomID, r.peopleCount, 0});
    }
    if (!counts.empty()) {
        link.send(P::kMainList, P::kAssListPeopleCount, P::kHandleRoomPeopleCount, counts.data(),
                  counts.size() * sizeof counts.front());
    }
}

// The answer starts as zeros, so wrong is the default: an unknown room, a throttled user and a
// wrong password all leave bRight at 0.
void PlatformServer::onRoomPassword(Session& s, ClientLink& link, const std::uint8_t* body)
{
    QM::MSG_GP_S_CheckRoomPasswd request{};
    std::memcpy(&request, body, sizeof request);
    std::string digest(TextCodec::fieldText(request.szMD5Pass, sizeof request.szMD5Pass));
    ::explicit_bzero(&request.szMD5Pass, sizeof request.szMD5Pass);
    QM::MSG_GP_S_C_CheckRoomPasswd answer{};
    answer.uRoomID = request.uRoomID;
    const TimerQueue::Duration now = context_.timers.now();
    SecretThrottle& throttle = context_.throttles.roomPasswords;
    // Asked once, before the attempt is counted. A room without a password is still answered as
    // right while the user is throttled.
    const bool allowed = throttle.check(s.user, link.remoteAddress(), now) == FailureThrottle::Verdict::Allowed;
    for (const RoomServer* r : rooms_) {
        if (r->roomId() != request.uRoomID) {
            continue;
        }
        const std::string& password = r->settings().password;
        if (password.empty()) {
            answer.bRight = 1;
            break;
        }
        if (!allowed) {
            logSecretRefusal("room password refused unchecked: too many wrong ones", s.user, link.remoteAddress());
            break; // answered as wrong, unchecked
        }
        // The client sends the MD5 text of the password, so the room's setting is hashed the same
        // way before the two are compared.
        const bool right = sameSecret(digest, QM::MD5_CTX::MD5String(password));
        answer.bRight = right ? 1 : 0;
        if (right) {
            throttle.succeeded(s.user);
            // Notes the right to enter for this user and this room; a room without a password
            // takes the branch above and needs no such note.
            context_.users.grant(s.user, r->roomId());
        } else {
            throttle.failed(s.user, link.remoteAddress(), now);
            logSecretRefusal("wrong room password", s.user, link.remoteAddress());
            link.refuse("a wrong room password"); // counts towards the connection's flood limit
        }
    }
    ::explicit_bzero(digest.data(), digest.size());
    // The refusal above may have closed the link; send() then does nothing, so this needs no test
    // of its own.
    link.send(P::kMainList, P::kAssRoomPassword, 0, &answer, sizeof answer);
}

} // namespace velmora::server
