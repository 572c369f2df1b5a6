/*
 * Parses host command lines and checks that options left out stay empty or unset, so that they can
 * be told from values given.
 */
#include <gtest/gtest.h>

#include "host_options.h"

namespace {

TEST(HostOptions, CaptureReplyAndDravikSettings) {
  auto parsed = HostOptions::parse({"ekyc-host"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed->captureReply.isEmpty()) << "the close reply applies";
  EXPECT_FALSE(parsed->dravikUrl || parsed->dravikTokenKey || parsed->dravikXCsrfToken) << "the host's defaults apply";

  parsed = HostOptions::parse({"ekyc-host", "--capture-reply", "later", "--dravik-url", "http://127.0.0.1:9/",
                               "--dravik-token-key", "", "--dravik-xcsrf-token", "c", "--platform", "android"});
  // ASSERT ends the test here, before a failed result is dereferenced below.
  ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
  EXPECT_EQ(parsed->captureReply, "later") << "any text";
  EXPECT_EQ(parsed->dravikUrl, QString("http://127.0.0.1:9/"));
  // An unset optional is never equal to a value, so this passes only when the empty text was kept.
  EXPECT_EQ(parsed->dravikTokenKey, QString("")) << "given empty, not unset";
  EXPECT_EQ(parsed->dravikXCsrfToken, QString("c"));
  EXPECT_EQ(parsed->platform, "android");
}

}  // namespace
