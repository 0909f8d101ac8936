/*
 * Tests CheckedPictureSize, which turns a requested width and height into a TSize. It raises each
 * side to at least one, and throws an Exception whose text holds "too large" for a size the fake's
 * memory figure can't hold or a side too long. Each test installs fake_ as the services first, so
 * the limit comes from it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/PictureSize.h"
#include "platform/SysUtils.h"
#include "tests/FakeServices.h"

namespace {

class PictureSizeTest : public ::testing::Test {
 protected:
  void SetUp() override { SetServices(&fake_); }
  // Cleared so later code never reaches this fixture's fake_ after it is destroyed.
  void TearDown() override { SetServices(nullptr); }
  TFakeServices fake_;
};

TEST_F(PictureSizeTest, SidesAreAtLeastOne) {
  struct Case {
    int64_t w, h;
    TSize want;
  } cases[] = {
      {0, 0, {1, 1}},
      {-5, 7, {1, 7}},
      {640, 0, {640, 1}},
      {6000, 4000, {6000, 4000}},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckedPictureSize(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST_F(PictureSizeTest, RefusesWhatMemoryCantHoldBeforeAllocating) {
  fake_.memory = uint64_t(1) << 30;  // 1 GiB: half of it holds about 178 megapixels
  // 10000 x 10000 is 100 megapixels, under the limit the memory above allows.
  EXPECT_NO_THROW(CheckedPictureSize(10000, 10000));
  struct Case {
    int64_t w, h;
  } refused[] = {
      {20000, 20000},              // 1.2 GB of pixels
      {6000 * 1000, 4000 * 1000},  // 100000 % of a photo: the product overflows 32 bits
      {int64_t(1) << 40, 1},       // a side no bitmap holds
      {1, int64_t(1) << 40},
  };
  for (const Case& c : refused) {
    try {
      CheckedPictureSize(c.w, c.h);
      // Reached only when the call returned instead of throwing.
      ADD_FAILURE() << c.w << "x" << c.h << " was accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
