/*
 * Asks the web API which app version is published, offers a differing one to the player, downloads
 * its package and checks it before handing over the path. checkUpdate() starts the chain:
 * onHttpResponse() parses the answer and prompts, the prompt's confirmation calls startDownload(),
 * and the downloader's handlers lead to downloaded() or straight to report(). publication_ carries
 * the published data from the answer to the final check. Failures before the download starts end
 * in a prompt that closes the layer; later ones go through report(), which delivers a single
 * result.
 */
#include "lobby/QMUpdate.h"

#include "base/QMLog.h"
#include "common/bridge/Operator.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "common/ui/GamePromptLayer.h"
#include "common/util/QMSha256.h"
#include "engine/Downloader.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyWidgets.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace QM {

namespace {

constexpr const char* kBarPicture = "platform/update/res/progress_fill.png";
constexpr const char* kBarBackPicture = "platform/update/res/progress_bg.png";
constexpr const char* kPicture = "platform/prompt/res/prompt_bg.png";
constexpr std::size_t kMaxFileName = 128;

std::string& folderSetting()
{
    // A function-local static is built on first use, so the setting does not depend on the
    // initialisation order of other files.
    static std::string folder;
    return folder;
}

} // namespace

engine::Ptr<QMUpdate> QMUpdate::create()
{
    return engine::makeInit<QMUpdate>();
}

QMUpdate::QMUpdate() = default;

QMUpdate::~QMUpdate()
{
    // Also covers a layer destroyed while its request is still unanswered.
    QMHttpRequest::getInstance()->removeObserver(this);
}

void QMUpdate::setPackageFolder(std::string folder)
{
    folderSetting() = std::move(folder);
}

// A folder set with setPackageFolder() wins; otherwise it is "update" under the writable path, or
// empty when there is no such path.
std::string QMUpdate::packageFolder()
{
    if (!folderSetting().empty()) {
        return folderSetting();
    }
    const std::string data = engine::FileUtils::shared().writablePath();
    return data.empty() ? std::string() : data + "/update";
}

bool QMUpdate::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    const engine::Size size = getLayerSize();
    addChild(makeShade(kShadeOpacity), kShadeZOrder);
    // The two pictures are optional: if one cannot be loaded the layer is still built, and
    // startDownload() looks the bar's background up again before using it.
    if (auto picture = engine::Sprite::create(kPicture)) {
        picture->setPosition(size.width / 2, size.height / 2);
        picture->setVisible(false);
        addChild(picture, 2, "Image_update");
    }
    if (auto back = engine::Sprite::create(kBarBackPicture)) {
        back->setPosition(size.width / 2, size.height / 2);
        back->setVisible(false);
        back->setName("Image_progress");
        addChild(back, 3);
    }
    bar_ = engine::ui::LoadingBar::create(kBarPicture, 0);
    bar_->setName("LoadingBar_update");
    bar_->setPosition({size.width / 2, size.height / 2});
    bar_->setVisible(false);
    addChild(bar_, 4);
    label_ = engine::ui::Text::create("", "Arial", 26);
    label_->setName("Text_update");
    label_->setPosition({size.width / 2, size.height / 2 - 50});
    label_->setTextColor({243, 230, 200, 255});
    addChild(label_, 4);
    // The installed version comes from the platform side and is kept for the comparison in
    // onHttpResponse().
    localVersion_ = Operator::sharedOperator()->requestChannel("sysmodule", "getversion", "");
    return true;
}

// Needs a completed init(), which creates label_. observing_ lets exactly one answer through for
// each call.
void QMUpdate::checkUpdate()
{
    label_->setString(kCheckingText);
    QMHttpRequest* http = QMHttpRequest::getInstance();
    http->addObserver(this);
    observing_ = true;
    const PlatformConfig* config = PlatformConfig::getInstance();
    http->request(QMWebApi::update(PlatformConfig::getAppInfoUrl(), config != nullptr ? config->getAppKey() : ""));
}

