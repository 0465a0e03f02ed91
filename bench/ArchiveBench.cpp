// The whole archiving run through the add-in object (CConnect::Start: walk, capture, container,
// database rows, index entries, stamps) over generated mail shaped like real mail: 2-40 KB text
// bodies, one message in five with a 20-200 KB binary attachment, a 2 MB one every 2,000th
// message; secured (AES-256) and compressed. Prints messages/s, MB/s of .msg bytes, the run's
// peak RSS and, as the limit, zlib level 6 over the same .msg bytes on one core.
// TAMBER_BENCH_MESSAGES sets the number of messages (default 10,000). Runs under its own
// TAMBER_ROOT in the temporary folder, removed at the end.
#include <stdlib.h>
#include <time.h>
#include <malloc.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Outlook/Application.h"
#include "Platform/Outlook/NameSpace.h"
#include "TamberAddIn/Connect.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace {

namespace fs = std::filesystem;
using platform::ComPtr;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A line of /proc/self/status in MB: VmHWM (peak since the last reset) or VmRSS (now).
double StatusMB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  }
  return 0;
}

void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::vector<fs::path> MessageFiles(const fs::path& profile) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(profile)) {
    if (entry.path().extension() == ".msg") files.push_back(entry.path());
  }
  return files;
}

}  // namespace

int main() {
  const char* countText = std::getenv("TAMBER_BENCH_MESSAGES");
  const int count = countText && std::atoi(countText) > 0 ? std::atoi(countText) : 10000;
  const fs::path root = fs::temp_directory_path() / ("archive-bench-" + std::to_string(getpid()));
  fs::create_directories(root);
  setenv("TAMBER_ROOT", root.c_str(), 1);
  const fs::path profile = root / "profile";
  const fs::path archive = root / "archive";
  platform::mapi::CreateMailProfile(profile, u"Personal Folders");

  const auto generateStart = std::chrono::steady_clock::now();
  {
    tamber::test::MailGenerator generator(profile, 42);
    tamber::test::MailShape shape;
    shape.largeEvery = 2000;
    generator.Generate(0, count, shape);
  }
  const double generateSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - generateStart).count();
  const std::vector<fs::path> files = MessageFiles(profile);
  double msgBytes = 0;
  for (const fs::path& file : files) msgBytes += static_cast<double>(fs::file_size(file));
  std::printf("generated %zu messages, %.1f MB of .msg files, in %.1f s\n", files.size(),
              msgBytes / 1e6, generateSeconds);

  double runSeconds = 0, runCpu = 0, runPeak = 0;
  {
    ComPtr<platform::outlook::Application> application;
    platform::outlook::Application::Start(profile, application);
    ComPtr<CConnect> connect(new CConnect());
    connect->m_pMapi = application->GetNamespace(u"MAPI");
    IMAPISession* session = nullptr;
    connect->m_pMapi->GetMAPIOBJECT()->QueryInterface(IID_IMAPISession,
                                                      reinterpret_cast<void**>(&session));
    connect->m_pMapiSession = ComPtr<IMAPISession>(session);
    connect->m_strArchiveLocation = CString::FromUtf8(archive.string());
    connect->m_Options.SetArchiveLocation(connect->m_strArchiveLocation);
    connect->m_Options.SetSecure(TRUE);
    connect->m_Options.SetPasscode(u"bench passcode");
    connect->m_bRunning = TRUE;
    connect->FillJunkFoldersList();
    connect->FillDeletedItemsFoldersList();
    connect->FillOutboxFoldersList();

    std::printf("resident before the run: %.0f MB\n", StatusMB("VmRSS:"));
    ResetPeakRss();
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int result = connect->Start();
    runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    runCpu = CpuSeconds() - cpuStart;
    runPeak = StatusMB("VmHWM:");
    std::printf("run result %d; resident after the run: %.0f MB\n", result, StatusMB("VmRSS:"));
    struct mallinfo2 info = mallinfo2();
    std::printf("heap in use %.0f MB, free in the heap %.0f MB, mapped %.0f MB\n", info.uordblks / 1e6, info.fordblks / 1e6, info.hblkhd / 1e6);
    connect->m_pIndex.reset();
  }
  std::printf("archiving run: %d messages in %.1f s wall, %.1f s CPU: %.0f messages/s, "
              "%.1f MB/s; peak RSS %.0f MB\n",
              count, runSeconds, runCpu, count / runSeconds, msgBytes / 1e6 / runSeconds,
              runPeak);

  // The limit: deflate level 6 of the same bytes, one core, files read beforehand.
  double deflateSeconds = 0;
  std::vector<unsigned char> in, out;
  for (const fs::path& file : files) {
    std::ifstream stream(file, std::ios::binary);
    in.assign(std::istreambuf_iterator<char>(stream), {});
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    const double before = CpuSeconds();
    compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 6);
    deflateSeconds += CpuSeconds() - before;
  }
  std::printf("limit, zlib level 6 on one core: %.0f messages/s, %.1f MB/s; the run reaches "
              "%.2f of it (goal 0.33)\n",
              count / deflateSeconds, msgBytes / 1e6 / deflateSeconds,
              (count / runSeconds) / (count / deflateSeconds));
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
