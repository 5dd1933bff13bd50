// CFieldPage: a simple page whose displayed values are N text fields. Its
// reply handler writes the fields on a result pump's thread; at a flush the
// dispatcher sends a snapshot of the fields as the page's "pageshow" payload.
#pragma once

#include <memory>
#include <mutex>

#include "orvessa/PageObject.h"
#include "orvessa/PageTextField.h"

template <int N>
class CFieldPage : public CPageObject {
 public:
  static constexpr int kFieldCount = N;
  using Fields = PageTextFields<N>;

  using CPageObject::CPageObject;

  // Copies all texts and changed marks into `out` and clears the page's marks.
  void TakeFieldsSnapshot(Fields* out) {
    if (!out) return;
    std::lock_guard<std::mutex> guard(m_fieldLock);
    m_fields.TakeSnapshot(*out);
  }
  // A copy of the texts and marks, the page's marks left as they are (for
  // Export on the UI thread).
  Fields CopyFields() {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    return m_fields;
  }
  // Sends a new snapshot asynchronously.
  void SendFieldPayload() {
    auto payload = std::make_unique<Fields>();
    TakeFieldsSnapshot(payload.get());
    SendPageShow(std::move(payload), true);
  }

 protected:
  // Stores a text and marks it changed.
  void SetField(int index, const CStringW& text) {
    if (index < 0 || index >= N) return;
    std::lock_guard<std::mutex> guard(m_fieldLock);
    m_fields.fields[index].text = text;
    m_fields.fields[index].changed = 1;
  }

  // Stores a text without marking it (its control is already set).
  void SetFieldUnmarked(int index, const CStringW& text) {
    if (index < 0 || index >= N) return;
    std::lock_guard<std::mutex> guard(m_fieldLock);
    m_fields.fields[index].text = text;
  }

  std::mutex m_fieldLock;
  Fields m_fields;
};
