#pragma once
// Access to the Java host through the Java native interface: the Java VM of the process, the Java environment of
// the calling thread, static method lookup, and text conversion between our UTF-8 and Java strings.
//
// Texts cross as UTF-16 (NewString / GetStringChars), not as the JVM's "modified UTF-8": a text with characters
// outside the basic plane, or with bytes that are not UTF-8 at all, then converts without aborting the JVM.
// Invalid UTF-8 becomes U+FFFD.
//
// Thread safety: safe from any thread once setJavaVM has been called (the VM pointer is atomic). A thread that is
// not yet known to the VM is attached on its first getEnv() and detached when it ends.

#include <jni.h>

#include <string>

namespace QM {

struct QMJniMethodInfo
{
    JNIEnv* env = nullptr;
    jclass classID = nullptr; // a local reference: delete it with env->DeleteLocalRef when done
    jmethodID methodID = nullptr;
};

class QMJNIHelper
{
public:
    // The process's Java VM (set from JNI_OnLoad on Android, or by an embedding program). Null: no Java host.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    // The Java environment of this thread, or null when there is no VM or the thread cannot be attached.
    static JNIEnv* getEnv();

    // Finds a static method of a class. A pending Java exception after either lookup is cleared. Returns false
    // (and leaves nothing to release) when the VM, the class or the method cannot be found.
    static bool getStaticMethod(QMJniMethodInfo& info, const char* className, const char* methodName,
                                const char* signature);

    // UTF-8 → a new local Java string (null when the VM is out of memory).
    static jstring newString(JNIEnv* env, const std::string& utf8);
    // A Java string → UTF-8; a null string gives the empty text.
    static std::string toString(JNIEnv* env, jstring text);

    // Binds the native methods of the host class to this library's entry points, for a host that links the library
    // statically instead of loading it with System.loadLibrary. Returns false when the class cannot be found.
    static bool registerNatives(JNIEnv* env);

    // The host class, "com/qm/market/export/GameChannel".
    static const char* const kHostClass;
};

// UTF-8 ↔ UTF-16 as the bridge converts them (exposed for tests).
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

} // namespace QM
