/*
 * Runs the JNI channel against a real JVM inside the test process, with a Java host class that
 * logs its calls and answers on request. A call goes from Operator through the channel into Java;
 * an answer comes back through the native entry points and is queued until engine::FrameLoop runs
 * a frame. The JVM is started once, on first use, and later cases share it, or skip with the
 * stored reason if it could not be set up. The fixture uses the JNIEnv of the thread that started
 * the JVM, so the test bodies must stay on that thread. The text conversion case at the end needs
 * no JVM.
 */
#include "common/bridge/QMJNIChannel.h"

#include "common/bridge/Market.h"
#include "common/bridge/Operator.h"
#include "common/bridge/QMJNIHelper.h"
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The JVM handles its own SIGSEGV (implicit null checks, safepoints): AddressSanitizer must leave that signal to it.
// LeakSanitizer cannot stop a running JVM's threads to scan them (its tracer faults on the JVM's guard pages), so
// this suite runs without the leak check at exit; the bridge's own code is leak-checked by velmora_bridge_tests.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:allow_user_segv_handler=1:leak_check_at_exit=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\n";
}

namespace {

using QM::Market;
using QM::Operator;

// The embedded JVM: made once for the whole process (a process can create only one).
struct EmbeddedJvm
{
    // Belongs to the process and is not destroyed between cases.
    JavaVM* vm = nullptr;
    // Valid only on the thread that created the JVM; another thread needs its own.
    JNIEnv* env = nullptr;
    jclass hostClass = nullptr; // global reference
    // Empty means usable. This is the field to test, because a late failure, such as a missing
    // host class, leaves vm and env set.
    std::string why;            // why there is none
};

// Returns the first candidate that exists, the path fixed at build time before the one under
// JAVA_HOME, or an empty text when there is none.
std::string libjvmPath()
{
    std::vector<std::string> candidates;
#ifdef VELMORA_TEST_LIBJVM
    candidates.emplace_back(VELMORA_TEST_LIBJVM);
#endif
    // The null test comes first because a std::string cannot be built from a null pointer.
    if (const char* home = std::getenv("JAVA_HOME"); home != nullptr) {
        candidates.push_back(std::string(home) + "/lib/server/libjvm.so");
    }
    for (const std::string& path : candidates) {
        if (!path.empty() && std::filesystem::exists(path)) {
            return path;
        }
    }
    return {};
}

// The lambda runs on the first call only, and its result is kept whether it worked or not. A
// failed start is therefore not tried again, and later cases skip with the same reason.
EmbeddedJvm& jvm()
{
    static EmbeddedJvm instance = [] {
        EmbeddedJvm j;
        const std::string classes = VELMORA_TEST_JAVA_CLASSES;
        // Looks for the compiled host class before touching the JVM, so a build without Java skips
        // early.
        if (classes.empty() || !std::filesystem::exists(classes + "/com/qm/market/export/GameChannel.class")) {
            j.why = "no Java compiler was found when this test was built";
            return j;
        }
        const std::string lib = libjvmPath();
        if (lib.empty()) {
            j.why = "no JDK (libjvm.so) found";
            return j;
        }
        // RTLD_GLOBAL makes the library's symbols visible to libraries loaded after it. The handle
        // is kept open because the JVM runs until the process ends.
        void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr) {
            j.why = std::string("libjvm.so cannot be loaded: ") + ::dlerror();
            return j;
        }
        using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
        // Looked up at run time, so the test binary need not link against libjvm and can still
        // start on a machine without it.
        auto create = reinterpret_cast<CreateJavaVM>(::dlsym(handle, "JNI_CreateJavaVM"));
        if (create == nullptr) {
            j.why = "libjvm.so has no JNI_CreateJavaVM";
            return j;
        }
        // Has to stay alive until the JVM is created, because the first option points into its
        // buffer.
        std::string classPath = "-Djava.class.path=" + classes;
        // -Xcheck:jni makes the JVM verify every JNI call the bridge makes (a misuse aborts the test).
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  {const_cast<char*>("-Xcheck:jni"), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr},
                                  {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
                                  {const_cast<char*>("-XX:TieredStopAtLevel=1"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(std::size(options));
        args.options = options;
        // An option the JVM does not know makes the start fail instead of being dropped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        if (create(&j.vm, reinterpret_cast<void**>(&j.env), &args) != JNI_OK) {
            j.vm = nullptr;
            j.why = "the JVM cannot be started";
            return j;
        }
        // The helper gets the JVM before the entry points are bound and before a channel is used.
        QM::QMJNIHelper::setJavaVM(j.vm);
        jclass local = j.env->FindClass(QM::QMJNIHelper::kHostClass);
        if (local == nullptr) {
            // A failed FindClass leaves a Java exception pending, and most JNI calls are not
            // allowed until it is cleared.
            j.env->ExceptionClear();
            j.why = "the host class cannot be loaded";
            return j;
        }
        // FindClass gives a local reference, tied to this thread and frame. The fixtures use the
        // class much later, so it is turned into a global one.
        j.hostClass = static_cast<jclass>(j.env->NewGlobalRef(local));
        j.env->DeleteLocalRef(local);
        if (!QM::QMJNIHelper::registerNatives(j.env)) {
            j.why = "the entry points cannot be bound";
        }
        return j;
    }();
    return instance;
}

class JniChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EmbeddedJvm& j = jvm();
        if (!j.why.empty()) {
            // The skip leaves SetUp at once and the test body does not run. TearDown still does,
            // and sees from the null env that there is nothing to undo.
            GTEST_SKIP() << "JNI channel not tested: " << j.why;
        }
        env = j.env;
        hostClass = j.hostClass;
        engine::FrameLoop::shared().useManualClock();
        Market::sharedMarket()->clearPending();
        Market::sharedMarket()->setChannel(std::make_shared<QM::QMJNIChannel>());
        // The Java log is shared by the cases, so whatever an earlier one left there is thrown
        // away.
        takeCalls();
    }
    void TearDown() override
    {
        if (env != nullptr) {
            // Runs answers still queued, so that they do not turn up in the first frame of the
            // next case.
            engine::FrameLoop::shared().runFrame();
            Market::sharedMarket()->clearPending();
            Market::sharedMarket()->setChannel(nullptr);
        }
    }

