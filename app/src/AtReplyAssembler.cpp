#include "app/AtReplyAssembler.h"

#include "app/AtCommandName.h"
#include "app/AtResultLine.h"
#include "app/UnsolicitedCodes.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string_view WithoutLineEnds(std::string_view s) {
  while (!s.empty() && IsLineEnd(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a whole line (one that a line end follows) of `bytes` is a final
// result line.
bool HoldsFinalLine(std::string_view bytes) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!IsLineEnd(bytes[i])) continue;
    if (i > start && ClassifyResultLine(bytes.substr(start, i - start)) != AtFinalResult::kNone) return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

CAtReplyAssembler::CAtReplyAssembler(std::string_view command, std::string_view lateCommand)
    : command_(WithoutLineEnds(command)) {
  if (command_.empty() || WithoutLineEnds(lateCommand).empty()) return;
  latePending_ = true;
  const std::string_view late = AtCommandName(lateCommand);
  // Only a "+NAME" command's answer can be told by its lines.
  if (late.size() > 1 && late.front() == '+' && !CommandAsksFor(command_, late)) lateName_ = late;
}

CAtReplyAssembler CAtReplyAssembler::LateAnswer(std::string_view timedOutCommand) {
  CAtReplyAssembler late(timedOutCommand);
  late.lateOnly_ = true;
  return late;
}

bool CAtReplyAssembler::Take(std::string_view chunk) {
  if (complete_) {
    // The LF of the final line's CR LF, cut off by a read boundary. NULs
    // between the two are dropped as anywhere else: a chunk of nothing but
    // NULs leaves the CR waiting for its LF.
    if (crAtEnd_) {
      const std::size_t first = chunk.find_first_not_of('\0');
      if (first == std::string_view::npos) return true;
      chunk.remove_prefix(first);
      if (chunk.front() == '\n') {
        if (crInReply_) reply_ += '\n';
        chunk.remove_prefix(1);
      }
    }
    crAtEnd_ = false;
    leftover_.append(chunk);
    return true;
  }
  const std::size_t before = pending_.size();
  for (const char c : chunk)
    if (c != '\0') pending_ += c;
  // Nothing but NULs came: nothing changes, and a CR at the end of the last
  // chunk still waits for its LF.
  if (pending_.size() == before) return false;
  Consume();
  return complete_;
}

void CAtReplyAssembler::Consume() {
  std::size_t pos = 0;
  // A read boundary between the CR and the LF of one line end: the LF goes
  // where that CR went.
  if (crAtEnd_ && !pending_.empty() && pending_.front() == '\n') {
    if (crInReply_) {
      reply_ += '\n';
      if (blankTail_ > 0) ++blankTail_;
    }
    pos = 1;
  }
  crAtEnd_ = false;
  for (;;) {
    while (!complete_) {
      std::size_t end = pos;
      while (end < pending_.size() && !IsLineEnd(pending_[end])) ++end;
      if (end == pending_.size()) break;  // the line has not ended yet
      // The line end: CR LF, a lone CR or a lone LF. A CR at the very end of
      // what came may still get its LF: the line counts as ended all the same.
      std::size_t after = end + 1;
      if (pending_[end] == '\r' && after < pending_.size() && pending_[after] == '\n') ++after;
      const std::size_t size = reply_.size();
      AddLine(std::string_view(pending_).substr(pos, end - pos), std::string_view(pending_).substr(end, after - end));
      crAtEnd_ = after == pending_.size() && after == end + 1 && pending_[end] == '\r';
      crInReply_ = reply_.size() > size && reply_.back() == '\r';
      pos = after;
    }
    // A timed-out command's answer and this command's own in one chunk: the
    // first of the two whole replies is the late one.
    if (!complete_ || !latePending_ || !HoldsFinalLine(std::string_view(pending_).substr(pos))) break;
    DropReplyAsLate();
  }
  if (complete_) {
    leftover_.append(pending_, pos, std::string::npos);
    pending_.clear();
  } else {
    pending_.erase(0, pos);
  }
}

bool CAtReplyAssembler::IsEcho(std::string_view text) const {
  return !echoSeen_ && !keptText_ && !command_.empty() && text == command_;
}

bool CAtReplyAssembler::IsNoise(std::string_view text) const { return !binary_ && !IsCleanLineText(text); }

void CAtReplyAssembler::AddLateLine(std::string_view text) {
  if (text.empty()) return;
  removed_.push_back({Removal::kLate, std::string(text)});
  if (ClassifyResultLine(text) != AtFinalResult::kNone) {
    inLateAnswer_ = false;
    complete_ = lateOnly_;
  }
}

void CAtReplyAssembler::AddLine(std::string_view text, std::string_view end) {
  if (inLateAnswer_) {
    if (IsNoise(text))
      removed_.push_back({Removal::kNoise, std::string(text)});
    else
      AddLateLine(text);
    return;
  }
  if (urcBody_ && !text.empty()) {
    // The message of an unsolicited code that carries one goes with it.
    removed_.push_back({Removal::kUnsolicited, std::string(text)});
    urcBody_ = false;
    return;
  }
  if (text.empty()) {
    if (lateOnly_) return;
    reply_.append(end);
    blankTail_ = end.size();
    return;
  }
  Removal why;
  if (IsNoise(text)) {
    why = Removal::kNoise;
  } else if (IsEcho(text)) {
    why = Removal::kEcho;
    echoSeen_ = true;
  } else if (IsUnsolicitedLine(text, command_)) {
    why = Removal::kUnsolicited;
    urcBody_ = UnsolicitedLineHasBody(text);
  } else if (lateOnly_) {
    AddLateLine(text);
    return;
  } else if (!keptText_ && !lateName_.empty() && LineHasPrefix(text, lateName_)) {
    why = Removal::kLate;
    inLateAnswer_ = ClassifyResultLine(text) == AtFinalResult::kNone;
    lateName_.clear();
    latePending_ = false;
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

void CAtReplyAssembler::DropReplyAsLate() {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= reply_.size(); ++i) {
    if (i < reply_.size() && !IsLineEnd(reply_[i])) continue;
    if (i > start) removed_.push_back({Removal::kLate, reply_.substr(start, i - start)});
    start = i + 1;
  }
  reply_.clear();
  keptText_ = false;
  blankTail_ = 0;
  complete_ = false;
  latePending_ = false;
  lateName_.clear();
}

void CAtReplyAssembler::FinishPartial() {
  if (complete_ || pending_.empty()) return;
  const std::string partial = std::move(pending_);
  pending_.clear();
  if (IsNoise(partial)) {
    removed_.push_back({Removal::kNoise, partial});
    return;
  }
  if (IsEcho(partial)) {
    removed_.push_back({Removal::kEcho, partial});
    echoSeen_ = true;
    return;
  }
  if (lateOnly_) {
    AddLateLine(partial);
    return;
  }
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
