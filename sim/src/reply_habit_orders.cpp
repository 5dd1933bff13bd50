/*
 * Registers the orders that change how a port shapes its answers: unsolicited lines, noise, late
 * or held replies, cut output and echo. Each handler judges its word count, then WithHabits finds
 * the port named by the first word and runs the handler's lambda, whose text becomes the reply:
 * empty means ok, anything else follows "error". The lambdas check their values before they change
 * the port, so a refused order leaves it as it was. The handlers hold a reference to the
 * simulator, which must outlive them.
 */
#include "sim/reply_habit_orders.h"

#include "sim/simulator.h"

namespace sim {

namespace {

constexpr int kMaxEvery = 10000;
constexpr int kMaxLateMs = 60000;
constexpr int kMaxPieceBytes = 64;
constexpr int kMaxSeed = 1 << 30;

// Runs fn on the named port's habits; fn returns an empty text or why not.
template <typename Fn>
void WithHabits(Simulator& s, const OrderArgs& a, bool wordsOk, const char* usage, const OrderReply& reply, Fn fn) {
  // wordsOk must imply at least one word, because words[0] is read right after this.
  if (!wordsOk) return reply(std::string("error usage: ") + usage);
  SimPort* port = s.FindPort(a.words[0]);
  if (!port) return reply("error unknown port " + a.words[0]);
  const std::string error = fn(*port);
  reply(error.empty() ? "ok" : "error " + error);
}

}  // namespace

void RegisterReplyHabitOrders(OrderTable& table, Simulator& s) {
  table.Register("urc", [&s](const OrderArgs& a, const OrderReply& reply) {
    const std::size_t n = a.words.size();
    WithHabits(s, a, n == 2 || n == 3, "urc <port> off|between|inside|after|before-echo [every]", reply,
               [&](SimPort& p) -> std::string {
                 static const struct {
                   const char* word;
                   ReplyHabits::UrcPlace place;
                 } kPlaces[] = {{"off", ReplyHabits::UrcPlace::kOff},
                                {"between", ReplyHabits::UrcPlace::kBetween},
                                {"inside", ReplyHabits::UrcPlace::kInside},
                                {"after", ReplyHabits::UrcPlace::kAfter},
                                {"before-echo", ReplyHabits::UrcPlace::kBeforeEcho}};
                 // Without a third word each reply qualifies, since Shape tests replies_ %
                 // urcEvery_ and any count modulo 1 is 0. With before-echo the count is of echoes
                 // instead.
                 int every = 1;
                 // The count is checked whatever the place, so "off" with a count of 0 is refused
                 // too.
                 if (n == 3 && !ParseInt(a.words[2], 1, kMaxEvery, every))
                   return "every takes 1 to " + std::to_string(kMaxEvery);
                 for (const auto& place : kPlaces) {
                   if (a.words[1] != place.word) continue;
                   p.habits().SetUrcs(place.place, every);
                   return {};
                 }
                 return "urc takes off, between, inside, after or before-echo";
               });
  });
  table.Register("noise", [&s](const OrderArgs& a, const OrderReply& reply) {
    WithHabits(s, a, a.words.size() == 2, "noise <port> <every>", reply, [&](SimPort& p) -> std::string {
      int every = 0;
      // 0 is allowed here and turns noise off: Shape adds it only when noiseEvery_ is above 0.
      if (!ParseInt(a.words[1], 0, kMaxEvery, every)) return "noise takes 0 to " + std::to_string(kMaxEvery);
      p.habits().SetNoise(every);
      return {};
    });
  });
  table.Register("late", [&s](const OrderArgs& a, const OrderReply& reply) {
    const std::size_t n = a.words.size();
    WithHabits(s, a, n == 2 || (n == 3 && a.words[2] == "final"), "late <port> <ms> [final]", reply,
               [&](SimPort& p) -> std::string {
                 int ms = 0;
                 if (!ParseInt(a.words[1], 0, kMaxLateMs, ms))
                   return "late takes 0 to " + std::to_string(kMaxLateMs) + " ms";
                 // Holds for one reply, as Shape clears the delay after use. With "final" Shape
                 // splits off the last result line, and only that part is marked late.
                 p.habits().SetLateOnce(ms, n == 3);
                 return {};
               });
  });
  table.Register("together", [&s](const OrderArgs& a, const OrderReply& reply) {
    WithHabits(s, a, a.words.size() == 1, "together <port>", reply, [&](SimPort& p) -> std::string {
      // Shape marks one reply to wait for the next and clears the flag, so each further hold needs
      // its own order.
      p.habits().SetHoldOnce();
      return {};
    });
  });
  table.Register("pieces", [&s](const OrderArgs& a, const OrderReply& reply) {
    const std::size_t n = a.words.size();
    WithHabits(s, a, n == 2 || n == 3, "pieces <port> <most bytes>|off [seed]", reply, [&](SimPort& p) -> std::string {
      // "off" leaves most at 0, the value for which PortOutput sends text whole.
      int most = 0, seed = 1;
      if (a.words[1] != "off" && !ParseInt(a.words[1], 1, kMaxPieceBytes, most))
        return "pieces takes off or 1 to " + std::to_string(kMaxPieceBytes) + " bytes";
      if (n == 3 && !ParseInt(a.words[2], 0, kMaxSeed, seed)) return "seed takes 0 to " + std::to_string(kMaxSeed);
      // The seed was checked to be 0 or more, so the cast keeps its value.
      p.CutOutputIntoPieces(most, static_cast<unsigned>(seed));
      return {};
    });
  });
  table.Register("echo", [&s](const OrderArgs& a, const OrderReply& reply) {
    WithHabits(s, a, a.words.size() == 2, "echo <port> keep|normal", reply, [&](SimPort& p) -> std::string {
      if (a.words[1] != "keep" && a.words[1] != "normal") return "echo takes keep or normal";
      p.SetKeepEcho(a.words[1] == "keep");
      return {};
    });
  });
}

}  // namespace sim
