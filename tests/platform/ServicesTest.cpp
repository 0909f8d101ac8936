// The real services in a program that has no windows (the data generator): a message must not
// abort the program.
#include <gtest/gtest.h>

#include "platform/Services.h"

TEST(ServicesWithoutWindows, MessageGoesToTheErrorStreamAndConfirmSaysNo) {
  SetServices(nullptr);  // the platform's: none installed here, so the plain ones
  testing::internal::CaptureStderr();
  Services().MessageBox("The resource is damaged.", "", TMsgDlgType::mtError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "The resource is damaged.\n");
  EXPECT_FALSE(Services().Confirm("Replace it?", ""));
}
