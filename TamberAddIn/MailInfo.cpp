// The batch of captured messages: freeing its records.
#include "TamberAddIn/Connect.h"

// built with the archiving run: no record owns anything until capture exists
int CConnect::FreeMailsVector() {
  m_MailsVector.clear();
  m_dwMailsVectorSize = 0;
  return 1;
}