// No value means the body is not a JSON object. An object without a "content" array gives a
// Publication with its defaults instead, so the caller can tell the two apart.
std::optional<QMUpdate::Publication> QMUpdate::parse(const std::string& body)
{
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        return std::nullopt;
    }
    Publication p;
    if (!doc.HasMember("content") || !doc["content"].IsArray()) {
        return p;
    }
    auto text = [](const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); };
    // The items are merged into one result: a later item overwrites the fields it carries, while
    // "AutoLaunch" can only switch forced on.
    for (const rapidjson::Value& item : doc["content"].GetArray()) {
        if (!item.IsObject()) {
            continue;
        }
        if (item.HasMember("AutoLaunch") && item["AutoLaunch"].IsTrue()) {
            p.forced = true;
        }
        if (item.HasMember("PlistUrl") && item["PlistUrl"].IsString()) {
            p.plistUrl = text(item["PlistUrl"]);
        }
        if (item.HasMember("id") && item["id"].IsInt()) {
            p.appId = item["id"].GetInt();
        }
        if (item.HasMember("AndroidVersion") && item["AndroidVersion"].IsString()) {
            p.version = text(item["AndroidVersion"]);
        }
        if (item.HasMember("AndroidName") && item["AndroidName"].IsString()) {
            p.packageUrl = text(item["AndroidName"]);
        }
        if (item.HasMember("Sha256") && item["Sha256"].IsString()) {
            std::string hex = text(item["Sha256"]);
            // downloaded() compares the digest as exact text, so upper-case hex digits are lowered
            // here.
            for (char& c : hex) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            p.sha256 = hex;
        }
        if (item.HasMember("Size")) {
            const rapidjson::Value& s = item["Size"];
            if (s.IsUint64()) {
                p.size = s.GetUint64();
            } else if (s.IsString()) {
                unsigned long long value = 0;
                char tail = 0;
                // The trailing %c detects leftover characters: "1024" converts one item and is
                // taken, "1024KB" converts two and leaves the size unset.
                if (std::sscanf(s.GetString(), "%llu%c", &value, &tail) == 1) {
                    p.size = value;
                }
            }
        }
    }
    return p;
}

// Takes the local file name from the last part of the URL: "/files/game-1.2.apk?x=1" gives
// "game-1.2.apk". No value means the name cannot be used.
std::optional<std::string> QMUpdate::packageFileName(const std::string& url)
{
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    std::string name = url.substr(slash + 1);
    // A query or fragment is no part of the name.
    if (const std::size_t cut = name.find_first_of("?#"); cut != std::string::npos) {
        name.resize(cut);
    }
    const std::string suffix = ".apk";
    // The name needs at least one character before ".apk" and may not start with a dot. The suffix
    // is compared with case, so "game.APK" is refused.
    if (name.size() <= suffix.size() || name.size() > kMaxFileName || name.front() == '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    // The name is appended to the package folder, so only letters, digits, dot, underscore and
    // hyphen pass; a backslash or percent sign does not. The cast is needed because isalnum() is
    // undefined for negative char values.
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) {
            return std::nullopt;
        }
    }
    return name;
}

void QMUpdate::promptThenClose(const std::string& text)
{
    auto prompt = GamePromptLayer::create();
    // If no prompt can be made, nobody could confirm it, so the layer goes at once instead of
    // leaving its shade over the screen.
    if (!prompt) {
        removeFromParent();
        return;
    }
    prompt->showPrompt(text);
    // The prompt may outlive this layer, so its callback holds a weak reference.
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    prompt->setCallBack([weak] {
        if (auto self = weak.lock()) {
            self->removeFromParent();
        }
    });
}

void QMUpdate::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    if (name != kRequestName || !observing_) {
        return;
    }
    // Unregistering comes first, since several of the paths below remove the layer.
    observing_ = false;
    QMHttpRequest::getInstance()->removeObserver(this);
    if (!succeeded) {
        promptThenClose(std::string(kQueryFailedText) + data + ")");
        return;
    }
    const std::optional<Publication> published = parse(data);
    if (!published) {
        promptThenClose(kParseFailedText);
        return;
    }
    publication_ = *published;
    // The configuration is updated before the versions are compared, so an up-to-date app gets the
    // new values too. The app id is replaced only if the answer carried one.
    if (PlatformConfig* config = PlatformConfig::getInstance()) {
        config->setDownloadPlistUrl(publication_.plistUrl);
        if (publication_.appId) {
            config->setAppId(*publication_.appId);
        }
    }
    // This is text equality, not an ordering: with 1.3 installed, a published 1.2 is offered as
    // well.
    if (publication_.version == localVersion_) {
        QMLog::logInfo("QMUpdate: the installed version is the published one");
        removeFromParent();
        return;
    }
    QMLog::logInfo("QMUpdate: version %s is published (installed: %s)", publication_.version.c_str(),
                   localVersion_.c_str());
    auto prompt = GamePromptLayer::create();
    if (!prompt) {
        removeFromParent();
        return;
    }
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    prompt->showPrompt(publication_.forced ? kForcedText : kOptionalText);
    prompt->setCallBack([weak] {
        if (auto self = std::static_pointer_cast<QMUpdate>(weak.lock())) {
            self->startDownload();
        }
    });
    // Only an optional update gets a cancel choice, which removes the layer; a forced one leaves
    // just the confirmation that starts the download.
    if (!publication_.forced) {
        prompt->setPromptCanSelect();
        prompt->setCancelCallBack([weak] {
            if (auto self = weak.lock()) {
                self->removeFromParent();
            }
        });
    }
}

