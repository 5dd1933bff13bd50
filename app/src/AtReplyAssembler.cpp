#include "app/AtReplyAssembler.h"

#include <cstdio>

#include "app/AtCommandName.h"
#include "app/AtResultLine.h"
#include "app/UnsolicitedCodes.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsNoise(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
  }
  return false;
}

std::string_view WithoutLineEnds(std::string_view s) {
  while (!s.empty() && IsLineEnd(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

CAtReplyAssembler::CAtReplyAssembler(std::string_view command, std::string_view lateCommand)
    : command_(WithoutLineEnds(command)) {
  const std::string_view late = AtCommandName(lateCommand);
  // Only a "+NAME" command's answer can be told by its lines.
  if (late.size() > 1 && late.front() == '+' && !CommandAsksFor(command_, late)) lateName_ = late;
}

bool CAtReplyAssembler::Take(std::string_view chunk) {
  if (complete_) {
    leftover_.append(chunk);
    return true;
  }
  for (const char c : chunk)
    if (c != '\0') pending_ += c;
  Consume();
  return complete_;
}

void CAtReplyAssembler::Consume() {
  std::size_t pos = 0;
  while (!complete_) {
    std::size_t end = pos;
    while (end < pending_.size() && !IsLineEnd(pending_[end])) ++end;
    if (end == pending_.size()) break;  // the line has not ended yet
    // The line end: CR LF, a lone CR or a lone LF. A CR at the very end of
    // what came may still get its LF: the line counts as ended all the same.
    std::size_t after = end + 1;
    if (pending_[end] == '\r' && after < pending_.size() && pending_[after] == '\n') ++after;
    AddLine(std::string_view(pending_).substr(pos, end - pos), std::string_view(pending_).substr(end, after - end));
    pos = after;
  }
  if (complete_) {
    // An LF that completes the final line's CR LF belongs to the reply.
    if (pos < pending_.size() && pending_[pos] == '\n' && !reply_.empty() && reply_.back() == '\r') {
      reply_ += '\n';
      ++pos;
    }
    leftover_.append(pending_, pos, std::string::npos);
    pending_.clear();
  } else {
    pending_.erase(0, pos);
  }
}

void CAtReplyAssembler::AddLine(std::string_view text, std::string_view end) {
  if (inLateAnswer_) {
    if (!text.empty()) removed_.push_back({Removal::kLate, std::string(text)});
    inLateAnswer_ = text.empty() || ClassifyResultLine(text) == AtFinalResult::kNone;
    return;
  }
  if (text.empty()) {
    reply_.append(end);
    blankTail_ = end.size();
    return;
  }
  const bool first = !sawText_;
  sawText_ = true;
  Removal why;
  if (IsNoise(text)) {
    why = Removal::kNoise;
  } else if (first && !command_.empty() && text == command_) {
    why = Removal::kEcho;
  } else if (IsUnsolicitedLine(text, command_)) {
    why = Removal::kUnsolicited;
  } else if (!keptText_ && !lateName_.empty() && LineHasPrefix(text, lateName_)) {
    why = Removal::kLate;
    inLateAnswer_ = ClassifyResultLine(text) == AtFinalResult::kNone;
    lateName_.clear();
  } else {
    reply_.append(text);
    reply_.append(end);
    keptText_ = true;
    blankTail_ = 0;
    complete_ = !command_.empty() && ClassifyResultLine(text) != AtFinalResult::kNone;
    return;
  }
  removed_.push_back({why, std::string(text)});
  // An unsolicited line comes framed by line ends: the blank line end in
  // front of it goes with it.
  if ((why == Removal::kUnsolicited || why == Removal::kLate) && blankTail_ > 0) reply_.resize(reply_.size() - blankTail_);
  blankTail_ = 0;
}

void CAtReplyAssembler::FinishPartial() {
  if (complete_ || pending_.empty()) return;
  const std::string partial = std::move(pending_);
  pending_.clear();
  if (IsNoise(partial)) {
    removed_.push_back({Removal::kNoise, partial});
    return;
  }
  if (!sawText_ && !command_.empty() && partial == command_) {
    removed_.push_back({Removal::kEcho, partial});
    return;
  }
  sawText_ = true;
  reply_ += partial;
  keptText_ = true;
}

std::string CAtReplyAssembler::Reply() {
  FinishPartial();
  return reply_;
}

bool CAtReplyAssembler::Empty() {
  FinishPartial();
  return !keptText_;
}

std::vector<CAtReplyAssembler::RemovedLine> CAtReplyAssembler::TakeRemoved() {
  std::vector<RemovedLine> taken;
  taken.swap(removed_);
  return taken;
}

std::string PrintableLine(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}