    // The calls the Java side has seen since the last take, one per line.
    std::string takeCalls()
    {
        jmethodID m = env->GetStaticMethodID(hostClass, "takeCalls", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(hostClass, m));
        EXPECT_FALSE(env->ExceptionCheck());
        std::string out = QM::QMJNIHelper::toString(env, s);
        // The test thread does not return to Java code, which would free local references by
        // itself, so they are released by hand.
        env->DeleteLocalRef(s);
        return out;
    }

    // Makes the Java host answer (on this thread, or on a Java thread of its own).
    void hostAnswers(const char* kind, const std::string& key, bool success, const std::string& data,
                     bool fromHostThread = false)
    {
        // Both Java methods take the same arguments, two strings, a boolean (the Z) and a string,
        // so one signature serves either name.
        jmethodID m = env->GetStaticMethodID(hostClass, fromHostThread ? "answerFromHostThread" : "answer",
                                             "(Ljava/lang/String;Ljava/lang/String;ZLjava/lang/String;)V");
        jstring k = QM::QMJNIHelper::newString(env, kind);
        jstring key16 = QM::QMJNIHelper::newString(env, key);
        jstring d = QM::QMJNIHelper::newString(env, data);
        env->CallStaticVoidMethod(hostClass, m, k, key16, success ? JNI_TRUE : JNI_FALSE, d);
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(key16);
        env->DeleteLocalRef(d);
    }

    QM::CALLBACK_PRAGMA recordInto(std::vector<std::string>& into)
    {
        return [&into](const std::string& data) { into.push_back(data); };
    }

    JNIEnv* env = nullptr;
    jclass hostClass = nullptr;
    Operator& op = *Operator::sharedOperator();
};

TEST_F(JniChannelTest, EachHostMethodReachesJavaWithItsArguments)
{
    std::vector<std::string> ignored;
    // The expected log line holds only the description: the identifier is not passed to Java
    // separately, so it has to be inside the JSON as well.
    op.pay("gold_6", "{\"identifier\":\"gold_6\"}", recordInto(ignored));
    op.login("weixin", recordInto(ignored));
    op.Shared("weixin", "testshared", recordInto(ignored));
    op.Sound("7", "start", "", recordInto(ignored));
    EXPECT_EQ(takeCalls(), "pay|{\"identifier\":\"gold_6\"}\n"
                           "Login|weixin\n"
                           "Shared|weixin|testshared\n"
                           "Sound|7|start|");
}

