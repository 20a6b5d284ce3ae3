#include "common/bridge/QMJNIChannel.h"

#include "common/bridge/Market.h"
#include "common/bridge/QMJNIHelper.h"
#include "base/QMLog.h"
#include "engine/FrameLoop.h"

#include <initializer_list>
#include <vector>

namespace QM {

namespace {

// Calls a static void method of the host class with text arguments. False when the class or method is missing.
bool callVoid(const char* method, const char* signature, std::initializer_list<const std::string*> arguments)
{
    QMJniMethodInfo info;
    if (!QMJNIHelper::getStaticMethod(info, QMJNIHelper::kHostClass, method, signature)) {
        return false;
    }
    JNIEnv* env = info.env;
    std::vector<jvalue> values;
    std::vector<jstring> locals;
    for (const std::string* argument : arguments) {
        jstring s = QMJNIHelper::newString(env, *argument);
        locals.push_back(s);
        jvalue v;
        v.l = s;
        values.push_back(v);
    }
    env->CallStaticVoidMethodA(info.classID, info.methodID, values.data());
    if (env->ExceptionCheck()) {
        // A Java exception must not stay pending on the UI thread: it would break the next JNI call.
        QMLog::logError("QMJNIChannel: GameChannel.%s threw", method);
        env->ExceptionClear();
    }
    for (jstring s : locals) {
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(info.classID);
    return true;
}

// Hands one host answer to the UI thread. The texts are copied now: the Java strings die with this call.
void postAnswer(void (Market::*answer)(const std::string&, bool, const std::string&), JNIEnv* env, jstring key,
                jboolean success, jstring data)
{
    std::string k = QMJNIHelper::toString(env, key);
    std::string d = QMJNIHelper::toString(env, data);
    const bool ok = success == JNI_TRUE;
    engine::FrameLoop::shared().post(
        [answer, k = std::move(k), ok, d = std::move(d)] { (Market::sharedMarket()->*answer)(k, ok, d); });
}

} // namespace

bool QMJNIChannel::pay(const std::string& /*identifier*/, const std::string& description)
{
    // The host reads the product identifier from the description and names it in its answer.
    return callVoid("pay", kPaySignature, {&description});
}

bool QMJNIChannel::login(const std::string& channel)
{
    return callVoid("Login", kLoginSignature, {&channel});
}

bool QMJNIChannel::shared(const std::string& target, const std::string& content)
{
    return callVoid("Shared", kSharedSignature, {&target, &content});
}

bool QMJNIChannel::sound(const std::string& key, const std::string& action, const std::string& extra)
{
    return callVoid("Sound", kSoundSignature, {&key, &action, &extra});
}

std::optional<std::string> QMJNIChannel::requestChannel(const std::string& module, const std::string& method,
                                                        const std::string& parameters, const std::string& requestId)
{
    QMJniMethodInfo info;
    if (!QMJNIHelper::getStaticMethod(info, QMJNIHelper::kHostClass, "requestChannel", kRequestChannelSignature)) {
        return std::nullopt;
    }
    JNIEnv* env = info.env;
    jstring args[4] = {QMJNIHelper::newString(env, module), QMJNIHelper::newString(env, method),
                       QMJNIHelper::newString(env, parameters), QMJNIHelper::newString(env, requestId)};
    auto result = static_cast<jstring>(
        env->CallStaticObjectMethod(info.classID, info.methodID, args[0], args[1], args[2], args[3]));
    std::string answer;
    if (env->ExceptionCheck()) {
        QMLog::logError("QMJNIChannel: GameChannel.requestChannel threw");
        env->ExceptionClear();
    } else if (result != nullptr) {
        answer = QMJNIHelper::toString(env, result);
    }
    if (result != nullptr) {
        env->DeleteLocalRef(result);
    }
    for (jstring s : args) {
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(info.classID);
    return answer;
}

} // namespace QM

// The entry points the host calls. Any thread: the answer runs on the UI thread at the start of the next frame.
extern "C" {

JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_payCB(JNIEnv* env, jclass, jstring key, jboolean success,
                                                                   jstring data)
{
    QM::postAnswer(&QM::Market::payCB, env, key, success, data);
}

JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_LoginCB(JNIEnv* env, jclass, jstring key, jboolean success,
                                                                     jstring data)
{
    QM::postAnswer(&QM::Market::LoginCB, env, key, success, data);
}

JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_SharedCB(JNIEnv* env, jclass, jstring key,
                                                                      jboolean success, jstring data)
{
    QM::postAnswer(&QM::Market::SharedCB, env, key, success, data);
}

JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_SoundCB(JNIEnv* env, jclass, jstring key, jboolean success,
                                                                     jstring data)
{
    QM::postAnswer(&QM::Market::SoundCB, env, key, success, data);
}

JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_responseChannel(JNIEnv* env, jclass, jstring requestId,
                                                                             jstring data)
{
    std::string id = QM::QMJNIHelper::toString(env, requestId);
    std::string d = QM::QMJNIHelper::toString(env, data);
    engine::FrameLoop::shared().post(
        [id = std::move(id), d = std::move(d)] { QM::Market::sharedMarket()->responseChannel(id, d); });
}

#if defined(__ANDROID__)
// The library is loaded by the host with System.loadLibrary: keep the VM for every later call.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    QM::QMJNIHelper::setJavaVM(vm);
    return JNI_VERSION_1_6;
}
#endif

} // extern "C"
