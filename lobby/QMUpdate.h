#pragma once
// QMUpdate: the version check and the download of a new client package.
//
// A full-screen layer that swallows every touch: a black shade of opacity 125, a progress bar (hidden until a
// download starts) and a status label. On creation it asks the host for the installed version ("sysmodule"
// "getversion"). checkUpdate() sends "update" (action=GetInfoByKey&key=<app key>) to the web API's app-info address;
// the answer's "content" array gives "AutoLaunch" (forced), "PlistUrl", "id", "AndroidVersion" (the published
// version), "AndroidName" (the package address), "Sha256" and "Size" (the package's digest and length).
//
//   failed transfer        prompt "更新查询失败(<reason>)"; closing it removes the layer
//   no JSON object         prompt "数据解析失败"; the same
//   same version           the layer removes itself (any difference of the texts is a new version)
//   new, forced            prompt "发现新版本，更新进入游戏" (one button): the download
//   new, optional          yes/no "发现新版本，是否现在下载？": yes downloads, no removes the layer
//
// The download ("download"): the file name is the part of the address after its last "/", and only a plain name
// ([A-Za-z0-9._-], not starting with ".", ending ".apk") is taken ("文件名出错" otherwise); the file goes into the
// package folder (setPackageFolder: the user's data folder by default; an Android host sets "/sdcard/"). Progress
// shows the bar and "%.2fKB / %.2fKB". A downloaded package is code: when the transfer has succeeded its length and
// SHA-256 are compared with the published "Size" and "Sha256", and a package that differs, or a publication without
// them, is deleted and reported as a failure. Only a checked package reaches the finish callback with success.
//
// The finish callback gets (success, this layer, text, path): (true, "下载完成", the package's path) or (false, the
// reason, ""). The login screen hands a checked package to the host's "installApp" and shows "更新失败！" + reason for
// a failure.
//
// Thread safety: UI thread only. Lifetime: the downloader and the web observer go with the layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/http/QMHttpDelegate.h"
#include "common/ui/QMLayer.h"

namespace engine {
class Downloader;
namespace ui {
class LoadingBar;
class Text;
} // namespace ui
} // namespace engine

namespace QM {

class QMUpdate : public QMLayer, public QMHttpDelegate
{
public:
    static constexpr const char* kRequestName = "update";
    static constexpr const char* kDownloadId = "download";
    static constexpr const char* kFailedText = "更新失败！";
    static constexpr const char* kCheckingText = "版本更新检测中";
    static constexpr const char* kDownloadingText = "新版下载中...";
    static constexpr const char* kDoneText = "下载完成";
    static constexpr const char* kQueryFailedText = "更新查询失败(";
    static constexpr const char* kParseFailedText = "数据解析失败";
    static constexpr const char* kForcedText = "发现新版本，更新进入游戏";
    static constexpr const char* kOptionalText = "发现新版本，是否现在下载？";
    static constexpr const char* kBadNameText = "文件名出错";
    static constexpr const char* kMismatchText = "安装包校验失败";
    static constexpr const char* kUncheckedText = "安装包缺少校验信息";
    static constexpr std::uint8_t kShadeOpacity = 125;

    using FinishCallback =
        std::function<void(bool success, QMUpdate* layer, const std::string& message, const std::string& path)>;

    // What the version answer published.
    struct Publication
    {
        bool forced = false;
        std::string plistUrl;
        std::optional<int> appId;
        std::string version;
        std::string packageUrl;
        std::string sha256;                // lower-case hex; empty when not published
        std::optional<std::uint64_t> size; // bytes
    };

    static engine::Ptr<QMUpdate> create();
    QMUpdate();
    ~QMUpdate() override;
    bool init() override;

    void setFinishCallback(FinishCallback callback) { finish_ = std::move(callback); }
    void checkUpdate();

    // The folder packages are downloaded into (created when needed). Empty: the user's data folder + "/update".
    static void setPackageFolder(std::string folder);
    static std::string packageFolder();
    // The package's file name from its address, or none when the name is not a plain ".apk" name.
    static std::optional<std::string> packageFileName(const std::string& url);
    // Reads a version answer; none when it is no JSON object.
    static std::optional<Publication> parse(const std::string& body);

    const std::string& localVersion() const { return localVersion_; }
    const Publication& publication() const { return publication_; }
    engine::ui::LoadingBar* progressBar() const { return bar_.get(); }
    engine::ui::Text* statusLabel() const { return label_.get(); }

    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;

private:
    void promptThenClose(const std::string& text);
    void startDownload();
    void downloaded(const std::string& path);
    void report(bool success, const std::string& message, const std::string& path);

    std::string localVersion_;
    Publication publication_;
    std::string localPath_;
    FinishCallback finish_;
    std::unique_ptr<engine::Downloader> downloader_;
    engine::Ptr<engine::ui::LoadingBar> bar_;
    engine::Ptr<engine::ui::Text> label_;
    bool observing_ = false;
    bool reported_ = false;
};

} // namespace QM
