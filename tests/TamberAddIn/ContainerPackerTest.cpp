// Packing containers beside the walk: whichever thread packs a job (a worker, the run thread
// when the queue is full or no worker has started it yet), the container holds the message and
// opens only with the archive key; jobs given up before they were taken free what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Win32/GlobalMemory.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipMemFile.h"
#include "TamberAddIn/ContainerPacker.h"
#include "tests/Support/TestRoot.h"

namespace {

constexpr char16_t kKey[] = u"0123456789ABCDEF0123456789ABCDE";

// A compound file's stand-in: text that deflates, made different per message.
HGLOBAL Compound(int number, std::string& text) {
  text.clear();
  for (int i = 0; i < 2000; ++i)
    text += "message " + std::to_string(number) + " line " + std::to_string(i) +
            " of the archived mail\n";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size());
  std::memcpy(GlobalLock(block), text.data(), text.size());
  GlobalUnlock(block);
  return block;
}

// The single entry of |container| read with |password|; empty when it does not open.
std::string EntryOf(HGLOBAL container, ULONG size, const char16_t* password) {
  CZipMemFile file(static_cast<BYTE*>(container), size, 0);
  CZipArchive zip;
  CZipMemFile out;
  try {
    zip.Open(file, CZipArchive::zipOpenReadOnly);
    zip.SetPassword(password);
    if (!zip.ExtractFile(0, out)) return {};
  } catch (const CZipException&) {
    return {};
  }
  zip.Close();
  return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetLength());
}

struct PackCase {
  const char* name;
  unsigned workers;
  size_t queued;
};

class ContainerPackerTest : public ::testing::TestWithParam<PackCase> {
 protected:
  tamber::test::TestRoot root;
};

TEST_P(ContainerPackerTest, EveryJobGivesTheMessageBackOnlyWithTheKey) {
  CContainerPacker packer(GetParam().workers, GetParam().queued);
  std::vector<std::string> texts(12);
  std::vector<std::shared_ptr<CPackJob>> jobs;
  for (int i = 0; i < 12; ++i)
    jobs.push_back(packer.Submit(Compound(i, texts[i]), u"ENTRY.msg", TRUE, kKey));
  for (int i = 0; i < 12; ++i) {
    ULONG size = 0;
    HGLOBAL container = CContainerPacker::Take(*jobs[i], size);
    ASSERT_NE(container, nullptr) << i;
    EXPECT_EQ(GlobalSize(container), size);
    EXPECT_LT(size, texts[i].size());  // deflated
    EXPECT_EQ(EntryOf(container, size, kKey), texts[i]) << i;
    EXPECT_EQ(EntryOf(container, size, u"not the key"), "") << i;
    GlobalFree(container);
  }
}

TEST_P(ContainerPackerTest, JobsGivenUpBeforeTheyAreTakenFreeWhatTheyHold) {
  std::string text;
  {
    CContainerPacker packer(GetParam().workers, GetParam().queued);
    for (int i = 0; i < 20; ++i) packer.Submit(Compound(i, text), u"ENTRY.msg", TRUE, kKey);
    // The records are freed before the run ends: their jobs go with the packer (ASan sees a
    // block left behind).
  }
  CContainerPacker packer(GetParam().workers, GetParam().queued);
  auto job = packer.Submit(Compound(1, text), u"ENTRY.msg", TRUE, kKey);
  job.reset();  // given up while queued or being packed
}

INSTANTIATE_TEST_SUITE_P(Packers, ContainerPackerTest,
                         ::testing::Values(PackCase{"NoWorkerTheRunPacksAtTake", 0, 16},
                                           PackCase{"QueueOfOneTheRunPacksWhenFull", 2, 1},
                                           PackCase{"ThreeWorkers", 3, 16}),
                         [](const ::testing::TestParamInfo<PackCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
