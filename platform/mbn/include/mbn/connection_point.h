// Connection points: an object that raises events offers one point per event
// interface through IConnectionPointContainer; a receiver advises a sink on
// it and gets a cookie back, and unadvises with that cookie. Unadvise returns
// once no event call into that sink is running any more (unless it is called
// from inside such a call), so the sink may be freed right after it.
#pragma once

#include "com/com.h"

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

inline constexpr IID IID_IConnectionPoint{0x93D2E40C, 0x97FB, 0x4A43, {0x8C, 0x26, 0x48, 0xB1, 0xE9, 0x09, 0x21, 0x14}};
inline constexpr IID IID_IConnectionPointContainer{
    0x0BC049A3, 0x4A79, 0x45F2, {0x89, 0x2B, 0xAD, 0x46, 0x65, 0x89, 0xE8, 0xC5}};
