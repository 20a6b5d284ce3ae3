/*
 * Gives native code access to the Java VM: an environment for the current thread, static method
 * lookup, text conversion and binding of the host's native methods. setJavaVM has to run first,
 * because getEnv returns null without a VM and every lookup then fails. getStaticMethod takes the
 * environment from getEnv and the class from findClass, which falls back on a cached host class.
 * Text crosses the border as UTF-16, converted by the two functions in the middle.
 */
#include "common/bridge/QMJNIHelper.h"

#include "base/QMLog.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

// The exported entry points (common/QMJNIChannel.cpp), bound by registerNatives.
extern "C" {
JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_payCB(JNIEnv*, jclass, jstring, jboolean, jstring);
JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_LoginCB(JNIEnv*, jclass, jstring, jboolean, jstring);
JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_SharedCB(JNIEnv*, jclass, jstring, jboolean, jstring);
JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_SoundCB(JNIEnv*, jclass, jstring, jboolean, jstring);
JNIEXPORT void JNICALL Java_com_qm_market_export_GameChannel_responseChannel(JNIEnv*, jclass, jstring, jstring);
}

namespace QM {

// Written with slashes, the form FindClass expects. findClass compares its argument with this text
// to decide whether the cache applies.
const char* const QMJNIHelper::kHostClass = "com/qm/market/export/GameChannel";

namespace {

// Atomic because getEnv may read it on a different thread from the one that stored it.
std::atomic<JavaVM*> gJavaVM{nullptr};

// The host class as a global reference, kept from the first successful lookup. On Android a thread attached from
// native code finds only system classes with FindClass, so a class found once (on a Java thread) is reused there.
std::mutex gClassMutex;
jclass gHostClass = nullptr;

// Detaches, when the thread ends, a thread that getEnv attached.
struct ThreadAttachment
{
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        if (vm != nullptr) {
            vm->DetachCurrentThread();
        }
    }
};
// Stays null on threads that were already attached when getEnv ran, so their end does not detach
// them here.
thread_local ThreadAttachment tAttachment;

void clearException(JNIEnv* env)
{
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
}

// Returns a local reference that the caller must delete, or null. A failed FindClass leaves a Java
// exception pending, which is cleared before further JNI calls are made.
jclass findClass(JNIEnv* env, const char* className)
{
    jclass found = env->FindClass(className);
    clearException(env);
    const bool isHost = std::string_view(className) == QMJNIHelper::kHostClass;
    if (!isHost) {
        return found;
    }
    // The lock covers both the test and the store, so two threads finding the class at once create
    // only one global reference.
    std::lock_guard<std::mutex> lock(gClassMutex);
    if (found != nullptr) {
        if (gHostClass == nullptr) {
            gHostClass = static_cast<jclass>(env->NewGlobalRef(found));
        }
        return found;
    }
    // A new local reference, not the global one, lets callers use DeleteLocalRef whichever way the
    // class was found.
    return gHostClass != nullptr ? static_cast<jclass>(env->NewLocalRef(gHostClass)) : nullptr;
}

} // namespace