TEST_F(JniChannelTest, RequestChannelReturnsTheHostsTextAndPassesTheRequestId)
{
    // The test host builds its answer as module/method/parameters, so empty parameters leave a
    // slash at the end.
    EXPECT_EQ(op.requestChannel("sysmodule", "GetSerialNumber", ""), "answer:sysmodule/GetSerialNumber/");
    std::vector<std::string> photo;
    op.requestChannel("qmphoto", "getphoto", "{\"x\":100, \"y\":100}", recordInto(photo));
    const std::string calls = takeCalls();
    const std::string second = calls.substr(calls.find('\n') + 1);
    EXPECT_EQ(calls.substr(0, calls.find('\n')), "requestChannel|sysmodule|GetSerialNumber||");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the prefix is the id.
    ASSERT_EQ(second.rfind("requestChannel|qmphoto|getphoto|{\"x\":100, \"y\":100}|", 0), 0u);
    const std::string id = second.substr(second.rfind('|') + 1);
    EXPECT_FALSE(id.empty());

    hostAnswers("responseChannel", id, true, "/sdcard/DCIM/a.png");
    EXPECT_TRUE(photo.empty()); // handed to the UI thread, runs on the next frame
    engine::FrameLoop::shared().runFrame();
    EXPECT_EQ(photo, std::vector<std::string>{"/sdcard/DCIM/a.png"});
}

TEST_F(JniChannelTest, NullAnswerOfTheHostIsTheEmptyText)
{
    // The method name "null" makes the test host return a Java null, which must come out as an
    // empty text.
    EXPECT_EQ(op.requestChannel("sysmodule", "null", ""), "");
}

struct EntryCase
{
    // Chooses both the Operator call that stores the callback and the entry point the Java side
    // answers through.
    const char* kind;
    const char* key;
    bool success;
    const char* data;
    // What the callback gets after Market has handled the answer. A failed share with data "1"
    // gives "0", and a failed login gives an empty text.
    const char* expected;
};

class JniEntryPointTest : public JniChannelTest, public ::testing::WithParamInterface<EntryCase>
{};

