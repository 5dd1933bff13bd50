#include "module_info/EsimReplyRules.h"

#include "app/TextTools.h"
#include "module_info/WideToAnsiString.h"

namespace esim_reply {

namespace {

// The text left of the first occurrence of the mark; nothing without it.
CStringW CutBeforeFirst(const CStringW& text, const wchar_t* mark) {
  const int at = text.Find(mark);
  return at < 0 ? CStringW() : text.Left(at);
}

// The text left of the last occurrence of the character; nothing without it.
CStringW CutBeforeLast(const CStringW& text, wchar_t mark) {
  const int at = text.ReverseFind(mark);
  return at < 0 ? CStringW() : text.Left(at);
}

// The text right of the first occurrence of the character; all without it.
CStringW KeepAfterFirst(const CStringW& text, wchar_t mark) {
  const int at = text.Find(mark);
  return at < 0 ? text : text.Mid(at + 1);
}

// The upper-cased reply after its first line end.
CStringW AfterFirstLine(const CStringW& reply) {
  CStringW text = reply;
  text.MakeUpper();
  const int at = text.Find(L"\r\n");
  return at < 0 ? text : text.Mid(at + 2);
}

CStringW Fallback(const CStringW& value, const CStringW& reply) {
  return value.IsEmpty() ? CutBeforeFirst(reply, L"OK") : value;
}

CStringW CutBeforeLastCr(const CStringW& text) { return CutBeforeLast(text, L'\r'); }

}  // namespace

bool IsOk(const CStringW& reply) { return reply.Find(L"OK") >= 0 || reply.Find(L"ok") >= 0; }

std::vector<CStringW> ReplyLines(const CStringW& reply) {
  CStringArray codes;
  CStringArray lines;
  CStringArray fields;
  CStringArray quoted;
  CTextTools::GetInstance()->ParseAtReply(CStringA(WideToAnsiString(reply).c_str()), codes, lines, fields, quoted);
  std::vector<CStringW> out;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) out.push_back(lines.GetAt(i));
  return out;
}

CStringW ValueLine(const std::vector<CStringW>& lines) {
  const std::size_t index = lines.size() >= 3 ? 1 : 0;
  return index < lines.size() ? lines[index] : CStringW();
}

int RecognizeModule(const CStringW& upperText, CStringW* word) {
  static const wchar_t* const kWords[] = {L"KT610", L"KT380", L"KT590"};
  for (int type = 0; type < 3; ++type) {
    if (upperText.Find(kWords[type]) >= 0) {
      if (word) *word = kWords[type];
      return type;
    }
  }
  return kModuleUnknown;
}

CStringW ModelText(int moduleType, const CStringW& upperText) {
  if (moduleType == kModuleKt590) return upperText;
  CStringW text = upperText;
  // A line holds no line end and no result: those cuts apply only where the
  // marks are there, so the model word itself is kept.
  const auto cutIfPresent = [](CStringW& t, const wchar_t* mark) {
    const int at = t.Find(mark);
    if (at >= 0) t = t.Left(at);
  };
  const auto cutLastCr = [](CStringW& t) {
    const int at = t.ReverseFind(L'\r');
    if (at >= 0) t = t.Left(at);
  };
  if (text.Find(L':') < 0) {
    if (moduleType == kModuleKt610 && text.Find(L"AT+CGMM") >= 0) {
      const int at = text.Find(L"\r\n");
      text = at < 0 ? CStringW() : text.Mid(at + 2);
    }
    cutIfPresent(text, L"OK");
    cutLastCr(text);
    return text;
  }
  cutIfPresent(text, L"OK");
  cutLastCr(text);
  text = KeepAfterFirst(text, L':');
  text.Remove(L'"');
  cutIfPresent(text, L",");
  return text;
}

CStringW RuleQ(const CStringW& reply) {
  const CStringW text = CutBeforeLast(CutBeforeFirst(AfterFirstLine(reply), L"OK"), L'"');
  return Fallback(KeepAfterFirst(text, L'"'), reply);
}

CStringW RuleL(const CStringW& reply) {
  return Fallback(CutBeforeLastCr(CutBeforeFirst(AfterFirstLine(reply), L"OK")), reply);
}

CStringW RuleC(const CStringW& reply) {
  return Fallback(KeepAfterFirst(CutBeforeLastCr(CutBeforeFirst(AfterFirstLine(reply), L"OK")), L':'), reply);
}

CStringW RuleD(const CStringW& reply) {
  CStringW line = ValueLine(ReplyLines(reply));
  line.MakeUpper();
  return KeepAfterFirst(CutBeforeLast(line, L'"'), L'"');
}

CStringW UpToLastQuote(const CStringW& reply) {
  const int at = reply.ReverseFind(L'"');
  return at < 0 ? CStringW() : reply.Left(at + 1);
}

bool HoldsZero(const CStringW& text) { return text.Find(L'0') >= 0; }

}  // namespace esim_reply
