/*
 * Takes a guest from no account to an open table through a chain of steps, each started by the
 * answer to the one before: registration, login, room check, room creation, seat, then openTable_.
 * LoginEvents and RegistEvents pass the platform's answers to the private methods, while the room
 * flow calls QuickPlay directly. running_ is the shared gate: answers that arrive once it is down
 * do nothing, and failures before the seat go through fail(), which reports at most one per run.
 */
#include "host/desktop/QuickPlay.h"

#include "base/QMLog.h"
#include "common/util/QMConverCode.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"

namespace velmora::desktop {

namespace {
// The create dialog's options at their start state: the first rounds option, 中庄X2 scoring, 强制胡牌.
constexpr int kRoundsOption = 1;
constexpr int kDealerOption = 0;
constexpr int kHuOption = 1;
} // namespace

struct QuickPlay::LoginEvents final : QM::IQMPlatformLogin
{
    explicit LoginEvents(QuickPlay& q) : quick(q) {}
    void onPlatformLoginCallback(bool success, const std::string& message, const std::string&,
                                 const std::string&) override
    {
        quick.loggedIn(success, message);
    }
    void onPlatformDisConnectCallback(const std::string& message) override { quick.lost(message); }
    QuickPlay& quick;
};

struct QuickPlay::RegistEvents final : QM::IQMPlatformRegist
{
    explicit RegistEvents(QuickPlay& q) : quick(q) {}
    void onPlatformRegistCallback(bool success, bool, const std::string& message, const std::string& name,
                                  const std::string& password, const std::string&, int) override
    {
        quick.registered(success, message, name, password);
    }
    void onPlatformDisConnectCallback(const std::string& message) override { quick.lost(message); }
    QuickPlay& quick;
};

// The header's member order matters here: both event objects exist before login_ and regist_
// receive their raw pointers, and are destroyed after them.
QuickPlay::QuickPlay(Status status, OpenTable openTable)
    : status_(std::move(status)), openTable_(std::move(openTable)), loginEvents_(std::make_unique<LoginEvents>(*this)),
      registEvents_(std::make_unique<RegistEvents>(*this)),
      login_(std::make_unique<QM::QMPlatformLogin>(loginEvents_.get())),
      regist_(std::make_unique<QM::QMPlatformRegist>(registEvents_.get()))
{}

QuickPlay::~QuickPlay()
{
    stop();
}

void QuickPlay::start()
{
    stop();
    running_ = true;
    // stop() leaves this flag alone; if it stayed true from an earlier run, the new one would
    // ignore its seat and any lost connection.
    seated_ = false;
    roomNumber_ = 0;
    // A fresh platform session: an earlier table may have left the connection closed or half-used.
    QM::QMPlatformLogic::getInstance()->close();
    status_("正在连接服务器…", false);
    regist_->start();
    regist_->requestRegist("", "", "", true);
}

void QuickPlay::stop()
{
    // The flag falls first, so an answer delivered during the three stops below finds the gate
    // shut.
    running_ = false;
    regist_->stop();
    login_->stop();
    flow_.stop();
}

void QuickPlay::fail(const std::string& message)
{
    if (!running_) {
        return;
    }
    QM::QMLog::logWarning("quick play: %s", message.c_str());
    // Stopping comes before the report, so the status callback sees running() false and may call
    // start() without the new run being stopped here.
    stop();
    status_(message, true);
}

void QuickPlay::lost(const std::string& message)
{
    // Once seated the table runs on the room connection alone.
    if (running_ && !seated_) {
        fail(message.empty() ? "网络连接失败" : QM::QMConverCode::GB2312ToUtf8(message));
    }
}

void QuickPlay::registered(bool success, const std::string& message, const std::string& name, const std::string& digest)
{
    if (!running_) {
        return;
    }
    regist_->stop();
    if (!success) {
        fail(QM::QMConverCode::GB2312ToUtf8(message));
        return;
    }
    status_("正在登录…", false);
    login_->start();
    // The registration answers the guest account's name and password digest.
    login_->requestLogin(name, digest);
}

void QuickPlay::loggedIn(bool success, const std::string& message)
{
    if (!running_) {
        return;
    }
    login_->stop();
    if (!success) {
        fail(QM::QMConverCode::GB2312ToUtf8(message));
        return;
    }
    status_("正在创建房间…", false);
    flow_.start();
    if (!flow_.requestCheck(QM::QMPrivateRoomFlow::kChoiceCreate)) {
        fail("房间请求失败");
    }
}

void QuickPlay::onPrivateRoomChoiceCallback(int choice)
{
    if (!running_) {
        return;
    }
    // A choice other than kChoiceCreate fails at the first test, and no create request is made.
    if (choice != QM::QMPrivateRoomFlow::kChoiceCreate ||
        !flow_.requestCreate(kRoundsOption, kDealerOption, kHuOption)) {
        fail("房间请求失败");
    }
}

void QuickPlay::onPrivateRoomAnswerCallback(bool success, const std::string& message)
{
    // fail() makes the running_ test itself. Success changes nothing, as the run goes on with the
    // number and the seat.
    if (!success) {
        fail(QM::QMConverCode::GB2312ToUtf8(message));
    }
}

void QuickPlay::onPrivateRoomNumberCallback(int number)
{
    if (!running_) {
        return;
    }
    roomNumber_ = number;
    status_("房间号 " + std::to_string(number) + "，正在进入…", false);
}

void QuickPlay::onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int roomID)
{
    (void)roomID;
    if (!success) {
        fail(QM::QMConverCode::GB2312ToUtf8(message));
    }
}

void QuickPlay::onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID,
                                         unsigned char deskNo, unsigned char deskStation)
{
    (void)roomID;
    (void)deskStation;
    // Either flag turns away a repeated seat answer, so openTable_ is called at most once per run.
    if (!running_ || seated_) {
        return;
    }
    if (!success) {
        fail(QM::QMConverCode::GB2312ToUtf8(message));
        return;
    }
    seated_ = true;
    // The table's logic observes the room session from here on.
    flow_.stop();
    running_ = false;
    // running_ is already down, so fail() would return silently; the status is reported directly
    // instead. An empty openTable_ counts as a table that did not open.
    if (!openTable_ || !openTable_(deskNo)) {
        QM::QMRoomLogic::getInstance()->close();
        status_("牌桌无法打开", true);
    }
}

void QuickPlay::onPrivateRoomDisConnect(const std::string& message)
{
    lost(message);
}

} // namespace velmora::desktop
