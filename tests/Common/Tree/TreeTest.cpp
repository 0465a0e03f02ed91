// The folder tree: ownership (who keeps which nodes alive) and shared records. Leaks of the
// ownership rules show up under LeakSanitizer in the sanitizer build.
#include <gtest/gtest.h>

#include "Common/Tree/Tree.h"

namespace {

tag_FOLDER Folder(const char16_t* name, BOOL needed = FALSE) {
  tag_FOLDER f;
  f.strFolderName = name;
  f.bNeeded = needed;
  return f;
}

// root -> (A -> (A1, A2), B -> (B1 -> (B11)))
CFolderTree BuildSample() {
  CFolderTree root;
  CFolderTree a = root.AddChild(Folder(u"A"));
  a.AddChild(Folder(u"A1"));
  a.AddChild(Folder(u"A2"));
  CFolderTree b = root.AddChild(Folder(u"B"));
  b.AddChild(Folder(u"B1")).AddChild(Folder(u"B11"));
  return root;
}

TEST(TreeTest, LastRootHandleFreesEveryNodeAndRecord) {
  _Datakeeper::Ref<tag_FOLDER> deepRecord(static_cast<tag_FOLDER*>(nullptr));
  {
    CFolderTree root = BuildSample();
    CFolderTree copy = root;  // a second outside handle on the root
    deepRecord = root.GetChild(1).GetChild(0).GetChild(0).GetData();
    EXPECT_EQ(deepRecord->strFolderName, u"B11");
    EXPECT_EQ(deepRecord.UseCount(), 2);  // the node and this handle
  }
  // Only this handle is left on the record: its node (and every other) is gone.
  EXPECT_EQ(deepRecord.UseCount(), 1);
}

TEST(TreeTest, ChildHandleKeepsItsSubtreeAliveAfterRootGoes) {
  CFolderTree child;
  {
    CFolderTree root = BuildSample();
    child = root.GetChild(1);
    EXPECT_FALSE(child.GetParent().IsEmpty());
    EXPECT_TRUE(child.GetParent().IsSameNode(root));
  }
  EXPECT_TRUE(child.GetParent().IsEmpty());
  ASSERT_EQ(child.GetChildCount(), 1);
  CFolderTree b1 = child.GetChild(0);
  EXPECT_EQ(b1.GetData()->strFolderName, u"B1");
  ASSERT_EQ(b1.GetChildCount(), 1);
  EXPECT_EQ(b1.GetChild(0).GetData()->strFolderName, u"B11");
  EXPECT_TRUE(b1.GetParent().IsSameNode(child));
}

TEST(TreeTest, RecordHandleChangesTheNodeForEveryHandle) {
  CFolderTree root = BuildSample();
  CFolderTree first = root.GetChild(0).GetChild(1);
  CFolderTree second = root.GetChild(0).GetChild(1);
  EXPECT_FALSE(second.GetData()->bNeeded);
  first.GetData()->bNeeded = TRUE;
  EXPECT_TRUE(second.GetData()->bNeeded);
  EXPECT_TRUE(root.GetChild(0).GetChild(1).GetData()->bNeeded);
}

TEST(TreeTest, AssignmentSharesAndSelfAssignmentChangesNothing) {
  CFolderTree root = BuildSample();
  const long before = root.UseCount();
  CFolderTree& alias = root;
  root = alias;
  EXPECT_EQ(root.UseCount(), before);
  EXPECT_EQ(root.GetChildCount(), 2);

  CFolderTree other;
  other = root;
  EXPECT_TRUE(other.IsSameNode(root));
  EXPECT_EQ(root.UseCount(), before + 1);

  EXPECT_FALSE(tag_FOLDER().bNeeded);
  EXPECT_TRUE(CFolderTree().GetData()->strFolderName.IsEmpty());
}

TEST(TreeTest, ErasingAChildEntryRemovesThatChild) {
  CFolderTree root = BuildSample();
  _Datakeeper::Ref<tag_FOLDER> a2 = root.GetChild(0).GetChild(1).GetData();
  root.GetChildren().erase(root.GetChildren().begin());
  ASSERT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(root.GetChild(0).GetData()->strFolderName, u"B");
  EXPECT_EQ(a2.UseCount(), 1);  // the erased subtree is freed with its entry
}

TEST(TreeTest, ReleaseEmptiesOnlyThisHandle) {
  CFolderTree root = BuildSample();
  CFolderTree handle = root.GetChild(0);
  handle.Release();
  EXPECT_TRUE(handle.IsEmpty());
  EXPECT_EQ(root.GetChildCount(), 2);
  handle.Release();  // releasing an empty handle does nothing
  EXPECT_TRUE(handle.IsEmpty());
}

}  // namespace
