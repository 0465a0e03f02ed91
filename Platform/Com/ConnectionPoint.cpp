// The sink list of one event interface of a stand-in object.
#include "Platform/Com/ConnectionPoint.h"

#include "Platform/Com/Unknown.h"

namespace platform {

// Keeps the subscribers of one event interface and calls them when an event is raised. A source
// hands out a container, the container hands out connection points, and all of them share one list
// through a shared_ptr, so a sink advised through any of them is reached by Raise. The list owns
// one reference per sink, taken in Advise and given back by Unadvise or by the destructor.
ConnectionPointList::~ConnectionPointList() {
  for (auto& [cookie, sink] : m_sinks) sink->Release();
}

HRESULT ConnectionPointList::Advise(IUnknown* sink, DWORD* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // The reference that QueryInterface returns is the one the list keeps, so no AddRef follows.
  if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(m_sinksLock);
  *cookie = m_nextCookie++;
  m_sinks[*cookie] = dispatch;
  return S_OK;
}

HRESULT ConnectionPointList::Unadvise(DWORD cookie) {
  IDispatch* sink = nullptr;
  {
    std::lock_guard lock(m_sinksLock);
    auto found = m_sinks.find(cookie);
    if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
    sink = found->second;
    m_sinks.erase(found);
  }
  // Released after the lock has gone: this may be the last reference, and a sink's destructor that
  // came back into the list would block on the mutex.
  sink->Release();
  return S_OK;
}

void ConnectionPointList::Raise(DISPID id, DISPPARAMS* params) {
  std::vector<IDispatch*> sinks;
  {
    std::lock_guard lock(m_sinksLock);
    for (auto& [cookie, sink] : m_sinks) {
      // Keeps the sink alive until its turn even if it is unadvised meanwhile. Such a sink still
      // receives this event, since the copied list is what gets called.
      sink->AddRef();
      sinks.push_back(sink);
    }
  }
  DISPPARAMS none;
  for (IDispatch* sink : sinks) {
    // The sink's result is dropped, so one that fails does not keep the event from the next. Null
    // arguments are replaced by an empty set, so sinks need not test the pointer.
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params ? params : &none, nullptr, nullptr,
                 nullptr);
    sink->Release();
  }
}

namespace {

class ConnectionPoint final : public ComObject<IConnectionPoint> {
 public:
  ConnectionPoint(IUnknown* owner, const IID& iid, std::shared_ptr<ConnectionPointList> sinks)
      : m_owner(ComPtr<IUnknown>::Share(owner)), m_iid(iid), m_sinks(std::move(sinks)) {}
  HRESULT GetConnectionInterface(IID* iid) override {
    if (iid == nullptr) return E_POINTER;
    *iid = m_iid;
    return S_OK;
  }
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override { return m_sinks->Advise(sink, cookie); }
  HRESULT Unadvise(DWORD cookie) override { return m_sinks->Unadvise(cookie); }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IConnectionPoint; }

 private:
  // Keeps the event source alive as long as a client holds this point.
  ComPtr<IUnknown> m_owner;
  IID m_iid;
  std::shared_ptr<ConnectionPointList> m_sinks;
};

class Container final : public ComObject<IConnectionPointContainer> {
 public:
  Container(IUnknown* owner, const IID& iid, std::shared_ptr<ConnectionPointList> sinks)
      : m_owner(ComPtr<IUnknown>::Share(owner)), m_iid(iid), m_sinks(std::move(sinks)) {}
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != m_iid) return CONNECT_E_NOCONNECTION;
    *point = new ConnectionPoint(m_owner.get(), m_iid, m_sinks);
    return S_OK;
  }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IConnectionPointContainer; }

 private:
  ComPtr<IUnknown> m_owner;
  IID m_iid;
  std::shared_ptr<ConnectionPointList> m_sinks;
};

}  // namespace

IConnectionPointContainer* MakeConnectionPointContainer(
    IUnknown* owner, const IID& eventInterface, std::shared_ptr<ConnectionPointList> sinks) {
  return new Container(owner, eventInterface, std::move(sinks));
}

size_t ConnectionPointList::Count() const {
  std::lock_guard lock(m_sinksLock);
  return m_sinks.size();
}

}  // namespace platform
