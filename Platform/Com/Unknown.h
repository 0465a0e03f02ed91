// Stands in for COM's IUnknown (unknwn.h) and gives the stand-ins two helpers: ComObject, the
// reference count and QueryInterface of an object implementing one interface chain, and ComPtr, a
// counted reference that releases on scope exit. Does not provide apartments, marshalling or
// aggregation.
#pragma once

#include <atomic>
#include <utility>

#include "Platform/Com/Guid.h"

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

namespace platform {

// Base of every stand-in COM object: starts with one reference (the creator's), deletes itself
// when the last reference goes. Thread-safe counting; the object's own state is not.
template <class Interface>
class ComObject : public Interface {
 public:
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || Implements(iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  ComObject() = default;
  // True for every interface of the chain the object answers besides IUnknown.
  virtual bool Implements(REFIID iid) const = 0;

 private:
  std::atomic<ULONG> m_references{1};
};

// A counted reference. Construction from a raw pointer adopts the reference (as CComPtr::Attach);
// Copy adds one.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* adopted) : m_object(adopted) {}
  ComPtr(const ComPtr& other) : m_object(other.m_object) {
    if (m_object) m_object->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Adds a reference to a pointer the caller keeps.
  static ComPtr Share(T* object) {
    if (object) object->AddRef();
    return ComPtr(object);
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  T* Detach() { return std::exchange(m_object, nullptr); }
  void Reset() {
    if (m_object) std::exchange(m_object, nullptr)->Release();
  }
  // For out parameters: releases what is held and hands out the slot.
  T** Out() {
    Reset();
    return &m_object;
  }

 private:
  T* m_object = nullptr;
};

// Creates a stand-in object holding its first reference.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform
