/*
 * Adds a text order that shows and edits the carrier settings held in the simulator state. With no
 * words it reports them; otherwise the first word picks the setting, and a field is written only
 * after all its arguments have parsed, so a refused order changes nothing.
 */
#include "sim/carrier_orders.h"

#include "sim/simulator.h"

namespace sim {

void RegisterCarrierOrders(OrderTable& table, Simulator& s) {
  table.Register("carrier", [&s](const OrderArgs& a, const OrderReply& reply) {
    const char* usage = "error usage: carrier lock <0|1> <id>|manual <id>|auto <0|1>|factory <id>";
    CarrierModel& c = s.state().carrier;
    if (a.words.empty())
      return reply("ok lock=" + std::to_string(c.locked ? 1 : 0) + "," + std::to_string(c.lockedId) +
                   " manual=" + std::to_string(c.manualId) + " auto=" + std::to_string(c.automatic ? 1 : 0) +
                   " factory=" + std::to_string(c.factoryId));
    const std::string& what = a.words[0];
    int id = 0;
    if (what == "lock" && a.words.size() == 3) {
      // Both numbers are parsed before either field is written, so "lock 1 70000" leaves the old
      // lock state and id in place.
      int status = 0;
      if (!ParseInt(a.words[1], 0, 1, status) ||
          !ParseInt(a.words[2], CarrierModel::kMinId, CarrierModel::kNoCarrier, id))
        return reply("error lock takes 0 or 1 and an id from 1 to 65535");
      c.locked = status == 1;
      c.lockedId = id;
      return reply("ok");
    }
    if (a.words.size() != 2) return reply(usage);
    if (what == "manual") {
      if (!ParseInt(a.words[1], CarrierModel::kMinId, CarrierModel::kNoCarrier, id))
        return reply("error manual takes an id from 1 to 65535");
      c.manualId = id;
      return reply("ok");
    }
    if (what == "auto") {
      if (!ParseInt(a.words[1], 0, 1, id)) return reply("error auto takes 0 or 1");
      c.automatic = id == 1;
      return reply("ok");
    }
    if (what == "factory") {
      // The range stops one below kNoCarrier: that value may be locked or set by hand, but not
      // stored as the factory id.
      if (!ParseInt(a.words[1], CarrierModel::kMinId, CarrierModel::kMaxId, id))
        return reply("error factory takes an id from 1 to 65534");
      c.factoryId = id;
      return reply("ok");
    }
    reply(usage);
  });
}

}  // namespace sim
