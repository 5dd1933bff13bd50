/*
 * Checks the string class in its wide and narrow forms, and the string array, against tables of
 * literal results. The cases cover formatting, searching, changes in place, comparison and
 * conversion between the two widths, with much weight on arguments out of range. The tests share
 * no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

namespace {

TEST(CString, FormatFollowsMicrosoftConventions) {
  // %s takes the string's own width and %S the other one, so their arguments swap between the wide
  // and the narrow format. 1 << 40 needs more than 32 bits, which proves %I64d, and %5.2f pads
  // 3.14 to five places.
  CStringW w;
  w.Format(L"%s|%S|%d|%02d|%x|%c|%%|%I64d|%5.2f|%ls|%hs", L"wide", "narrow", -7, 5, 255, L'Z',
           static_cast<long long>(1) << 40, 3.14159, L"l", "h");
  EXPECT_EQ(w, L"wide|narrow|-7|05|ff|Z|%|1099511627776| 3.14|l|h");
  CStringA a;
  a.Format("%s|%S|%c|%C", "n", L"w\u00e9", 'x', L'y');
  EXPECT_EQ(a, "n|w\xc3\xa9|x|y");
  w.Format(L"[%s]", L"");
  EXPECT_EQ(w, L"[]");
  CStringW big;
  big.Format(L"%s", std::wstring(5000, L'q').c_str());
  EXPECT_EQ(big.GetLength(), 5000);
  w = L"a";
  w.AppendFormat(L"%d-%s", 1, L"b");
  EXPECT_EQ(w, L"a1-b");
}

TEST(CString, SearchAndExtractTable) {
  const CStringW s = L"+CGSN: 865903040123456\r\nOK";
  // The prefix takes 7 characters, the digits 15 and the line end 2, which puts OK at 24.
  EXPECT_EQ(s.Find(L"OK"), 24);
  EXPECT_EQ(s.Find(L'C'), 1);
  EXPECT_EQ(s.Find(L'C', 2), -1);
  EXPECT_EQ(s.Find(L"zz"), -1);
  EXPECT_EQ(s.Find(L"OK", 100), -1);
  EXPECT_EQ(s.ReverseFind(L'\n'), 23);
  EXPECT_EQ(s.Mid(7, 15), L"865903040123456");
  EXPECT_EQ(s.Mid(100), L"");
  // A negative start counts as 0 and the length is kept, so two characters come back.
  EXPECT_EQ(s.Mid(-3, 2), L"+C");
  EXPECT_EQ(s.Left(5), L"+CGSN");
  EXPECT_EQ(s.Left(-1), L"");
  EXPECT_EQ(s.Right(2), L"OK");
  EXPECT_EQ(s.Right(999), s);
  EXPECT_EQ(CStringW(L"1234abc").SpanIncluding(L"0123456789"), L"1234");
  EXPECT_EQ(CStringW(L"abc,def").SpanExcluding(L","), L"abc");

  int pos = 0;
  const CStringW list = L",a,,b c,";
  std::vector<std::wstring> tokens;
  // The end is signalled by pos becoming -1, not by an empty token. Leading, doubled and trailing
  // separators yield no tokens.
  for (CStringW t = list.Tokenize(L", ", pos); pos != -1; t = list.Tokenize(L", ", pos)) tokens.push_back(t.str());
  EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST(CString, ChangesTable) {
  CStringW s = L"  \t hello world \r\n";
  EXPECT_EQ(CStringW(s).Trim(), L"hello world");
  EXPECT_EQ(CStringW(s).TrimLeft(), L"hello world \r\n");
  EXPECT_EQ(CStringW(s).TrimRight(), L"  \t hello world");
  EXPECT_EQ(CStringW(L"xxabcxx").Trim(L'x'), L"abc");
  EXPECT_EQ(CStringW(L"\"q\"").Trim(L"\""), L"q");
  EXPECT_EQ(CStringW(L"MiXeD").MakeUpper(), L"MIXED");
  EXPECT_EQ(CStringW(L"MiXeD").MakeLower(), L"mixed");

  CStringW r = L"a\r\nb\r\nc";
  EXPECT_EQ(r.Replace(L"\r\n", L"\n"), 2);
  EXPECT_EQ(r, L"a\nb\nc");
  // An empty search text matches nothing, so the string stays as it is.
  EXPECT_EQ(r.Replace(L"", L"x"), 0);
  EXPECT_EQ(r.Replace(L'\n', L','), 2);
  EXPECT_EQ(r, L"a,b,c");
  EXPECT_EQ(r.Remove(L','), 2);
  EXPECT_EQ(r, L"abc");
  // Delete and Insert return the new length. A position past the end deletes nothing, while an
  // insert there appends.
  EXPECT_EQ(r.Delete(1), 2);
  EXPECT_EQ(r, L"ac");
  EXPECT_EQ(r.Delete(5, 3), 2);
  EXPECT_EQ(r.Insert(1, L"b"), 3);
  EXPECT_EQ(r.Insert(99, L'd'), 4);
  EXPECT_EQ(r, L"abcd");

  CStringW b;
  wchar_t* p = b.GetBuffer(16);
  wcscpy(p, L"buf");
  // Sets the length from the terminator written into the buffer: 3, not the 16 asked for.
  b.ReleaseBuffer();
  EXPECT_EQ(b.GetLength(), 3);
  EXPECT_EQ(b, L"buf");
}

TEST(CString, ComparisonsAndConversions) {
  CStringW a = L"Abc";
  EXPECT_TRUE(a == L"Abc");
  EXPECT_TRUE(L"Abc" == a);
  EXPECT_TRUE(a != L"abc");
  EXPECT_EQ(a.CompareNoCase(L"aBC"), 0);
  EXPECT_LT(a.CompareNoCase(L"abd"), 0);
  EXPECT_GT(a.Compare(L"Ab"), 0);
  EXPECT_TRUE(CStringW(L"a") < CStringW(L"b"));
  EXPECT_EQ(a + L"d" + L'e', L"Abcde");
  EXPECT_EQ(a.GetAt(1), L'b');
  EXPECT_EQ(a.GetAt(9), L'\0');

  // The literal is split before the e, which would otherwise be read as another hex digit of \x9f.
  const CStringA narrow = "Gr\xc3\xbc\xc3\x9f" "e";
  const CStringW wide(narrow);
  EXPECT_EQ(wide, L"Gr\u00fc\u00dfe");
  EXPECT_EQ(CStringA(wide), narrow);
  const wchar_t* raw = wide;
  EXPECT_EQ(std::wstring(raw), L"Gr\u00fc\u00dfe");
  CStringW fromNull(static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(CStringArray, AddGetRemove) {
  CStringArray arr;
  EXPECT_EQ(arr.Add(L"a"), 0);
  arr.Add(L"b");
  arr.Add(L"c");
  EXPECT_EQ(arr.GetCount(), 3);
  EXPECT_EQ(arr.GetAt(1), L"b");
  // An index past the end gives an empty string.
  EXPECT_EQ(arr.GetAt(7), L"");
  arr.RemoveAt(0);
  EXPECT_EQ(arr[0], L"b");
  arr.InsertAt(0, L"z");
  EXPECT_EQ(arr.GetAt(0), L"z");
  arr.RemoveAll();
  EXPECT_TRUE(arr.IsEmpty());
}

}  // namespace
