// Objects that receive messages and commands through a message map: a
// static table per class (BEGIN_MESSAGE_MAP / END_MESSAGE_MAP) whose entries
// call the class's handlers, searched from the most derived class to its
// bases.
#pragma once

#include "win32/window.h"

#define afx_msg

class CCmdTarget;

// Calls one handler of the class that owns the map entry.
using AFX_PMSG_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// One row of a message map. The code and id fields matter for WM_COMMAND; the macros for other
// messages set them to 0. A row for a single command has nID equal to nLastID.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;    // WM_COMMAND: the notification code (0 for commands and BN_CLICKED)
  UINT nID;      // WM_COMMAND: the first id
  UINT nLastID;  // WM_COMMAND: the last id
  AFX_PMSG_THUNK thunk;
};

// One class's rows and the way to its base class's map. The link is a function, not a pointer to
// the map, because each map is a static local built when its function first runs; this avoids
// depending on initialization order between source files.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
};

// Leaves the class in its public section, so members declared after it are public unless a new
// access label follows.
#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static const CRuntimeClass* GetThisClass();
// Adds nothing to DECLARE_DYNAMIC: CRuntimeClass holds a name and a base, with no means to create
// an object.
#define DECLARE_DYNCREATE(class_name) DECLARE_DYNAMIC(class_name)
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                   \
  const CRuntimeClass* class_name::GetThisClass() {                                      \
    static const CRuntimeClass rc{#class_name, base_class_name::GetThisClass()};        \
    return &rc;                                                                          \
  }
#define IMPLEMENT_DYNCREATE(class_name, base_class_name) IMPLEMENT_DYNAMIC(class_name, base_class_name)
// For a class without its own DECLARE_DYNAMIC this finds the inherited GetThisClass and so yields
// the record of the nearest base that has one.
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

class CObject {
 public:
  virtual ~CObject() = default;
  static const CRuntimeClass* GetThisClass();
};

class CCmdTarget : public CObject {
 public:
  // Runs the handler mapped to WM_COMMAND with this id and code.
  virtual BOOL OnCmdMsg(UINT id, int code);
  // The first entry for the message (and, for WM_COMMAND, the id and code)
  // in this object's maps, most derived first.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

 protected:
  // The static function names one class's map and serves as the base link of derived maps; the
  // virtual one finds the map of the object's actual class, where a search begins.
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Leaves the class in its protected section, so it normally stands last in the class.
#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AFX_MSGMAP* GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function and its row array, which END_MESSAGE_MAP closes, so only row macros may stand
// between the two. The rows' thunks use the ThisClass alias defined here.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// The map stores no row count, so the all-zero row with a null thunk marks the end.
#define END_MESSAGE_MAP()                                                                  \
  {0, 0, 0, 0, nullptr}                                                                    \
  }                                                                                        \
  ;                                                                                        \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                      \
  }

// Wraps a handler call in a lambda without captures, which converts to the plain function pointer
// of the row. Being inside a member function, it can reach protected handlers. The downcast is
// unchecked, so the target must really be a ThisClass. A comma in the body must stand inside
// parentheses, or it would split the macro argument.
#define MFC_THUNK(body) [](CCmdTarget * _t, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { \
  [[maybe_unused]] auto* self = static_cast<ThisClass*>(_t);                                                               \
  body                                                                                                                     \
}

// Commands and button clicks (WM_COMMAND).
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), MFC_THUNK((self->*(memberFxn))(); return 0;)},
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)
// One handler for a run of ids, told which one came: with a range of 100 to 103, command 102 calls
// it with 102, the low word of wParam.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), MFC_THUNK((self->*(memberFxn))(LOWORD(wParam)); return 0;)},
// Any message: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) {static_cast<UINT>(message), 0, 0, 0, MFC_THUNK(return (self->*(memberFxn))(wParam, lParam);)},
#define ON_REGISTERED_MESSAGE(message, memberFxn) ON_MESSAGE(message, memberFxn)

// The ON_WM_ rows take no handler name: the class must have a member with the fixed name used
// here, and the thunk unpacks wParam and lParam into its parameters.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, MFC_THUNK(self->OnPaint(); return 0;)},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, MFC_THUNK(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());)},
// Returns the handler's own result, unlike the rows whose handlers give none and which answer 0.
#define ON_WM_DEVICECHANGE() {WM_DEVICECHANGE, 0, 0, 0, MFC_THUNK(return self->OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));)},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, MFC_THUNK(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, MFC_THUNK(self->OnClose(); return 0;)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, MFC_THUNK(self->OnDestroy(); return 0;)},
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, MFC_THUNK(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)},
// Width is the low word of lParam and height the high word: 0x00C80140 arrives as 320 by 200.
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, MFC_THUNK(self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, MFC_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, MFC_THUNK(self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;)},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, MFC_THUNK(return self->OnEraseBkgnd(reinterpret_cast<HDC>(wParam));)},