TEST_P(JniEntryPointTest, EntryPointRunsTheStoredCallbackOnTheUiThread)
{
    const EntryCase& c = GetParam();
    std::vector<std::string> got;
    std::thread::id ranOn;
    // Notes the thread as well as the data, so the test can show where the callback ran.
    auto callback = [&](const std::string& data) {
        got.push_back(data);
        ranOn = std::this_thread::get_id();
    };
    const std::string kind = c.kind;
    // Registers the callback under the key with the call of this kind.
    const auto ask = [&] {
        if (kind == "pay") {
            op.pay(c.key, "{}", callback);
        } else if (kind == "Login") {
            op.login(c.key, callback);
        } else if (kind == "Shared") {
            op.Shared(c.key, "content", callback);
        } else {
            op.Sound(c.key, "stop", "", callback);
        }
    };
    // Serves the first pass of the loop; the second pass registers again for itself.
    ask();
    takeCalls();
    for (bool fromHostThread : {false, true}) {
        SCOPED_TRACE(fromHostThread ? "answered on a host thread" : "answered on the UI thread");
        got.clear();
        if (fromHostThread) {
            // The first answer consumed the key; register again for the second.
            Market::sharedMarket()->clearPending();
            ask();
        }
        hostAnswers(c.kind, c.key, c.success, c.data, fromHostThread);
        // Must hold on the UI thread too: an answer is queued even there and does not run inside
        // the JNI call.
        EXPECT_TRUE(got.empty());
        engine::FrameLoop::shared().runFrame();
        EXPECT_EQ(got, std::vector<std::string>{c.expected});
        // Matters most in the second pass, where the answer came in on a Java thread and had to
        // change over to this one.
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_FALSE(Market::sharedMarket()->hasCallback(c.key));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, JniEntryPointTest,
                         ::testing::Values(EntryCase{"pay", "gold_6", true, "{\"status\":1}", "{\"status\":1}"},
                                           EntryCase{"Login", "weixin", true, "auth-code-1", "auth-code-1"},
                                           EntryCase{"Login", "weixin", false, "cancelled", ""},
                                           EntryCase{"Shared", "friend", true, "whatever", "1"},
                                           EntryCase{"Shared", "friend", false, "1", "0"},
                                           EntryCase{"Sound", "7", true, "voice-id-9", "voice-id-9"}),
                         [](const auto& p) {
                             // Names are built from kind and outcome and must be unique, so a
                             // second successful Login row, for example, would need a longer name.
                             return std::string(p.param.kind) + (p.param.success ? "Succeeds" : "Fails");
                         });

TEST_F(JniChannelTest, TextsOutsideTheBasicPlaneAndBrokenUtf8CrossIntact)
{
    std::vector<std::string> ignored;
    // The four bytes F0 9F 80 84 are U+1F004, which takes two UTF-16 units. JNI's own UTF
    // functions use a modified UTF-8 that writes such a character as two three-byte groups, so
    // standard UTF-8 bytes cannot simply be handed to them.
    op.Shared("friend", "房间号【123456】 \xF0\x9F\x80\x84 ok", recordInto(ignored));
    EXPECT_EQ(takeCalls(), "Shared|friend|房间号【123456】 \xF0\x9F\x80\x84 ok");
    // Bytes that are not UTF-8 arrive as replacement characters instead of aborting the JVM.
    op.Shared("bad",
              std::string("a\xC0\xAF"
                          "b\xFF"),
              recordInto(ignored));
    // Each of the bytes C0, AF and FF becomes its own U+FFFD (EF BF BD), three in all. The
    // literals are split before 'b' because it would otherwise be read as a further hex digit.
    EXPECT_EQ(takeCalls(), "Shared|bad|a\xEF\xBF\xBD\xEF\xBF\xBD"
                           "b\xEF\xBF\xBD");
}

TEST_F(JniChannelTest, AJavaExceptionInTheHostIsClearedAndTheNextCallWorks)
{
    std::vector<std::string> ignored;
    // The description "throw" makes the Java method throw, and the log read below holds no line
    // for this call.
    op.pay("gold_6", "throw", recordInto(ignored));
    // An exception left pending would spoil the next JNI call, which -Xcheck:jni would report.
    EXPECT_FALSE(env->ExceptionCheck());
    op.login("weixin", recordInto(ignored));
    EXPECT_EQ(takeCalls(), "Login|weixin");
}

TEST_F(JniChannelTest, MissingMethodIsReportedWithoutAPendingException)
{
    QM::QMJniMethodInfo info;
    // Here the class exists and the method does not; the next lookup already fails on the class.
    // In JNI both failures raise a Java exception, which the helper has to clear.
    EXPECT_FALSE(QM::QMJNIHelper::getStaticMethod(info, QM::QMJNIHelper::kHostClass, "noSuchMethod", "()V"));
    EXPECT_FALSE(QM::QMJNIHelper::getStaticMethod(info, "com/qm/market/export/NoSuchClass", "pay",
                                                  QM::QMJNIChannel::kPaySignature));
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JniChannelTest, EntryPointsAreExportedUnderTheirJavaNames)
{
    for (const char* name :
         {"Java_com_qm_market_export_GameChannel_payCB", "Java_com_qm_market_export_GameChannel_LoginCB",
          "Java_com_qm_market_export_GameChannel_SharedCB", "Java_com_qm_market_export_GameChannel_SoundCB",
          "Java_com_qm_market_export_GameChannel_responseChannel"}) {
        // Java finds unregistered native methods by these names, built from package, class and
        // method. The fixture registers its methods explicitly, so only this check would notice a
        // name that is misspelt or not exported.
        EXPECT_NE(::dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }
}

TEST(JniTextConversion, Utf16RoundTripOfEveryPlane)
{
    // One character for each UTF-8 length, from one byte to four.
    const std::string text = "a\xC3\xA9中\xF0\x9F\x98\x80";
    EXPECT_EQ(QM::utf16ToUtf8(QM::utf8ToUtf16(text)), text);
    EXPECT_EQ(QM::utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u); // a surrogate pair
    // Half of a surrogate pair is not a character, so it becomes U+FFFD.
    EXPECT_EQ(QM::utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // Overlong and surrogate encodings are refused.
    EXPECT_EQ(QM::utf8ToUtf16("\xE0\x80\xAF"), std::u16string(3, char16_t(0xFFFD)));
    // These bytes would decode to U+D800, a surrogate. They give three replacement characters, one
    // for each byte, not one for the sequence.
    EXPECT_EQ(QM::utf8ToUtf16("\xED\xA0\x80"), std::u16string(3, char16_t(0xFFFD)));
}

} // namespace
