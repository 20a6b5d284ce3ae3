#pragma once
// The channel to the Android host: static methods of the Java class "com/qm/market/export/GameChannel", looked up
// by name and signature on every call:
//
//   "pay"            (Ljava/lang/String;)V                                        payment description
//   "Login"          (Ljava/lang/String;)V                                        channel name
//   "Shared"         (Ljava/lang/String;Ljava/lang/String;)V                      target, content
//   "Sound"          (Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V    key, action, extra
//   "requestChannel" (Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
//                                                                                 module, method, parameters, id
//
// The host answers through five exported entry points (this library's), each callable on any thread; they convert
// the Java strings at once and hand the answer to the UI thread (engine::FrameLoop::post), where Market runs it:
//
//   Java_com_qm_market_export_GameChannel_payCB(key, success, data)
//   Java_com_qm_market_export_GameChannel_LoginCB(key, success, data)
//   Java_com_qm_market_export_GameChannel_SharedCB(key, success, data)
//   Java_com_qm_market_export_GameChannel_SoundCB(key, success, data)
//   Java_com_qm_market_export_GameChannel_responseChannel(requestId, data)
//
// Thread safety: the calls are made on the UI thread (attached to the VM on first use).

#include "common/bridge/QMHostChannel.h"

namespace QM {

class QMJNIChannel final : public IHostChannel
{
public:
    // Method names and signatures of the host class.
    static constexpr const char* kPaySignature = "(Ljava/lang/String;)V";
    static constexpr const char* kLoginSignature = "(Ljava/lang/String;)V";
    static constexpr const char* kSharedSignature = "(Ljava/lang/String;Ljava/lang/String;)V";
    static constexpr const char* kSoundSignature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    static constexpr const char* kRequestChannelSignature =
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

    bool pay(const std::string& identifier, const std::string& description) override;
    bool login(const std::string& channel) override;
    bool shared(const std::string& target, const std::string& content) override;
    bool sound(const std::string& key, const std::string& action, const std::string& extra) override;
    std::optional<std::string> requestChannel(const std::string& module, const std::string& method,
                                              const std::string& parameters, const std::string& requestId) override;
};

} // namespace QM