void QMUpdate::startDownload()
{
    if (getChildByName("Image_progress") != nullptr) {
        getChildByName("Image_progress")->setVisible(true);
    }
    bar_->setPercent(0);
    bar_->setVisible(true);
    label_->setString(kDownloadingText);
    // The name is checked before any folder is created or transfer started.
    const std::optional<std::string> file = packageFileName(publication_.packageUrl);
    if (!file) {
        promptThenClose(kBadNameText);
        return;
    }
    const std::string folder = packageFolder();
    std::error_code ec;
    // The error_code overload reports a failure without throwing.
    std::filesystem::create_directories(folder, ec);
    // The separator is added only where needed: "/data/update" and "/data/update/" both give
    // "/data/update/game.apk", and an empty folder gives the bare name.
    localPath_ = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + *file;
    downloader_ = std::make_unique<engine::Downloader>();
    // The handlers run only while the downloader lives, and it dies with this layer.
    downloader_->setProgressHandler([this](const std::string& id, std::uint64_t received, std::uint64_t total) {
        // A total of 0 would make the percentage below divide by zero.
        if (id != kDownloadId || total == 0) {
            return;
        }
        // For example, 512000 of 2048000 bytes sets the bar to 25 and the label to "500.00KB /
        // 2000.00KB".
        bar_->setPercent(static_cast<float>(received) * 100.0f / static_cast<float>(total));
        char text[64];
        std::snprintf(text, sizeof text, "%.2fKB / %.2fKB", static_cast<double>(received) / 1024.0,
                      static_cast<double>(total) / 1024.0);
        label_->setString(text);
    });
    downloader_->setSuccessHandler([this](const std::string& id, const std::string& path) {
        if (id == kDownloadId) {
            downloaded(path);
        }
    });
    downloader_->setErrorHandler([this](const std::string& id, const std::string& message) {
        if (id == kDownloadId) {
            report(false, message, "");
        }
    });
    // A refused start is reported here; should the error handler run as well, reported_ drops the
    // second result.
    if (!downloader_->start(publication_.packageUrl, localPath_, kDownloadId)) {
        report(false, kBadNameText, "");
    }
}

// Accepts the file only if a digest and a size were published and both match what was read from
// disk. The missing-data case is tested first because there is nothing to compare then, and it has
// its own message.
void QMUpdate::downloaded(const std::string& path)
{
    std::uint64_t bytes = 0;
    const std::optional<std::string> digest = QMSha256::hexOfFile(path, &bytes);
    const char* refusal = nullptr;
    if (publication_.sha256.empty() || !publication_.size) {
        refusal = kUncheckedText;
    } else if (!digest || *digest != publication_.sha256 || bytes != *publication_.size) {
        refusal = kMismatchText;
    }
    if (refusal != nullptr) {
        QMLog::logWarning("QMUpdate: the downloaded package does not match its publication; it is deleted");
        std::error_code ec;
        // The file is deleted before the report, and the report carries an empty path, so the
        // receiver is not pointed to a refused package.
        std::filesystem::remove(path, ec);
        report(false, refusal, "");
        return;
    }
    bar_->setPercent(100);
    report(true, kDoneText, path);
}

void QMUpdate::report(bool success, const std::string& message, const std::string& path)
{
    if (reported_) {
        return;
    }
    // Set before the callback, so a report made from inside it is ignored.
    reported_ = true;
    // finish_ may remove this layer and drop its last owner; the extra reference keeps the object,
    // and finish_ itself, alive until the call returns.
    engine::Ptr<engine::Node> keep = shared_from_this();
    // With a callback set, removing the layer is left to the receiver, which gets it as an
    // argument; without one the layer removes itself.
    if (finish_) {
        finish_(success, this, message, path);
    } else {
        removeFromParent();
    }
}

} // namespace QM
