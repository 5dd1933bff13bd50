// A "pageshow" payload for a GNSS page without payload handling of its own is
// freed by the page.
#include <gtest/gtest.h>

#include "gnss/GNSSBasic.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageSwitchboard.h"

namespace {

struct CountedPayload : GNSSPagePayload {
  explicit CountedPayload(int& destroyed) : destroyed(destroyed) {}
  ~CountedPayload() override { ++destroyed; }
  int& destroyed;
};

TEST(GnssPagePayloadTest, TheConfigurationAndSatellitePagesFreeTheirPayloads) {
  for (const int pageId : {201, 202}) {
    int destroyed = 0;
    CPageSwitchboard::GetInstance()->DispatchPageEvent(pageId, kPageEventPageShow, new CountedPayload(destroyed));
    EXPECT_EQ(destroyed, 1) << "page " << pageId;
  }
}

}  // namespace
