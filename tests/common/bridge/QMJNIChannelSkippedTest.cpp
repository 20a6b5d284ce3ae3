// Built instead of the JNI channel's suite when this build found no JNI headers (no JDK): the JNI channel is not
// compiled then, and the suite says so as a skipped case instead of vanishing.
#include <gtest/gtest.h>

namespace {

TEST(JniChannelTest, RunsAgainstAnEmbeddedJvm)
{
    GTEST_SKIP() << "JNI channel not tested: no JDK (JNI headers) was found when this build was configured";
}

} // namespace