// Converts byte by byte without failing: a malformed sequence yields U+FFFD and advances by one
// byte only, so valid text after it survives. The bytes C3 28 become U+FFFD followed by "(".
std::u16string utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            // Bytes 80 to C1 and F5 to FF cannot start a valid sequence, so they keep the
            // defaults: U+FFFD and length 1.
            cp = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            const std::size_t need = c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4);
            if (i + need <= n) {
                char32_t v = c & (need == 2 ? 0x1F : (need == 3 ? 0x0F : 0x07));
                bool ok = true;
                for (std::size_t k = 1; k < need; ++k) {
                    if ((s[i + k] & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (s[i + k] & 0x3F);
                }
                // Refuse overlong forms, surrogates and values past U+10FFFF.
                const char32_t minimum = need == 2 ? 0x80 : (need == 3 ? 0x800 : 0x10000);
                // E0 80 AF, for example, decodes to 0x2F, which is below the minimum 0x800 for
                // three bytes and is refused.
                if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        // Code points past U+FFFF need a surrogate pair. F0 9F 98 80 decodes to 0x1F600; less
        // 0x10000 that is 0xF600, whose upper ten bits give D83D and lower ten bits DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& utf16)
{
    std::string out;
    // Only a lower bound: non-ASCII text takes more bytes than units and the string grows.
    out.reserve(utf16.size());
    const std::size_t n = utf16.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            // Reverses the split into surrogates: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the second half, which would otherwise count as a
            // lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void QMJNIHelper::setJavaVM(JavaVM* vm)
{
    gJavaVM.store(vm, std::memory_order_release);
}

JavaVM* QMJNIHelper::getJavaVM()
{
    return gJavaVM.load(std::memory_order_acquire);
}

// The result belongs to the calling thread and must not be passed to another one. Null means no VM
// is set or the thread could not be attached.
JNIEnv* QMJNIHelper::getEnv()
{
    JavaVM* vm = getJavaVM();
    if (vm == nullptr) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) {
        return env;
    }
    // Only a detached thread can be helped by attaching it; other codes, such as an unsupported
    // JNI version, are final.
    if (got != JNI_EDETACHED) {
        QMLog::logError("QMJNIHelper::getEnv: GetEnv failed (%d)", static_cast<int>(got));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        QMLog::logError("QMJNIHelper::getEnv: the thread cannot be attached");
        return nullptr;
    }
    // Recorded only after a successful attach, so the thread's end undoes exactly what was done
    // here.
    tAttachment.vm = vm;
    return env;
}

// On success the caller owns info.classID and must delete that local reference after the call. On
// failure info stays in its reset state and nothing is left to release.
bool QMJNIHelper::getStaticMethod(QMJniMethodInfo& info, const char* className, const char* methodName,
                                  const char* signature)
{
    info = QMJniMethodInfo{};
    JNIEnv* env = getEnv();
    if (env == nullptr) {
        return false;
    }
    jclass cls = findClass(env, className);
    if (cls == nullptr) {
        QMLog::logWarning("QMJNIHelper: class %s not found", className);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    // A missing method raises a Java exception besides returning null; it is cleared before
    // DeleteLocalRef and the caller's next call.
    clearException(env);
    if (method == nullptr) {
        QMLog::logWarning("QMJNIHelper: static method %s%s of %s not found", methodName, signature, className);
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

// Uses NewString with UTF-16 because NewStringUTF expects modified UTF-8, which encodes characters
// past U+FFFF differently. The result is a local reference for the caller to delete, or null if
// creation failed.
jstring QMJNIHelper::newString(JNIEnv* env, const std::string& utf8)
{
    const std::u16string wide = utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring s = env->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
    clearException(env);
    return s;
}

std::string QMJNIHelper::toString(JNIEnv* env, jstring text)
{
    if (env == nullptr || text == nullptr) {
        return {};
    }
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (chars == nullptr) {
        clearException(env);
        return {};
    }
    // The length is passed explicitly because the characters from GetStringChars need not end in a
    // zero. The copy must be made before they are released.
    std::u16string wide(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(length));
    env->ReleaseStringChars(text, chars);
    return utf16ToUtf8(wide);
}

bool QMJNIHelper::registerNatives(JNIEnv* env)
{
    if (env == nullptr) {
        return false;
    }
    jclass cls = findClass(env, kHostClass);
    if (cls == nullptr) {
        return false;
    }
    // Shared by the four answers that take key, success flag (Z) and data; responseChannel has no
    // flag and needs its own signature.
    static const char* const kAnswer = "(Ljava/lang/String;ZLjava/lang/String;)V";
    const JNINativeMethod methods[] = {
        {const_cast<char*>("payCB"), const_cast<char*>(kAnswer),
         reinterpret_cast<void*>(&Java_com_qm_market_export_GameChannel_payCB)},
        {const_cast<char*>("LoginCB"), const_cast<char*>(kAnswer),
         reinterpret_cast<void*>(&Java_com_qm_market_export_GameChannel_LoginCB)},
        {const_cast<char*>("SharedCB"), const_cast<char*>(kAnswer),
         reinterpret_cast<void*>(&Java_com_qm_market_export_GameChannel_SharedCB)},
        {const_cast<char*>("SoundCB"), const_cast<char*>(kAnswer),
         reinterpret_cast<void*>(&Java_com_qm_market_export_GameChannel_SoundCB)},
        {const_cast<char*>("responseChannel"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_qm_market_export_GameChannel_responseChannel)},
    };
    // Names and signatures must match native methods declared in the host class; a mismatch raises
    // a Java exception, cleared below, and the function returns false.
    const jint result = env->RegisterNatives(cls, methods, static_cast<jint>(std::size(methods)));
    clearException(env);
    env->DeleteLocalRef(cls);
    return result == JNI_OK;
}

} // namespace QM
