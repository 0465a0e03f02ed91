// The add-in object as the class factory makes it: the initial values other concerns rely on,
// the one global instance pointer, and the interfaces it answers.
#include <gtest/gtest.h>

#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"

namespace {

TEST(ConnectTest, StartsHeldInAutomaticModeWithBatchBoundsAndAnswersItsInterfaces) {
  tamber::test::TestRoot root;
  platform::ComPtr<CConnect> connect(new CConnect());
  EXPECT_EQ(g_pConnect, connect.get());
  EXPECT_EQ(connect->m_nArchivingMode, 1);
  EXPECT_TRUE(connect->m_bHoldAutoRun);
  EXPECT_FALSE(connect->m_bRunning);
  EXPECT_FALSE(connect->m_bActiveAutoRun || connect->m_bActiveManualRun);
  EXPECT_FALSE(connect->m_bStopAutoRun || connect->m_bStopManualRun);
  EXPECT_EQ(connect->m_dwMaxMailsVectorSize, 0xA00000u);
  EXPECT_EQ(connect->m_uMaxItemsInMailsVector, 50u);
  EXPECT_EQ(connect->m_winHidden.m_pConnectCtrl, connect.get());

  for (const IID& iid :
       {IID_IUnknown, IID_IDispatch, AddInDesignerObjects::IID__IDTExtensibility2}) {
    void* object = nullptr;
    ASSERT_EQ(connect->QueryInterface(iid, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
  }
  void* object = nullptr;
  EXPECT_EQ(connect->QueryInterface(Office::IID_CommandBar, &object), E_NOINTERFACE);
}

}  // namespace
