// A "pageshow" payload reaching a GNSS page is freed by it: the satellite
// page's own and the configuration page's own.
#include <gtest/gtest.h>

#include "gnss/CGNSSConfig.h"
#include "gnss/GNSSBasic.h"
#include "gnss/GNSSMap.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageSwitchboard.h"

namespace {

struct CountedPayload : GNSSMapPayload {
  explicit CountedPayload(int& destroyed) : destroyed(destroyed) {}
  ~CountedPayload() override { ++destroyed; }
  int& destroyed;
};

struct CountedConfigPayload : GNSSConfigPayload {
  explicit CountedConfigPayload(int& destroyed) : destroyed(destroyed) {}
  ~CountedConfigPayload() override { ++destroyed; }
  int& destroyed;
};

TEST(GnssPagePayloadTest, TheConfigurationAndSatellitePagesFreeTheirPayloads) {
  int destroyed = 0;
  CPageSwitchboard::GetInstance()->DispatchPageEvent(202, kPageEventPageShow, new CountedPayload(destroyed));
  EXPECT_EQ(destroyed, 1) << "page 202";
  // The configuration page's own payload, with nothing in it to show.
  destroyed = 0;
  CPageSwitchboard::GetInstance()->DispatchPageEvent(201, kPageEventPageShow, new CountedConfigPayload(destroyed));
  EXPECT_EQ(destroyed, 1) << "page 201";
}

}  // namespace
