/*
 * Keeps two process-wide records behind one mutex: a countdown slot for each fault point and a
 * list of message GUIDs whose saves are refused. Arm and RefuseSaves fill them, Take and
 * SaveRefusal are asked at the matching calls, and Reset clears both.
 */
#include "Platform/Mapi/MapiFaults.h"

#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::mapi {
namespace {

struct Armed {
  HRESULT result = S_OK;
  int times = 0;
};

std::mutex g_faultsLock;
std::array<Armed, static_cast<std::size_t>(FaultPoint::Count)> g_faults;
std::vector<std::pair<GUID, HRESULT>> g_refusedSaves;

}  // namespace

void MapiFaults::Arm(FaultPoint point, HRESULT result, int times) {
  std::lock_guard guard(g_faultsLock);
  // Arming a point again replaces its slot; the counts do not add up.
  g_faults[static_cast<std::size_t>(point)] = Armed{result, times};
}

std::optional<HRESULT> MapiFaults::Take(FaultPoint point) {
  std::lock_guard guard(g_faultsLock);
  Armed& armed = g_faults[static_cast<std::size_t>(point)];
  // After Arm with times 2, two calls get the result and the third gets nullopt.
  if (armed.times <= 0) return std::nullopt;
  --armed.times;
  return armed.result;
}

void MapiFaults::RefuseSaves(const GUID& message, HRESULT result) {
  std::lock_guard guard(g_faultsLock);
  g_refusedSaves.emplace_back(message, result);
}

std::optional<HRESULT> MapiFaults::SaveRefusal(const GUID& message) {
  std::lock_guard guard(g_faultsLock);
  // The first entry for a GUID wins, so refusing the same message again with another result
  // changes nothing until Reset.
  for (const auto& [refused, result] : g_refusedSaves) {
    if (refused == message) return result;
  }
  return std::nullopt;
}

void MapiFaults::Reset() {
  std::lock_guard guard(g_faultsLock);
  g_faults.fill(Armed{});
  g_refusedSaves.clear();
}

}  // namespace platform::mapi
