// The ES10 requests the simulated ISD-R answers, as its STORE DATA commands
// deliver them: profile list, EID, enable, disable and delete.
#include <algorithm>

#include "euicc/euicc.h"

namespace sim {

namespace {

// An answer carries the tag of its request, so these constants serve for both matching and
// writing.
constexpr std::uint32_t kTagGetProfilesInfo = 0xBF2D;
constexpr std::uint32_t kTagGetEuiccData = 0xBF3E;
constexpr std::uint32_t kTagEnable = 0xBF31;
constexpr std::uint32_t kTagDisable = 0xBF32;
constexpr std::uint32_t kTagDelete = 0xBF33;
constexpr std::uint32_t kTagSetNickname = 0xBF29;
constexpr std::uint32_t kTagMemoryReset = 0xBF34;
constexpr std::uint32_t kTagIconType = 0x93;
constexpr std::uint32_t kTagIcon = 0x94;
constexpr std::uint32_t kTagNotificationConfig = 0xB7;

constexpr std::uint32_t kTagIccid = 0x5A;
constexpr std::uint32_t kTagAid = 0x4F;
constexpr std::uint32_t kTagState = 0x9F70;
constexpr std::uint32_t kTagNickname = 0x90;
constexpr std::uint32_t kTagSpn = 0x91;
constexpr std::uint32_t kTagName = 0x92;
constexpr std::uint32_t kTagClass = 0x95;
constexpr std::uint32_t kTagPolicyRules = 0x99;

// The tags of one profile entry, in the order the card writes them.
constexpr std::uint32_t kCardOrder[] = {kTagIccid, kTagAid,      kTagState, kTagNickname,           kTagSpn,        kTagName,
                                        kTagIconType, kTagIcon, kTagClass, kTagNotificationConfig, kTagPolicyRules};

// These numbers go out as the result byte of an answer, so changing one changes what the reader of
// the card sees.
enum Result : int { kDone = 0, kNotFound = 1, kWrongState = 2, kPolicy = 3 };

// Wraps the result in tag 0x80 inside the request's tag: 0xBF31 with kDone gives BF 31 03 80 01
// 00. RunRequest recognises success by the end of this form.
Bytes ResultAnswer(std::uint32_t tag, int result) {
  const Bytes code = {static_cast<std::uint8_t>(result)};
  Bytes inner;
  WriteDer(inner, 0x80, code);
  Bytes out;
  WriteDer(out, tag, inner);
  return out;
}

// Searches one level only and returns the first match. The pointer leads into list and is valid
// only while that vector lives unchanged.
const DerElement* Find(const std::vector<DerElement>& list, std::uint32_t tag) {
  for (const auto& e : list)
    if (e.tag == tag) return &e;
  return nullptr;
}

// Appends one field of a profile entry. An empty nickname, icon or rule set is left out
// altogether, while an empty provider or profile name is written with length 0.
void WriteProfileTag(Bytes& out, const EuiccProfile& p, std::uint32_t tag) {
  switch (tag) {
    case kTagIccid: {
      Bytes bcd;
      IccidToBcd(p.iccid, bcd);
      WriteDer(out, tag, bcd);
      break;
    }
    case kTagAid:
      WriteDer(out, tag, p.isdpAid);
      break;
    case kTagState: {
      const Bytes state = {static_cast<std::uint8_t>(p.state)};
      WriteDer(out, tag, state);
      break;
    }
    case kTagNickname:
      if (!p.nickname.empty()) WriteDer(out, tag, p.nickname);
      break;
    case kTagSpn:
      WriteDer(out, tag, p.spn);
      break;
    case kTagName:
      WriteDer(out, tag, p.name);
      break;
    case kTagClass: {
      const Bytes cls = {static_cast<std::uint8_t>(p.profileClass)};
      WriteDer(out, tag, cls);
      break;
    }
    case kTagPolicyRules:
      if (!p.policyRules.empty()) WriteDer(out, tag, p.policyRules);
      break;
    case kTagIconType:
      // The type depends on the icon itself, so an entry has both fields or neither when both are
      // asked for.
      if (!p.icon.empty()) {
        const Bytes type = {0x01};  // PNG
        WriteDer(out, tag, type);
      }
      break;
    case kTagIcon:
      if (!p.icon.empty()) WriteDer(out, tag, p.icon);
      break;
    default:
      break;
  }
}

// Tests a profile against one search element: ICCID, AID or class. Another tag matches no profile,
// so a search by it gives an empty list, not an error.
bool Matches(const EuiccProfile& p, const DerElement& criterion) {
  // The four-iterator form of equal also compares the lengths, so a mere prefix does not match.
  const auto eq = [&](const Bytes& b) { return std::equal(b.begin(), b.end(), criterion.value.begin(), criterion.value.end()); };
  if (criterion.tag == kTagIccid) {
    Bytes bcd;
    return IccidToBcd(p.iccid, bcd) && eq(bcd);
  }
  if (criterion.tag == kTagAid) return eq(p.isdpAid);
  if (criterion.tag == kTagClass) return criterion.value.size() == 1 && criterion.value[0] == p.profileClass;
  return false;
}

}  // namespace

// Answers one complete request, or gives nullopt if it is malformed or its tag is not handled.
// Ordered responses come first, then the tags handled here, then those rsp_ takes. An ordered
// response returns before an operation runs, so profiles and forced results stay as they are.
std::optional<Bytes> Euicc::RunRequest(std::span<const std::uint8_t> request, Clock::time_point now) {
  std::size_t pos = 0;
  DerElement top;
  // The request must be exactly one element; bytes after it make it malformed.
  if (!ReadDer(request, pos, top) || pos != request.size()) return std::nullopt;
  // The longest prefix ordered for this request wins.
  const Bytes* ordered = nullptr;
  // With prefixes BF 2D and BF 2D 03 both matching, the three-byte one is used. Starting at 0 with
  // a strict comparison means an empty prefix is not chosen.
  std::size_t longest = 0;
  for (const auto& [prefix, response] : responses_)
    if (prefix.size() <= request.size() && prefix.size() > longest && std::equal(prefix.begin(), prefix.end(), request.begin())) {
      ordered = &response;
      longest = prefix.size();
    }
  if (ordered) return *ordered;
  switch (top.tag) {
    case kTagGetProfilesInfo: {
      std::vector<DerElement> body;
      if (!ReadDerList(top.value, body)) return std::nullopt;
      // Taken after the body has parsed, so a malformed request does not use up the forced result.
      // Unlike in the other operations, a forced 0 also replaces the normal answer, with the code
      // under 0x81.
      const int forced = TakeForcedResult(kTagGetProfilesInfo);
      if (forced >= 0) {
        const Bytes code = {static_cast<std::uint8_t>(forced)};
        Bytes inner;
        WriteDer(inner, 0x81, code);
        Bytes out;
        WriteDer(out, kTagGetProfilesInfo, inner);
        return out;
      }
      return GetProfilesInfo(top.value);
    }
    case kTagSetNickname:
      return SetNickname(top.value);
    case kTagMemoryReset:
      return MemoryReset(top.value);
    case kTagGetEuiccData:
      return GetEuiccData();
    case kTagEnable:
    case kTagDisable:
    case kTagDelete: {
      // A profile operation that succeeds leaves a pending notification.
      std::vector<DerElement> body;
      ReadDerList(top.value, body);
      // Enable and disable wrap the profile identifier in A0, while delete carries it directly as
      // its body.
      const DerElement* which = top.tag == kTagDelete ? nullptr : Find(body, 0xA0);
      // The ICCID has to be fetched before the operation runs, because DeleteProfile removes the
      // entry that holds it. A missing identifier becomes an empty span, for which FindProfile
      // gives -1.
      const int index = FindProfile(top.tag == kTagDelete ? top.value : which ? which->value : std::span<const std::uint8_t>());
      Bytes iccid;
      if (index >= 0) IccidToBcd(profiles_[static_cast<std::size_t>(index)].iccid, iccid);
      Bytes answer = top.tag == kTagDelete ? DeleteProfile(top.value) : EnableOrDisable(top.tag, top.value, now);
      // Looks for the ending 80 01 00 that ResultAnswer writes on success. A forced kDone has the
      // same ending, so it leaves a notification too, provided the profile exists.
      if (index >= 0 && answer.size() >= 3 && answer[answer.size() - 1] == kDone && answer[answer.size() - 3] == 0x80)
        rsp_.ProfileOperation(top.tag == kTagEnable    ? EuiccRsp::kEnable
                              : top.tag == kTagDisable ? EuiccRsp::kDisable
                                                       : EuiccRsp::kDelete,
                              iccid);
      return answer;
    }
    default:
      if (EuiccRsp::Takes(top.tag)) return rsp_.Run(*this, top.tag, top.value);
      return std::nullopt;
  }
}

// A forced result works once: it is removed as it is read. -1 means none was set, which keeps 0
// free as a real result.
int Euicc::TakeForcedResult(std::uint32_t tag) {
  const auto it = forcedResults_.find(tag);
  if (it == forcedResults_.end()) return -1;
  const int result = it->second;
  forcedResults_.erase(it);
  return result;
}

// Builds the profile list: one E3 entry for each matching profile, all of them inside A0. If none
// matches, the answer is BF 2D 02 A0 00.
Bytes Euicc::GetProfilesInfo(std::span<const std::uint8_t> bodyBytes) {
  std::vector<DerElement> body;
  ReadDerList(bodyBytes, body);
  // Without a readable tag list, all the card's tags count as asked for. An empty but valid list
  // asks for none and gives empty entries.
  std::vector<std::uint32_t> asked(std::begin(kCardOrder), std::end(kCardOrder));
  if (const DerElement* list = Find(body, 0x5C)) {
    std::vector<std::uint32_t> tags;
    if (ReadTagList(list->value, tags)) asked = tags;
  }
  std::vector<DerElement> criteria;
  if (const DerElement* search = Find(body, 0xA0)) ReadDerList(search->value, criteria);

  Bytes entries;
  for (const auto& p : profiles_) {
    // Only the first search element filters; without one, every profile is listed.
    if (!criteria.empty() && !Matches(p, criteria.front())) continue;
    Bytes entry;
    // Walking the card's order, not the request's, keeps the output order fixed and ignores
    // requested tags the card does not list.
    for (std::uint32_t tag : kCardOrder)
      if (std::find(asked.begin(), asked.end(), tag) != asked.end()) WriteProfileTag(entry, p, tag);
    WriteDer(entries, 0xE3, entry);
  }
  Bytes ok;
  WriteDer(ok, 0xA0, entries);
  Bytes out;
  WriteDer(out, kTagGetProfilesInfo, ok);
  return out;
}

Bytes Euicc::GetEuiccData() {
  Bytes eid;
  FromHex(eid_, eid);
  Bytes inner;
  // The EID travels under 0x5A, the same tag number that marks the ICCID in a profile entry.
  WriteDer(inner, kTagIccid, eid);
  Bytes out;
  WriteDer(out, kTagGetEuiccData, inner);
  return out;
}

// Returns an index into profiles_, or -1 for a malformed, empty or unknown identifier. The index
// holds only until a profile is removed. A class is refused as identifier, since several profiles
// may share one.
int Euicc::FindProfile(std::span<const std::uint8_t> identifier) {
  std::vector<DerElement> ids;
  if (!ReadDerList(identifier, ids) || ids.empty()) return -1;
  for (std::size_t i = 0; i < profiles_.size(); ++i)
    if (Matches(profiles_[i], ids.front()) && ids.front().tag != kTagClass) return static_cast<int>(i);
  return -1;
}

// Switches one profile on or off. The checks run first, then a forced result may override their
// outcome, and the states change last, so a refused request leaves the profiles as they were.
Bytes Euicc::EnableOrDisable(std::uint32_t tag, std::span<const std::uint8_t> bodyBytes, Clock::time_point now) {
  std::vector<DerElement> body;
  ReadDerList(bodyBytes, body);
  const DerElement* which = Find(body, 0xA0);
  const DerElement* refresh = Find(body, 0x81);
  const int index = which ? FindProfile(which->value) : -1;

  int result = kDone;
  if (index < 0) {
    result = kNotFound;
  } else if (tag == kTagEnable) {
    // Enabling a profile also disables the current one, so the current profile's rule against
    // disabling can block it.
    const EuiccProfile* current = EnabledProfile();
    if (profiles_[index].state != kProfileDisabled) result = kWrongState;
    else if (current && current->DisableForbidden()) result = kPolicy;
  } else {
    if (profiles_[index].state != kProfileEnabled) result = kWrongState;
    else if (profiles_[index].DisableForbidden()) result = kPolicy;
  }
  // Taken whether or not the checks passed, so it is spent on this request and does not leak into
  // a later one.
  const int forced = TakeForcedResult(tag);
  if (forced >= 0 && forced != kDone) return ResultAnswer(tag, forced);
  // A forced kDone hides a failed check in the answer, but the profile states still do not change.
  // If the checks passed, it makes no difference.
  if (result != kDone) return ResultAnswer(tag, forced == kDone ? kDone : result);

  if (tag == kTagEnable) {
    // Switching off the enabled profile first keeps at most one profile enabled.
    for (auto& p : profiles_)
      if (p.state == kProfileEnabled) p.state = kProfileDisabled;
    profiles_[index].state = kProfileEnabled;
  } else {
    profiles_[index].state = kProfileDisabled;
  }
  // The refresh flag counts only as a single nonzero byte; when it is absent or zero, the switch
  // happens without a scheduled refresh.
  if (refresh && refresh->value.size() == 1 && refresh->value[0] != 0) ScheduleRefresh(now);
  return ResultAnswer(tag, kDone);
}

// Removes a profile that is disabled and not protected by its rules. The state is checked before
// the rule, so an enabled, protected profile reports kWrongState. Forced results act as in
// EnableOrDisable.
Bytes Euicc::DeleteProfile(std::span<const std::uint8_t> body) {
  const int index = FindProfile(body);
  int result = kDone;
  if (index < 0) result = kNotFound;
  else if (profiles_[index].state != kProfileDisabled) result = kWrongState;
  else if (profiles_[index].DeleteForbidden()) result = kPolicy;
  const int forced = TakeForcedResult(kTagDelete);
  if (forced >= 0 && forced != kDone) return ResultAnswer(kTagDelete, forced);
  if (result != kDone) return ResultAnswer(kTagDelete, forced == kDone ? kDone : result);
  // Later profiles move down by one here, so indices found earlier no longer fit.
  profiles_.erase(profiles_.begin() + index);
  return ResultAnswer(kTagDelete, kDone);
}

// Stores the nickname for the profile named by its ICCID. A request without a nickname element
// gets kNotFound, just like an unknown profile. An empty nickname is stored and clears the old
// one, and the profile list then omits the field.
Bytes Euicc::SetNickname(std::span<const std::uint8_t> bodyBytes) {
  std::vector<DerElement> body;
  ReadDerList(bodyBytes, body);
  const DerElement* iccid = Find(body, kTagIccid);
  const DerElement* nickname = Find(body, kTagNickname);
  int index = -1;
  if (iccid)
    for (std::size_t i = 0; i < profiles_.size() && index < 0; ++i)
      if (Matches(profiles_[i], *iccid)) index = static_cast<int>(i);
  const int forced = TakeForcedResult(kTagSetNickname);
  if (forced >= 0 && forced != kDone) return ResultAnswer(kTagSetNickname, forced);
  if (index < 0 || !nickname) return ResultAnswer(kTagSetNickname, kNotFound);
  profiles_[index].nickname.assign(nickname->value.begin(), nickname->value.end());
  return ResultAnswer(kTagSetNickname, kDone);
}

// Deletes profiles by class and can clear the default server address, as the option bits select.
// Neither a profile's state nor its policy rules are consulted, so an enabled profile goes too.
Bytes Euicc::MemoryReset(std::span<const std::uint8_t> bodyBytes) {
  std::vector<DerElement> body;
  ReadDerList(bodyBytes, body);
  const DerElement* options = Find(body, 0x82);
  // resetOptions, a BIT STRING: the unused-bit count, then the bits.
  const std::uint8_t bits = options && options->value.size() == 2 ? options->value[1] : 0;
  // The value 05 C0 selects operational and test profiles but not the address. An option value
  // that is not two bytes long selects nothing.
  const bool operational = bits & 0x80;
  const bool test = bits & 0x40;
  const bool address = bits & 0x20;
  const int forced = TakeForcedResult(kTagMemoryReset);
  // A forced error returns before anything is erased; a forced kDone lets the reset run normally.
  if (forced >= 0 && forced != kDone) return ResultAnswer(kTagMemoryReset, forced);
  const std::size_t before = profiles_.size();
  std::erase_if(profiles_, [&](const EuiccProfile& p) {
    return (operational && p.profileClass == kProfileClassOperational) || (test && p.profileClass == kProfileClassTest);
  });
  // Has to be read before the next line resets the flag, since it decides whether the reset did
  // anything.
  const bool cleared = address && defaultSmdpAddress_;
  if (address) defaultSmdpAddress_ = false;
  if (address) rsp_.SetDefaultDp(std::nullopt);
  // If no profile was removed and no address was set, there was nothing to reset, which is
  // reported as kNotFound.
  if (profiles_.size() == before && !cleared) return ResultAnswer(kTagMemoryReset, kNotFound);
  return ResultAnswer(kTagMemoryReset, kDone);
}

}  // namespace sim
